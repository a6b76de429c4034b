/*
 * Passes the calls of the in-game overlay on to Impl, which holds the state and the worker thread.
 */
#include "ui/overlay/in_game_overlay.h"

#include "ui/hud_editor/hud_editor.h"
#include "ui/menu/menu_ui.h"
#include "ui/overlay/overlay_impl.h"
#include "ui/overlay/overlay_system.h"
#include "ui/render/soft_renderer.h"
#include "ui/shell/utf8_file_interface.h"

namespace lanterix::frontend {

InGameOverlay::InGameOverlay(const OverlayConfig& config)
    : impl_(std::make_unique<Impl>(config)) {}

// Defined where overlay_impl.h is included, because deleting Impl needs its full type. Impl's
// destructor stops and joins the worker.
InGameOverlay::~InGameOverlay() = default;

bool InGameOverlay::handle_event(const korvid::sdl::Event& event) {
    return impl_->handle_event(event);
}

bool InGameOverlay::is_open() const {
    return impl_->open;
}

// The pixels belong to Impl, and a later image, draw or reopening can replace them, so the pointer
// must not be kept.
const std::uint32_t* InGameOverlay::image(unsigned width, unsigned height, bool* changed) {
    return impl_->image(width, height, changed);
}

void InGameOverlay::draw(std::uint32_t* pixels, unsigned width, unsigned height,
                         unsigned view_width, unsigned view_height) {
    impl_->draw(pixels, width, height, view_width, view_height);
}

void InGameOverlay::tick(std::uint64_t frame) {
    impl_->tick(frame);
}

void InGameOverlay::run_posted() {
    impl_->run_posted();
}

}  // namespace lanterix::frontend

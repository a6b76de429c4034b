#include "ui/hud_editor/hud_editor.h"

namespace lanterix::frontend {

HudEditor::HudEditor(const OverlayConfig&, std::function<void(std::function<void()>)>,
                     std::function<void()>) {}
HudEditor::~HudEditor() = default;
bool HudEditor::load(ui::Context*, std::string* error) {
    if (error) *error = "cannot build the HUD editor page";
    return false;
}
void HudEditor::open(bool) {}
void HudEditor::close() {}
void HudEditor::refresh() {}
void HudEditor::set_view_size(float, float) {}
void HudEditor::set_picture_rect(float, float, float, float) {}
bool HudEditor::handle(const korvid::sdl::Event&, const MapPoint&) {
    return false;
}
void HudEditor::set_select_value(const std::string&, const std::string&) {}
bool HudEditor::take_redraw() {
    return false;
}
void HudEditor::process_event(ui::Event&) {}

}  // namespace lanterix::frontend

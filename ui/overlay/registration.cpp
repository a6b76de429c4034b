// Registers the shell's in-game overlay with the framework before main runs.

#include "ui/overlay/in_game_overlay.h"

namespace lanterix::frontend {
namespace {

std::unique_ptr<Overlay> make_in_game_overlay(const OverlayConfig& config) {
    return std::make_unique<InGameOverlay>(config);
}

const bool registered = [] {
    set_overlay_maker(make_in_game_overlay);
    return true;
}();

}  // namespace
}  // namespace lanterix::frontend

#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

bool MenuUi::handle(const korvid::sdl::Event&, const MapPoint&) {
    return false;
}

void MenuUi::tick() {
    collect_verify();
    if (dirty_) render();
}

void MenuUi::process_event(ui::Event&) {}
void MenuUi::press_key(ui::KeyIdentifier) {}
void MenuUi::press_key_repeating(ui::KeyIdentifier) {}
void MenuUi::navigate(ui::Element*, ui::KeyIdentifier) {}

ui::Element* nearest_in_direction(ui::Element*, ui::Element*, ui::KeyIdentifier) {
    return nullptr;
}

}  // namespace lanterix::frontend

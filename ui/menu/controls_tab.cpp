#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

void MenuUi::load_bindings() {
    bindings_loaded_ = true;
}

void MenuUi::save_bindings() {}

bool MenuUi::capture_input(const korvid::sdl::Event&) {
    return false;
}

void MenuUi::finish_capture(const korvid::input::Binding*) {
    capturing_ = false;
}

bool MenuUi::controls_act(const std::string&, const std::string&) {
    return false;
}

}  // namespace lanterix::frontend

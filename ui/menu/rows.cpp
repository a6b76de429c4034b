#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::choice_row(const std::string&, const std::string&, const std::vector<Option>&,
                               const std::string&, const std::string&, bool,
                               const std::vector<bool>&) {
    return {};
}

std::string MenuUi::switch_row(const std::string&, const std::string&, bool, const std::string&,
                               bool) {
    return {};
}

std::string MenuUi::slider_row(const std::string&, const std::string&, int, const std::string&,
                               bool) {
    return {};
}

std::string MenuUi::button_row(const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&, bool) {
    return {};
}

void MenuUi::set_setting(const std::string&, const std::string&) {}
void MenuUi::toggle_setting(const std::string&, int) {}

bool MenuUi::aspect_expanded() const {
    return false;
}

}  // namespace lanterix::frontend

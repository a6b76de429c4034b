#include "ui/menu/menu_ui.h"
#include "ui/menu/option_lists.h"

namespace lanterix::frontend {

std::string MenuUi::graphics_tab() {
    return {};
}

std::string resolution_label(int, float, bool) {
    return {};
}

std::vector<MenuUi::Option> aspect_options(bool, float) {
    return {{"4:3", "4:3  (original)"}};
}

std::vector<MenuUi::Option> frame_rate_options() {
    return {};
}

std::vector<MenuUi::Option> fit_options() {
    return {};
}

std::string cycle_option(const std::vector<MenuUi::Option>&, const std::string& current, int) {
    return current;
}

}  // namespace lanterix::frontend

#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::controller_cards() {
    return {};
}

std::string MenuUi::controls_tab() {
    return {};
}

std::string MenuUi::profile_buttons() {
    return {};
}

}  // namespace lanterix::frontend

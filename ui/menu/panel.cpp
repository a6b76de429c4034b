#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::panel_markup() {
    return {};
}

std::string MenuUi::modal_markup() {
    return {};
}

void MenuUi::describe(ui::Element*) {}

}  // namespace lanterix::frontend

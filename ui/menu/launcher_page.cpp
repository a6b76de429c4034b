#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::launcher_page() {
    return {};
}

std::string MenuUi::general_tab() {
    return {};
}

}  // namespace lanterix::frontend

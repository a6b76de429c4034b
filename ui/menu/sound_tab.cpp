#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::sound_tab() {
    return {};
}

}  // namespace lanterix::frontend

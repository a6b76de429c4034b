#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

bool parse_script_input(const std::string&, korvid::sdl::Event&) {
    return false;
}

}  // namespace lanterix::frontend

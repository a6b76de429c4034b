#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

void MenuUi::render() {
    dirty_ = false;
    changed_ = true;
}

void MenuUi::dispatch(const std::string&, ui::Event*) {}
void MenuUi::set_tab(int) {}
void MenuUi::cycle_setting(const std::string&, int) {}
void MenuUi::mod_action(const std::string&, const std::string&) {}
void MenuUi::apply() {}
void MenuUi::back() {}
void MenuUi::open_folder(const std::filesystem::path&) {}

std::string MenuUi::file_url(const std::filesystem::path&) {
    return {};
}

}  // namespace lanterix::frontend

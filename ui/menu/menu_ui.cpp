#include "ui/menu/menu_ui.h"

#include "window/sdl/sdl.h"

namespace lanterix::frontend {

MenuUi::MenuUi(const FrontendContext& context, int mode, Callbacks callbacks)
    : context_(context), mode_(mode), callbacks_(std::move(callbacks)), edits_(context.store),
      panel_open_(mode == in_game_mode) {}

MenuUi::~MenuUi() = default;

bool MenuUi::load(ui::Context* context, std::string* error) {
    rml_ = context;
    if (error) *error = "not built yet";
    return false;
}

std::string MenuUi::title() const {
    return "lanterix";
}

void MenuUi::refresh_controllers() {}

void MenuUi::set_controller_names(std::vector<std::string> names) {
    controller_names_ = std::move(names);
    dirty_ = true;
}

std::vector<std::string> MenuUi::screen_names() const {
    std::vector<std::string> names{"launcher"};
    for (const MenuTab& tab : menu_tabs) names.push_back(std::string("settings/") + tab.id);
    return names;
}

std::string MenuUi::current_screen() const {
    return panel_open_ ? std::string("settings/") + menu_tabs[size_t(tab_)].id : "launcher";
}

void MenuUi::go_to_screen(const std::string&) {}
void MenuUi::open_panel(const std::string&) {}
void MenuUi::close_panel() {}

std::string MenuUi::focused_id() const {
    return {};
}

ui::Element* MenuUi::element(const std::string& id) const {
    return document_ ? document_->get_element_by_id(id) : nullptr;
}

void MenuUi::show(bool) {}

int MenuUi::tab_count() const {
    return 5;
}

uint64_t MenuUi::now_ms() const {
    return clock_ ? clock_() : korvid::sdl::ticks_ms();
}

void MenuUi::focus_element(ui::Element*, bool) {}

}  // namespace lanterix::frontend

/*
 * Creates the menu's document and tracks which screen is showing. The constructor reads the game
 * configuration; load() must follow to create the document, hook up the listeners and, in the
 * launcher, start the disc check. After that, navigation mostly changes fields and sets dirty_,
 * and the page is generated later from those fields. The destructor takes the listeners off again,
 * so the document has to live at least as long as this object.
 */
#include "ui/menu/menu_ui.h"

#include <fstream>
#include <iterator>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "ui/shell/utf8_path.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace {

// The whole file, or the empty text when it cannot be read.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

MenuUi::MenuUi(const FrontendContext& context, int mode, Callbacks callbacks)
    : context_(context), mode_(mode), callbacks_(std::move(callbacks)), edits_(context.store) {
    // Without a settings store the folder stays empty.
    if (context_.store) settings_dir_ = context_.store->path().parent_path();
    if (!context_.config_path.empty()) {
        config_loaded_ = load_game_config(context_.config_path, config_, config_error_);
    } else {
        config_error_ = "the game's configuration file was not found next to the executable";
    }
    // Over the running game there is no launcher screen beneath, so the panel counts as open from
    // the start.
    panel_open_ = mode_ == in_game_mode;
}

MenuUi::~MenuUi() {
    // The check is waited out before the members are destroyed. valid() is asked first because
    // waiting on a future without a result to come is undefined.
    if (verifying_ && pending_check_.valid()) pending_check_.wait();
    if (document_) {
        // Each removal repeats the event and the capture flag used in load(); the two lists must
        // be changed together, or the document keeps a pointer to a destroyed listener.
        document_->remove_event_listener(ui::EventId::click, this, false);
        document_->remove_event_listener(ui::EventId::keydown, this, false);
        document_->remove_event_listener(ui::EventId::focus, this, true);
        document_->remove_event_listener(ui::EventId::mouseover, this, true);
    }
}

bool MenuUi::load(ui::Context* context, std::string* error) {
    rml_ = context;
    const std::filesystem::path folder = context_.program_dir / "frontend";
    const std::filesystem::path file = folder / "launcher.rml";
    const std::string file_text = utf8_of(file);
    std::string rml = read_file(file);
    // An empty file is refused like an unreadable one, since read_file() gives the same text for
    // both.
    if (rml.empty()) {
        if (error) *error = "cannot read " + file_text;
        return false;
    }
    std::error_code ec;
    const size_t head_end = rml.find("</head>");
    if (std::filesystem::exists(folder / "port.rcss", ec) && rml.size() > 6 &&
        head_end != std::string::npos) {
        // Placed just before the closing tag, the port's sheet comes after whatever the head
        // already links. If the file or the tag is missing, the document loads without it.
        rml.insert(head_end, "<link type=\"text/rcss\" href=\"port.rcss\"/>\n");
    }
    // The location form the library expects: forward slashes, a drive letter's colon as "|".
    std::string url = file_text;
    // For example, C:\game\frontend\launcher.rml becomes C|/game/frontend/launcher.rml.
    for (char& c : url) {
        if (c == '\\') c = '/';
    }
    for (char& c : url) {
        if (c == ':') c = '|';
    }
    document_ = context ? context->load_document_from_memory(rml, url) : nullptr;
    if (!document_) {
        if (error) *error = "cannot load " + file_text;
        return false;
    }
    document_->set_class("ingame", mode_ == in_game_mode);
    document_->add_event_listener(ui::EventId::click, this, false);
    document_->add_event_listener(ui::EventId::keydown, this, false);
    // Focus events do not bubble, so the document sees those of its elements only in the capture
    // phase, which the true selects.
    document_->add_event_listener(ui::EventId::focus, this, true);
    document_->add_event_listener(ui::EventId::mouseover, this, true);
    document_->show();
    if (mode_ == launcher_mode) start_verify(false);
    refresh_controllers();
    dirty_ = true;
    return true;
}

std::string MenuUi::title() const {
    if (context_.descriptor && context_.descriptor->title) return context_.descriptor->title;
    if (config_loaded_ && !config_.title.empty()) return config_.title;
    return "lanterix";
}

void MenuUi::refresh_controllers() {
    std::vector<std::string> names;
    // Without the gamepad subsystem the list ends up empty, which also clears names from an
    // earlier call. Joysticks that SDL does not treat as gamepads are skipped.
    if (korvid::sdl::was_init(korvid::sdl::init_gamepad)) {
        const int count = korvid::sdl::joystick_count();
        for (int i = 0; i < count; ++i) {
            if (!korvid::sdl::is_gamepad(i)) continue;
            std::string name = korvid::sdl::gamepad_name_for_index(i);
            names.push_back(name.empty() ? "Controller" : std::move(name));
        }
    }
    controller_names_ = std::move(names);
    dirty_ = true;
}

// The names hold only until the next refresh_controllers(), which replaces the whole list.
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

// "settings/sound" opens that tab and plain "settings" opens General. Any other name means the
// launcher, which exists only in launcher mode; in game it merely closes the dialog.
void MenuUi::go_to_screen(const std::string& name) {
    modal_open_ = false;
    if (name.size() >= 8 && name.compare(0, 8, "settings") == 0) {
        const size_t slash = name.find('/');
        open_panel(slash == std::string::npos ? std::string("general") : name.substr(slash + 1));
        return;
    }
    if (mode_ == launcher_mode) {
        panel_open_ = false;
        reset_focus_ = true;
        dirty_ = true;
    }
}

void MenuUi::open_panel(const std::string& tab_id) {
    const int count = tab_count();
    // An id that is not found, such as "mods" when the game has no mods, leaves the current tab
    // selected.
    for (int i = 0; i < count; ++i) {
        if (tab_id == menu_tabs[size_t(i)].id) {
            tab_ = i;
            break;
        }
    }
    if (tab_ >= count) tab_ = 0;
    // In the launcher this resets the Controls tab only on a real opening, so a call that just
    // switches tabs keeps the editor and capture state. The focused id must be noted before
    // panel_open_ is set below, as it is what close_panel() returns to.
    if (!panel_open_ || mode_ == in_game_mode) {
        if (!panel_open_ && mode_ == launcher_mode) return_focus_ = focused_id();
        // The Controls tab reads the bindings file afresh each time the panel opens.
        bindings_loaded_ = false;
        editor_open_ = 0;
        capturing_ = false;
    }
    panel_open_ = true;
    reset_focus_ = true;
    dirty_ = true;
}

void MenuUi::close_panel() {
    // Only the quit question goes away with the panel; a dialog with a single OK button stays
    // open.
    if (modal_open_ && modal_.confirm) {
        modal_open_ = false;
        dirty_ = true;
    }
    // In game the host hides the whole menu, and panel_open_ stays true for the next time it is
    // shown.
    if (mode_ == in_game_mode) {
        if (callbacks_.close) callbacks_.close();
        return;
    }
    panel_open_ = false;
    focus_target_ = return_focus_.empty() ? std::string("l-start") : return_focus_;
    dirty_ = true;
}

std::string MenuUi::focused_id() const {
    if (!rml_ || !rml_->focus_element()) return {};
    return rml_->focus_element()->id();
}

ui::Element* MenuUi::element(const std::string& id) const {
    return document_ ? document_->get_element_by_id(id) : nullptr;
}

void MenuUi::show(bool visible) {
    if (!document_) return;
    if (visible) {
        document_->show();
    } else {
        document_->hide();
    }
    // The content is the same, only the drawn image is out of date, so changed_ is set and not
    // dirty_.
    changed_ = true;
}

int MenuUi::tab_count() const {
    // Mods is the last entry of menu_tabs, so a count of 4 is enough to keep loops from reaching
    // it.
    return context_.descriptor && !context_.descriptor->mods ? 4 : 5;
}

uint64_t MenuUi::now_ms() const {
    return clock_ ? clock_() : korvid::sdl::ticks_ms();
}

void MenuUi::focus_element(ui::Element* element, bool scroll) {
    // Accepting null lets a caller pass the result of element() without testing it.
    if (!element) return;
    element->focus(true);
    if (scroll) element->scroll_into_view();
}

}  // namespace lanterix::frontend

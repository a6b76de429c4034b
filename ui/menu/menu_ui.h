#pragma once

// The one menu of the frontend: the launcher screen with its settings panel (mode 0, on the
// main thread before the game exists) or the settings panel alone over the running game
// (mode 1, on the overlay's thread). It owns the state of one document, loaded once from
// "frontend/launcher.rml" beside the program; whenever that state changes the whole content of
// the element "page" is generated again as one markup string and the focus is restored by id.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "app/game_config.h"
#include "framework/core/frontend.h"
#include "ui/core/context.h"
#include "ui/core/input.h"
#include "ui/menu/disc_check.h"
#include "ui/menu/settings_edits.h"
#include "window/input/bindings.h"

namespace korvid::sdl {
struct Event;
}

namespace lanterix::frontend {

// The tabs of the settings panel, in order; the last one exists only when the game allows mods.
struct MenuTab {
    const char* id;
    const char* label;
};
inline constexpr std::array<MenuTab, 5> menu_tabs{{{"general", "General"},
                                                   {"controls", "Controls"},
                                                   {"graphics", "Graphics"},
                                                   {"sound", "Sound"},
                                                   {"mods", "Mods"}}};

class MenuUi : public ui::EventListener {
public:
    enum Mode : int { launcher_mode = 0, in_game_mode = 1 };

    // How the menu reaches its host; an empty slot is skipped.
    struct Callbacks {
        std::function<void()> choose_disc;  // open the file dialog; answered by on_disc_chosen
        std::function<void()> start_game;
        std::function<void()> close;  // in game: hide the menu
        std::function<void()> quit;
        std::function<void()> rebind;  // the engine's own bindings screen
        std::function<void()> settings_applied;
        std::function<std::string()> bindings_path;
        std::function<void()> bindings_saved;
    };

    // One choice of a choice row: the value written to the setting and the label shown.
    struct Option {
        std::string value;
        std::string label;
    };

    // What the description pane shows for a row: its label, a text in markup, and whether the
    // setting takes effect at once (false: at the next start of the game).
    struct Description {
        std::string title;
        std::string text;
        bool live = true;
    };

    // The dialog over the page. The title and the text are plain; the detail is markup.
    struct Modal {
        std::string title;
        std::string text;
        std::string detail;
        bool confirm = false;  // the quit question (Quit and Cancel) rather than one OK button
    };

    // Turns a window position into context pixels; false when it is to be ignored.
    using MapPoint = std::function<bool(float x, float y, float& out_x, float& out_y)>;

    MenuUi(const FrontendContext& context, int mode, Callbacks callbacks);
    ~MenuUi() override;
    MenuUi(const MenuUi&) = delete;
    MenuUi& operator=(const MenuUi&) = delete;

    // ---- Document and lifecycle

    // Loads the document into the context; false with "cannot read <path>" or
    // "cannot load <path>" in `error`.
    bool load(ui::Context* context, std::string* error);
    std::string title() const;
    void refresh_controllers();
    void set_controller_names(std::vector<std::string> names);
    // "launcher", then "settings/<id>" for each of the five tabs.
    std::vector<std::string> screen_names() const;
    std::string current_screen() const;
    void go_to_screen(const std::string& name);
    void open_panel(const std::string& tab_id);
    void close_panel();
    std::string focused_id() const;
    // The document's element of that id; null without a document or such an element.
    ui::Element* element(const std::string& id) const;
    void show(bool visible);

    // ---- Input and the per-wake tick

    // True when the menu consumed the event.
    bool handle(const korvid::sdl::Event& event, const MapPoint& map_point);
    void tick();
    // Focus, mouseover, click and keydown of the document.
    void process_event(ui::Event& event) override;
    void press_key(ui::KeyIdentifier key);
    void press_key_repeating(ui::KeyIdentifier key);

    // ---- Disc check (launcher)

    // Waits for a running check, then checks again at once.
    void finish_verify();
    // The file dialog's answer, UTF-8; empty when it was cancelled.
    void on_disc_chosen(const std::string& path);

    // ---- Page regeneration and acts

    void render();
    // Performs one act ("name" or "name:argument"); the event only gives "mouse_x".
    void dispatch(const std::string& act, ui::Event* event);
    void set_tab(int index);
    void cycle_setting(const std::string& key, int step);
    void mod_action(const std::string& act, const std::string& name);
    void apply();
    void back();
    void open_folder(const std::filesystem::path& folder);
    static std::string file_url(const std::filesystem::path& path);

    // ---- Rows of the settings panel

    std::string choice_row(const std::string& key, const std::string& label,
                           const std::vector<Option>& options, const std::string& current,
                           const std::string& description, bool live,
                           const std::vector<bool>& enabled = {});
    std::string switch_row(const std::string& key, const std::string& label, bool on,
                           const std::string& description, bool live);
    std::string slider_row(const std::string& key, const std::string& label, int value,
                           const std::string& description, bool live);
    std::string button_row(const std::string& id, const std::string& act,
                           const std::string& label, const std::string& button_text,
                           const std::string& description, bool enabled);
    void set_setting(const std::string& key, const std::string& value);
    // +1 on, -1 off, 0 flip.
    void toggle_setting(const std::string& key, int direction);
    // The widened picture is on, pending edits included.
    bool aspect_expanded() const;

    // ---- Pages

    std::string launcher_page();
    std::string panel_markup();
    std::string modal_markup();
    void describe(ui::Element* element);
    std::string general_tab();
    std::string controller_cards();
    std::string controls_tab();
    std::string profile_buttons();
    std::string graphics_tab();
    std::string sound_tab();
    std::string mods_tab();

    // ---- Controls tab

    void load_bindings();
    void save_bindings();
    // True when the running capture consumed the event.
    bool capture_input(const korvid::sdl::Event& event);
    // Null cancels the capture.
    void finish_capture(const korvid::input::Binding* binding);
    // The Controls tab's acts ("ctl-edit", "ctl-device", "bind", "ctl-clear", ...); false for
    // an act that is not one of them.
    bool controls_act(const std::string& name, const std::string& argument);

    // ---- State the hosts and the tests read

    int mode() const { return mode_; }
    SettingsEdits& edits() { return edits_; }
    const std::filesystem::path& settings_dir() const { return settings_dir_; }
    bool config_loaded() const { return config_loaded_; }
    const std::string& config_error() const { return config_error_; }
    bool panel_open() const { return panel_open_; }
    int tab() const { return tab_; }
    int tab_count() const;
    bool modal_open() const { return modal_open_; }
    const Modal& modal() const { return modal_; }
    const DiscCheck& disc() const { return disc_; }
    bool verifying() const { return verifying_; }
    bool choosing_disc() const { return choosing_disc_; }
    const std::vector<std::string>& controller_names() const { return controller_names_; }
    const korvid::input::Bindings& bindings() const { return bindings_; }
    bool bindings_loaded() const { return bindings_loaded_; }
    int editor_open() const { return editor_open_; }
    int edited_device() const { return edited_device_; }
    bool capturing() const { return capturing_; }
    const std::string& toast() const { return toast_; }
    const std::map<std::string, Description>& descriptions() const { return descriptions_; }
    const std::string& last_focus() const { return last_focus_; }
    // The page must be generated again (the next tick does it).
    bool dirty() const { return dirty_; }
    // Reads and clears the flag that says the drawn image is out of date.
    bool take_changed() {
        const bool was = changed_;
        changed_ = false;
        return was;
    }

    // ---- What tests replace

    // The millisecond clock of repeats and toasts (SDL's ticks by default).
    void set_clock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }
    // Opens an address in the platform's browser; false with the reason in `error`.
    using UrlOpener = std::function<bool(const std::string& url, std::string* error)>;
    void set_url_opener(UrlOpener opener) { open_url_ = std::move(opener); }

private:
    uint64_t now_ms() const;
    void start_verify(bool now);
    // Takes a finished background check into `disc_` (from tick).
    void collect_verify();
    void navigate(ui::Element* focused, ui::KeyIdentifier key);
    // The bindings file the Controls tab reads and writes (UTF-8).
    std::string controls_bindings_path() const;
    // The first (box 0) or second (box 1) table of the profile being edited.
    korvid::input::BindingTable& edited_table(int box);
    // Gives the element the visible focus, scrolled into view when asked.
    void focus_element(ui::Element* element, bool scroll);
    // No check runs, the disc passed it, the configuration was read and the host can start.
    bool can_start() const;
    // The act "slider:<key>": the click's place on the track, or a step of 10 without one.
    void slide(const std::string& key, ui::Event* event);
    // Through the injected opener, else SDL's; false with the reason in `error`.
    bool open_address(const std::string& url, std::string* error);
    // The direction one stick axis points after `value`, with the hysteresis between 0.3
    // and 0.6; `axis` 0 is X, 1 is Y.
    void stick_moved(int axis, int16_t value);

    FrontendContext context_;
    int mode_;
    Callbacks callbacks_;
    SettingsEdits edits_;
    std::filesystem::path settings_dir_;
    GameConfig config_;
    bool config_loaded_ = false;
    std::string config_error_;
    ui::Context* rml_ = nullptr;
    ui::Document* document_ = nullptr;
    bool panel_open_ = false;
    int tab_ = 0;
    std::string return_focus_;
    std::map<std::string, Description> descriptions_;
    std::string described_;
    bool modal_open_ = false;
    Modal modal_;
    DiscCheck disc_;
    bool verifying_ = false;
    std::future<DiscCheck> pending_check_;
    // Counts the checks started, so that a result for an earlier choice is dropped.
    uint64_t verify_generation_ = 0;
    bool choosing_disc_ = false;
    std::vector<std::string> controller_names_;
    korvid::input::Bindings bindings_;
    bool bindings_loaded_ = false;
    int editor_open_ = 0;
    int edited_device_ = 1;
    bool capturing_ = false;
    int capture_slot_ = 0;
    int capture_box_ = 0;
    uint8_t swallow_button_ = 0;
    uint8_t repeat_key_ = 0;
    uint64_t repeat_at_ = 0;
    int stick_dir_[2] = {0, 0};
    std::string toast_;
    uint64_t toast_until_ = 0;
    std::string last_focus_;
    std::string focus_target_;
    bool dirty_ = true;
    bool changed_ = true;
    bool reset_focus_ = true;

    std::function<uint64_t()> clock_;
    UrlOpener open_url_;
};

// The best focusable element of `container` from `start` in the arrow's direction; null when
// none counts.
ui::Element* nearest_in_direction(ui::Element* container, ui::Element* start,
                                  ui::KeyIdentifier key);

// A script word ("down", "esc", "f1", "pad:a" ...) as the key-down or pad-button-down event it
// names; false for a word outside the tables.
bool parse_script_input(const std::string& word, korvid::sdl::Event& event);

}  // namespace lanterix::frontend

#pragma once

// The menu in process: a scratch folder with settings.ini and a program folder holding the
// test document, a settings store over the file, a context drawing into SoftRenderer, a MenuUi
// with recording callbacks, an injected clock and an injected URL opener.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "tests/support/files/scratch.h"
#include "tests/ui/menu/test_page.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/menu_ui.h"
#include "window/sdl/events.h"

namespace lanterix::frontend::test {

// How often each host callback ran.
struct Calls {
    int choose_disc = 0;
    int start_game = 0;
    int close = 0;
    int quit = 0;
    int rebind = 0;
    int settings_applied = 0;
    int bindings_saved = 0;
};

// What a test starts the menu with; each setter returns the changed copy.
struct MenuOptions {
    int mode = MenuUi::launcher_mode;
    const GameDescriptor* descriptor = nullptr;
    // Launcher items outside "page" while the launcher screen builds none of its own.
    bool launcher_block = true;
    std::string extra_markup;  // more static markup before "page"
    std::string settings = "fit = crop\nvolume = 70\n";
    bool all_callbacks = true;

    MenuOptions in_mode(int value) const { return with(&MenuOptions::mode, value); }
    MenuOptions in_game() const { return in_mode(MenuUi::in_game_mode).launcher(false); }
    MenuOptions described_by(const GameDescriptor* value) const {
        return with(&MenuOptions::descriptor, value);
    }
    MenuOptions launcher(bool value) const { return with(&MenuOptions::launcher_block, value); }
    MenuOptions markup(std::string value) const {
        return with(&MenuOptions::extra_markup, std::move(value));
    }
    MenuOptions stored(std::string value) const {
        return with(&MenuOptions::settings, std::move(value));
    }
    // Without the choose_disc callback.
    MenuOptions file_dialog(bool value) const { return with(&MenuOptions::all_callbacks, value); }

private:
    template <typename T, typename V>
    MenuOptions with(T MenuOptions::*field, V value) const {
        MenuOptions copy = *this;
        copy.*field = std::move(value);
        return copy;
    }
};

class MenuTest : public ::testing::Test {
public:
    // Writes the files, builds the menu, loads the document and renders it once.
    void start(const MenuOptions& options = {}) {
        korvid::test::write_text(settings_path(), options.settings);
        store.load(settings_path());

        FrontendContext context;
        context.store = &store;
        context.descriptor = options.descriptor;
        context.program_dir = dir.path() / "program";
        context.version = "test";
        menu = std::make_unique<MenuUi>(context, options.mode, callbacks(options.all_callbacks));
        menu->set_clock([this] { return now; });
        menu->set_url_opener([this](const std::string& url, std::string* error) {
            urls.push_back(url);
            if (!url_error.empty() && error) *error = url_error;
            return url_error.empty();
        });
        // The stand-in launcher items give way to the launcher screen's own once it has them.
        const bool stand_in = options.launcher_block && menu->launcher_page().empty();
        const std::filesystem::path frontend = dir.path() / "program" / "frontend";
        std::filesystem::create_directories(frontend);
        korvid::test::write_text(frontend / "launcher.rml",
                                 menu_document(stand_in, options.extra_markup));
        std::string error;
        ASSERT_TRUE(menu->load(page.context.get(), &error)) << error;
        document = page.context->documents().back().get();
        page.document = document;
        menu->tick();
    }

    std::filesystem::path settings_path() const { return dir.path() / "settings.ini"; }

    MenuUi::Callbacks callbacks(bool all) {
        MenuUi::Callbacks c;
        c.start_game = [this] { ++calls.start_game; };
        c.close = [this] { ++calls.close; };
        c.quit = [this] { ++calls.quit; };
        c.rebind = [this] { ++calls.rebind; };
        c.settings_applied = [this] { ++calls.settings_applied; };
        c.bindings_path = [this] { return (dir.path() / "bindings.txt").string(); };
        c.bindings_saved = [this] { ++calls.bindings_saved; };
        if (all) c.choose_disc = [this] { ++calls.choose_disc; };
        return c;
    }

    ui::Element* get(const std::string& id) { return menu->element(id); }
    std::string inner_text(const std::string& id) {
        ui::Element* e = get(id);
        return e ? e->inner_text() : "<missing " + id + ">";
    }
    // Replaces the rows of the open panel with markup of the test's own; navigation reads the
    // page afresh, so this stands for a tab's rows until the next regeneration.
    void set_rows(const std::string& rml) {
        ui::Element* rows = get("prows");
        ASSERT_NE(rows, nullptr);
        rows->set_inner_rml(rml);
        page.context->update();
    }
    void focus(const std::string& id) {
        ui::Element* e = get(id);
        ASSERT_NE(e, nullptr) << id;
        e->focus(true);
    }
    std::string focused() { return menu->focused_id(); }

    // An arrow as the keyboard gives it, through the menu's event handling.
    void key(int32_t keycode, uint16_t mods = 0, bool repeat = false) {
        korvid::sdl::Event e;
        e.type = korvid::sdl::EventType::key_down;
        e.keycode = keycode;
        e.mods = mods;
        e.repeat = repeat;
        handled = menu->handle(e, map_point);
        e.type = korvid::sdl::EventType::key_up;
        menu->handle(e, map_point);
    }
    bool pad(korvid::sdl::EventType type, uint8_t button) {
        korvid::sdl::Event e;
        e.type = type;
        e.pad_button = button;
        return menu->handle(e, map_point);
    }
    bool axis(uint8_t which, float value) {
        korvid::sdl::Event e;
        e.type = korvid::sdl::EventType::gamepad_axis;
        e.pad_axis = which;
        e.axis_value = int16_t(value * 32767.0f);
        return menu->handle(e, map_point);
    }

    std::string pending(const std::string& key) {
        const auto& edits = menu->edits().edits();
        auto found = edits.find(key);
        return found == edits.end() ? "<none>" : found->second;
    }

    korvid::test::ScratchDir dir{"menu"};
    SettingsStore store;
    ui::test::Page page{1280, 720};
    ui::Document* document = nullptr;
    Calls calls;
    uint64_t now = 1000;
    std::vector<std::string> urls;
    std::string url_error;
    bool handled = false;
    MenuUi::MapPoint map_point = [](float x, float y, float& out_x, float& out_y) {
        out_x = x;
        out_y = y;
        return true;
    };
    // Declared last, so it goes before the context it is registered with.
    std::unique_ptr<MenuUi> menu;
};

}  // namespace lanterix::frontend::test

/*
 * Builds a real menu over scratch files: the settings text is written and loaded into the store,
 * and the context then hands store, descriptor and folder to the menu.
 */
#pragma once

// A menu over a settings file and a bindings file of a scratch folder, for the tabs' tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "tests/support/files/scratch.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend::test {

struct TabsMenu {
    // Declared first and so destroyed last, after the store and menu that use its files.
    korvid::test::ScratchDir dir{"tabs"};
    SettingsStore store;
    std::unique_ptr<MenuUi> menu;
    int saved = 0;

    explicit TabsMenu(const GameDescriptor* descriptor = nullptr, int mode = MenuUi::launcher_mode,
                      const std::string& settings = "") {
        korvid::test::write_text(dir.path() / "settings.ini", settings);
        store.load(dir.path() / "settings.ini");
        FrontendContext context;
        context.store = &store;
        context.descriptor = descriptor;
        context.program_dir = dir.path();
        MenuUi::Callbacks callbacks;
        // Both callbacks hold this pointer, so the object has to stay where it was built.
        callbacks.bindings_path = [this] { return bindings_file(); };
        callbacks.bindings_saved = [this] { ++saved; };
        menu = std::make_unique<MenuUi>(context, mode, std::move(callbacks));
    }

    std::string bindings_file() const { return dir.file("bindings.txt"); }
};

}  // namespace lanterix::frontend::test

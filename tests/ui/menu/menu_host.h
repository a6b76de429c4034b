#pragma once

// A launcher-mode menu as the launcher hosts it, without a window: a scratch settings file, the
// test disc's configuration with a chosen digest, the frontend's real document and fonts from
// beside the program, a context drawing into a SoftRenderer, and callbacks that count.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/settings/settings_store.h"
#include "png/png.h"
#include "tests/support/files/scratch.h"
#include "ui/core/context.h"
#include "ui/menu/menu_ui.h"
#include "ui/render/soft_renderer.h"
#include "ui/shell/fonts.h"
#include "ui/system/interfaces.h"

namespace lanterix::frontend::test {

class MenuHost {
public:
    // What the menu is built over.
    struct Setup {
        std::string digest = {};       // the configuration's sha1_1st_read
        std::string saved_disc = {};   // the setting "disc"; empty for none
        MenuUi::DiscProbe probe = {};  // the checks' probe; probe_disc when empty
        const GameDescriptor* descriptor = nullptr;
        bool config = true;  // false: no configuration file is named
        std::string product = "T-00000";
        std::string region = "USA";
        std::vector<std::string> controllers = {};
    };

    explicit MenuHost(Setup setup) : renderer_(std::make_unique<SoftRenderer>()) {
        korvid::test::write_text(
            config_file(), "[game]\nid = \"testdisc\"\ntitle = \"" + title + "\"\nregion = \"" +
                               setup.region + "\"\nproduct = \"" + setup.product +
                               "\"\n[disc]\nsha1_1st_read = \"" + setup.digest +
                               "\"\n[binary]\npath = \"\"\nload_address = 0x8C010000\n"
                               "link_address = 0x8C010000\nentry = 0x8C010000\n");
        if (!setup.saved_disc.empty()) {
            std::filesystem::create_directories(settings_file().parent_path());
            korvid::test::write_text(settings_file(), "disc = " + setup.saved_disc + "\n");
        }
        store.load(settings_file());

        static const bool fonts = load_fonts(program_dir(), nullptr);
        EXPECT_TRUE(fonts) << "the build puts the fonts beside the program";
        ui::set_system_interface(&log_);
        context_ =
            std::make_unique<ui::Context>("launcher", ui::Vector2i{1280, 720}, renderer_.get());

        FrontendContext frontend;
        frontend.store = &store;
        frontend.descriptor = setup.descriptor;
        if (setup.config) frontend.config_path = config_file();
        frontend.program_dir = program_dir();
        frontend.version = version;
        MenuUi::Callbacks callbacks;
        callbacks.choose_disc = [this] { ++chooser_calls; };
        callbacks.start_game = [this] { ++start_calls; };
        callbacks.quit = [this] { ++quit_calls; };
        menu_ = std::make_unique<MenuUi>(frontend, MenuUi::launcher_mode, std::move(callbacks));
        if (setup.probe) menu_->set_disc_probe(std::move(setup.probe));
        menu_->set_controller_names(setup.controllers);
        std::string error;
        EXPECT_TRUE(menu_->load(context_.get(), &error)) << error;
        menu_->set_controller_names(setup.controllers);
    }

    ~MenuHost() {
        menu_.reset();
        context_.reset();
        ui::set_system_interface(nullptr);
    }

    MenuUi& menu() { return *menu_; }
    ui::Context& context() { return *context_; }

    static std::filesystem::path program_dir() { return std::string(KORVID_BINARY_DIR) + "/bin"; }
    std::filesystem::path settings_file() const { return dir.path() / "settings" / "settings.ini"; }
    std::filesystem::path config_file() const { return dir.path() / "testdisc.toml"; }

    // Ticks until the background check has been taken in.
    void wait_for_check() {
        for (int pass = 0; pass < 30000 && menu_->verifying(); ++pass) {
            menu_->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(menu_->verifying());
    }

    // Lays out and draws the page and writes it as a PNG.
    bool draw(const std::filesystem::path& png) {
        menu_->tick();
        context_->update();
        const ui::Vector2i size = context_->dimensions();
        renderer_->resize(uint32_t(size.x), uint32_t(size.y));
        context_->render();
        std::vector<uint32_t> pixels = renderer_->pixels();
        for (uint32_t& p : pixels) p |= 0xff000000u;
        return png_write_rgba(png, pixels.data(), uint32_t(size.x), uint32_t(size.y));
    }

    const std::string title = "Korvid test disc";
    const std::string version = "v1.2 test";
    korvid::test::ScratchDir dir{"menu"};
    SettingsStore store;
    int chooser_calls = 0;
    int start_calls = 0;
    int quit_calls = 0;

private:
    struct Log : ui::SystemInterface {
        bool log_message(ui::LogType, const std::string& message) override {
            messages.push_back(message);
            return true;
        }
        std::vector<std::string> messages;
    };
    Log log_;
    std::unique_ptr<SoftRenderer> renderer_;
    std::unique_ptr<ui::Context> context_;
    std::unique_ptr<MenuUi> menu_;
};

}  // namespace lanterix::frontend::test

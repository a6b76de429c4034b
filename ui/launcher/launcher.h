#pragma once

// The launcher: the window that opens before the game, on the main thread, with the menu in
// launcher mode drawn through SDL's 2D renderer. It ends with an outcome (start the game, quit,
// error), or in screenshot mode writes every screen of the menu as a PNG file and quits.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/frontend.h"
#include "ui/core/context.h"
#include "ui/launcher/disc_chooser.h"
#include "ui/launcher/file_dialog.h"
#include "ui/launcher/system_interface.h"
#include "ui/menu/menu_ui.h"
#include "ui/sdl/render_interface_sdl.h"
#include "ui/shell/utf8_file_interface.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace korvid::sdl {
struct Event;
}

namespace lanterix::frontend {

class Launcher {
public:
    explicit Launcher(const LauncherOptions& options);
    // The tear-down of every outcome.
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Set-up: SDL, the window, its renderer, the interface library, the fonts, the context and
    // the menu on its first screen. False with the message in `error`.
    bool open(std::string& error);
    // The screenshot pass when the options name a file, else the interactive loop; the outcome.
    int run(std::string& error);

    // ---- The interactive loop, pass by pass

    // Reads the automation script from LANTERIX_LAUNCHER_KEYS.
    void start_script();
    // One pass: events (waiting up to `wait_ms` for the first), the dialog's answer, the menu's
    // tick, a due script step, a frame.
    void pass(int wait_ms);
    void handle(const korvid::sdl::Event& event);
    bool done() const { return done_; }
    int outcome() const { return outcome_; }

    // ---- Screenshot mode

    // Writes every screen asked for; launcher_quit, or launcher_error with the message.
    int run_screenshots(std::string& error);

    // ---- The disc's file dialog (the menu's choose_disc)

    void choose_disc();

    MenuUi& menu() { return *menu_; }
    ui::Context& context() { return *context_; }
    korvid::sdl::Renderer* renderer() const { return renderer_; }
    RenderInterface_SDL& render() { return *render_; }
    korvid::sdl::Window* window() const { return window_; }
    DiscChooser* chooser() const { return chooser_.get(); }
    const std::vector<korvid::sdl::Gamepad*>& gamepads() const { return gamepads_; }
    // Frames drawn and presented so far.
    uint64_t frames() const { return frames_; }

    // The millisecond clock of the script (SDL's ticks by default).
    void set_clock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

private:
    uint64_t now_ms() const;
    void script_step();
    void script_input(const std::string& word);
    void draw();
    float density() const;
    void close_gamepad(int32_t instance_id);

    LauncherOptions options_;
    std::unique_ptr<MenuUi> menu_;
    std::shared_ptr<ChosenDisc> chosen_ = std::make_shared<ChosenDisc>();
    FileDialog dialog_;
    std::unique_ptr<DiscChooser> chooser_;
    std::vector<korvid::sdl::Gamepad*> gamepads_;
    std::vector<std::string> steps_;
    uint64_t next_step_ms_ = 0;
    bool done_ = false;
    int outcome_ = launcher_quit;
    korvid::sdl::Window* window_ = nullptr;
    korvid::sdl::Renderer* renderer_ = nullptr;
    bool video_started_ = false;
    bool gamepad_started_ = false;
    bool rml_started_ = false;
    std::unique_ptr<Utf8FileInterface> files_;
    std::unique_ptr<SystemInterface> system_;
    std::unique_ptr<RenderInterface_SDL> render_;
    std::unique_ptr<ui::Context> context_;
    std::string document_url_;
    uint64_t frames_ = 0;
    bool redraw_ = true;
    uint64_t last_draw_ms_ = 0;
    std::function<uint64_t()> clock_;
};

// Runs one launcher; the outcome is launcher_start, launcher_quit or launcher_error, with the
// message in `error` (when given) for the last.
int run_launcher(const LauncherOptions& options, std::string* error);

// Draws the launcher's context into a texture and writes it as a PNG file with every pixel
// opaque; prints "launcher: wrote <path>". False with the reason in `error`.
bool write_launcher_screenshot(Launcher& launcher, const std::filesystem::path& path,
                               std::string* error);

}  // namespace lanterix::frontend

#pragma once

// What the framework hands to its frontend shell (the launcher window and the in-game overlay)
// and the two entry points through which it reaches them. The shell registers its
// implementations from a static initialiser; a program built without one has neither.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/hud/hud_types.h"

namespace korvid::sdl {
struct Event;
}

namespace lanterix {
class SettingsStore;
struct GameDescriptor;
}  // namespace lanterix

namespace lanterix::frontend {

// Copied by value into the overlay, the launcher and the menus.
struct FrontendContext {
    SettingsStore* store = nullptr;
    const GameDescriptor* descriptor = nullptr;
    std::filesystem::path config_path;
    std::filesystem::path program_dir;
    std::string version;
};

// The overlay's argument: its context and the framework's HUD hooks, in this order.
struct OverlayConfig {
    FrontendContext context;
    std::function<void()> apply_settings;
    std::function<void(bool shown)> editor_active;
    std::function<bool(hud::Snapshot& out)> take_snapshot;
    std::function<void(const hud::Box& box, hud::Edit edit)> edit_box;
    std::function<void()> save_overrides;
    std::function<void(bool pause)> set_paused;
    std::function<void(const hud::Box& box, const std::string& anchor)> set_anchor;
};

// The in-game overlay as the framework's extension slots reach it; every call is made on the
// game thread.
class Overlay {
public:
    // The state the shell's overlay shares between the game thread and its own thread.
    struct Impl;
    virtual ~Overlay();
    // True when the event was consumed.
    virtual bool handle_event(const korvid::sdl::Event& event) = 0;
    // The menu or the HUD editor is shown.
    virtual bool is_open() const = 0;
    // A premultiplied image of exactly width x height pixels to draw over the window, or null.
    virtual const std::uint32_t* image(unsigned width, unsigned height, bool* changed) = 0;
    // Composites the overlay onto a CPU copy of the frame.
    virtual void draw(std::uint32_t* pixels, unsigned width, unsigned height,
                      unsigned view_width, unsigned view_height) = 0;
    // Once per vertical blank.
    virtual void tick(std::uint64_t frame) = 0;
    // Runs what the overlay's own thread asked the game thread to do.
    virtual void run_posted() = 0;
};

using OverlayMaker = std::unique_ptr<Overlay> (*)(const OverlayConfig& config);
void set_overlay_maker(OverlayMaker maker);
// The shell's overlay, or null when the program has none.
std::unique_ptr<Overlay> make_overlay(const OverlayConfig& config);

// What the start-up arguments hand to the launcher.
struct LauncherOptions {
    SettingsStore* store = nullptr;
    const GameDescriptor* descriptor = nullptr;
    std::filesystem::path config_path;
    std::filesystem::path program_dir;
    std::filesystem::path screenshot;  // write the screens as PNG files and end
    std::string screen;                // the screen to show first
    std::string version;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
};

// The launcher's outcomes.
inline constexpr int launcher_start = 0;
inline constexpr int launcher_quit = 1;
inline constexpr int launcher_error = 2;

using LauncherEntry = int (*)(const LauncherOptions& options, std::string& error);
void set_launcher(LauncherEntry entry);
// Runs the registered launcher window on the calling (main) thread; without one the outcome
// is an error that says so.
int run_launcher(const LauncherOptions& options, std::string& error);

}  // namespace lanterix::frontend

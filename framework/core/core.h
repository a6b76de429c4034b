#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/host/extension.h"
#include "framework/core/widescreen.h"
#include "framework/core/frontend.h"
#include "framework/hud/hud_types.h"

namespace lanterix {

class SettingsStore;

// What the start-up arguments take from outside the argument list, so that they can be run
// against a folder of their own.
struct StartHost {
    std::filesystem::path program_dir;  // where the game's configuration is looked for
    int (*launcher)(const frontend::LauncherOptions&, std::string& error) = frontend::run_launcher;
};

// The framework as the engine sees it: the one extension. It turns the saved settings into
// engine options before they are parsed, takes the framework's own options, negotiates the
// picture aspect every frame, runs the sharp-2D pass and the widescreen HUD correction on every
// render, owns the in-game overlay and saves the settings when the run ends.
class Core : public korvid::host::Extension {
public:
    explicit Core(SettingsStore& settings);
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    const char* name() const override;
    void prepare_args(std::vector<std::string>& args) override;
    int parse_option(int index, int argc, char** argv) override;
    void print_usage(FILE* out) override;
    void on_start(korvid::System& system) override;
    void on_frame(korvid::System& system) override;
    void on_render(korvid::render::DisplayList& list) override;
    void on_stop(korvid::System& system, const char* stop_reason) override;
    bool wants_overlay() override;
    bool handle_event(const korvid::sdl::Event* event) override;
    bool overlay_visible() override;
    bool wants_pause() override;
    void tick_paused() override;
    const std::uint32_t* overlay_image(unsigned width, unsigned height, bool* changed) override;
    void draw_overlay(std::uint32_t* pixels, unsigned width, unsigned height,
                      unsigned view_width, unsigned view_height) override;

    // The start-up arguments (prepare_args without ending the process): -1 to go on, or the
    // exit code the process must end with.
    int prepare_start(std::vector<std::string>& args, const StartHost& host);

    // After the player applied settings in the in-game menu (game thread).
    void apply_settings();

    // The HUD editor's hooks.
    bool take_snapshot(hud::Snapshot& out);
    void edit_box(const hud::Box& box, hud::Edit edit);
    void save_overrides();
    void set_anchor(const hud::Box& box, const std::string& anchor);
    void set_editor_active(bool shown) { editor_active_.store(shown); }
    void set_paused(bool pause) { pause_wanted_.store(pause); }

    // Read by tests and the start line.
    const std::filesystem::path& config_path() const { return config_path_; }
    const std::filesystem::path& program_dir() const { return program_dir_; }
    const std::vector<hud::HudOverride>& port_overrides() const { return port_overrides_; }
    const std::vector<hud::HudOverride>& player_overrides() const { return player_overrides_; }
    const std::vector<hud::HudOverride>& overrides() const { return overrides_; }
    const std::string& status() const { return status_; }
    bool unsaved() const { return unsaved_; }
    // Grows by one whenever the active override list is rebuilt.
    std::uint64_t overrides_generation() const { return overrides_generation_; }
    std::uint64_t hud_corrected() const { return hud_corrected_; }
    std::uint64_t sharp_quads() const { return sharp_quads_; }
    void set_player_overrides_path(const std::filesystem::path& path) {
        player_overrides_path_ = path;
    }

private:
    void load_overrides(const std::filesystem::path& settings_folder);
    void rebuild_overrides();
    void read_live_settings();
    hud::HudOverride& player_override_for(const hud::Box& box);
    bool current_box(const hud::Box& seen, hud::Box& box);
    bool too_wide(const hud::Box& box) const;
    frontend::OverlayConfig overlay_config();

    SettingsStore& settings_;
    bool save_settings_ = false;
    std::filesystem::path config_path_;
    std::filesystem::path program_dir_;
    std::uint64_t frames_ = 0;
    std::unique_ptr<frontend::Overlay> overlay_;
    bool hud_correction_ = true;
    bool hud_edges_ = true;
    AspectNegotiation aspect_;
    std::uint64_t hud_corrected_ = 0;
    std::uint64_t sharp_quads_ = 0;
    bool sharp_pass_ = true;
    std::vector<hud::HudOverride> port_overrides_;
    std::vector<hud::HudOverride> player_overrides_;
    std::vector<hud::HudOverride> overrides_;
    std::uint64_t overrides_generation_ = 0;
    std::filesystem::path port_overrides_path_;
    std::filesystem::path player_overrides_path_;
    bool unsaved_ = false;
    std::string status_;
    std::atomic<bool> editor_active_{false};
    std::atomic<bool> pause_wanted_{false};
    std::uint64_t snapshot_serial_ = 0;
    std::mutex snapshot_mutex_;
    hud::Snapshot snapshot_;
    bool snapshot_ready_ = false;
    bool dirty_at_start_ = false;
};

// The first value after `option` among entries 1 to size - 2; empty when there is none.
std::string option_value(const std::vector<std::string>& args, const std::string& option);

// The folder of the running program; from the first argument when the system cannot say.
std::filesystem::path exe_dir(const std::string& first_argument);

// The fit mode a "fit" setting names: "crop" 1, "stretch" 2, anything else letterbox (0).
std::uint8_t fit_mode(const std::string& setting);

}  // namespace lanterix

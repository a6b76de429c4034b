/*
 * Connects the engine's extension callbacks to the settings, the registered game, the drawing
 * passes and the overlay. Start-up arguments change the settings first; on_start then copies the
 * live ones into members that on_render reads, and apply_settings refreshes them during the run.
 * Each frame negotiates the picture aspect, which rendering reads back through committed_aspect().
 * When the HUD editor is active, rendering also publishes a snapshot under a mutex for
 * take_snapshot to copy. Stopping drops the overlay, prints the totals and saves the settings if
 * they need it.
 */
#include "framework/core/core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/host/frontend_hooks.h"
#include "console/host/present_view.h"
#include "framework/core/registration.h"
#include "guest/runtime/env.h"
#include "framework/hud/hud_correction.h"
#include "framework/settings/settings_store.h"
#include "framework/sharp_2d/sharp_2d.h"

namespace lanterix {

namespace {

constexpr const char* kUsage[] = {
    "",
    "lanterix:",
    "  --aspect W:H           4:3 (original), 16:9, 21:9 or 32:9: a wider view, not",
    "                         a stretch (ports with widescreen support), fixed for",
    "                         this run (clamped to the port's maximum); `expanded`",
    "                         follows the window",
    "  --widescreen / --no-widescreen  shorthand for --aspect 16:9 / 4:3",
    "  --fit MODE             letterbox, crop or stretch (default crop: no bars)",
    "  --set KEY=VALUE        override one setting for this run",
    "  --save-settings        keep this run's overrides",
    "  --settings FILE        settings file (default: %s)",
    "  --launcher             open the launcher window first (the default",
    "                         when started with no arguments)",
    "  --no-launcher          skip it (also LANTERIX_NO_LAUNCHER=1)",
    "  --launcher-screenshot FILE.png  write the frontend's screens as PNGs, exit",
    "  --launcher-screen NAME launcher, or settings/TAB (general, controls,",
    "                         graphics, sound, mods)",
    "  In a window, Escape or a pad's Select/Back opens the settings panel over",
    "  the running game; LANTERIX_NO_OVERLAY=1 turns that off.",
    "  --launcher-size WxH    launcher window size (default 1280x720)",
    "  Settings rumble=0..100, volume=0..100 and mods=a,b add --rumble,",
    "  --volume and --mod",
    "  <settings dir>/mods/<name> (first wins).",
    "  Settings texture_pack=DIR|off and dump_textures=true add --texture-pack",
    "  and --dump-textures (default pack: <settings dir>/textures if present).",
    "  Started with no arguments, the launcher opens; Start Game plays in a",
    "  window with the saved settings (disc, scale, memory card).",
};

}  // namespace

std::uint8_t fit_mode(const std::string& setting) {
    if (setting == "crop") return 1;
    if (setting == "stretch") return 2;
    return 0;
}

Core::Core(SettingsStore& settings) : settings_(settings) {}

Core::~Core() = default;

const char* Core::name() const {
    return "lanterix";
}

void Core::prepare_args(std::vector<std::string>& args) {
    StartHost host;
    host.program_dir = exe_dir(args.empty() ? std::string() : args[0]);
    // A negative code means go on, with the arguments as prepare_start left them; zero or more
    // ends the process here, so the caller never sees a return.
    const int code = prepare_start(args, host);
    if (code >= 0) {
        std::fflush(stdout);
        std::exit(code);
    }
}

// Returns how many argv entries were used: 0 for an option that is not handled here, 1 for a bare
// option, 2 for one with a value. An option that needs a value but comes last falls through to 0.
int Core::parse_option(int index, int argc, char** argv) {
    const char* arg = argv[index];
    if (!arg) return 0;
    const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
    auto is = [&](const char* name) { return std::strcmp(arg, name) == 0; };

    // The aspect options, like --settings below, are only consumed here so that they count as
    // known; this method stores nothing for them.
    if (is("--widescreen") || is("--no-widescreen")) return 1;
    if (is("--aspect") && value) return 2;
    if (is("--fit") && value) {
        settings_.set("fit", value);
        return 2;
    }
    if (is("--settings") && value) return 2;
    if (is("--save-settings")) {
        save_settings_ = true;
        return 1;
    }
    if (is("--set") && value) {
        // The split is at the first equals sign, so "a=b=c" sets key "a" to "b=c". A value without
        // one is still consumed but sets nothing.
        const char* equals = std::strchr(value, '=');
        if (equals) settings_.set(std::string(value, equals), equals + 1);
        return 2;
    }
    return 0;
}

void Core::print_usage(FILE* out) {
    const std::string path = settings_.path().string();
    for (const char* line : kUsage) {
        if (std::strstr(line, "%s")) {
            const char* at = std::strstr(line, "%s");
            // The path is put in by cutting the line around the marker instead of passing the line
            // as a format, so a percent sign elsewhere in the text prints as it is.
            std::fprintf(out, "%.*s%s%s\n", int(at - line), line, path.c_str(), at + 2);
        } else {
            std::fprintf(out, "%s\n", line);
        }
    }
}

// The settings that may change while the game runs and are read at the start and at every
// in-game apply.
void Core::read_live_settings() {
    hud_correction_ = !korvid::env_present("LANTERIX_NO_HUD_FIX");
    // Any value but "center", including a missing one, means edges.
    hud_edges_ = settings_.get("hud_layout", "edges") != "center";
    sharp_pass_ =
        settings_.get_bool("sharp_2d", true) && !korvid::env_present("LANTERIX_NO_SHARP_2D");
    present_fit_mode = fit_mode(settings_.get("fit"));
    present_display_aspect = 0.0f;
}

void Core::on_start(korvid::System& system) {
    // Taken before the game's on_start can touch the settings. on_stop uses it to tell changes
    // made during the run from those already pending when it began.
    dirty_at_start_ = settings_.dirty();
    read_live_settings();
    const GameDescriptor* descriptor = registered_game();
    if (descriptor && descriptor->on_start) descriptor->on_start(system, settings_);
    const char* title = descriptor && descriptor->title && descriptor->title[0] != '\0'
                            ? descriptor->title
                            : "?";
    std::printf("lanterix: %s, settings %s%s\n", title, settings_.path().string().c_str(),
                aspect_expanded(settings_, descriptor) ? ", aspect expanded"
                                                       : ", aspect original");
}

void Core::on_frame(korvid::System& system) {
    // Ticked before the game check, so the overlay runs even with no game registered. It gets the
    // count before the increment, so the first tick is frame 0.
    if (overlay_) overlay_->tick(frames_);
    frames_ += 1;
    const GameDescriptor* descriptor = registered_game();
    if (!descriptor) return;
    if (descriptor->apply_aspect) {
        const FrontendHooks& hooks = frontend_hooks();
        // A frontend without a window hook is represented by an aspect of 0.
        const float window = hooks.window_aspect ? hooks.window_aspect() : 0.0f;
        const float target = target_aspect(aspect_expanded(settings_, descriptor), window,
                                           aspect_override(), descriptor->max_aspect);
        // The step comes first in the condition because it must run every frame; placed after the
        // other tests, short-circuiting would skip it for games without render_aspect.
        if (aspect_.step(target, committed_aspect()) && descriptor->render_aspect &&
            hooks.set_render_aspect) {
            hooks.set_render_aspect(target);
        }
        const float aspect = committed_aspect();
        // An aspect that is not above aspect_widened is passed on as exactly 4:3, so the game
        // never sees a marginally wider value.
        descriptor->apply_aspect(system, aspect > aspect_widened ? aspect : aspect_4_3);
    }
    if (descriptor->on_frame) descriptor->on_frame(system, settings_);
}

void Core::on_render(korvid::render::DisplayList& list) {
    // Runs ahead of the returns below, since it depends on neither a registered game nor an
    // enabled HUD.
    if (sharp_pass_) sharp_quads_ += Sharp2dPass(list);

    const GameDescriptor* descriptor = registered_game();
    if (!descriptor || !descriptor->hud.enabled) return;
    const bool editing = editor_active_.load();
    const float aspect = committed_aspect();
    const bool correct = aspect > aspect_widened && hud_correction_;
    // The HUD pass has two uses: correcting a wide picture and collecting boxes for the editor.
    // With neither wanted it is skipped.
    if (!editing && !correct) return;

    hud::Snapshot snapshot;
    std::uint64_t corrected = 0;
    // While editing without correction, the pass gets 4:3 and a false correct flag, and is there
    // to fill the snapshot. Without editing, the snapshot pointer is null.
    hud::HudCorrection(list, descriptor->hud, correct ? aspect : aspect_4_3, hud_edges_, correct,
                       overrides_, editing ? &snapshot : nullptr, corrected);
    hud_corrected_ += corrected;
    if (!editing) return;

    snapshot.aspect = aspect > aspect_widened ? aspect : aspect_4_3;
    snapshot.frame = ++snapshot_serial_;
    // The stamp lets current_box notice that the override list was rebuilt after this snapshot, in
    // which case a box's override_index may name a different entry.
    for (hud::Box& box : snapshot.boxes) box.overrides_generation = overrides_generation_;
    for (hud::Box& box : snapshot.strips) box.overrides_generation = overrides_generation_;
    snapshot.port_overrides = port_overrides_.size();
    snapshot.player_overrides = player_overrides_.size();
    snapshot.unsaved = unsaved_;
    snapshot.status = status_;
    snapshot.path = player_overrides_path_.string();
    // The snapshot is completed in a local first, so the lock covers just the move and
    // take_snapshot never sees a half-filled one.
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    snapshot_ = std::move(snapshot);
    snapshot_ready_ = true;
}

void Core::on_stop(korvid::System&, const char*) {
    // The overlay holds callbacks that capture this Core, so it is destroyed while the Core is
    // still whole.
    overlay_.reset();
    if (hud_corrected_ != 0) {
        std::printf("lanterix: widescreen HUD: %llu primitives corrected\n",
                    static_cast<unsigned long long>(hud_corrected_));
    }
    if (sharp_quads_ != 0) {
        std::printf("lanterix: sharp 2D: %llu one-texel-per-pixel quads point sampled\n",
                    static_cast<unsigned long long>(sharp_quads_));
    }
    // Settings already dirty at the start are not written merely because the run ends; that takes
    // --save-settings or an in-game apply, which clears dirty_at_start_. A failed save is reported
    // but does not stop the shutdown.
    if (save_settings_ || (settings_.dirty() && !dirty_at_start_)) {
        std::string error;
        if (!settings_.save(&error)) {
            std::fprintf(stderr, "lanterix: cannot save settings: %s\n", error.c_str());
        }
    }
}

// The callbacks capture this, so the overlay built from them must not outlive the Core; owning it
// through overlay_ ensures that.
frontend::OverlayConfig Core::overlay_config() {
    frontend::OverlayConfig config;
    config.context.store = &settings_;
    config.context.descriptor = registered_game();
    config.context.config_path = config_path_;
    config.context.program_dir = program_dir_;
    config.context.version = version_text();
    config.apply_settings = [this] { apply_settings(); };
    config.editor_active = [this](bool shown) { set_editor_active(shown); };
    config.take_snapshot = [this](hud::Snapshot& out) { return take_snapshot(out); };
    config.edit_box = [this](const hud::Box& box, hud::Edit edit) { edit_box(box, edit); };
    config.save_overrides = [this] { save_overrides(); };
    config.set_paused = [this](bool pause) { set_paused(pause); };
    config.set_anchor = [this](const hud::Box& box, const std::string& anchor) {
        set_anchor(box, anchor);
    };
    return config;
}

// Creates the overlay on the first request and reuses it afterwards. If no overlay can be made the
// answer is false, and the next call tries again. The environment switch is tested first, so it
// wins even over an existing overlay.
bool Core::wants_overlay() {
    if (korvid::env_switch("LANTERIX_NO_OVERLAY")) return false;
    if (overlay_) return true;
    overlay_ = frontend::make_overlay(overlay_config());
    return overlay_ != nullptr;
}

// False, meaning not consumed, when there is no overlay or no event.
bool Core::handle_event(const korvid::sdl::Event* event) {
    return overlay_ && event && overlay_->handle_event(*event);
}

bool Core::overlay_visible() {
    return overlay_ && overlay_->is_open();
}

bool Core::wants_pause() {
    // Reads the flag that the overlay sets through its set_paused callback.
    return pause_wanted_.load();
}

void Core::tick_paused() {
    // Runs the requests posted to the game thread without ticking the overlay or advancing
    // frames_.
    if (overlay_) overlay_->run_posted();
}

const std::uint32_t* Core::overlay_image(unsigned width, unsigned height, bool* changed) {
    if (overlay_) return overlay_->image(width, height, changed);
    // Without an overlay the caller still gets a definite answer: no image and no change.
    if (changed) *changed = false;
    return nullptr;
}

void Core::draw_overlay(std::uint32_t* pixels, unsigned width, unsigned height,
                        unsigned view_width, unsigned view_height) {
    if (overlay_) overlay_->draw(pixels, width, height, view_width, view_height);
}

// Applies the settings to the running game: first the members that on_render reads, then the
// frontend hooks. Each hook is optional, and a missing one skips its setting.
void Core::apply_settings() {
    read_live_settings();
    const FrontendHooks& hooks = frontend_hooks();
    auto percent = [&](const char* key) {
        // Clamped before scaling, so the hooks receive 0 to 1: 35 becomes 0.35, 150 becomes 1, and
        // a missing key counts as 100.
        return float(std::clamp(settings_.get_int(key, 100), 0, 100)) / 100.0f;
    };
    if (hooks.set_rumble) hooks.set_rumble(percent("rumble"));
    if (hooks.set_volume) hooks.set_volume(percent("volume"));
    if (hooks.set_soft_clip) hooks.set_soft_clip(settings_.get("clip", "hard") == "soft");
    if (hooks.set_scale) {
        // The clamp comes before the cast, since a negative scale would otherwise turn into a huge
        // unsigned number; -1 becomes 1.
        hooks.set_scale(static_cast<unsigned>(std::clamp(settings_.get_int("scale", 2), 1, 8)));
    }
    const bool fullscreen = settings_.get_bool("fullscreen", false);
    // Switches only when the window's state differs, so applying an unrelated setting does not set
    // the mode again. Both hooks are needed, one to compare and one to change.
    if (hooks.set_fullscreen && hooks.is_fullscreen && hooks.is_fullscreen() != fullscreen) {
        hooks.set_fullscreen(fullscreen);
    }
    // From here on, dirty settings count as the player's own changes, so on_stop saves them even
    // if the run began with unsaved overrides.
    dirty_at_start_ = false;
    std::printf("lanterix: applied in game: aspect %s, hud %s/%s, rumble %d%%, fullscreen %s\n",
                aspect_expanded(settings_, registered_game()) ? "expanded" : "original",
                hud_correction_ ? "on" : "off", hud_edges_ ? "edges" : "center",
                settings_.get_int("rumble", 100), fullscreen ? "on" : "off");
}

}  // namespace lanterix

/*
 * Turns the command line and the stored settings into the final list of engine options, in place.
 * Core::prepare_start checks the list, takes out the launcher's options, loads the settings, finds
 * the game's configuration, may run the launcher, and then appends an option for a setting where
 * the list does not name that option already. The order matters: the settings must be loaded
 * before the launcher edits them, and command-line values must be stored before the settings
 * become options. It ends by reading the HUD overrides of port and player, which are joined into
 * one list.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/core.h"
#include "framework/core/registration.h"
#include "guest/runtime/env.h"
#include "framework/hud/hud_overrides.h"
#include "framework/settings/settings_store.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace lanterix {

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// The framework's options that take a value; the value is what follows them in the list.
constexpr const char* kValueOptions[] = {"--set", "--fit", "--aspect", "--settings", "--config"};

// Settings that become engine options, so that their `--set` must be known before the options
// are appended.
constexpr const char* kEarlyKeys[] = {"mods",          "clip",  "scale",        "aspect",
                                      "rumble",        "volume", "fullscreen",  "texture_pack",
                                      "dump_textures", "fps",   "frame_timing", "latency"};

// Entry 0 is the program's own name and is skipped; the min keeps the start iterator valid for an
// empty list. Values are compared too, so a value spelled like the option counts as the option.
bool has(const Args& args, const std::string& option) {
    return std::find(args.begin() + std::min<std::size_t>(1, args.size()), args.end(), option) !=
           args.end();
}

// Removes every `option` from entry 1 on, with the entry after it when `with_value` is set.
void remove_option(Args& args, const std::string& option, bool with_value) {
    for (std::size_t i = 1; i < args.size();) {
        if (args[i] != option) {
            ++i;
            continue;
        }
        // An option that stands last has no value to take along, so it is erased alone. The index
        // stays put after an erase because the next entry has moved into its place.
        const std::size_t count = with_value && i + 1 < args.size() ? 2 : 1;
        args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i + count));
    }
}

// A launcher size "WxH" as atoi reads each number, kept within what a window can be.
void read_launcher_size(const std::string& text, frontend::LauncherOptions& options) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return;
    // strtol stops at the 'x', so "1280x720" gives 1280 and 720, while "100x100" is raised to 640
    // by 360. Text without an 'x' leaves the sizes in the options as they were.
    const long width = std::strtol(text.c_str(), nullptr, 10);
    const long height = std::strtol(text.c_str() + x + 1, nullptr, 10);
    options.width = std::uint32_t(std::clamp(width, 640L, 7680L));
    options.height = std::uint32_t(std::clamp(height, 360L, 4320L));
}

// The committed aspect before any window exists.
float start_aspect(const SettingsStore& settings, const GameDescriptor* descriptor) {
    const bool expanded = aspect_expanded(settings, descriptor);
    // With no window to measure, 0 is passed for its aspect, so a widened picture starts at the
    // override or at 16:9, held to the port's widest. Without a descriptor the result is 4:3.
    return target_aspect(expanded, 0.0f, aspect_override(),
                         descriptor ? descriptor->max_aspect : aspect_4_3);
}

bool file_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && !ec;
}

std::string clamped_text(int value, int lo, int hi) {
    return std::to_string(std::clamp(value, lo, hi));
}

}  // namespace

// The first occurrence wins. An empty result means that the option is absent, has nothing after it
// or was given an empty value; callers treat these alike.
std::string option_value(const Args& args, const std::string& option) {
    if (args.size() < 3) return {};
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == option) return args[i + 1];
    }
    return {};
}

fs::path exe_dir(const std::string& first_argument) {
    std::error_code ec;
#ifdef _WIN32
    wchar_t buffer[260];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 260);
    // A path that does not fit makes the call return the full buffer length, so 260 is rejected as
    // cut off and the fallbacks below decide.
    if (n > 0 && n < 260) return fs::path(buffer).parent_path();
#else
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.parent_path();
#endif
    // Fallbacks in order: the folder of the first argument made absolute, the current folder, and
    // "." when even that cannot be read.
    if (!first_argument.empty()) {
        const fs::path absolute = fs::absolute(first_argument, ec);
        if (!ec) return absolute.parent_path();
    }
    const fs::path current = fs::current_path(ec);
    return ec ? fs::path(".") : current;
}

// Returns -1 when the game should start with the completed list; another value ends the program
// with that exit code: 2 for a bad option, 1 for a failed launcher screenshot, 0 when the launcher
// was quit or its screenshot is done.
int Core::prepare_start(Args& args, const StartHost& host) {
    const GameDescriptor* descriptor = registered_game();
    const std::string id = game_id();

    // A value option in the last place would take the first option appended below as its value.
    if (args.size() > 1) {
        for (const char* option : kValueOptions) {
            if (args.back() == option) {
                std::fprintf(stderr, "lanterix: %s needs a value\n", option);
                return 2;
            }
        }
    }
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        // A mode of 0 is accepted for the word "letterbox" alone; with other text it is taken as
        // an unknown mode.
        if (args[i] == "--fit" && fit_mode(args[i + 1]) == 0 && args[i + 1] != "letterbox") {
            std::fprintf(stderr, "lanterix: --fit %s: letterbox, crop or stretch\n",
                         args[i + 1].c_str());
            return 2;
        }
    }

    // The launcher's inputs, before its options leave the list.
    const bool no_arguments = args.size() == 1;
    const bool launcher_asked = has(args, "--launcher");
    const bool no_launcher =
        has(args, "--no-launcher") || korvid::env_switch("LANTERIX_NO_LAUNCHER");
    const std::string screenshot = option_value(args, "--launcher-screenshot");
    std::string screen = option_value(args, "--launcher-screen");
    if (screen.empty()) screen = option_value(args, "--launcher-tab");
    const std::string size = option_value(args, "--launcher-size");
    remove_option(args, "--launcher", false);
    remove_option(args, "--no-launcher", false);
    for (const char* option :
         {"--launcher-screenshot", "--launcher-tab", "--launcher-screen", "--launcher-size"}) {
        remove_option(args, option, true);
    }

    // The settings file.
    fs::path settings_path = option_value(args, "--settings");
    if (settings_path.empty()) {
        const char* env = std::getenv("LANTERIX_SETTINGS");
        // The path comes from "--settings", then from a non-empty LANTERIX_SETTINGS, then from the
        // default folder of the game id.
        settings_path = env && env[0] != '\0' ? fs::path(env) : settings_dir(id) / "settings.ini";
    }
    settings_.load(settings_path);

    // The game's configuration, beside the program or in the source tree's "game" folder.
    if (!has(args, "--config")) {
        const fs::path& dir = host.program_dir;
        const std::string file = id + ".toml";
        for (const fs::path& candidate :
             {dir / file, dir / "game" / file, dir.parent_path().parent_path() / "game" / file}) {
            if (file_exists(candidate)) {
                args.push_back("--config");
                args.push_back(candidate.string());
                break;
            }
        }
    }

    // A screenshot request opens the launcher even with "--no-launcher", and the start then ends
    // below without running the game.
    if (((no_arguments || launcher_asked) && !no_launcher) || !screenshot.empty()) {
        frontend::LauncherOptions options;
        // The launcher works on the same store that is read below, so what it changes there takes
        // effect in this start.
        options.store = &settings_;
        options.descriptor = descriptor;
        options.config_path = option_value(args, "--config");
        options.program_dir = host.program_dir;
        options.screenshot = screenshot;
        options.screen = screen;
        options.version = version_text();
        read_launcher_size(size, options);
        std::string error;
        const int outcome = host.launcher(options, error);
        if (!screenshot.empty()) {
            if (outcome == frontend::launcher_error) {
                std::fprintf(stderr, "launcher: %s\n", error.c_str());
            }
            return outcome == frontend::launcher_error ? 1 : 0;
        }
        if (outcome == frontend::launcher_quit) return 0;
        // A launcher that fails does not stop a normal start; the message is printed and the game
        // runs with the settings as they stand.
        if (outcome == frontend::launcher_error) {
            std::fprintf(stderr, "launcher: %s; starting the game directly\n", error.c_str());
        }
    }

    // `--set` of the keys that become options below.
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] != "--set") continue;
        const std::string& pair = args[i + 1];
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) continue;
        // The pair is cut at its first '=', so "texture_pack=a=b" stores "a=b". A pair without '='
        // is passed over here, and the "--set" entries stay in the list.
        const std::string key = pair.substr(0, equals);
        if (std::find(std::begin(kEarlyKeys), std::end(kEarlyKeys), key) != std::end(kEarlyKeys)) {
            settings_.set(key, pair.substr(equals + 1));
        }
    }

    // Runs after the "--set" pass, so these options override "--set aspect=...". Among themselves
    // the later one decides the stored setting.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--no-widescreen") {
            settings_.set("aspect", "4:3");
        } else if (args[i] == "--widescreen") {
            settings_.set("aspect", "16:9");
        } else if (args[i] == "--aspect" && i + 1 < args.size()) {
            const std::string& value = args[i + 1];
            settings_.set("aspect", value);
            float w = 0.0f, h = 0.0f;
            float ratio = 0.0f;
            if (std::sscanf(value.c_str(), "%f:%f", &w, &h) == 2 && w > 0.0f && h > 0.0f) {
                ratio = w / h;
            }
            // "21:9" gives 2.333 and becomes a fixed aspect. "4:3" gives 1.333, which is not above
            // the widened limit of 1.343, and a word such as "original" does not parse; both leave
            // 0, meaning no fixed aspect.
            aspect_override() = ratio > aspect_widened ? ratio : 0.0f;
        }
    }

    const fs::path folder = settings_.path().parent_path();
    auto append = [&](const char* option) { args.push_back(option); };
    auto append_value = [&](const char* option, const std::string& value) {
        args.push_back(option);
        args.push_back(value);
    };

    if (!has(args, "--texture-pack")) {
        std::string pack = settings_.get("texture_pack");
        // The "textures" folder is looked for while the setting is empty. The off words are tested
        // afterwards, so "none" switches the pack off even when that folder exists.
        if (pack.empty() && is_folder(folder / "textures")) pack = (folder / "textures").string();
        if (pack == "false" || pack == "none" || pack == "off") pack.clear();
        if (!pack.empty()) append_value("--texture-pack", pack);
    }
    if (!has(args, "--dump-textures") && settings_.get_bool("dump_textures", false)) {
        append_value("--dump-textures", (folder / "texture_dump").string());
    }
    for (const char* key : {"rumble", "volume"}) {
        const std::string option = std::string("--") + key;
        // An unset key adds no option and leaves the choice to the engine; a stored volume of 150
        // is passed on as 100.
        if (!has(args, option) && !settings_.get(key).empty()) {
            append_value(option.c_str(), clamped_text(settings_.get_int(key, 100), 0, 100));
        }
    }
    if (!has(args, "--soft-clip") && settings_.get("clip", "hard") == "soft") append("--soft-clip");
    if (!has(args, "--mod")) {
        const std::string mods = settings_.get("mods");
        std::size_t start = 0;
        // The last name ends at the end of the text, which puts start one past the size and stops
        // the loop. " a, b ,,c" yields "a", "b" and "c"; mods are appended in the order written.
        while (start <= mods.size()) {
            std::size_t comma = mods.find(',', start);
            if (comma == std::string::npos) comma = mods.size();
            std::string name = mods.substr(start, comma - start);
            // For a blank name the first erase removes everything, and the second then sees npos +
            // 1, which is 0, and erases from an empty string without harm.
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            start = comma + 1;
            if (name.empty()) continue;
            const fs::path mod = folder / "mods" / name;
            if (!is_folder(mod)) {
                std::fprintf(stderr, "lanterix: mod %s: no folder %s\n", name.c_str(),
                             mod.string().c_str());
                continue;
            }
            append_value("--mod", mod.string());
        }
    }
    // Must follow the passes above that store the aspect and its override, and precede the
    // "--render-aspect" test, which reads the committed value.
    committed_aspect() = start_aspect(settings_, descriptor);
    if (!has(args, "--render-aspect") && committed_aspect() > aspect_widened && descriptor &&
        descriptor->render_aspect) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", double(committed_aspect()));
        append_value("--render-aspect", text);
    }
    if (!has(args, "--fullscreen") && settings_.get_bool("fullscreen", false)) {
        append("--fullscreen");
    }
    if (!has(args, "--interpolate") && !has(args, "--interpolate-auto")) {
        const std::string fps = settings_.get("fps", "auto");
        // Another value, such as "60", adds neither option.
        if (fps == "120") append("--interpolate");
        if (fps == "auto") append("--interpolate-auto");
    }
    if (!has(args, "--sync-display") && settings_.get("frame_timing", "display") != "exact") {
        append("--sync-display");
    }
    if (!has(args, "--present-path") && settings_.get("latency", "standard") == "low") {
        append_value("--present-path", "dxgi");
    }

    // Read again from the list because "--config" may have been appended above; load_overrides
    // derives the port's file from this member.
    config_path_ = option_value(args, "--config");
    program_dir_ = host.program_dir;
    load_overrides(folder);

    if (!has(args, "--disc") && !settings_.get("disc").empty()) {
        append_value("--disc", settings_.get("disc"));
    }

    // A plain start or a requested launcher implies a window, also when the launcher failed to
    // open; other command lines must ask for one with "--window".
    if (no_arguments || launcher_asked || has(args, "--window")) {
        if (!has(args, "--window")) append("--window");
        if (!has(args, "--scale")) {
            append_value("--scale", clamped_text(settings_.get_int("scale", 2), 1, 8));
        }
        if (!has(args, "--vmu")) {
            // The memory card stays in the default settings folder, whichever file was loaded.
            std::string vmu = settings_.get("vmu");
            if (vmu.empty()) vmu = (settings_dir(id) / "vmu_a1.bin").string();
            std::error_code ignored;
            const fs::path parent = fs::path(vmu).parent_path();
            // The folder is made ahead of its use, and a failure is ignored here. A bare file name
            // has no parent and needs no folder.
            if (!parent.empty()) fs::create_directories(parent, ignored);
            append_value("--vmu", vmu);
        }
    }
    return -1;
}

// Needs config_path_ and the settings path to be set. The port's file sits beside the
// configuration, the player's beside the settings file; a missing base path skips that file.
// Errors are printed and the start goes on.
void Core::load_overrides(const fs::path& settings_folder) {
    port_overrides_path_ = config_path_.empty() ? fs::path()
                                                : config_path_.parent_path() / "hud_overrides.ini";
    player_overrides_path_ =
        settings_.path().empty() ? fs::path() : settings_folder / "hud_overrides.ini";
    port_overrides_.clear();
    player_overrides_.clear();
    std::string error;
    if (!port_overrides_path_.empty() &&
        !hud::parse_overrides(port_overrides_, port_overrides_path_, &error)) {
        std::fprintf(stderr, "lanterix: %s\n", error.c_str());
    }
    if (!player_overrides_path_.empty() &&
        !hud::parse_overrides(player_overrides_, player_overrides_path_, &error)) {
        std::fprintf(stderr, "lanterix: %s\n", error.c_str());
    }
    rebuild_overrides();
    if (!overrides_.empty()) {
        std::printf("lanterix: HUD overrides: %zu from the port, %zu from the player\n",
                    port_overrides_.size(), player_overrides_.size());
    }
}

// Port entries come first and the player's after them: with 3 and 2, indices 3 and 4 are the
// player's. The HUD pass searches its list from the end, so in this order a player's override
// beats the port's. The generation rises with each rebuild so that a change can be noticed.
void Core::rebuild_overrides() {
    ++overrides_generation_;
    overrides_ = port_overrides_;
    overrides_.insert(overrides_.end(), player_overrides_.begin(), player_overrides_.end());
}

}  // namespace lanterix

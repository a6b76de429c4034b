/*
 * Turns the command line into a RunSettings and prints the usage text. prepare_arguments comes
 * first, because it may replace argc and argv with a copy that the registered extensions have
 * rewritten, and parse_command_line then walks the result from left to right. Engine options are
 * matched by one long chain of tests; an argument that none of them takes is offered to the
 * extensions, and one they refuse too ends the parse with the usage text on standard error. Checks
 * that depend on the finished settings wait until the walk is over.
 */
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/host/extension.h"
#include "guest/runtime/env.h"

namespace {

// This is a printf format, not plain text: its single %s receives the program name, and a literal
// percent sign has to be written twice, so "0.5%%" prints as "0.5%". A new line of help must keep
// to that, since usage() passes exactly one argument.
const char kUsage[] =
    "usage: %s --config GAME.toml [options]\n"
    "\n"
    "Runs a recompiled title. Without --window it runs headless and prints a report, which is\n"
    "usually the faster way to find out what happened.\n"
    "\n"
    "Required:\n"
    "  --config FILE          the game's TOML (games/<id>/<id>.toml)\n"
    "\n"
    "Playing:\n"
    "  --window               play in a window, with sound unless --no-audio\n"
    "  --scale N              render at N times the console's resolution, 1 to 8 (default 1)\n"
    "  --render-aspect A      shape of the render target as width / height (default 4:3)\n"
    "  --fullscreen           start fullscreen\n"
    "  --interpolate          draw a blended frame between two game frames (needs a display\n"
    "                         above 60 Hz to be seen; docs/INTERPOLATION.md in lanterix)\n"
    "  --interpolate-auto     interpolate only when the display's rate calls for it\n"
    "  --sync-display         pace at the display's rate when it is within 0.5%% of the\n"
    "                         game's (60 Hz for a 59.94 Hz game: +0.1%% speed, no repeats)\n"
    "  --fps                  show the frame-rate counter from the start\n"
    "  --present-path P       vulkan (default) or dxgi (the flip-model swap chain)\n"
    "  --present-mode M       vsync (default), mailbox or immediate. The default paces the\n"
    "                         whole run to the panel, so --unthrottled with a window measures\n"
    "                         the refresh rate rather than the emulator.\n"
    "  --bindings FILE        controller bindings file (default: bindings.txt in the user folder)\n"
    "  --disc FILE            the disc image (.gdi, .cue or .chd) instead of the config's\n"
    "                         [disc] image. Without an extracted [binary] path the boot\n"
    "                         file is read off this disc and checked against\n"
    "                         [disc] sha1_1st_read.\n"
    "  --vmu FILE             a 128 KB memory-card image; writes are saved back to it.\n"
    "                         Created, blank and formatted, if the path does not exist. A file\n"
    "                         that is not a card is refused, never overwritten.\n"
    "  --mod DIR              serve DIR's files in place of the disc's (repeatable; the first\n"
    "                         --mod providing a file wins; lanterix docs/MODS.md)\n"
    "  --rumble N             rumble strength in percent, 0 to 100 (default 100)\n"
    "  --volume N             master volume in percent, 0 to 100 (default 100)\n"
    "  --soft-clip            round loud peaks off instead of clipping them\n"
    "  --texture-pack DIR     replace the game's textures with the PNG files under DIR\n"
    "  --dump-textures DIR    write every texture the game uses to DIR as a PNG file\n"
    "  --flash FILE           a 128 KB console flash image; without it one is synthesised\n"
    "  --no-create-vmu        a missing --vmu file is an error instead of being created\n"
    "  --unthrottled          run as fast as the host can instead of at the game's pace\n"
    "  --no-audio / --audio   never play sound / play sound in a headless run too\n"
    "\n"
    "In the window: arrow keys are the d-pad, Z X A S are A B X Y, return is start, Q and W\n"
    "are the triggers, F10 toggles the frame-rate counter, F11 captures the frame, F12 writes\n"
    "a screenshot, escape quits.\n"
    "\n"
    "How long to run:\n"
    "  --max-frames N         stop after N guest frames. Without it, and without\n"
    "                         --max-seconds or --stop-on-ta, the run continues until you quit\n"
    "                         or it faults.\n"
    "  --max-seconds S        stop after S seconds of guest time\n"
    "  --stop-on-ta           stop at the first display-list data (exit code 1 if none comes)\n"
    "\n"
    "Reproducing a run:\n"
    "  --rtc-seed N           start the console clock at N seconds since 1970 (default: now)\n"
    "  --press B@F[,B@F...]   hold a button for 8 frames from frame F (a b c x y z start\n"
    "                         up down left right), to get past screens that wait for input\n"
    "\n"
    "Reporting what happened:\n"
    "  --report FILE          also write the end-of-run report to FILE\n"
    "  --suggest-config FILE  write missed functions and relocations as TOML to FILE\n"
    "  --dump-ta FILE         capture display lists (TA parameter words) into FILE\n"
    "  --dump-ta-frame N      capture only the Nth render\n"
    "  --dump-ta-at-frame N   capture the first render at or after guest frame N\n"
    "  --dump-ta-count K      with --dump-ta-at-frame: capture K consecutive renders\n"
    "  --dump-vram FILE       video memory and PowerVR registers at the stop\n"
    "  --dump-aram FILE       the 2 MB sound RAM at the stop\n"
    "  --dump ADDR:LEN        a memory range at the stop\n"
    "  --screenshot-at N[,N]  write a screenshot at these presented frames\n"
    "  --capture-at N         capture everything about presented frame N\n"
    "  --wav FILE             record the sound output as a WAV file\n"
    "  --sample N             sample the guest CPU every N cycles (--sample-file FILE)\n"
    "  --profile FILE         sample the game thread's host call stacks (~1 kHz) into FILE;\n"
    "                         tools/profile.py names them (--profile-interval US)\n"
    "\n"
    "Finding where two runs diverged (docs/differential-harness.md):\n"
    "  --write-hash FILE      write a rolling hash of the guest's writes per frame to FILE\n"
    "  --write-log FILE       log the guest's stores inside --write-log-range to FILE\n"
    "  --write-log-range F:N  log N stores from the Fth (N defaults to 1000000)\n"
    "  --mask-segment         hash and log addresses without their segment bits\n"
    "\n"
    "Development build only:\n"
    "  --interpret            run the guest through the interpreter\n"
    "  --replay               compare each translated call with the interpreter\n"
    "  --replay-self-check    compare with the translated code again\n"
    "  --replay-only ADDR     compare only these functions (addresses separated by commas)\n"
    "  --validation           turn on the Vulkan validation layers\n"
    "  --framebuffer-writeback  write rendered frames back into video memory\n";

// Serves both the environment variable and --present-path. Null, which stands for an unset
// variable, and unknown names give 0, the field's default, so a misspelt path is not an error
// here, unlike a misspelt --present-mode.
uint32_t present_path_from(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "vulkan") == 0) return 1;
    if (std::strcmp(text, "dxgi") == 0) return 2;
    return 0;
}

// Read as decimal like atoi, but saturating, so a huge value clamps to 100 instead of wrapping.
int clamp_percent(const char* text) {
    // Text without a leading number reads as 0. For example "250" gives 100, "-5" gives 0 and
    // "40%" gives 40, because reading stops at the percent sign.
    return static_cast<int>(std::clamp(std::strtoll(text, nullptr, 10), 0LL, 100LL));
}

// Reads "N[,N...]" and stops at the first character that neither continues a number nor is a
// comma.
void parse_frame_set(const char* text, std::set<uint64_t>& out) {
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        // Base 0 lets the prefix choose the base: "60,0x78" adds 60 and 120, while a leading zero
        // means octal, so "010" adds 8.
        const unsigned long long v = std::strtoull(p, &end, 0);
        // No digits were read, so p would not move; leaving here keeps the loop from spinning on
        // the same character. Numbers read before this point stay in the set.
        if (end == p) break;
        out.insert(v);
        p = end;
        if (*p != ',') break;
        // Step over the comma. After a trailing one, as in "60,", p is at the terminator and the
        // loop ends normally.
        ++p;
    }
}

}  // namespace

void usage(const char* program, FILE* out) {
    // The program name is an argument and never part of the format, so a percent sign in it prints
    // as it is.
    std::fprintf(out, kUsage, program);
    for (korvid::host::Extension* e : korvid::host::extensions()) e->print_usage(out);
}

// Builds a new argument list in static storage and points the caller's argc and argv at it. A
// second call would refill the same vectors and invalidate the pointers handed out by the first.
void prepare_arguments(int& argc, char**& argv) {
    auto& registry = korvid::host::extensions();
    if (registry.empty()) return;
    // Both vectors live until process exit: the parsed argv points into them.
    static std::vector<std::string> args;
    // Holds what argv will point to: one pointer into each string of args, then a null.
    static std::vector<char*> pointers;
    args.assign(argv, argv + argc);
    // The extensions run in registry order on the same vector, so each one sees the changes of
    // those before it.
    for (korvid::host::Extension* e : registry) e->prepare_args(args);
    pointers.clear();
    // Pointers are taken only after the last extension has run, since adding or editing an
    // argument can move the strings' storage and leave earlier pointers dangling.
    for (std::string& a : args) pointers.push_back(a.data());
    // Keeps the C convention that argv[argc] is null. argc is taken from args, so it does not
    // count this entry.
    pointers.push_back(nullptr);
    argc = static_cast<int>(args.size());
    argv = pointers.data();
}

// Most options assign their field, so the last occurrence wins; --mod and --screenshot-at add to
// theirs instead. The parse stops at the first error, leaving the settings partly filled, so they
// are meant for use only after a return of -1.
int parse_command_line(int argc, char** argv, RunSettings& s) {
    s = RunSettings();
    // Read before the options so that --present-path overrides the environment.
    s.present_path = present_path_from(korvid::env_text("KORVID_PRESENT_PATH"));
    // A process can be started with an empty argument list or a null argv[0]; the fixed name
    // covers both.
    const char* program = argc > 0 && argv[0] ? argv[0] : "tovask";

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        const char* value = has_value ? argv[i + 1] : nullptr;
        auto is = [&](const char* name) { return std::strcmp(arg, name) == 0; };
        bool took_value = false;
        // Matches only when another argument follows. A value option standing last therefore fails
        // its own test, falls through to the extensions and, if none takes it, is reported as
        // unknown. The value's text is not examined here, so "--report --fps" stores "--fps" as
        // the file name.
        auto with_value = [&](const char* name) {
            took_value = has_value && is(name);
            return took_value;
        };

        if (with_value("--config")) {
            s.config = value;
        } else if (is("--window")) {
            s.window = true;
        } else if (with_value("--scale")) {
            // The range test sees the whole number, so a value past 32 bits cannot wrap into it.
            const uint64_t scale = korvid::parse_number(value);
            // Zero is outside the accepted range, so the check after the loop rejects it. A bare
            // cast would turn 4294967298 into 2, which would pass.
            s.scale = scale > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(scale);
        } else if (with_value("--render-aspect")) {
            // Takes a decimal such as 1.7778; text that does not begin with a number gives 0,
            // which is also the field's default.
            s.render_aspect = std::strtof(value, nullptr);
        } else if (is("--fullscreen")) {
            s.fullscreen = true;
        } else if (is("--interpolate")) {
            s.interpolate = true;
        } else if (is("--interpolate-auto")) {
            s.interpolate_auto = true;
        } else if (is("--sync-display")) {
            s.sync_display = true;
        } else if (is("--fps")) {
            s.fps = true;
        } else if (with_value("--present-path")) {
            s.present_path = present_path_from(value);
        } else if (with_value("--present-mode")) {
            // Two names for the same mode, 0. It is assigned even though it is the default, so
            // that it can undo an earlier --present-mode.
            if (std::strcmp(value, "vsync") == 0 || std::strcmp(value, "fifo") == 0) {
                s.present_mode = 0;
            } else if (std::strcmp(value, "mailbox") == 0) {
                s.present_mode = 1;
            } else if (std::strcmp(value, "immediate") == 0) {
                s.present_mode = 2;
            } else {
                std::fprintf(stderr, "unknown present mode %s: vsync, mailbox or immediate\n",
                             value);
                return 2;
            }
        } else if (with_value("--bindings")) {
            s.bindings = value;
        } else if (with_value("--disc")) {
            // Only the pointer is kept, so the argument strings must outlive the settings.
            s.disc = value;
        } else if (with_value("--vmu")) {
            s.vmu = value;
        } else if (with_value("--mod")) {
            // Appended in command-line order, which matters because the first directory providing
            // a file wins.
            s.mods.emplace_back(value);
        } else if (with_value("--rumble")) {
            s.rumble = clamp_percent(value);
        } else if (with_value("--volume")) {
            s.volume = clamp_percent(value);
        } else if (is("--soft-clip")) {
            s.soft_clip = true;
        } else if (with_value("--texture-pack")) {
            s.texture_pack = value;
        } else if (with_value("--dump-textures")) {
            s.dump_textures = value;
        } else if (with_value("--flash")) {
            s.flash = value;
        } else if (is("--no-create-vmu")) {
            s.no_create_vmu = true;
        } else if (is("--unthrottled")) {
            s.unthrottled = true;
        } else if (is("--audio")) {
            s.audio = true;
        } else if (is("--no-audio")) {
            s.no_audio = true;
        } else if (with_value("--max-frames")) {
            s.max_frames = korvid::parse_number(value);
        } else if (with_value("--max-seconds")) {
            s.max_seconds = korvid::parse_number(value);
        } else if (is("--stop-on-ta")) {
            s.stop_on_ta = true;
        } else if (with_value("--rtc-seed")) {
            s.rtc_seed = korvid::parse_number(value);
        } else if (with_value("--press")) {
            s.press = value;
        } else if (with_value("--report")) {
            s.report = value;
        } else if (with_value("--suggest-config")) {
            s.suggest_config = value;
        } else if (with_value("--dump-ta")) {
            s.dump_ta = value;
        } else if (with_value("--dump-ta-frame")) {
            s.dump_ta_frame = korvid::parse_number(value);
        } else if (with_value("--dump-ta-at-frame")) {
            s.dump_ta_at_frame = korvid::parse_number(value);
        } else if (with_value("--dump-ta-count")) {
            s.dump_ta_count = static_cast<uint32_t>(korvid::parse_number(value));
        } else if (with_value("--dump-vram")) {
            s.dump_vram = value;
        } else if (with_value("--dump-aram")) {
            s.dump_aram = value;
        } else if (with_value("--dump-flash")) {
            s.dump_flash = value;
        } else if (with_value("--dump")) {
            s.dump = value;
        } else if (with_value("--screenshot-at")) {
            // Repeating the option adds more frames, and duplicates collapse in the set.
            parse_frame_set(value, s.screenshot_at);
        } else if (is("--screenshot-presented")) {
            s.screenshot_presented = true;
        } else if (with_value("--capture-at")) {
            s.capture_at = korvid::parse_number(value);
        } else if (with_value("--wav")) {
            s.wav = value;
        } else if (with_value("--sample")) {
            s.sample = korvid::parse_number(value);
        } else if (with_value("--sample-file")) {
            s.sample_file = value;
        } else if (with_value("--profile")) {
            s.profile = value;
        } else if (with_value("--profile-interval")) {
            s.profile_interval = static_cast<uint32_t>(korvid::parse_number(value));
        } else if (with_value("--write-hash")) {
            s.write_hash = value;
        } else if (with_value("--write-log")) {
            s.write_log = value;
        } else if (with_value("--write-log-range")) {
            s.write_log_first = korvid::parse_number(value);
            const char* colon = std::strchr(value, ':');
            // For "500:20" the text after the colon gives a count of 20. Without a colon the count
            // is 0; no default is filled in here.
            s.write_log_count = colon ? korvid::parse_number(colon + 1) : 0;
        } else if (is("--mask-segment")) {
            s.mask_segment = true;
        } else if (is("--interpret")) {
            s.interpret = true;
        } else if (is("--replay")) {
            s.replay = true;
        } else if (is("--replay-self-check")) {
            s.replay_self_check = true;
        } else if (with_value("--replay-only")) {
            s.replay_only = value;
        } else if (is("--validation")) {
            s.validation = true;
        } else if (is("--framebuffer-writeback")) {
            s.framebuffer_writeback = true;
        } else if (is("--help") || is("-h")) {
            // Help that was asked for goes to standard output and ends with 0 at once, so it works
            // without --config.
            usage(program, stdout);
            return 0;
        } else {
            int taken = 0;
            for (korvid::host::Extension* e : korvid::host::extensions()) {
                // The return value counts the arguments consumed, the option itself included;
                // below 1 means the extension does not know it. The first extension to claim it
                // ends the search.
                taken = e->parse_option(i, argc, argv);
                if (taken >= 1) break;
            }
            if (taken < 1) {
                std::fprintf(stderr, "unknown option: %s\n\n", arg);
                usage(program, stderr);
                return 2;
            }
            // The loop's own ++i accounts for one of them: with i at 3 and two taken, i becomes 4
            // here and 5 for the next round.
            i += taken - 1;
            continue;
        }
        // Skips the value so that it is not parsed as an option of its own.
        if (took_value) ++i;
    }
    // An empty value, as in --config "", is refused just like a missing option.
    if (s.config.empty()) {
        std::fprintf(stderr, "--config is required\n");
        return 2;
    }
    // Also catches the 0 stored for a number beyond 32 bits.
    if (s.scale < 1 || s.scale > 8) {
        std::fprintf(stderr, "--scale must be 1 to 8\n");
        return 2;
    }
    // Without a file the captures would be named by their suffixes alone (".vram", ".000").
    if (s.dump_ta_at_frame != 0 && s.dump_ta.empty()) {
        std::fprintf(stderr, "--dump-ta-at-frame needs --dump-ta FILE\n");
        return 2;
    }
    // Negative, so it cannot be confused with an exit code: the caller ends the program on 0 or
    // above.
    return -1;
}

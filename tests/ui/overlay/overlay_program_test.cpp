// The overlay in the test disc's framework program, each run in a window under an X server of
// its own with lavapipe and the validation layers, driven by LANTERIX_OVERLAY_KEYS: the opening
// keys and the routing of F1 and F2 with their lines, captures refused while the overlay is
// closed, a capture that is the scene with the menu over it where the page puts its panel, the
// volume chosen in the Sound tab heard at the new level while the WAV capture keeps its own, the
// aspect choice of the Graphics tab reaching the picture through the negotiation, the pad's
// Back from a virtual controller, and the HUD editor: outlines in their anchors' colours, a
// cycled anchor in the next capture and in the game's own picture, the panel dragged, the saved
// overrides file, and the list view holding the game until it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/settings/settings_store.h"
#include "png/png.h"
#include "port/tovask/port_module.h"
#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"
#include "tests/testdisc/hud_pieces.h"
#include "tests/testdisc/sound_checks.h"
#include "ui/menu/menu_ui.h"
#include "ui/overlay/overlay_impl.h"
#include "ui/render/soft_renderer.h"
#include "window/sdl/events.h"

namespace {

namespace fs = std::filesystem;
namespace sdl = korvid::sdl;
using korvid::test::read_bytes;
using korvid::test::read_text;
using lanterix::frontend::Overlay;

using Env = std::vector<std::pair<std::string, std::string>>;

// RGB pixels of a picture, from a screenshot (PPM) or a capture (PNG).
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;  // red in the lowest byte
    uint32_t at(uint32_t x, uint32_t y) const { return rgb[size_t(y) * width + x]; }
};

Picture read_ppm(const fs::path& path) {
    Picture p;
    const std::vector<uint8_t> bytes = read_bytes(path);
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
    unsigned width = 0, height = 0;
    int header = 0;
    if (std::sscanf(head.c_str(), "P6\n%u %u\n255\n%n", &width, &height, &header) != 2 ||
        header == 0 || bytes.size() != size_t(header) + 3 * size_t(width) * height) {
        return p;
    }
    p.width = width;
    p.height = height;
    for (size_t i = size_t(header); i + 2 < bytes.size(); i += 3)
        p.rgb.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16);
    return p;
}

Picture read_png(const fs::path& path) {
    Picture p;
    PngImage png;
    if (!png_read_rgba(path, png, nullptr)) return p;
    p.width = png.width;
    p.height = png.height;
    for (uint32_t v : png.pixels) p.rgb.push_back(v & 0xFFFFFFu);
    return p;
}

// Each text appears after the one before it; the failure names the first one missing.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << text;
        at = found + part.size();
    }
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A script step list: the steps joined by commas.
std::string steps(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) out += (out.empty() ? "" : ",") + s;
    return out;
}

std::vector<std::string> repeated(const std::string& step, int n) {
    return std::vector<std::string>(size_t(n), step);
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class OverlayProgram : public testing::Test {
protected:
    // One windowed run of the test disc in the scratch folder, at the display's pace (so that a
    // script step of 150 ms spans at most nine fields), with the script and the settings file.
    ProgramResult play(const std::string& keys, std::vector<std::string> extra, Env env = {},
                       const std::string& settings_text = "",
                       const char* program = OVERLAY_TESTDISC_PROGRAM) {
        korvid::test::write_text(settings_file(), settings_text);
        std::vector<std::string> args{TESTDISC_DISPLAY,     program,    "--interpret",  "--config",
                                      TESTDISC_CONFIG,      "--disc",   TESTDISC_IMAGE, "--vmu",
                                      dir.file("card.bin"), "--window", "--validation"};
        args.insert(args.end(), extra.begin(), extra.end());
        env.push_back({"LANTERIX_SETTINGS", settings_file().string()});
        env.push_back({"LANTERIX_NO_LAUNCHER", "1"});
        env.push_back({"LANTERIX_OVERLAY_KEYS", keys});
        env.push_back({"XDG_DATA_HOME", dir.file("data")});
#ifdef __SANITIZE_ADDRESS__
        env.push_back({"LSAN_OPTIONS", "detect_leaks=0"});
#endif
        return run_command(args, env, dir.path().string());
    }

    fs::path settings_file() const {
        return dir.path() / "settings.ini";
    }

    static void expect_clean(const ProgramResult& r) {
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("FAIL "), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("Validation"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("VUID"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("vulkan: "), std::string::npos) << r.err;
    }

    korvid::test::ScratchDir dir{"overlay-program"};
};

// ---- The menu over the scene

// The menu's page as the program draws it over a frame of this size, and where its panel lies:
// the overlay's own worker steps run here over the same files.
struct MenuPage {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the panel
    std::vector<uint32_t> pixels;             // premultiplied, the frame's size
    bool holds(uint32_t x, uint32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

MenuPage menu_page(uint32_t width, uint32_t height, const fs::path& settings) {
    lanterix::SettingsStore store;
    store.load(settings);
    lanterix::frontend::OverlayConfig config;
    config.context.store = &store;
    config.context.descriptor = &tovask::descriptor();
    config.context.config_path = TESTDISC_CONFIG;
    config.context.program_dir = fs::path(KORVID_BINARY_DIR) / "bin";
    Overlay::Impl impl(config, false);
    const auto work = [&impl] {
        Overlay::Impl::Wake wake;
        {
            std::lock_guard<std::mutex> lock(impl.mutex);
            wake = impl.take_wake();
        }
        impl.work(wake);
    };
    sdl::Event escape;
    escape.type = sdl::EventType::key_down;
    escape.keycode = sdl::key::escape;
    impl.handle_event(escape);
    std::vector<uint32_t> frame(size_t(width) * height, 0);
    for (int i = 0; i < 3; ++i) {
        impl.tick(uint64_t(i));
        work();
        impl.draw(frame.data(), width, height, width, height);
    }
    MenuPage m;
    lanterix::ui::Element* panel = impl.menu ? impl.menu->element("panel") : nullptr;
    if (!panel || impl.taken_rect.width != width || impl.taken_rect.height != height) return m;
    const lanterix::ui::Vector2f at = panel->absolute_offset(), size = panel->box_size();
    m.x0 = uint32_t(std::max(0.0f, std::floor(at.x)));
    m.y0 = uint32_t(std::max(0.0f, std::floor(at.y)));
    m.x1 = uint32_t(std::min(float(width), std::ceil(at.x + size.x)));
    m.y1 = uint32_t(std::min(float(height), std::ceil(at.y + size.y)));
    m.pixels = impl.taken_pixels;
    return m;
}

// Areas of the 640x480 screen that hold the background and the same translucent quads at every
// frame of the scene (scene_lists.c): nothing moves over them and the HUD lies elsewhere.
struct Area {
    float x0, y0, x1, y1;
};
constexpr Area kStillAreas[] = {
    {394, 50, 472, 108},  {394, 232, 472, 298}, {500, 178, 600, 298}, {186, 214, 216, 298},
    {244, 72, 358, 108},  {352, 112, 358, 148}, {362, 112, 368, 148}, {352, 152, 358, 188},
    {352, 192, 368, 228}, {252, 232, 388, 268},
};

// The frame pixels well inside the still areas, for a frame of this size.
std::vector<std::pair<uint32_t, uint32_t>> still_pixels(uint32_t width, uint32_t height) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const float sx = float(width) / 640.0f, sy = float(height) / 480.0f;
    for (const Area& a : kStillAreas)
        for (uint32_t y = uint32_t(std::ceil(a.y0 * sy)) + 2; y + 2 < uint32_t(a.y1 * sy); ++y)
            for (uint32_t x = uint32_t(std::ceil(a.x0 * sx)) + 2; x + 2 < uint32_t(a.x1 * sx); ++x)
                out.push_back({x, y});
    return out;
}

uint32_t seen_through(uint32_t scene, uint32_t overlay) {
    scene |= 0xFF000000u;
    lanterix::frontend::composite_overlay(&scene, 1, 1, &overlay, 1, 1, 0, 0);
    return scene & 0xFFFFFFu;
}

// Each script step, then two waits: a step's keys and clicks go through SDL's queue, the host's
// pump and the game thread's next poll, so their effect can come more than one step later when
// the fields are slow; a click's place is taken from the page as it is when the step runs.
std::vector<std::string> settled(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& step : list) out = out + std::vector<std::string>{step, "wait", "wait"};
    return out;
}

// The step lines of the script in order, each "overlay: script <step> (".
std::vector<std::string> step_lines(const std::vector<std::string>& script) {
    std::vector<std::string> out;
    for (const std::string& step : script)
        if (step[0] != '@') out.push_back("overlay: script " + step + " (");
    return out;
}

// Escape opens the menu and a capture shows it over the scene; F1 closes it and opens it again,
// F2 goes from the menu to the HUD editor and closes it there, F2 opens the editor from the game
// and Escape closes it; captures asked for while the overlay is closed are refused and the
// script goes on.
TEST_F(OverlayProgram, TheMenuOpensOverTheSceneAndTheKeysRouteAsTheyShould) {
    const std::vector<std::string> script =
        std::vector<std::string>{"@150", "shot:early.png"} + settled({"esc"}) +
        std::vector<std::string>{"shot:a.png"} + settled({"f1"}) +
        std::vector<std::string>{"shot:closed.png"} + settled({"f1", "f2", "f2", "f2"}) +
        std::vector<std::string>{"esc"};
    const ProgramResult r =
        play(steps(script), {"--no-audio", "--screenshot-at", "140", "--max-frames", "420"});
    expect_clean(r);
    expect_in_order(r.out, std::vector<std::string>{"overlay: script starts at frame 150\n"} +
                               step_lines(script));
    expect_in_order(r.out, {
                               "overlay: opened by Escape\n",
                               "overlay: open\n",
                               "overlay: wrote a.png (",
                               "overlay: closed\n",
                               "overlay: opened by F1\n",
                               "overlay: open\n",
                               "overlay: HUD editor open\n",
                               "overlay: closed\n",
                               "overlay: HUD editor opened by F2\n",
                               "overlay: HUD editor open\n",
                               "overlay: closed\n",
                               "stop: frame limit\n",
                           });
    expect_in_order(r.out, {"overlay: script shot:early.png (screen -, focus -)\n",
                            "overlay: script esc (screen -, focus -)\n",
                            "overlay: script shot:a.png (screen settings/general, focus ",
                            "overlay: script shot:closed.png (screen -, focus -)\n",
                            "overlay: script f1 (screen -, focus -)\n",
                            "overlay: script f2 (screen settings/general, focus ",
                            "overlay: script f2 (screen settings/general, focus ",
                            "overlay: script f2 (screen -, focus -)\n",
                            "overlay: script esc (screen settings/general, focus "});
    EXPECT_EQ(count_of(r.out, "overlay: closed\n"), 3u);
    EXPECT_NE(r.err.find("overlay: cannot write early.png: the overlay is closed\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("overlay: cannot write closed.png: the overlay is closed\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "early.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "closed.png"));

    // The capture is the frame as the window shows it, the menu composited over the scene.
    const Picture shot = read_png(dir.path() / "a.png");
    const Picture scene = read_ppm(dir.path() / "screenshot-000.ppm");
    ASSERT_GT(shot.width, 0u);
    ASSERT_EQ(shot.width, scene.width);
    ASSERT_EQ(shot.height, scene.height);
    EXPECT_NE(r.out.find("overlay: wrote a.png (" + std::to_string(shot.width) + "x" +
                         std::to_string(shot.height) + ")\n"),
              std::string::npos);
    // Where the scene holds still, the capture is the scene seen through the page pixel by
    // pixel; the page has its panel drawn.
    const MenuPage page = menu_page(shot.width, shot.height, settings_file());
    ASSERT_EQ(page.pixels.size(), size_t(shot.width) * shot.height);
    size_t checked = 0, wrong = 0, panel = 0, drawn = 0;
    for (const auto& [x, y] : still_pixels(shot.width, shot.height)) {
        ++checked;
        const uint32_t layer = page.pixels[size_t(y) * shot.width + x];
        if (shot.at(x, y) != seen_through(scene.at(x, y), layer) && ++wrong <= 4)
            ADD_FAILURE() << "(" << x << ", " << y << ") is not the scene seen through the page";
    }
    EXPECT_GT(checked, 10000u);
    EXPECT_EQ(wrong, 0u);
    for (uint32_t y = page.y0; y < page.y1; ++y)
        for (uint32_t x = page.x0; x < page.x1; ++x) {
            ++panel;
            if (page.pixels[size_t(y) * shot.width + x] >> 24 != 0) ++drawn;
        }
    ASSERT_GT(panel, 0u) << "the page has its panel";
    EXPECT_GT(drawn, panel / 2) << "the panel is drawn";
}

// ---- Sound

// The right channel holds the looped sample alone, from its key-on to the next cycle's start;
// a burst is the sound between two of the sequence's silences, however the playback stalled.
struct Burst {
    size_t first = 0, sounding = 0;
    int trough = 0;  // the deepest value: the loop's sawtooth at its lowest
};

std::vector<Burst> bursts(const std::vector<int16_t>& right) {
    constexpr size_t silence = 15000;  // the sequence's own is over 20,000 samples
    std::vector<Burst> out;
    size_t last = 0;
    bool any = false;
    for (size_t i = 0; i < right.size(); ++i) {
        if (right[i] == 0) continue;
        if (!any || i - last > silence) out.push_back({i, 0, 0});
        any = true;
        last = i;
        ++out.back().sounding;
        out.back().trough = std::min<int>(out.back().trough, right[i]);
    }
    return out;
}

// The volume set to 50 in the Sound tab and applied: saved, applied in game, and heard at half
// the level from then on (the sawtooth's lowest point, the same place of every cycle), while the
// WAV capture, taken before the volume, keeps the disc's own level throughout. The sample first
// sounds near frame 40 and every 45 frames after; however fast or slowly the fields go, the
// script's steps from frame 90 leave two cycles before the apply and two after.
TEST_F(OverlayProgram, AVolumeAppliedInTheMenuIsHeardAtOnceAndTheCaptureKeepsItsLevel) {
    const std::vector<std::string> script =
        std::vector<std::string>{"@90"} + settled({"esc", "click:tab-sound", "click:r-volume"}) +
        repeated("left", 10) + repeated("right", 5) +
        std::vector<std::string>{"wait", "click:btn-apply", "wait", "wait", "f1"};
    const std::string played = dir.file("played.raw");
    const ProgramResult r =
        play(steps(script), {"--wav", dir.file("sound.wav"), "--max-frames", "425"},
             {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", played}});
    expect_clean(r);
    EXPECT_NE(r.out.find("audio: playing through the default device\n"), std::string::npos)
        << r.out;
    expect_in_order(r.out, step_lines(script));
    const std::string applied = "launcher: apply: Applied (" + settings_file().string() + ")\n";
    expect_in_order(r.out, {"overlay: script click:btn-apply (screen settings/sound, focus "
                            "r-volume)\n",
                            applied,
                            "lanterix: applied in game: aspect expanded, hud on/edges, rumble "
                            "100%, fullscreen off\n"});
    expect_in_order(r.out, {applied, "overlay: closed\n"});
    EXPECT_NE(read_text(settings_file()).find("\nvolume = 50\n"), std::string::npos)
        << read_text(settings_file());

    const testdisc::Stereo wav = testdisc::read_wav(dir.path() / "sound.wav");
    const std::vector<Burst> captured = bursts(wav.right);
    ASSERT_GE(captured.size(), 6u);
    const int level = captured[1].trough;
    ASSERT_LT(level, -1000);
    for (size_t i = 1; i + 1 < captured.size(); ++i)
        EXPECT_EQ(captured[i].trough, level) << "cycle " << i << " of the capture";

    std::vector<int16_t> right;
    const std::vector<uint8_t> raw = read_bytes(played);
    for (size_t at = 0; at + 3 < raw.size(); at += 4)
        right.push_back(int16_t(raw[at + 2] | raw[at + 3] << 8));
    std::vector<int> heard;
    for (const Burst& b : bursts(right))
        if (b.sounding >= 2000) heard.push_back(b.trough);
    size_t full = 0, half = 0;
    bool halved = false;
    for (size_t i = 0; i < heard.size(); ++i) {
        const bool at_full = std::abs(heard[i] - level) <= -level / 100;
        const bool at_half = std::abs(heard[i] - level / 2) <= -level / 200;
        EXPECT_TRUE(halved ? at_half : at_full || at_half)
            << "burst " << i << " of " << heard.size() << " at " << heard[i] << ", the disc's "
            << level;
        halved = halved || at_half;
        full += at_full;
        half += at_half;
    }
    EXPECT_GE(full, 2u) << "heard at the disc's level before the apply";
    EXPECT_GE(half, 2u) << "heard at half after it";
}

// ---- The aspect choice

struct Shot {
    uint64_t guest_frame = 0;
    size_t line_at = 0;  // where its line lies in the output
    float aspect = 0;
};

// The screenshots the run wrote, with the guest frame each line names.
std::vector<Shot> screenshots(const std::string& out, const fs::path& folder) {
    std::vector<Shot> shots;
    for (size_t at = out.find("wrote screenshot-"); at != std::string::npos;
         at = out.find("wrote screenshot-", at + 1)) {
        unsigned n = 0;
        unsigned long long presented = 0, guest = 0;
        if (std::sscanf(out.c_str() + at,
                        "wrote screenshot-%u.ppm: presented frame %llu, guest "
                        "frame %llu",
                        &n, &presented, &guest) != 3)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "screenshot-%03u.ppm", n);
        const Picture p = read_ppm(folder / name);
        shots.push_back({guest, at, p.height ? float(p.width) / float(p.height) : 0.0f});
    }
    return shots;
}

// The aspect set to Original in the Graphics tab and applied, then after sixteen captures (each
// in a present of its own, so the second apply comes at least fifteen frames after the first)
// back to Expanded: the picture keeps its shape for the fifteen frames the negotiation waits
// after each apply and has the new one from then on. Screenshots every eight frames bracket each
// apply. The script starts after the first screenshots of the scene's rendered frames however
// slowly the fields go, and early enough for the last ones to come before the scene ends at the
// display's own pace.
TEST_F(OverlayProgram, TheAspectChoiceReachesThePictureAfterTheNegotiation) {
    std::vector<std::string> script{"@135",
                                    "esc",
                                    "wait",
                                    "click:tab-graphics",
                                    "wait",
                                    "click:o-aspect-original",
                                    "wait",
                                    "click:btn-apply"};
    for (int i = 0; i < 16; ++i) script.push_back("shot:s" + std::to_string(i) + ".png");
    script = script +
             std::vector<std::string>{"click:o-aspect-expanded", "wait", "click:btn-apply", "f1"};
    // Rendered frames only: the test card before the scene is shown from video memory.
    std::string frames;
    for (int f = 132; f <= 420; f += 8) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const ProgramResult r =
        play(steps(script), {"--no-audio", "--screenshot-at", frames, "--max-frames", "428"}, {},
             "scale = 1\n");
    expect_clean(r);
    expect_in_order(r.out, step_lines(script));
    const auto applied_line = [](const char* aspect) {
        return std::string("lanterix: applied in game: aspect ") + aspect +
               ", hud on/edges, rumble 100%, fullscreen off\n";
    };
    const size_t first = r.out.find(applied_line("original"));
    const size_t second = r.out.find(applied_line("expanded"), first);
    ASSERT_NE(first, std::string::npos) << r.out;
    ASSERT_NE(second, std::string::npos) << r.out;

    const std::vector<Shot> pictures = screenshots(r.out, dir.path());
    ASSERT_GT(pictures.size(), 25u);
    const float wide = 16.0f / 9.0f, narrow = 4.0f / 3.0f;
    // The guest frame of the last screenshot before an apply's line: the apply came in the
    // eight frames after it.
    const auto before = [&](size_t at) {
        uint64_t g = 0;
        for (const Shot& p : pictures)
            if (p.line_at < at) g = p.guest_frame;
        return g;
    };
    const uint64_t g1 = before(first), g2 = before(second);
    ASSERT_NE(g1, 0u);
    size_t kept1 = 0, kept2 = 0, widened = 0;
    for (const Shot& p : pictures) {
        SCOPED_TRACE("guest frame " + std::to_string(p.guest_frame) + ", applies after " +
                     std::to_string(g1) + " and " + std::to_string(g2));
        if (p.line_at < first) {
            EXPECT_NEAR(p.aspect, wide, 0.01f);
        } else if (p.line_at < second && p.guest_frame < g1 + 15) {
            EXPECT_NEAR(p.aspect, wide, 0.01f) << "still, in the negotiation's frames";
            ++kept1;
        } else if (p.line_at > second && p.guest_frame < g2 + 15) {
            EXPECT_NEAR(p.aspect, narrow, 0.01f) << "still, in the negotiation's frames";
            ++kept2;
        } else if (p.line_at > second && p.guest_frame >= g2 + 8 + 17) {
            EXPECT_NEAR(p.aspect, wide, 0.01f);
            ++widened;
        }
    }
    EXPECT_GE(kept1, 1u);
    EXPECT_GE(kept2, 1u);
    EXPECT_GE(widened, 1u) << r.out;
}

// ---- The pad's Back and the HUD editor's list view

// A virtual controller's Back opens the menu and closes it again; F3 then opens the HUD
// editor's list view, which holds the game: the host's paused ticks all see one guest frame,
// until Escape closes the editor and the run goes on to its frame limit.
TEST_F(OverlayProgram, ThePadsBackOpensTheMenuAndTheListViewHoldsTheGame) {
    const ProgramResult r =
        play(steps({"@280", "wait", "wait", "wait", "shot:list.png", "wait", "esc"}),
             {"--no-audio", "--max-frames", "330"},
             {{"KORVID_TESTDISC_INPUT", "back@200,back@240,f3@280"}, {"KORVID_SINGLE_THREAD", "1"}},
             "", OVERLAY_INPUT_PROGRAM);
    expect_clean(r);
    expect_in_order(
        r.out, {"overlay: opened by a pad's Select/Back\n", "overlay: open\n", "overlay: closed\n",
                "overlay: HUD editor opened by F3 (list)\n", "hud editor: game paused\n",
                "overlay: HUD editor open\n", "paused by an extension at frame ",
                "overlay: wrote list.png (", "overlay: script esc (", "hud editor: game resumed\n",
                "overlay: closed\n", "resumed\n", "stop: frame limit\n"});
    const size_t at = r.out.find("paused by an extension at frame ");
    ASSERT_NE(at, std::string::npos);
    const unsigned long long paused = std::stoull(r.out.substr(at + 32));
    unsigned long long ticks = 0, first = 0, last = 0;
    const size_t report = r.out.find("test input: ");
    ASSERT_NE(report, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + report,
                          "test input: %llu paused ticks at guest frames %llu to %llu", &ticks,
                          &first, &last),
              3);
    EXPECT_GE(ticks, 3u);
    EXPECT_EQ(first, paused);
    EXPECT_EQ(last, paused) << "guest frames stop while the list view is open";
    // The list view names every HUD strip of the disc (all but the wide rule, the last piece).
    std::string missing;
    for (size_t i = 0; i + 1 < HUD_PIECE_COUNT; ++i) {
        const testdisc::HudPiece& p = testdisc::kHudPieces[i];
        char row[96];
        std::snprintf(row, sizeof row, " hud %.0f,%.0f-%.0f,%.0f anchor=", p.x0, p.y0, p.x1, p.y1);
        if (r.out.find(row) == std::string::npos) missing += row + std::string("\n");
    }
    EXPECT_EQ(missing, "") << r.out;
}

// ---- The HUD editor's outlines, edits and save

// An outline's left border, 2 pixels in its anchor's colour, on the row through its middle.
uint32_t left_border(const Picture& p, float x0, float y0, float y1) {
    const float scale_x = float(p.width) / 640.0f, scale_y = float(p.height) / 480.0f;
    const uint32_t x = uint32_t(std::floor(x0 * scale_x)) + 1;
    const uint32_t y = uint32_t((y0 + y1) / 2 * scale_y);
    return p.at(x, y);
}

// The first pixel of a run of a colour along a row of the picture, nearest to `near`.
int run_start(const Picture& p, uint32_t y, uint32_t colour, float near) {
    int best = -1;
    for (uint32_t x = 0; x < p.width; ++x) {
        const bool starts = p.at(x, y) == colour && (x == 0 || p.at(x - 1, y) != colour);
        if (starts && (best < 0 || std::abs(float(x) - near) < std::abs(float(best) - near)))
            best = int(x);
    }
    return best;
}

uint32_t rgb_of(uint32_t hex) {
    return (hex >> 16 & 0xFF) | (hex & 0xFF00) | (hex & 0xFF) << 16;
}

// The panel's left border, a vertical run of at least 100 pixels of #3a4560: its column and its
// top row; -1 when there is none.
std::pair<int, int> panel_border(const Picture& p) {
    const uint32_t border = rgb_of(0x3a4560);
    for (uint32_t x = 0; x < p.width; ++x) {
        uint32_t run = 0;
        for (uint32_t y = 0; y < p.height; ++y) {
            run = p.at(x, y) == border ? run + 1 : 0;
            if (run == 100) return {int(x), int(y) - 99};
        }
    }
    return {-1, -1};
}

// F2 opens the outline view, where the score panel (automatically at the left edge) has its
// outline in the left anchor's colour; a click on it anchors it in the centre, and the next
// capture shows the outline in the centre's colour where the correction now draws it; a drag
// moves the panel, S saves the one override, and after Escape the game's own picture shows the
// score panel squeezed towards the centre.
TEST_F(OverlayProgram, TheHudEditorEditsAnAnchorDragsItsPanelAndSaves) {
    // The edit reaches the picture through the game thread, the next render's snapshot and the
    // editor's next poll: four waits.
    const std::vector<std::string> script =
        std::vector<std::string>{"@160"} + settled({"f2", "shot:e1.png"}) +
        std::vector<std::string>{"click:hud-0", "wait", "wait", "wait", "wait"} +
        settled({"shot:e2.png", "drag:panel:200:-150", "shot:e3.png", "s", "esc"});
    const ProgramResult r =
        play(steps(script), {"--no-audio", "--screenshot-at", "405", "--max-frames", "420"});
    expect_clean(r);
    expect_in_order(r.out, step_lines(script));
    const testdisc::HudPiece& score = testdisc::kHudPieces[0];
    char at[64];
    std::snprintf(at, sizeof at, "%.0f,%.0f-%.0f,%.0f", score.x0, score.y0, score.x1, score.y1);
    const fs::path overrides = dir.path() / "hud_overrides.ini";
    expect_in_order(
        r.out,
        {"overlay: HUD editor opened by F2\n", "overlay: HUD editor open\n",
         "overlay: wrote e1.png (", "overlay: script click:hud-0 (",
         std::string("hud editor: cycle left element at ") + at + "\n", "overlay: wrote e2.png (",
         "overlay: script drag:panel:200:-150 (", "overlay: wrote e3.png (",
         "lanterix: HUD overrides saved to " + overrides.string() + "\n", "overlay: closed\n"});

    // The file as the overrides writer lays it out: its header, then the one entry two units
    // larger than the piece on each side, with the piece's texture word (0: untextured).
    char entry[96];
    std::snprintf(entry, sizeof entry, "rect=%.0f,%.0f,%.0f,%.0f anchor=center tcw=0x%08x\n",
                  std::floor(score.x0) - 2, std::floor(score.y0) - 2, std::ceil(score.x1) + 2,
                  std::ceil(score.y1) + 2, 0u);
    EXPECT_EQ(read_text(overrides),
              std::string("# lanterix HUD overrides (docs/HUD.md): rect in the console's 640x480 "
                          "coordinates\n# before correction, anchor left|center|right|stretch|"
                          "auto, tcw = texture words of\n# the element's pieces (none: any). "
                          "Later lines win.\n") +
                  entry);

    const Picture e1 = read_png(dir.path() / "e1.png"), e2 = read_png(dir.path() / "e2.png");
    const Picture e3 = read_png(dir.path() / "e3.png");
    ASSERT_GT(e1.width, 0u);
    ASSERT_GT(e2.width, 0u);
    ASSERT_GT(e3.width, 0u);
    const float wide = float(e1.width) / float(e1.height);
    ASSERT_NEAR(wide, 16.0f / 9.0f, 0.01f);
    const float squeeze = (4.0f / 3.0f) / wide;
    // Left of the screen's first third the panel keeps to the left edge; anchored in the centre
    // it is squeezed towards x = 320.
    const float left_x0 = score.x0 * squeeze;
    const float centre_x0 = 320 + (score.x0 - 320) * squeeze;
    EXPECT_EQ(left_border(e1, left_x0, score.y0, score.y1), rgb_of(0x4aa3ff)) << "left";
    EXPECT_EQ(left_border(e2, centre_x0, score.y0, score.y1), rgb_of(0x48d17a)) << "centre";
    EXPECT_NE(left_border(e2, left_x0, score.y0, score.y1), rgb_of(0x4aa3ff)) << "moved away";

    // The panel starts in the bottom left corner, 12 dp from the edges, and the drag takes it
    // right and up (by 200 and 150 pixels of the context the step was laid out for).
    const auto [x2, top2] = panel_border(e2);
    const auto [x3, top3] = panel_border(e3);
    EXPECT_EQ(x2, int(std::lround(12.0 * e2.height / 720.0)));
    EXPECT_GT(x3 - x2, 100);
    EXPECT_LT(top3 - top2, -100);

    // The game's own picture after the editor closed: the piece at its centred place, as wide as
    // at 4:3, and nothing of it left at the edge.
    const Picture game = read_ppm(dir.path() / "screenshot-000.ppm");
    ASSERT_EQ(game.width, e1.width);
    const float to_pixels = float(game.width) / 640.0f;
    const uint32_t row = uint32_t((score.y0 + score.y1) / 2 / 480.0f * float(game.height));
    const uint32_t colour = rgb_of(score.colour & 0xFFFFFF);
    const int start = run_start(game, row, colour, centre_x0 * to_pixels);
    EXPECT_NEAR(float(start), centre_x0 * to_pixels, 1.5f);
    EXPECT_EQ(run_start(game, row, colour, 0), start);
}

}  // namespace

// The launcher screen's markup in each state of the disc and the configuration, and the
// General tab's rows, as the launcher's menu generates them over the test disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "app/sha1.h"
#include "framework/core/game_descriptor.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "tests/ui/menu/menu_host.h"
#include "ui/menu/disc_check.h"
#include "window/sdl/events.h"

namespace {

namespace fs = std::filesystem;
using lanterix::frontend::DiscCheck;
using lanterix::frontend::test::MenuHost;

// The images in this folder are disc.gdi, disc.cue and disc.chd, with the track files beside them.
// Keep this constant and kDigest above kStates: that table is built from both at program start,
// and objects in one file are initialised in the order they are defined.
const fs::path kImages = TESTDISC_IMAGE_DIR;
// The digest of the boot file the test disc was built from.
const std::string kDigest = [] {
    // The digest is computed from the unpacked boot file at program start, so the tests follow a
    // rebuilt test disc without a literal to update here.
    const std::vector<uint8_t> boot =
        korvid::test::read_bytes(fs::path(TESTDISC_TREE_DIR) / "1ST_READ.BIN");
    return sha1_hex(boot.data(), boot.size());
}();

// The glyph the hint line shows beside Select when no controller is listed. kPadA takes its place
// as soon as one is.
const std::string kEnter = "\u242E";
const std::string kPadA = "\u21A7";

// Cuts one div out of generated markup, from its opening tag to the first closing tag. It fits
// elements whose id is the first attribute and that hold no nested div, such as l-disc. The quote
// after the id makes the match exact, so a longer id with the same beginning is not taken. An id
// that is not on the page gives an empty string, which then fails the comparison in the caller.
std::string element(const std::string& page, const std::string& id) {
    const size_t at = page.find("<div id=\"" + id + "\"");
    if (at == std::string::npos) return {};
    // The 6 is the length of the closing tag, so that the piece returned includes it.
    return page.substr(at, page.find("</div>", at) + 6 - at);
}

// The whole page of a menu whose saved disc verified, with no descriptor (so Mods is offered)
// and no gamepad.
TEST(LauncherPage, EveryPieceInOrder) {
    // The check of the saved disc runs apart from the test. Until finish_verify has completed it,
    // the page would show the "Checking disc…" line and offer Load Game.
    MenuHost host({.digest = kDigest, .saved_disc = (kImages / "disc.gdi").string()});
    host.menu().finish_verify();
    // The picture is optional in the program folder. Asking for the same file here lets the test
    // pass with or without it, while still fixing where the image belongs: after the backdrop and
    // before the launcher div.
    const bool art = fs::exists(MenuHost::program_dir() / "frontend" / "art.png");
    std::string expected = "<div id=\"backdrop\">";
    // The backdrop holds eight empty bands with the classes b0 to b7.
    for (int i = 0; i < 8; ++i) {
        expected += "<div class=\"band b" + std::to_string(i) + "\"></div>";
    }
    expected += "</div>";
    if (art) expected += "<img id=\"art\" src=\"art.png\"/>";
    expected +=
        "<div id=\"launcher\"><div id=\"l-title\">Korvid test disc</div>"
        "<div id=\"l-sub\">T-00000  \u00B7  USA</div><div id=\"lmenu\">"
        "<div id=\"l-start\" class=\"litem focusable\" act=\"start\">Start Game</div>"
        "<div id=\"l-controls\" class=\"litem focusable\" act=\"panel:controls\">Controls</div>"
        "<div id=\"l-settings\" class=\"litem focusable\" act=\"panel:general\">Settings</div>"
        "<div id=\"l-mods\" class=\"litem focusable\" act=\"panel:mods\">Mods</div>"
        "<div id=\"l-quit\" class=\"litem focusable\" act=\"exit\">Quit</div></div>"
        "<div id=\"l-disc\" class=\"ok\">\u2713  disc.gdi  \u2014  verified</div></div>"
        "<div id=\"l-change\" class=\"focusable\" act=\"load\">Change disc\u2026</div>"
        "<div id=\"version\">v1.2 test</div>"
        "<div id=\"l-hints\"><span class=\"glyph\">" +
        kEnter + "</span><span class=\"hint-text\">Select</span></div>";
    // The whole string is compared, so a change to the order, the attributes or even the double
    // spaces around the separators has to be made here too.
    EXPECT_EQ(host.menu().launcher_page(), expected);
}

// How far a row takes the menu before its page is read: with the check completed, with the check
// completed and the file chooser then asked for, or with the check still blocked.
enum class Then { nothing, finish_check, open_dialog, hold_check };

// One launcher state: the first fields set up the host, and the last three say what the page must
// show for it.
struct StateRow {
    const char* name;
    std::string digest;
    std::string disc;  // the saved image
    // When false, the host has no configuration. The page then refuses to start and reports that
    // instead of a verdict on the disc, even though the image exists, and the subtitle is left
    // blank.
    bool config;
    Then then;
    // This value is the item's act attribute, and the test also derives from it the label and
    // whether the "Change disc…" link is present.
    const char* start;  // "start" or "load"
    // The class is "ok" for a verified disc and "bad" for a refusal. The rows without a verdict
    // (no disc, checking, choosing) have neither.
    const char* disc_class;
    std::string disc_text;
};

// GoogleTest finds this overload through the argument's type and prints the row's name in
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const StateRow& row, std::ostream* os) {
    *os << row.name;
}

const StateRow kStates[] = {
    {"verified", kDigest, (kImages / "disc.cue").string(), true, Then::finish_check, "start", "ok",
     "\u2713  disc.cue  \u2014  verified"},
    {"no digest", "", (kImages / "disc.chd").string(), true, Then::finish_check, "start", "ok",
     "\u2713  disc.chd  \u2014  verified"},
    {"another release", std::string(40, '0'), (kImages / "disc.gdi").string(), true,
     Then::finish_check, "load", "bad", "\u2717  disc.gdi  \u2014  wrong release or revision"},
    {"missing image", kDigest, "/nowhere/gone.gdi", true, Then::finish_check, "load", "bad",
     "\u2717  gone.gdi  \u2014  cannot be read"},
    {"no disc", kDigest, "", true, Then::finish_check, "load", "",
     "Load Game: choose an image of your own disc (.cue, .gdi or .chd)"},
    {"no configuration", kDigest, (kImages / "disc.gdi").string(), false, Then::finish_check,
     "load", "bad",
     "\u2717  This build cannot start: the game's configuration file was not found next to the "
     "executable"},
    {"checking", kDigest, (kImages / "disc.gdi").string(), true, Then::hold_check, "load", "",
     "Checking disc\u2026"},
    // The chooser's line, while the disc chosen before can still start the game.
    {"choosing", kDigest, (kImages / "disc.gdi").string(), true, Then::open_dialog, "start", "",
     "Choose your disc image\u2026"},
};

class LauncherState : public testing::TestWithParam<StateRow> {};

// Brings a host into the row's state, then reads the page once and checks four pieces of that one
// snapshot: the start item, the disc line, the change link and the subtitle.
TEST_P(LauncherState, StartItemAndDiscLine) {
    const StateRow& row = GetParam();
    std::promise<void> release;
    // A shared_future can be copied into the lambda below. A plain future is move-only and could
    // not be captured by value.
    std::shared_future<void> released = release.get_future().share();
    MenuHost::Setup setup{.digest = row.digest, .saved_disc = row.disc, .config = row.config};
    if (row.then == Then::hold_check) {
        // The replacement probe waits for the test's signal and then runs the real one, which
        // keeps the check in progress while the page is read. This works because the check does
        // not run on the test's own thread, which gives the signal at the very end.
        setup.probe = [released](const std::wstring& path, const std::string& expected) {
            released.wait();
            return lanterix::frontend::probe_disc(path, expected);
        };
    }
    MenuHost host(setup);
    // A held row must not come through here, since its check cannot complete before release is set
    // at the end of the test.
    if (row.then == Then::finish_check) host.menu().finish_verify();
    if (row.then == Then::open_dialog) {
        // The check completes first so that the disc is known to be good. Asking for a new image
        // then changes the disc line but leaves Start Game in place.
        host.menu().finish_verify();
        host.menu().dispatch("load", nullptr);
    }

    const std::string page = host.menu().launcher_page();
    // Converted to std::string because comparing two const char pointers would compare addresses,
    // not text.
    const bool can_start = std::string(row.start) == "start";
    EXPECT_EQ(element(page, "l-start"),
              std::string("<div id=\"l-start\" class=\"litem focusable\" act=\"") + row.start +
                  "\">" + (can_start ? "Start Game" : "Load Game") + "</div>");
    EXPECT_EQ(element(page, "l-disc"), std::string("<div id=\"l-disc\" class=\"") + row.disc_class +
                                           "\">" + row.disc_text + "</div>");
    // The link is there exactly when the disc can start. In the other states the first menu item
    // already carries the load action, so a second way to it is not offered.
    EXPECT_EQ(page.find("id=\"l-change\"") != std::string::npos, can_start);
    // Without a configuration the subtitle div is still generated, but with nothing in it.
    EXPECT_EQ(element(page, "l-sub"), row.config ? "<div id=\"l-sub\">T-00000  \u00B7  USA</div>"
                                                 : "<div id=\"l-sub\">"
                                                   "</div>");
    // Lets a held probe run on. Locals are destroyed in reverse order, so host goes before the
    // promise, and a probe still blocked then would get no signal while the menu is torn down. For
    // the other rows nothing is waiting and the call has no effect.
    release.set_value();
}

INSTANTIATE_TEST_SUITE_P(Disc, LauncherState, testing::ValuesIn(kStates), korvid::test::RowName{});

// A product and region from the configuration, and the text between the tags of l-sub that they
// must produce.
struct SubtitleRow {
    const char* name;
    const char* product;
    const char* region;
    const char* subtitle;
};

void PrintTo(const SubtitleRow& row, std::ostream* os) {
    *os << row.name;
}

class Subtitle : public testing::TestWithParam<SubtitleRow> {};

TEST_P(Subtitle, JoinsProductAndRegion) {
    // No finish_verify is needed, because the subtitle comes from the configuration and not from
    // the result of the disc check.
    MenuHost host({.digest = kDigest, .product = GetParam().product, .region = GetParam().region});
    EXPECT_EQ(element(host.menu().launcher_page(), "l-sub"),
              std::string("<div id=\"l-sub\">") + GetParam().subtitle + "</div>");
}

// The separator belongs to the pair: "T-1" and "EUR" give "T-1  ·  EUR", while either one alone
// stands without a dot or stray spaces.
INSTANTIATE_TEST_SUITE_P(Configuration, Subtitle,
                         testing::Values(SubtitleRow{"both", "T-1", "EUR", "T-1  \u00B7  EUR"},
                                         SubtitleRow{"product only", "T-1", "", "T-1"},
                                         SubtitleRow{"region only", "", "EUR", "EUR"},
                                         SubtitleRow{"neither", "", "", ""}),
                         korvid::test::RowName{});

// The file name goes into markup, so its special characters must become entities: "a&b <c>.gdi"
// has to arrive as "a&amp;b &lt;c&gt;.gdi". Unescaped, the <c> would be read as a tag.
TEST(LauncherPage, ADiscNameIsEscaped) {
    korvid::test::ScratchDir copy;
    // The .gdi sheet refers to its tracks by file name, so they are copied next to it under their
    // own names and just the sheet is renamed. Without them the disc could not be verified.
    for (const char* file : {"track01.bin", "track02.raw", "track03.bin"}) {
        fs::copy_file(kImages / file, copy.path() / file);
    }
    fs::copy_file(kImages / "disc.gdi", copy.path() / "a&b <c>.gdi");
    MenuHost host({.digest = kDigest, .saved_disc = (copy.path() / "a&b <c>.gdi").string()});
    host.menu().finish_verify();
    EXPECT_EQ(element(host.menu().launcher_page(), "l-disc"),
              "<div id=\"l-disc\" class=\"ok\">\u2713  a&amp;b &lt;c&gt;.gdi  \u2014  "
              "verified</div>");
}

// Covers both directions with one menu: it starts with a controller, then the list is emptied. The
// hint follows the list as it is when the page is generated, not as it was at the start.
TEST(LauncherPage, AGamepadChangesTheSelectHint) {
    MenuHost host({.digest = kDigest, .controllers = {"Pad"}});
    EXPECT_EQ(element(host.menu().launcher_page(), "l-hints"),
              "<div id=\"l-hints\"><span class=\"glyph\">" + kPadA +
                  "</span><span class=\"hint-text\">Select</span></div>");
    host.menu().set_controller_names({});
    EXPECT_NE(host.menu().launcher_page().find("<span class=\"glyph\">" + kEnter + "</span>"),
              std::string::npos);
}

// The menu keeps the pointer and reads the descriptor each time it generates the page, which is
// why setting mods back to true below brings the item back. The descriptor therefore has to
// outlive the host. Its title also replaces the one from the configuration.
TEST(LauncherPage, AGameWithoutModsHasNoModsItem) {
    lanterix::GameDescriptor descriptor;
    descriptor.title = "Tovask";
    descriptor.mods = false;
    MenuHost host({.digest = kDigest, .descriptor = &descriptor});
    const std::string page = host.menu().launcher_page();
    EXPECT_EQ(page.find("l-mods"), std::string::npos);
    EXPECT_EQ(element(page, "l-title"), "<div id=\"l-title\">Tovask</div>");
    descriptor.mods = true;
    EXPECT_NE(host.menu().launcher_page().find("act=\"panel:mods\">Mods</div>"), std::string::npos);
}

// ---- The General tab

// With a disc that can start, "Change disc…" follows the menu's last item in its focus group:
// Down from Quit reaches it, Up goes back, and Left and Right do nothing.
TEST(LauncherPage, TheDiscLinkBelongsToTheLauncherMenu) {
    MenuHost host({.saved_disc = (kImages / "disc.gdi").string()});
    host.menu().finish_verify();
    // The keys act on the document's elements, not on the generated text, so the document has to
    // catch up with the completed check before the link can be looked up.
    host.menu().tick();
    // Sends one key press and ticks, so that the next expectation sees the settled focus. The
    // callback maps window coordinates to the menu's; here it passes them through unchanged.
    const auto press = [&](int32_t keycode) {
        korvid::sdl::Event e;
        e.type = korvid::sdl::EventType::key_down;
        e.keycode = keycode;
        host.menu().handle(e, [](float x, float y, float& ox, float& oy) {
            ox = x;
            oy = y;
            return true;
        });
        host.menu().tick();
    };
    // Asserted, because without the link the focus checks below would mean nothing.
    ASSERT_NE(host.menu().element("l-change"), nullptr);
    host.menu().element("l-quit")->focus(true);
    press(korvid::sdl::key::down);
    EXPECT_EQ(host.menu().focused_id(), "l-change");
    press(korvid::sdl::key::left);
    press(korvid::sdl::key::right);
    EXPECT_EQ(host.menu().focused_id(), "l-change");
    press(korvid::sdl::key::up);
    EXPECT_EQ(host.menu().focused_id(), "l-quit");
}

TEST(GeneralTab, FourRowsWithTheirDescriptions) {
    MenuHost host({.digest = kDigest});
    const std::string rows = host.menu().general_tab();
    // These are offsets into the markup, so rising values mean that the rows appear in this order.
    const size_t rumble = rows.find("id=\"r-rumble\"");
    const size_t fps = rows.find("id=\"r-fps\"");
    const size_t timing = rows.find("id=\"r-frame_timing\"");
    const size_t about = rows.find("id=\"r-about\"");
    ASSERT_NE(rumble, std::string::npos);
    EXPECT_LT(rumble, fps);
    EXPECT_LT(fps, timing);
    EXPECT_LT(timing, about);
    // npos is the largest size_t, so a missing last row would still satisfy the comparison above.
    // A missing row in the middle fails the comparison that has it on the left.
    EXPECT_NE(about, std::string::npos);
    EXPECT_NE(rows.find("act=\"slider:rumble\""), std::string::npos);
    // With nothing stored, Auto is the selected choice. Each option's id is built from the key and
    // the value, as in o-fps-120, and its action repeats both, as in set:fps=120.
    EXPECT_NE(rows.find("<div id=\"o-fps-auto\" class=\"opt sel focusable\" act=\"set:fps=auto\">"
                        "Auto</div><div id=\"o-fps-120\" class=\"opt focusable\" "
                        "act=\"set:fps=120\">120</div><div id=\"o-fps-60\" class=\"opt "
                        "focusable\" act=\"set:fps=60\">60</div>"),
              std::string::npos)
        << rows;
    EXPECT_NE(rows.find("<div id=\"o-frame_timing-display\" class=\"opt sel focusable\" "
                        "act=\"set:frame_timing=display\">Match display</div>"
                        "<div id=\"o-frame_timing-exact\" class=\"opt focusable\" "
                        "act=\"set:frame_timing=exact\">Exact 59.94 Hz</div>"),
              std::string::npos);
    // The action sits on the row itself and the button inside it has none, so the whole row opens
    // the read-me.
    EXPECT_NE(rows.find("act=\"readme\"><div class=\"plabel\">About</div><div class=\"pvalue\">"
                        "<span class=\"inline-button\">Read me</span></div>"),
              std::string::npos);

    const auto& d = host.menu().descriptions();
    // The count is asserted before each at(), which throws for a missing key and would end the
    // test without naming the row.
    ASSERT_EQ(d.count("r-rumble"), 1u);
    EXPECT_EQ(d.at("r-rumble").title, "Rumble strength");
    EXPECT_TRUE(d.at("r-rumble").live);
    EXPECT_EQ(d.at("r-rumble").text,
              "How strongly controllers with motors vibrate when the game asks for it. 0 % turns "
              "rumble off.");
    ASSERT_EQ(d.count("r-fps"), 1u);
    EXPECT_EQ(d.at("r-fps").title, "Frame rate");
    EXPECT_FALSE(d.at("r-fps").live);
    EXPECT_EQ(d.at("r-fps").text,
              "<b>Auto</b> blends an in-between frame between the game's frames on displays of "
              "120 Hz or more.<br/><b>120</b>: always blend.<br/><b>60</b>: only the game's own "
              "frames.<br/><br/>The game itself always runs at 60.");
    ASSERT_EQ(d.count("r-frame_timing"), 1u);
    EXPECT_EQ(d.at("r-frame_timing").title, "Frame timing");
    EXPECT_FALSE(d.at("r-frame_timing").live);
    // Searching backwards from position 0 can match just at the start, so this tests a prefix. The
    // rest of the description may change freely.
    EXPECT_EQ(d.at("r-frame_timing")
                  .text.rfind("<b>Match display</b> runs the game at your "
                              "display's rate",
                              0),
              0u);
    ASSERT_EQ(d.count("r-about"), 1u);
    EXPECT_EQ(d.at("r-about").title, "About");
    EXPECT_TRUE(d.at("r-about").live);
    const std::string& text = d.at("r-about").text;
    EXPECT_NE(text.find("<br/><br/><b>You need your own disc.</b> No game data is included; the "
                        "port reads your disc image and checks it is the exact release it was "
                        "built from.<br/><br/>"),
              std::string::npos);
    const std::string last = "Press Select to open the read-me.";
    // Compares the tail of the text. What stands between the paragraph above and this closing line
    // is not checked.
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// One setting as it stands in the store, and a fragment of markup that appears when the tab shows
// it correctly.
struct ValueRow {
    const char* name;
    const char* key;
    const char* stored;  // null: not in the settings
    const char* shown;   // a piece of the row that shows the value
};

void PrintTo(const ValueRow& row, std::ostream* os) {
    *os << row.name;
}

class GeneralValue : public testing::TestWithParam<ValueRow> {};

TEST_P(GeneralValue, ShowsTheStoredValue) {
    MenuHost host({.digest = kDigest});
    // The value is stored after the host is built, so the tab must read the store when it is
    // generated. A null leaves the key out and tests the default.
    if (GetParam().stored) host.store.set(GetParam().key, GetParam().stored);
    EXPECT_NE(host.menu().general_tab().find(GetParam().shown), std::string::npos)
        << host.menu().general_tab();
}

// Rumble is limited to 0 to 100: "150" shows as 100 % and "-5" as Off with an empty bar. The two
// choice rows treat an unknown value differently. With fps at "90", Auto is not marked as
// selected, while frame_timing falls back to Match display for everything but the exact spelling,
// so "Exact" with a capital selects display.
INSTANTIATE_TEST_SUITE_P(
    Settings, GeneralValue,
    testing::Values(
        ValueRow{"rumble default", "rumble", nullptr,
                 "width: 100%;\"></div></div></div>"
                 "<span class=\"slider-val\">100 %</span>"},
        ValueRow{"rumble 40", "rumble", "40",
                 "width: 40%;\"></div></div></div>"
                 "<span class=\"slider-val\">40 %</span>"},
        ValueRow{"rumble above 100", "rumble", "150", "<span class=\"slider-val\">100 %</span>"},
        ValueRow{"rumble below 0", "rumble", "-5",
                 "width: 0%;\"></div></div></div>"
                 "<span class=\"slider-val\">Off</span>"},
        ValueRow{"fps 120", "fps", "120", "id=\"o-fps-120\" class=\"opt sel focusable\""},
        ValueRow{"fps unknown", "fps", "90", "id=\"o-fps-auto\" class=\"opt focusable\""},
        ValueRow{"timing exact", "frame_timing", "exact",
                 "id=\"o-frame_timing-exact\" class=\"opt sel focusable\""},
        ValueRow{"timing other", "frame_timing", "Exact",
                 "id=\"o-frame_timing-display\" class=\"opt sel focusable\""}),
    korvid::test::RowName{});

// The edit goes into the pending edits and not into the store. The row must mark itself as pending
// and select the edited value, here 60, in place of the default Auto.
TEST(GeneralTab, APendingEditShowsOnItsRow) {
    MenuHost host({.digest = kDigest});
    host.menu().edits().set("fps", "60");
    const std::string rows = host.menu().general_tab();
    EXPECT_NE(rows.find("<div id=\"r-fps\" class=\"orow pending\">"), std::string::npos);
    EXPECT_NE(rows.find("id=\"o-fps-60\" class=\"opt sel focusable\""), std::string::npos);
    EXPECT_EQ(rows.find("class=\"badge\""), std::string::npos) << "no badge in the launcher";
}

}  // namespace

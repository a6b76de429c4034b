// The Controls tab: its markup, its acts, the capture of an input and the bindings file it
// rewrites at once.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "tests/ui/tabs/tabs_fixture.h"
#include "ui/menu/controls_slots.h"
#include "window/input/bindings_file.h"
#include "window/sdl/events.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend::test {
namespace {

namespace sdl = korvid::sdl;
using korvid::input::Binding;
using korvid::input::BindingKind;
using korvid::input::PadControl;

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". An empty `what` still ends, with one more than the length of the text.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Reads the profile back from disk and not from the menu, so a check made through it also proves
// that the act has already written its change.
korvid::input::Bindings file_bindings(const TabsMenu& t) {
    return korvid::input::parse_bindings(korvid::test::read_text(t.bindings_file()), nullptr);
}

// SDL reports the physical key as the scancode and the character of the layout as the keycode, so
// a row gives both. `repeat` marks the events sent while a key is held down.
sdl::Event key_down(int32_t scancode, int32_t keycode, bool repeat = false) {
    sdl::Event e;
    e.type = sdl::EventType::key_down;
    e.scancode = scancode;
    e.keycode = keycode;
    e.repeat = repeat;
    return e;
}

// The type is a parameter because presses and releases carry the same button field, and the
// capture has to tell them apart.
sdl::Event mouse(sdl::EventType type, uint8_t button) {
    sdl::Event e;
    e.type = type;
    e.button = button;
    return e;
}

sdl::Event pad_button(uint8_t button) {
    sdl::Event e;
    e.type = sdl::EventType::gamepad_button_down;
    e.pad_button = button;
    return e;
}

// SDL gives a stick axis as a signed 16-bit value whose sign is the direction; negative on a y
// axis means up.
sdl::Event pad_axis(uint8_t axis, int16_t value) {
    sdl::Event e;
    e.type = sdl::EventType::gamepad_axis;
    e.pad_axis = axis;
    e.axis_value = value;
    return e;
}

GameDescriptor players(int n) {
    GameDescriptor d;
    d.players = n;
    return d;
}

// The number of cards is held between 1 and 4: 0 players still give one card and 9 give four. With
// no descriptor there are four. The search is for "ccard-wrap" because plain "ccard" also occurs
// in the labels and the inner boxes.
TEST(ControllerCards, OneCardPerPlayerOfTheDescriptor) {
    const GameDescriptor two = players(2), none = players(0), many = players(9);
    EXPECT_EQ(count(TabsMenu(&two).menu->controller_cards(), "ccard-wrap"), 2u);
    EXPECT_EQ(count(TabsMenu(&none).menu->controller_cards(), "ccard-wrap"), 1u);
    EXPECT_EQ(count(TabsMenu(&many).menu->controller_cards(), "ccard-wrap"), 4u);
    EXPECT_EQ(count(TabsMenu().menu->controller_cards(), "ccard-wrap"), 4u);
}

// One controller for two players gives one filled and one empty card. The whole markup is
// compared, so any change to ids, classes or wording has to be made here too. The device name goes
// through escaping ("&" becomes "&amp;"), and the empty card's button loses both its focusable
// class and its act, so it can be neither reached nor pressed.
TEST(ControllerCards, ShowTheConnectedControllersAndEmptyCards) {
    const GameDescriptor two = players(2);
    TabsMenu t(&two);
    t.menu->set_controller_names({"Pad & Co"});
    EXPECT_EQ(t.menu->controller_cards(),
              "<div id=\"ccards\"><div class=\"ccard-wrap\"><div class=\"ccard-label\">Player "
              "1</div><div class=\"ccard\"><div class=\"cicon\">\u243C</div><div "
              "class=\"cdev\">Pad &amp; Co</div><div class=\"cdev2\">+ Keyboard</div></div><div "
              "id=\"c-edit-0\" class=\"button secondary focusable\" act=\"ctl-edit:0\">Edit "
              "Profile</div></div><div class=\"ccard-wrap\"><div class=\"ccard-label\">Player "
              "2</div><div class=\"ccard empty\"><div class=\"cicon\">\u243C</div><div "
              "class=\"cdev\">No controller</div><div class=\"cdev2\"></div></div><div "
              "id=\"c-edit-1\" class=\"button secondary off\" act=\"\">Edit "
              "Profile</div></div></div><div class=\"cnote\">Controllers play in the order "
              "they are connected; the keyboard plays as player 1. Every controller uses the "
              "controller profile.</div>");

    // With no controller left, player 1's card does not go empty but turns into a keyboard card,
    // with the keyboard's glyph.
    t.menu->set_controller_names({});
    const std::string alone = t.menu->controller_cards();
    EXPECT_NE(alone.find("<div class=\"cicon\">\u243D</div><div class=\"cdev\">Keyboard</div><div "
                         "class=\"cdev2\">Connect a controller at any time</div>"),
              std::string::npos);
}

struct GlyphRow {
    const char* name;
    Binding binding;
    const char* glyph;  // empty: shown by its label
};

void PrintTo(const GlyphRow& row, std::ostream* out) {
    *out << row.name;
}

// `direction` matters for the axis rows, where -1 and 1 are the two halves of one axis; keys and
// buttons keep the default.
Binding bound(BindingKind kind, const char* name, int direction = 1) {
    Binding b;
    b.kind = kind;
    b.name = name;
    b.direction = direction;
    return b;
}

class BindingGlyph : public testing::TestWithParam<GlyphRow> {};

TEST_P(BindingGlyph, PicturesWhatTheIconFontHas) {
    EXPECT_EQ(binding_glyph(GetParam().binding), GetParam().glyph);
}

// Letters and digits become their fullwidth forms, capitals only, so "q" gives U+FF31, the wide Q.
// Function keys count up from the circled one at U+2460: F5 is U+2464 and F12 is U+246B. F13 has
// no glyph. The two Shift keys share a symbol and differ in the letter before it. The row names
// contain spaces, which gtest does not take in test names, so the suffix comes from RowName().
INSTANTIATE_TEST_SUITE_P(
    Cases, BindingGlyph,
    testing::Values(
        GlyphRow{"letter", bound(BindingKind::key, "W"), "\uFF37"},
        GlyphRow{"small letter", bound(BindingKind::key, "q"), "\uFF31"},
        GlyphRow{"digit", bound(BindingKind::key, "7"), "\uFF17"},
        GlyphRow{"F5", bound(BindingKind::key, "F5"), "\u2464"},
        GlyphRow{"F12", bound(BindingKind::key, "F12"), "\u246B"},
        GlyphRow{"F13 has none", bound(BindingKind::key, "F13"), ""},
        GlyphRow{"Left Shift", bound(BindingKind::key, "Left Shift"), "L\u2429"},
        GlyphRow{"Right Shift", bound(BindingKind::key, "Right Shift"), "R\u2429"},
        GlyphRow{"Right Ctrl has none", bound(BindingKind::key, "Right Ctrl"), ""},
        GlyphRow{"Return", bound(BindingKind::key, "Return"), "\u242E"},
        GlyphRow{"button a", bound(BindingKind::button, "a"), "\u21A7"},
        GlyphRow{"button touchpad", bound(BindingKind::button, "touchpad"), "\u21E7"},
        GlyphRow{"stick up", bound(BindingKind::axis, "lefty", -1), "\u21BE"},
        GlyphRow{"right trigger", bound(BindingKind::axis, "righttrigger", 1), "\u2197"},
        GlyphRow{"mouse has none", bound(BindingKind::mouse, "left"), "" }),
    korvid::test::RowName());

// Two numberings meet here. control_slots is indexed by place on the page, where Analog Up comes
// first, while control_slot_label takes the number of the PadControl, as the acts do. Numbers just
// outside either end, -1 and 15, give an empty string and not a null pointer.
TEST(ControlSlots, LabelTheFifteenControlsInDisplayOrder) {
    EXPECT_STREQ(control_slots[0].label, "Analog Up");
    EXPECT_EQ(control_slots[0].control, PadControl::stick_up);
    EXPECT_STREQ(control_slots[14].label, "D-Pad Right");
    EXPECT_STREQ(control_slot_label(int(PadControl::ltrigger)), "L Trigger");
    EXPECT_STREQ(control_slot_label(15), "");
    EXPECT_STREQ(control_slot_label(-1), "");
}

// One menu is taken through both profiles, because the mouse rows and the WASD button belong to
// the keyboard page only and must be gone after the switch.
TEST(ControlsTab, RowsShowTheEditedProfilesBindings) {
    TabsMenu t;
    t.menu->load_bindings();
    ASSERT_TRUE(t.menu->controls_act("ctl-edit", "0"));  // no controller: keyboard and mouse
    ASSERT_EQ(t.menu->edited_device(), 0);
    const std::string page = t.menu->controls_tab();
    EXPECT_NE(page.find("<div class=\"ctitle\">Editing: Keyboard &amp; Mouse profile</div><div "
                        "class=\"pspacer\"></div><div id=\"c-back\" class=\"button focusable\" "
                        "act=\"ctl-back\">Go back</div>"),
              std::string::npos);
    // The default keyboard profile: A on Z, Start on Return, nothing in the second boxes.
    EXPECT_NE(page.find("<div id=\"c-a\" class=\"crow\"><div class=\"clabel\">A</div><div "
                        "class=\"cslots\"><div id=\"s-a-0\" class=\"cslot focusable\" "
                        "act=\"bind:0:0\"><span class=\"bglyph\">\uFF3A</span></div><div "
                        "id=\"s-a-1\" class=\"cslot focusable\" act=\"bind:0:1\"></div><div "
                        "id=\"t-a\" class=\"ctrash focusable\" act=\"ctl-clear:0\">\u2717</div>"
                        "</div></div>"),
              std::string::npos);
    // The closing quote keeps the search to elements whose class ends in crow, one for each
    // control.
    EXPECT_EQ(count(page, "class=\"crow\""), 15u);
    EXPECT_NE(page.find("id=\"r-mouse-aim\""), std::string::npos);
    EXPECT_EQ(t.menu->descriptions().at("c-stick_up").title, "Analog Up");
    EXPECT_TRUE(t.menu->descriptions().at("c-stick_up").live);

    // This act takes no argument; it switches the edited profile, here from the keyboard to the
    // controller.
    t.menu->controls_act("ctl-device", "");
    const std::string pad = t.menu->controls_tab();
    EXPECT_EQ(pad.find("r-mouse-aim"), std::string::npos);
    EXPECT_NE(pad.find("Controller profile"), std::string::npos);
    const std::string footer = t.menu->profile_buttons();
    EXPECT_EQ(footer.find("c-wasd-mouse"), std::string::npos);
    // The toggle in the footer marks the controller's glyph as the active one.
    EXPECT_NE(footer.find("<span class=\"tg on\">\u243C</span><span class=\"tg\">\u243D</span>"),
              std::string::npos);
}

// The choices shown are 25, 50, 75 and 100, so the borders lie at 37.5, 62.5 and 87.5. The cases
// sit on either side of each: 37 shows 25 and 38 shows 50.
TEST(ControlsTab, SensitivityShowsTheNearestChoice) {
    TabsMenu t;
    t.menu->controls_act("ctl-edit", "0");
    const std::pair<int, int> cases[] = {{30, 25}, {37, 25}, {38, 50}, {62, 50},
                                         {63, 75}, {87, 75}, {88, 100}, {100, 100}};
    for (auto [stored, shown] : cases) {
        // The act takes a plain number and is not bound to the four choices, which is how a value
        // between them comes to be shown.
        t.menu->controls_act("ctl-mouse-sens", std::to_string(stored));
        const std::string page = t.menu->controls_tab();
        const std::string selected = "id=\"o-mouse-sens-" + std::to_string(shown) +
                                     "\" class=\"opt sel focusable\"";
        EXPECT_NE(page.find(selected), std::string::npos) << stored;
        EXPECT_EQ(count(page, "opt sel focusable"), 2u) << stored;  // aim and sensitivity
    }
}

// The steps build on each other: each act rewrites the file, and the checks after it read that
// file, so reordering them changes what is expected.
TEST(ControlsActs, ChangeTheEditedProfileAndWriteTheFile) {
    TabsMenu t;
    t.menu->load_bindings();
    t.menu->controls_act("ctl-edit", "0");

    // Sensitivity is limited to 1 to 100 before it is written: 0 is stored as 1 and 250 as 100.
    t.menu->controls_act("ctl-mouse-sens", "0");
    EXPECT_EQ(file_bindings(t).mouse_sensitivity, 1);
    t.menu->controls_act("ctl-mouse-sens", "250");
    EXPECT_EQ(file_bindings(t).mouse_sensitivity, 100);
    t.menu->controls_act("ctl-mouse-aim", "true");
    EXPECT_TRUE(file_bindings(t).mouse_aim);
    t.menu->controls_act("ctl-mouse-aim", "0");
    EXPECT_FALSE(file_bindings(t).mouse_aim);

    // Clearing one control must leave its neighbour in the same table and the whole controller
    // profile alone.
    t.menu->controls_act("ctl-clear", std::to_string(int(PadControl::a)));
    auto b = file_bindings(t);
    EXPECT_EQ(b.keyboard[PadControl::a].kind, BindingKind::none);
    EXPECT_EQ(b.keyboard[PadControl::b], korvid::input::default_bindings().keyboard[PadControl::b]);
    EXPECT_EQ(b.gamepad, korvid::input::default_bindings().gamepad);

    // The preset replaces both keyboard tables and turns mouse aim on, although it was switched
    // off just above. The controller table stays as it was.
    t.menu->controls_act("ctl-wasd-mouse", "");
    b = file_bindings(t);
    EXPECT_EQ(b.keyboard, korvid::input::wasd_mouse_preset().primary);
    EXPECT_EQ(b.keyboard_second, korvid::input::wasd_mouse_preset().second);
    EXPECT_TRUE(b.mouse_aim);
    EXPECT_EQ(b.gamepad, korvid::input::default_bindings().gamepad);

    // Reset of the controller profile leaves the keyboard tables and the mouse settings.
    t.menu->controls_act("ctl-device", "");
    // Clears a control of the controller profile first, so that the reset has something to
    // restore.
    t.menu->controls_act("ctl-clear", "0");
    t.menu->controls_act("ctl-reset", "");
    b = file_bindings(t);
    EXPECT_EQ(b.gamepad, korvid::input::default_bindings().gamepad);
    EXPECT_EQ(b.keyboard, korvid::input::wasd_mouse_preset().primary);
    EXPECT_TRUE(b.mouse_aim);
    EXPECT_GT(t.saved, 0);
}

// Controls are numbered 0 to 14, so 15 is the first number past the table. The list also has a
// negative number, one with a slot part, a word and an empty argument.
TEST(ControlsActs, ControlNumbersOutsideTheTableChangeNothing) {
    TabsMenu t;
    t.menu->load_bindings();
    const korvid::input::Bindings before = t.menu->bindings();
    for (const char* act : {"bind", "ctl-clear"}) {
        for (const char* argument : {"99", "15", "-1", "99:1", "x", ""}) {
            // True means that the act belongs to this tab, not that it changed anything. The
            // "apply" at the end returns false because the tab does not know it.
            EXPECT_TRUE(t.menu->controls_act(act, argument)) << act << ":" << argument;
            EXPECT_FALSE(t.menu->capturing()) << act << ":" << argument;
        }
    }
    EXPECT_EQ(t.menu->bindings(), before);
    // No file at all shows that the refused acts did not trigger a save either.
    EXPECT_FALSE(std::filesystem::exists(t.bindings_file()));
    EXPECT_FALSE(t.menu->controls_act("apply", ""));
}

// A write that breaks off part way must leave the previous file complete, report the path on
// stderr and not count as a save.
TEST(ControlsSave, AFailedWriteKeepsTheOldFile) {
    TabsMenu t;
    const std::string old = korvid::input::write_bindings(korvid::input::default_bindings());
    korvid::test::write_text(t.bindings_file(), old);
    t.menu->load_bindings();
    t.menu->controls_act("ctl-edit", "0");
    testing::internal::CaptureStderr();
    {
        // The simulated full disk lasts only as long as this block, so that the later act can
        // write again.
        korvid::test::DiskFullAfter full(100);
        t.menu->controls_act("ctl-clear", "0");
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("controls: cannot write " + t.bindings_file()), std::string::npos)
        << errors;
    EXPECT_EQ(korvid::test::read_text(t.bindings_file()), old);
    EXPECT_EQ(t.saved, 0);
    // The edit stays on the page and the next change writes the whole state.
    EXPECT_EQ(t.menu->bindings().keyboard[PadControl::a].kind, BindingKind::none);
    // A different control is cleared, yet A is what the check looks at: its earlier edit, whose
    // write failed, must reach the file with this one.
    t.menu->controls_act("ctl-clear", "1");
    EXPECT_EQ(file_bindings(t).keyboard[PadControl::a].kind, BindingKind::none);
}

// A folder at that path exists but cannot be read as a file. The bindings still count as loaded,
// with the defaults in place.
TEST(ControlsLoad, AMissingOrUnreadableFileGivesTheDefaults) {
    TabsMenu t;
    std::filesystem::create_directory(t.bindings_file());  // a folder where the file should be
    t.menu->load_bindings();
    EXPECT_TRUE(t.menu->bindings_loaded());
    EXPECT_EQ(t.menu->bindings(), korvid::input::default_bindings());
}

// `keyboard` picks the profile under capture and `events` are fed to it in order. `log` only has
// to occur somewhere in the printed text. `binding` is compared only when `bound` is set.
struct CaptureRow {
    const char* name;
    bool keyboard;
    std::vector<sdl::Event> events;  // after the capture starts on A's second box
    bool bound;                      // else cancelled or still waiting
    Binding binding;
    const char* log;
};

void PrintTo(const CaptureRow& row, std::ostream* out) {
    *out << row.name;
}

class Capture : public testing::TestWithParam<CaptureRow> {};

// Every row captures into A's second box and ends with the capture over, whether it was bound or
// cancelled. A bound row must have saved exactly once; a cancelled one must have left no file.
TEST_P(Capture, BindsTheFirstInputOfTheProfilesKindOrCancels) {
    const CaptureRow& row = GetParam();
    TabsMenu t;
    t.menu->load_bindings();
    // A connected controller is what makes the same "ctl-edit" act open the controller profile,
    // device 1, instead of the keyboard's.
    if (!row.keyboard) t.menu->set_controller_names({"Pad"});
    t.menu->controls_act("ctl-edit", "0");
    ASSERT_EQ(t.menu->edited_device(), row.keyboard ? 0 : 1);
    // The argument is the control and the slot, both from 0, so slot 1 here is "slot 2" in the log
    // lines.
    t.menu->controls_act("bind", "0:1");
    ASSERT_TRUE(t.menu->capturing());
    testing::internal::CaptureStdout();
    for (const sdl::Event& e : row.events) t.menu->capture_input(e);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    EXPECT_FALSE(t.menu->capturing());
    const korvid::input::Bindings file = file_bindings(t);
    const Binding& second =
        row.keyboard ? file.keyboard_second[PadControl::a] : file.gamepad_second[PadControl::a];
    if (row.bound) {
        EXPECT_EQ(second, row.binding);
        EXPECT_EQ(t.saved, 1);
    } else {
        EXPECT_FALSE(std::filesystem::exists(t.bindings_file()));
    }
}

// Inputs of the wrong kind are passed over: the release of button 1 does not bind "left", and the
// W key does not end a controller capture. The stick values lie around half of the 32768 an axis
// can reach: -16383 is one short and -16384 is on it. Escape, the pad's back button and, for a
// controller, a mouse click cancel.
INSTANTIATE_TEST_SUITE_P(
    Cases, Capture,
    testing::Values(
        CaptureRow{"key W",
                   true,
                   {key_down(26, 'w', true), key_down(26, 'w')},
                   true,
                   bound(BindingKind::key, "W"),
                   "controls: keyboard A slot 2 = key:W"},
        CaptureRow{"mouse button",
                   true,
                   {mouse(sdl::EventType::mouse_button_up, 1),
                    mouse(sdl::EventType::mouse_button_down, 3)},
                   true,
                   bound(BindingKind::mouse, "right"),
                   "controls: keyboard A slot 2 = mouse:right"},
        CaptureRow{"escape cancels a keyboard capture",
                   true,
                   {key_down(41, sdl::key::escape)},
                   false,
                   {},
                   "controls: capture cancelled"},
        CaptureRow{"back cancels a keyboard capture",
                   true,
                   {pad_button(sdl::pad_button::back)},
                   false,
                   {},
                   "controls: capture cancelled"},
        CaptureRow{"pad button",
                   false,
                   {key_down(26, 'w'), pad_button(sdl::pad_button::north)},
                   true,
                   bound(BindingKind::button, "y"),
                   "controls: controller A slot 2 = button:y"},
        CaptureRow{"half a stick",
                   false,
                   {pad_axis(sdl::pad_axis::left_y, -16383), pad_axis(sdl::pad_axis::left_y, -16384)},
                   true,
                   bound(BindingKind::axis, "lefty", -1),
                   "controls: controller A slot 2 = axis:lefty-"},
        CaptureRow{"a click cancels a controller capture",
                   false,
                   {mouse(sdl::EventType::mouse_button_down, 1)},
                   false,
                   {},
                   "controls: capture cancelled"}),
    korvid::test::RowName());

// The return value says whether the capture used up the event. A click that was bound must not
// also press whatever lies under the pointer, while a click that merely cancels a controller
// capture is passed on, so it still does its work on the page.
TEST(Capture, AMouseButtonCapturedSwallowsItsClickButAControllerCaptureHandsItOn) {
    TabsMenu t;
    t.menu->controls_act("ctl-edit", "0");
    t.menu->controls_act("bind", "0:0");
    EXPECT_TRUE(t.menu->capture_input(mouse(sdl::EventType::mouse_button_down, 1)));

    t.menu->set_controller_names({"Pad"});
    t.menu->controls_act("ctl-edit", "0");
    t.menu->controls_act("bind", "0:0");
    EXPECT_FALSE(t.menu->capture_input(mouse(sdl::EventType::mouse_button_down, 1)));
    // The click above ended the capture, so it has to be started again.
    t.menu->controls_act("bind", "0:0");
    sdl::Event motion;
    motion.type = sdl::EventType::mouse_motion;
    // Mouse motion neither binds nor cancels: it is handed on and the capture keeps waiting.
    EXPECT_FALSE(t.menu->capture_input(motion));
    EXPECT_TRUE(t.menu->capturing());
}

}  // namespace
}  // namespace lanterix::frontend::test

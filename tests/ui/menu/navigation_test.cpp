// Moving the focus: the nearest element in a direction with its scores, the band rule of the
// rows, the groups of the panel, the dialog and the launcher; keys, pad buttons and the stick
// through the menu's event handling; auto-repeat on the injected clock.
#include <gtest/gtest.h>

#include "tests/support/gtest/row_names.h"
#include "tests/ui/menu/menu_fixture.h"

namespace lanterix::frontend::test {
namespace {

namespace sdl = korvid::sdl;
using sdl::EventType;

// An absolutely placed box: x, y, width, height in pixels.
std::string box(const std::string& id, int x, int y, int w, int h, const std::string& cls) {
    // Absolute placement makes the geometry follow from the arguments alone, whatever the other
    // boxes are, so the gaps and overlaps in the cases can be worked out by hand.
    return "<div id=\"" + id + "\" class=\"" + cls +
           "\" style=\"position: absolute; left: " + std::to_string(x) +
           "px; top: " + std::to_string(y) + "px; width: " + std::to_string(w) +
           "px; height: " + std::to_string(h) + "px;\"></div>";
}
// The usual candidate. With the default size a start box at 100,100 covers x 100 to 200 and y 100
// to 140, the edges that the cases below are measured from.
std::string box(const std::string& id, int x, int y, int w = 100, int h = 40) {
    return box(id, x, y, w, h, "focusable");
}

struct NearestCase {
    const char* name;
    ui::KeyIdentifier key;
    std::string boxes;  // besides the start box "s" at 100,100 of 100x40
    std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of its bytes.
void PrintTo(const NearestCase& row, std::ostream* out) {
    *out << row.name;
}

class NearestInDirection : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestInDirection, ScoresGapAndCrossDistance) {
    ui::test::Page page(1280, 720);
    page.load(
        "<div id=\"c\" style=\"position: absolute; left: 0px; top: 0px; width: 1000px; "
        "height: 1000px;\">" +
        box("s", 100, 100) + GetParam().boxes + "</div>");
    ui::Element* found = nearest_in_direction(page.get("c"), page.get("s"), GetParam().key);
    EXPECT_EQ(found ? found->id() : "<none>", GetParam().expected);
}

// Distances are taken from the start box's edges. In the first case "beside" begins at y 150, 10
// pixels across from the bottom edge 140, and loses to "ahead", which is 300 pixels away but
// level. In the "aside" case a single pixel across loses to a gap of 760. The 32-bit pair agrees
// with 10000 points a pixel across plus the gap of 100: 214748 pixels give 2147480100, under the
// limit of 2147483647, and 214749 give 2147490100, over it.
INSTANTIATE_TEST_SUITE_P(
    Boxes, NearestInDirection,
    ::testing::Values(
        NearestCase{"straight ahead beats a nearer box beside the path", ui::KI_RIGHT,
                    box("beside", 200, 150, 50, 20) + box("ahead", 500, 100), "ahead"},
        NearestCase{"the nearer of two straight ahead", ui::KI_RIGHT,
                    box("far", 400, 100) + box("near", 250, 100), "near"},
        NearestCase{"one pixel of overlap counts", ui::KI_RIGHT, box("a", 199, 100), "a"},
        NearestCase{"two pixels of overlap do not", ui::KI_RIGHT, box("a", 198, 100), "<none>"},
        NearestCase{"behind does not count", ui::KI_RIGHT, box("a", 0, 100, 50), "<none>"},
        NearestCase{"equal scores keep document order", ui::KI_DOWN,
                    box("first", 100, 200) + box("second", 100, 200), "first"},
        NearestCase{"left mirrors right", ui::KI_LEFT,
                    box("left", 0, 100, 50) + box("right", 300, 100), "left"},
        NearestCase{"up mirrors down", ui::KI_UP,
                    box("up", 100, 0, 100, 50) + box("down", 100, 200), "up"},
        NearestCase{"one pixel across outweighs a long way ahead", ui::KI_DOWN,
                    box("aside", 201, 141) + box("ahead", 100, 900), "ahead"},
        NearestCase{"overlapping extents are not beside", ui::KI_DOWN,
                    box("overlap", 199, 300) + box("further", 100, 400), "overlap"},
        NearestCase{"a score within 32 bits counts", ui::KI_RIGHT,
                    box("edge", 300, 140 + 214748, 100, 10), "edge"},
        NearestCase{"a score past 32 bits does not count", ui::KI_RIGHT,
                    box("past", 300, 140 + 214749, 100, 10), "<none>"},
        NearestCase{"only focusable elements are candidates", ui::KI_RIGHT,
                    box("plain", 300, 100, 100, 40, "row"), "<none>"}),
    korvid::test::RowName{});

// The second check shows that the page does hold a candidate to the right, so the null result
// comes from the key and not from an empty search.
TEST(NearestInDirection, NotAnArrowFindsNothing) {
    ui::test::Page page(640, 360);
    page.load(box("s", 0, 0) + box("a", 200, 0));
    EXPECT_EQ(nearest_in_direction(page.document, page.get("s"), ui::KI_RETURN), nullptr);
    EXPECT_EQ(nearest_in_direction(page.document, page.get("s"), ui::KI_RIGHT), page.get("a"));
}

// The band rule inside "prows": boxes relative to the rows' padding box.
struct BandCase {
    const char* name;
    ui::KeyIdentifier key;
    std::string boxes;  // with the focused box "f" among them
    // May lie outside the rows: with no line left in the direction the focus goes to the footer or
    // to the current tab.
    std::string expected;
};

void PrintTo(const BandCase& row, std::ostream* out) {
    *out << row.name;
}

// MenuTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class BandRule : public MenuTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandRule, PicksTheNearestLineOfRows) {
    start();
    menu->open_panel("graphics");
    menu->tick();
    // Comes after the tick that builds the panel, since a later rebuild would replace these boxes
    // with the tab's own rows.
    set_rows(GetParam().boxes);
    focus("f");
    // The cases use KI_DOWN and KI_UP; a case with another key would be sent as up.
    key(GetParam().key == ui::KI_DOWN ? sdl::key::down : sdl::key::up);
    EXPECT_EQ(focused(), GetParam().expected);
}

// The focused box covers y 0 to 40 here and 300 to 340 below, centred on x 150 in both, leaving
// room for lines under the one and over the other.
const std::string kFocusedTop = box("f", 100, 0);
const std::string kFocusedLow = box("f", 100, 300);

// In the first case the nearest line starts at 44. "centred" at 48 still belongs to it and wins
// with its centre on 150, the focused box's own; "below-band" at 55 has the same centre but is 11
// pixels lower and drops out. A chosen value, class "sel", beats a better centre at 46 against 48,
// yet loses at 60 against 42. For the tie, the centres 100 and 200 are both 50 away from 150.
INSTANTIATE_TEST_SUITE_P(
    Rows, BandRule,
    ::testing::Values(BandCase{"down takes the nearest line then the nearest centre", ui::KI_DOWN,
                               kFocusedTop + box("far", 400, 44) + box("centred", 110, 48, 80) +
                                   box("below-band", 100, 55),
                               "centred"},
                      BandCase{"the chosen value wins within the band", ui::KI_DOWN,
                               kFocusedTop + box("centred", 100, 48) +
                                   box("chosen", 500, 46, 50, 40, "opt sel focusable"),
                               "chosen"},
                      BandCase{"a chosen value beyond the band loses", ui::KI_DOWN,
                               kFocusedTop + box("centred", 100, 42) +
                                   box("chosen", 100, 60, 100, 40, "opt sel focusable"),
                               "centred"},
                      BandCase{"one pixel of overlap is in the line below", ui::KI_DOWN,
                               kFocusedTop + box("touching", 300, 39), "touching"},
                      BandCase{"equal distances keep document order", ui::KI_DOWN,
                               kFocusedTop + box("left", 50, 50) + box("right", 150, 50), "left"},
                      BandCase{"up takes the line above", ui::KI_UP,
                               box("top", 100, 0) + box("above", 400, 250) + kFocusedLow, "above"},
                      BandCase{"nothing below goes to the footer", ui::KI_DOWN,
                               box("above", 100, 0) + kFocusedLow, "btn-apply"},
                      BandCase{"nothing above goes to the current tab", ui::KI_UP,
                               kFocusedTop + box("below", 100, 100), "tab-graphics"}),
    korvid::test::RowName{});

// A tab's rows built by the row builders, in the test style sheet's boxes.
class PanelNavigation : public MenuTest {
protected:
    // The stored values match the ones marked as chosen in the rows below, letterbox, 60 and 70.
    // The rows go in after the tick, so the panel's own build does not overwrite them.
    void SetUp() override {
        start(MenuOptions().stored("fit = letterbox\nfps = 60\nvolume = 70\n"));
        menu->open_panel("graphics");
        menu->tick();
        const std::vector<MenuUi::Option> fits{
            {"crop", "Crop"}, {"letterbox", "Letterbox"}, {"stretch", "Stretch"}};
        // Kept in this order on purpose of the tests: 120 stands between auto and 60, and the
        // chosen 60 is last, so landing on the chosen value differs from landing on the first one.
        const std::vector<MenuUi::Option> rates{{"auto", "Auto"}, {"120", "120"}, {"60", "60"}};
        set_rows(menu->choice_row("fit", "Fit", fits, "letterbox", "", true) +
                 menu->choice_row("fps", "Frame rate", rates, "60", "", true) +
                 menu->slider_row("volume", "Volume", 70, "", true));
    }
    // Presses `keycode` with the focus on `from` and answers where the focus went.
    std::string from(const std::string& id, int32_t keycode) {
        // Focusing anew for each call makes the moves independent of one another, so the
        // expectations in a test can be reordered.
        focus(id);
        key(keycode);
        return focused();
    }
};

// Neither end wraps round or leaves the row: right on the last choice and left on the first keep
// the focus.
TEST_F(PanelNavigation, ChoicesWalkAlongTheirRowAndStopAtTheEnds) {
    EXPECT_EQ(from("o-fit-crop", sdl::key::right), "o-fit-letterbox");
    EXPECT_EQ(from("o-fit-letterbox", sdl::key::right), "o-fit-stretch");
    EXPECT_EQ(from("o-fit-stretch", sdl::key::right), "o-fit-stretch");
    EXPECT_EQ(from("o-fit-crop", sdl::key::left), "o-fit-crop");
    EXPECT_EQ(from("o-fps-60", sdl::key::left), "o-fps-120");
}

// From crop, the leftmost choice, down goes to 60 at the far end of its row, because the chosen
// value counts for more than the nearest centre. The slider row is a single element, so it takes
// the focus as a whole.
TEST_F(PanelNavigation, UpAndDownLandOnTheChosenValue) {
    EXPECT_EQ(from("o-fit-crop", sdl::key::down), "o-fps-60");
    EXPECT_EQ(from("o-fps-auto", sdl::key::up), "o-fit-letterbox");
    EXPECT_EQ(from("o-fps-auto", sdl::key::down), "r-volume");
}

// Leaving the rows upwards goes to the current tab, whichever column the focus was in. Coming back
// down from the tab lands on crop, the first element, although letterbox is chosen; the preference
// for the chosen value holds between rows. From the footer, up returns to the last row.
TEST_F(PanelNavigation, RowsReachTheFooterAndTheTabs) {
    EXPECT_EQ(from("r-volume", sdl::key::down), "btn-apply");
    EXPECT_EQ(from("o-fit-stretch", sdl::key::up), "tab-graphics");
    EXPECT_EQ(from("tab-graphics", sdl::key::down), "o-fit-crop");
    EXPECT_EQ(from("tab-graphics", sdl::key::up), "tab-graphics");
    EXPECT_EQ(from("btn-apply", sdl::key::up), "r-volume");
    EXPECT_EQ(from("btn-apply", sdl::key::down), "btn-apply");
    EXPECT_EQ(from("btn-apply", sdl::key::left), "btn-apply");
}

// Quit and close follow the last tab as part of the same strip, which stops at both ends. Going
// round is left to the tab-switching keys.
TEST_F(PanelNavigation, TheTabStripWalksToQuitAndClose) {
    EXPECT_EQ(from("tab-general", sdl::key::right), "tab-controls");
    EXPECT_EQ(from("tab-mods", sdl::key::right), "p-quit");
    EXPECT_EQ(from("p-quit", sdl::key::right), "p-close");
    EXPECT_EQ(from("p-close", sdl::key::right), "p-close");
    EXPECT_EQ(from("tab-general", sdl::key::left), "tab-general");
}

TEST_F(PanelNavigation, AMoveIsVisibleAndMarksTheImage) {
    focus("o-fit-crop");
    // Takes the mark left by the set-up and the focus call, so that the one found below belongs to
    // the key press.
    menu->take_changed();
    key(sdl::key::down);
    EXPECT_TRUE(page.context->focus_visible());
    EXPECT_TRUE(menu->take_changed());
    EXPECT_FALSE(menu->dirty()) << "a focus move does not rebuild the page";
}

// With nothing focused, an arrow brings back the element that last had the focus; had it also
// moved, down from o-fps-120 would have ended on the volume row. Once that element is gone from
// the page, the panel's first focusable element takes its place, which is a tab and not the new
// row.
TEST_F(PanelNavigation, TheFirstArrowOnAnUnfocusedPageOnlyFocuses) {
    focus("o-fps-120");
    page.context->focus_element()->blur();
    key(sdl::key::down);
    EXPECT_EQ(focused(), "o-fps-120");
    EXPECT_TRUE(page.context->focus_visible());

    set_rows("<div id=\"other\" class=\"focusable\">x</div>");
    EXPECT_EQ(focused(), "") << "the focused row went with the old rows";
    key(sdl::key::right);
    EXPECT_EQ(focused(), "tab-general") << "the first focusable element of the panel";
}

TEST_F(PanelNavigation, LeftAndRightChangeCycleSliderAndToggleRows) {
    // Hand-made rows carrying just an id and an act attribute, which is what left and right go by
    // here. No tick follows before the steps, so the edits do not bring the tab's own rows back.
    set_rows(
        "<div id=\"cyc\" class=\"prow focusable\" act=\"cycle:scale\">Scale</div>"
        "<div id=\"sld\" class=\"prow focusable\" act=\"slider:volume\">Volume</div>"
        "<div id=\"tgl\" class=\"prow focusable\" act=\"toggle:vsync\">Sync</div>");
    struct Step {
        const char* id;
        int32_t key;
        const char* setting;
        const char* value;
    };
    // The steps build on one another. Volume is stored as 70, so 80 is a pending edit, going back
    // to 70 removes it, and the next step left gives 60. Scale and vsync are not in the stored
    // settings, and their edits stay pending. A toggle is set by direction, right for true and
    // left for false, so a second left leaves it false.
    const Step steps[] = {
        {"cyc", sdl::key::right, "scale", "3"},      {"cyc", sdl::key::left, "scale", "2"},
        {"cyc", sdl::key::left, "scale", "1"},       {"sld", sdl::key::right, "volume", "80"},
        {"sld", sdl::key::left, "volume", "<none>"}, {"sld", sdl::key::left, "volume", "60"},
        {"tgl", sdl::key::right, "vsync", "true"},   {"tgl", sdl::key::left, "vsync", "false"},
        {"tgl", sdl::key::left, "vsync", "false"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(from(step.id, step.key), step.id) << "the focus stays";
        EXPECT_EQ(pending(step.setting), step.value) << step.id << " " << step.key;
    }
    EXPECT_EQ(from("cyc", sdl::key::down), "sld") << "up and down still move";
}

// Cancel has the focus first and quit stands to its left. The ends do not wrap, and up and down
// are kept from reaching the panel behind the dialog.
TEST_F(MenuTest, TheDialogTakesOnlyLeftAndRight) {
    start();
    menu->open_panel("general");
    menu->dispatch("ask-quit", nullptr);
    menu->tick();
    ASSERT_EQ(focused(), "modal-cancel");
    key(sdl::key::up);
    EXPECT_EQ(focused(), "modal-cancel");
    key(sdl::key::down);
    EXPECT_EQ(focused(), "modal-cancel");
    key(sdl::key::left);
    EXPECT_EQ(focused(), "modal-quit");
    key(sdl::key::left);
    EXPECT_EQ(focused(), "modal-quit");
    key(sdl::key::right);
    EXPECT_EQ(focused(), "modal-cancel");
}

TEST_F(MenuTest, TheLauncherMenuIsAListEndingWithTheDiscLink) {
    start();
    // The expected order is read from the page instead of being written out, so the test holds
    // whether the items come from the test document or from the launcher screen.
    std::vector<std::string> list;
    for (ui::Element* e : document->query_selector_all("#lmenu .focusable, #l-change"))
        list.push_back(e->id());
    // Has to stop the test on a short list: front() and the index size() - 2 below need elements
    // to be there.
    ASSERT_GE(list.size(), 4u);
    ASSERT_EQ(focused(), list.front());
    for (size_t i = 1; i < list.size(); ++i) {
        key(sdl::key::down);
        EXPECT_EQ(focused(), list[i]);
    }
    key(sdl::key::down);
    EXPECT_EQ(focused(), list.back()) << "the end of the list";
    key(sdl::key::up);
    EXPECT_EQ(focused(), list[list.size() - 2]);
    key(sdl::key::left);
    key(sdl::key::right);
    EXPECT_EQ(focused(), list[list.size() - 2]) << "left and right do nothing";
    focus(list.front());
    key(sdl::key::up);
    EXPECT_EQ(focused(), list.front());
}

// Keys through handle: what each does and whether the menu keeps the event.
TEST_F(MenuTest, EscapeClosesOneLevelAndIgnoresItsRepeats) {
    start();
    menu->open_panel("general");
    menu->dispatch("ask-quit", nullptr);
    // A held Escape sends repeats. They are consumed without closing anything, or one long press
    // would run through the dialog and the panel behind it.
    key(sdl::key::escape, 0, true);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(menu->modal_open());
    key(sdl::key::escape);
    EXPECT_FALSE(menu->modal_open());
    EXPECT_TRUE(menu->panel_open());
    // Backspace goes back as Escape does. With dialog and panel closed there is no level left, and
    // the next Escape must not quit the launcher.
    key(sdl::key::backspace);
    EXPECT_FALSE(menu->panel_open());
    key(sdl::key::escape);
    EXPECT_EQ(calls.quit, 0);
}

TEST_F(MenuTest, AltReturnIsLeftToTheHostAndReturnClicks) {
    start();
    focus("l-quit");
    // `handled` keeps the answer to the key-down. With Alt held the menu refuses the event and
    // does not click, so the host can act on it without the focused quit item running too.
    key(sdl::key::return_, sdl::key_mod::lalt);
    EXPECT_FALSE(handled);
    EXPECT_EQ(calls.quit, 0);
    key(sdl::key::return_);
    EXPECT_TRUE(handled);
    EXPECT_EQ(calls.quit, 1);
}

// The tabs run from 0 to 4 and wrap both ways: E gives 1, Q returns to 0 and a second Q goes to 4,
// then the right shoulder goes from 4 to 0.
TEST_F(MenuTest, QAndEAndTheShouldersSwitchTabs) {
    start();
    menu->open_panel("general");
    menu->tick();
    focus("tab-general");
    key(sdl::key::e);
    EXPECT_EQ(menu->tab(), 1);
    key(sdl::key::q);
    key(sdl::key::q);
    EXPECT_EQ(menu->tab(), 4) << "wraps to the last tab";
    EXPECT_TRUE(pad(EventType::gamepad_button_down, sdl::pad_button::right_shoulder));
    EXPECT_EQ(menu->tab(), 0);
    pad(EventType::gamepad_button_down, sdl::pad_button::left_shoulder);
    EXPECT_EQ(menu->tab(), 4);
    // The focus is checked after a tick, once the page for the new tab has been built.
    menu->tick();
    EXPECT_EQ(focused(), "tab-mods") << "from the strip the focus stays on the strip";
}

TEST_F(MenuTest, SetTabWithThePanelClosedChangesNothing) {
    start();
    key(sdl::key::e);
    EXPECT_EQ(menu->tab(), 0);
    EXPECT_FALSE(menu->dirty());
}

TEST_F(MenuTest, TabSwitchFromARowFocusesTheNewTabsFirstRow) {
    start();
    menu->open_panel("general");
    menu->tick();
    // Puts a known row in the panel, so that the switch starts from inside the rows and not from
    // the strip as in the test above.
    set_rows(box("row", 0, 0));
    focus("row");
    menu->set_tab(-1);
    menu->tick();
    EXPECT_EQ(menu->tab(), 4);
    // What the last tab shows is not fixed here, so the expected id is read from the rows that the
    // tick has just built.
    std::vector<ui::Element*> rows = get("prows")->get_elements_by_class_name("focusable");
    EXPECT_EQ(focused(), rows.empty() ? "tab-mods" : rows.front()->id())
        << "the new tab's first row, or its tab when it has none";
}

// One event object is reused and its type changed. A pad coming or going and a resize are refused,
// since the host has its own work to do on them; text, wheel and axis events are consumed even
// when they change nothing.
TEST_F(MenuTest, EventsTheMenuLeavesToTheHost) {
    start();
    sdl::Event e;
    e.type = EventType::gamepad_added;
    EXPECT_FALSE(menu->handle(e, map_point));
    e.type = EventType::gamepad_removed;
    EXPECT_FALSE(menu->handle(e, map_point));
    e.type = EventType::window_resized;
    EXPECT_FALSE(menu->handle(e, map_point));
    e.type = EventType::text_input;
    EXPECT_TRUE(menu->handle(e, map_point));
    e.type = EventType::mouse_wheel;
    e.wheel_y = 1;
    EXPECT_TRUE(menu->handle(e, map_point));
    e.type = EventType::gamepad_axis;
    e.pad_axis = sdl::pad_axis::right_x;
    // Full deflection, well past the 0.6 that makes the left stick point, so the focus stays
    // because of the axis and not because of a small value.
    e.axis_value = 32767;
    EXPECT_TRUE(menu->handle(e, map_point));
    EXPECT_EQ(focused(), "l-start") << "the right stick does not navigate";
}

TEST_F(MenuTest, MouseMotionGoesThroughTheMapping) {
    start();
    ui::Element* quit = get("l-quit");
    const ui::Vector2f at = quit->absolute_offset();
    sdl::Event e;
    e.type = EventType::mouse_motion;
    // Half of a point 5 pixels inside the item's corner; `twice` doubles it back onto the item,
    // while the unmapped point would be somewhere else.
    e.x = (at.x + 5) / 2;
    e.y = (at.y + 5) / 2;
    // A mapping that answers false means the point is not on the page: the event is still
    // consumed, but no element is hovered.
    MenuUi::MapPoint refuse = [](float, float, float&, float&) { return false; };
    EXPECT_TRUE(menu->handle(e, refuse));
    EXPECT_EQ(page.context->hover_element(), nullptr);
    MenuUi::MapPoint twice = [](float x, float y, float& ox, float& oy) {
        ox = x * 2;
        oy = y * 2;
        return true;
    };
    EXPECT_TRUE(menu->handle(e, twice));
    ASSERT_NE(page.context->hover_element(), nullptr);
    // The event keeps the position of the motion. Press and release both land on the item, which
    // makes one click.
    e.type = EventType::mouse_button_down;
    e.button = sdl::mouse_button::left;
    EXPECT_TRUE(menu->handle(e, twice));
    e.type = EventType::mouse_button_up;
    EXPECT_TRUE(menu->handle(e, twice));
    EXPECT_EQ(calls.quit, 1);
}

// load() has not been called, so there is no page to act on and even Escape is refused. The null
// mapping is not needed for a key event.
TEST(MenuWithoutContext, ConsumesNothing) {
    SettingsStore store;
    FrontendContext context;
    context.store = &store;
    MenuUi menu(context, MenuUi::launcher_mode, {});
    sdl::Event e;
    e.type = EventType::key_down;
    e.keycode = sdl::key::escape;
    EXPECT_FALSE(menu.handle(e, nullptr));
}

// Presses are sent without releases, so the actions are seen to come from the button going down.
TEST_F(MenuTest, PadButtonsOnTheLauncher) {
    start();
    focus("l-settings");
    pad(EventType::gamepad_button_down, sdl::pad_button::south);
    EXPECT_TRUE(menu->panel_open()) << "A clicks the focused item";
    pad(EventType::gamepad_button_down, sdl::pad_button::east);
    EXPECT_FALSE(menu->panel_open()) << "B goes back";
    pad(EventType::gamepad_button_down, sdl::pad_button::back);
    EXPECT_EQ(calls.close, 0) << "Back does nothing on the launcher";
    pad(EventType::gamepad_button_down, sdl::pad_button::start);
    EXPECT_EQ(calls.start_game, 0) << "no start without a usable disc";
    EXPECT_TRUE(pad(EventType::gamepad_button_down, sdl::pad_button::north));
}

// The counterpart to the launcher, where the same button leaves the close count at 0.
TEST_F(MenuTest, PadBackClosesTheMenuInGame) {
    start(MenuOptions().in_game());
    pad(EventType::gamepad_button_down, sdl::pad_button::back);
    EXPECT_EQ(calls.close, 1);
}

// Ten rows, the D-pad held on the injected clock.
class Repeat : public MenuTest {
protected:
    // Ten rows leave room for the repeats: the furthest that a test gets is row6, so no move runs
    // into the footer. They have no act attribute, so left, right or a click on them changes no
    // setting.
    void SetUp() override {
        start();
        menu->open_panel("general");
        menu->tick();
        std::string rows;
        for (int i = 0; i < 10; ++i)
            rows += "<div id=\"row" + std::to_string(i) + "\" class=\"prow focusable\">Row " +
                    std::to_string(i) + "</div>";
        set_rows(rows);
        focus("row0");
    }
    std::string at(uint64_t time) {
        // The clock is set before the tick because the tick reads it to decide whether a repeat is
        // due.
        now = time;
        menu->tick();
        return focused();
    }
};

// Pressed at 5000, the first repeat is due at 5380 and the following ones at 5475 and 5570. After
// the long gap to 9000 a single move is made, the missed ones are dropped, and the next is counted
// from 9000, giving 9095. One more would be due at 9190, but the release of another button has
// ended the repetition though the D-pad was not let go.
TEST_F(Repeat, HeldDownMovesAtOnceAfter380AndThenEvery95) {
    now = 5000;
    pad(EventType::gamepad_button_down, sdl::pad_button::dpad_down);
    EXPECT_EQ(focused(), "row1");
    EXPECT_EQ(at(5379), "row1");
    EXPECT_EQ(at(5380), "row2");
    EXPECT_EQ(at(5474), "row2");
    EXPECT_EQ(at(5475), "row3");
    EXPECT_EQ(at(5570), "row4");
    EXPECT_EQ(at(9000), "row5") << "one repeat a tick however late";
    EXPECT_EQ(at(9094), "row5");
    EXPECT_EQ(at(9095), "row6");

    pad(EventType::gamepad_button_down, sdl::pad_button::south);
    pad(EventType::gamepad_button_up, sdl::pad_button::south);
    EXPECT_EQ(at(9190), "row6") << "releasing any button stops the repetition";
    EXPECT_EQ(at(20000), "row6");
}

// A second press without a release moves again at once, and pressing up replaces the held down.
// The single repeat at 380 therefore goes up, from row1 to row0. Starting at time 0 shows that a
// press at zero counts as held.
TEST_F(Repeat, ThePadsOtherDirectionsRepeatToo) {
    now = 0;
    pad(EventType::gamepad_button_down, sdl::pad_button::dpad_down);
    pad(EventType::gamepad_button_down, sdl::pad_button::dpad_down);
    EXPECT_EQ(focused(), "row2");
    pad(EventType::gamepad_button_down, sdl::pad_button::dpad_up);
    EXPECT_EQ(focused(), "row1");
    EXPECT_EQ(at(380), "row0") << "the last direction pressed repeats";
}

// The left stick: past 0.6 it points, under 0.3 it lets go, in between it keeps its direction.
TEST_F(Repeat, StickHysteresis) {
    struct Step {
        const char* what;
        uint8_t axis;
        float value;
        uint64_t time;
        const char* focused;
    };
    // Each step goes on from the state of the one before. The press at 1000 repeats at 1380
    // although the stick has fallen back to 0.5. At 3010 it jumps from 0.7 to -0.7 without a rest
    // between, which presses up at once and starts a new delay, so the repeat comes at 3390. The
    // last step turns to the X axis, and right does nothing on a plain row.
    const Step steps[] = {
        {"halfway from rest does not press", sdl::pad_axis::left_y, 0.5f, 1000, "row0"},
        {"past 0.6 presses down", sdl::pad_axis::left_y, 0.7f, 1000, "row1"},
        {"back to 0.5 does not press again", sdl::pad_axis::left_y, 0.5f, 1100, "row1"},
        {"still pointing, it repeats", sdl::pad_axis::left_y, 0.5f, 1380, "row2"},
        {"under 0.3 releases", sdl::pad_axis::left_y, 0.25f, 1400, "row2"},
        {"released, no repeat", sdl::pad_axis::left_y, 0.25f, 3000, "row2"},
        {"pointing again presses", sdl::pad_axis::left_y, 0.7f, 3000, "row3"},
        {"straight to the other side presses up at once", sdl::pad_axis::left_y, -0.7f, 3010,
         "row2"},
        {"the other side repeats", sdl::pad_axis::left_y, -0.7f, 3390, "row1"},
        {"the X axis presses right", sdl::pad_axis::left_x, 0.9f, 3400, "row1"},
    };
    for (const Step& step : steps) {
        // Set before the axis event, because a press starts its delay from this time; the tick
        // afterwards makes a repeat that is due.
        now = step.time;
        EXPECT_TRUE(axis(step.axis, step.value));
        menu->tick();
        EXPECT_EQ(focused(), step.focused) << step.what;
    }
}

TEST_F(Repeat, StickRightPressesRightOnAChoice) {
    const std::vector<MenuUi::Option> fits{{"crop", "Crop"}, {"stretch", "Stretch"}};
    set_rows(menu->choice_row("fit", "Fit", fits, "crop", "", true));
    focus("o-fit-crop");
    axis(sdl::pad_axis::left_x, 0.9f);
    EXPECT_EQ(focused(), "o-fit-stretch");
    axis(sdl::pad_axis::left_x, -0.9f);
    EXPECT_EQ(focused(), "o-fit-crop");
}

}  // namespace
}  // namespace lanterix::frontend::test

// The HUD editor's input: the key table, the panel's drag, presses on outlines and buttons, the
// wheel, and the jobs the presses post for the game thread.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/gtest/row_names.h"
#include "tests/ui/hud_editor/hud_editor_fixture.h"

namespace lanterix::frontend::test {
namespace {

// GoogleTest allows one capture of stdout at a time, so act must not start another.
std::string out_of(const std::function<void()>& act) {
    testing::internal::CaptureStdout();
    act();
    return testing::internal::GetCapturedStdout();
}

// One HUD element and one grey piece, away from the panel in its first corner (bottom left).
hud::Snapshot two_outlines() {
    hud::Snapshot s;
    // The ids count each kind on its own: boxes[0] becomes the outline piece-0 and boxes[1]
    // becomes hud-0.
    s.boxes = {hud_box({300, 300, 340, 330}, 4, false, -1, {0x11}),
               hud_box({420, 20, 520, 60}, hud::anchor_right, true, 0, {0x22, 0x33})};
    // Unlike hud_box's default, source now differs from the drawn rectangle 420,20-520,60, so the
    // expected log lines show which of the two the editor prints.
    s.boxes[1].source = {430, 20, 560, 60};
    return s;
}

// What one key press should leave behind. A freshly opened panel is in corner 2, so a corner of 2
// means that it did not move.
struct KeyCase {
    const char* name;
    std::int32_t key;
    bool repeat;
    int closes;
    bool paused;
    std::int32_t corner;
    int saves;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}
class Keys : public HudEditorTest, public testing::WithParamInterface<KeyCase> {};

// Every key press is the editor's while it is open; a held key acts once.
TEST_P(Keys, ActByTheirCodeAndAreAllSwallowed) {
    const KeyCase& c = GetParam();
    open_with(hud::Snapshot{});
    // True means swallowed, and it is expected for the keys without an action and for repeats too.
    EXPECT_TRUE(key(c.key, c.repeat));
    // Saving is posted as a job, so the counter stays at 0 until the jobs have run.
    run_jobs();
    EXPECT_EQ(close_requests, c.closes);
    EXPECT_EQ(editor->paused(), c.paused);
    // Opening with the outlines does not pause the game, so an entry here can only come from the
    // key.
    EXPECT_EQ(pauses, c.paused ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(editor->panel_corner(), c.corner);
    EXPECT_EQ(saves, c.saves);
}

// The three repeat rows use keys that act when first pressed and expect the state of an untouched
// editor, so holding Escape, Space or S does nothing more.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    testing::Values(KeyCase{"escape_closes", sdl::key::escape, false, 1, false, 2, 0},
                    KeyCase{"f1_closes", sdl::key::f1, false, 1, false, 2, 0},
                    KeyCase{"f2_closes", sdl::key::f2, false, 1, false, 2, 0},
                    KeyCase{"space_pauses", sdl::key::space, false, 0, true, 2, 0},
                    KeyCase{"p_next_corner", sdl::key::p, false, 0, false, 3, 0},
                    KeyCase{"s_saves", sdl::key::s, false, 0, false, 2, 1},
                    KeyCase{"other_key_does_nothing", sdl::key::a, false, 0, false, 2, 0},
                    KeyCase{"repeat_of_escape", sdl::key::escape, true, 0, false, 2, 0},
                    KeyCase{"repeat_of_space", sdl::key::space, true, 0, false, 2, 0},
                    KeyCase{"repeat_of_s", sdl::key::s, true, 0, false, 2, 0}),
    korvid::test::RowName());

TEST_F(HudEditorTest, OtherEventsAndAClosedEditorPassEverythingOn) {
    // An Escape release must pass through as well; if it acted like a press, one tap of the key
    // would count twice.
    sdl::Event up;
    up.type = sdl::EventType::key_up;
    up.keycode = sdl::key::escape;
    sdl::Event text;
    text.type = sdl::EventType::text_input;
    sdl::Event pad;
    pad.type = sdl::EventType::gamepad_button_down;
    // Nothing has been loaded at this point, so a closed editor has to refuse events before it
    // looks at its page.
    EXPECT_FALSE(key(sdl::key::escape)) << "closed";
    EXPECT_FALSE(move_to(10, 10));
    open_with(hud::Snapshot{});
    EXPECT_FALSE(send(up));
    EXPECT_FALSE(send(text));
    EXPECT_FALSE(send(pad));
    EXPECT_EQ(close_requests, 0);
    EXPECT_TRUE(key(sdl::key::space));
    // This second press is not marked as a repeat, so it counts as a new one and resumes the game.
    EXPECT_TRUE(key(sdl::key::space));
    EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "Space pauses and resumes";
}

TEST_F(HudEditorTest, PFromTheLastCornerGoesToTheFirstAndLeavesADraggedPlace) {
    open_with(hud::Snapshot{});
    key(sdl::key::p);
    EXPECT_EQ(editor->panel_corner(), 3);
    // The corners run 2, 3, 0, 1: after 3 the index wraps to 0.
    key(sdl::key::p);
    EXPECT_EQ(editor->panel_corner(), 0);
    // The badge belongs to the panel and is no control, so pressing it starts a drag.
    move_to("pausebadge");
    button(true);
    move_to(700, 400);
    button(false);
    EXPECT_TRUE(editor->panel_dragged());
    // From a dragged place P still steps the corner on, here from 0 to 1, and drops the dragged
    // place, so the panel is laid out from its corner again.
    key(sdl::key::p);
    EXPECT_FALSE(editor->panel_dragged());
    EXPECT_EQ(editor->panel_corner(), 1);
    context->update();
    EXPECT_EQ(get("panel")->absolute_offset().y, 12.0f);
}

// A left press on the panel outside its controls drags it; the page never sees that press.
TEST_F(HudEditorTest, ThePanelIsDraggedByItsText) {
    open_with(two_outlines());
    context->update();
    const ui::Vector2f start = get("panel")->absolute_offset();
    // The text is grabbed at its centre, and the panel must move by the pointer's travel, 100
    // right and 250 up, not jump to the pointer.
    const ui::Vector2f grab = centre_of("counts");
    move_to(grab.x, grab.y);
    EXPECT_TRUE(button(true));
    EXPECT_TRUE(editor->dragging());
    move_to(grab.x + 100, grab.y - 250);
    context->update();
    ui::Vector2f at = get("panel")->absolute_offset();
    // The dragged place is written in whole pixels.
    EXPECT_EQ(at.x, std::round(start.x + 100));
    EXPECT_EQ(at.y, std::round(start.y - 250));
    EXPECT_TRUE(button(false));
    EXPECT_FALSE(editor->dragging());
    // With the button up, a motion far away must leave the panel alone.
    move_to(5, 5);
    context->update();
    at = get("panel")->absolute_offset();
    EXPECT_EQ(at.x, std::round(start.x + 100)) << "the panel stays where it was dropped";
    // The drag began and ended without an edit, though the page has outlines that take presses.
    EXPECT_TRUE(jobs.empty());

    // Closing ends a drag; the dragged place stays for the next opening.
    move_to("counts");
    // The button is still down when the editor closes and no release follows, so close itself has
    // to end the drag.
    button(true);
    editor->close();
    EXPECT_FALSE(editor->dragging());
    editor->open(false);
    context->update();
    EXPECT_EQ(get("panel")->absolute_offset().x, std::round(start.x + 100));
}

TEST_F(HudEditorTest, APressOnAButtonOrTheListDoesNotDrag) {
    open_with(two_outlines(), true);
    // The list view is needed here for sel-0 and list. Each press is released before the next, so
    // the Save button gets exactly one full click.
    for (const char* id : {"save", "sel-0", "list"}) {
        SCOPED_TRACE(id);
        move_to(id);
        button(true);
        EXPECT_FALSE(editor->dragging());
        button(false);
    }
    run_jobs();
    EXPECT_EQ(saves, 1) << "the Save button was clicked";
    // A right press on the panel's text is no drag either.
    move_to("counts");
    button(true, sdl::mouse_button::right);
    EXPECT_FALSE(editor->dragging());
}

// One press on one of the two outlines of two_outlines. Where posts is false the test returns
// before it compares edit, so that field is a mere filler there.
struct PressCase {
    const char* name;
    const char* outline;
    std::uint8_t button;
    bool posts;
    hud::Edit edit;
    const char* line;
};
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}
class Presses : public HudEditorTest, public testing::WithParamInterface<PressCase> {};

// On a HUD outline the right button resets and any other cycles; on a grey outline any button
// but the right one adds. Each edit prints its line and posts a copy of the box.
TEST_P(Presses, OnOutlinesPostTheirEdit) {
    const PressCase& c = GetParam();
    open_with(two_outlines());
    move_to(c.outline);
    // The line is printed by the click itself: the jobs have not run when the output is compared.
    const std::string out = out_of([&] { click(c.button); });
    EXPECT_EQ(out, c.line);
    ASSERT_EQ(jobs.size(), c.posts ? 1u : 0u);
    if (!c.posts) return;
    // Copied before the next publish replaces published, as the job's box is compared with it
    // afterwards.
    const hud::Box seen = published.boxes[std::string(c.outline) == "hud-0" ? 1 : 0];
    // A later snapshot does not change what the job holds.
    hud::Snapshot later;
    // The later snapshot has no boxes at all, so once the editor has taken it the pressed outline
    // is gone and the job has nothing but its own copy to work from.
    publish(later);
    now += 1;
    editor->refresh();
    EXPECT_EQ(get(c.outline), nullptr);
    run_jobs();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].second, c.edit);
    EXPECT_EQ(edits[0].first.source, seen.source);
    EXPECT_EQ(edits[0].first.rect, seen.rect);
    EXPECT_EQ(edits[0].first.tcw, seen.tcw);
    EXPECT_EQ(edits[0].first.override_index, seen.override_index);
    EXPECT_EQ(edits[0].first.in_hud, seen.in_hud);
}

// The HUD lines show 430,20-560,60, the source rectangle. The grey piece's anchor 4 prints as
// stretch.
INSTANTIATE_TEST_SUITE_P(
    Table, Presses,
    testing::Values(
        PressCase{"hud_left_cycles", "hud-0", sdl::mouse_button::left, true, hud::Edit::cycle,
                  "hud editor: cycle right element at 430,20-560,60\n"},
        PressCase{"hud_middle_cycles", "hud-0", sdl::mouse_button::middle, true, hud::Edit::cycle,
                  "hud editor: cycle right element at 430,20-560,60\n"},
        PressCase{"hud_right_resets", "hud-0", sdl::mouse_button::right, true, hud::Edit::reset,
                  "hud editor: reset right element at 430,20-560,60\n"},
        PressCase{"grey_left_adds", "piece-0", sdl::mouse_button::left, true, hud::Edit::add,
                  "hud editor: add stretch element at 300,300-340,330\n"},
        PressCase{"grey_middle_adds", "piece-0", sdl::mouse_button::middle, true, hud::Edit::add,
                  "hud editor: add stretch element at 300,300-340,330\n"},
        PressCase{"grey_right_does_nothing", "piece-0", sdl::mouse_button::right, false,
                  hud::Edit::add, ""}),
    korvid::test::RowName());

TEST_F(HudEditorTest, ButtonsSavePauseAndClose) {
    open_with(two_outlines());
    move_to("save");
    click();
    EXPECT_EQ(jobs.size(), 1u);
    run_jobs();
    EXPECT_EQ(saves, 1);

    // Pausing calls its hook straight from the click: pauses holds both values although run_jobs
    // is not called again. The second click needs no motion, as the pointer still rests on the
    // button.
    move_to("pause");
    EXPECT_EQ(out_of([&] { click(); }), "hud editor: game paused\n");
    EXPECT_TRUE(editor->paused());
    EXPECT_EQ(text_of("pause"), "Resume");
    EXPECT_EQ(out_of([&] { click(); }), "hud editor: game resumed\n");
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(text_of("pausebadge"), "");

    move_to("close");
    click();
    EXPECT_EQ(close_requests, 1);
    // A click on the panel's text is nothing.
    move_to("legend");
    click();
    EXPECT_EQ(close_requests, 1);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(HudEditorTest, WithoutHooksThePressesPostNothing) {
    // The empty config holds empty functions, and calling one throws std::bad_function_call. The
    // editor therefore has to test a hook before it posts a job for it, or the failure would come
    // later, when the job runs.
    editor = std::make_unique<HudEditor>(
        OverlayConfig{}, [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
        [this] { ++close_requests; }, [this] { return now; });
    ASSERT_TRUE(editor->load(context.get()));
    editor->set_view_size(1280, 720);
    editor->open(false);
    EXPECT_EQ(text_of("counts"), "waiting for a frame...");
    key(sdl::key::s);
    move_to("save");
    click();
    EXPECT_TRUE(jobs.empty());
    key(sdl::key::space);
    // The editor keeps the paused state itself, so it changes even with no hook to tell.
    EXPECT_TRUE(editor->paused());
}

TEST_F(HudEditorTest, UnmappedMotionOnlyAsksForARedraw) {
    open_with(two_outlines());
    move_to("hud-0");
    ui::Element* hovered = context->hover_element();
    // The earlier motion may have asked for a redraw, so the flag is cleared to tie the one
    // checked below to this event.
    editor->clear_redraw();
    sdl::Event e;
    e.type = sdl::EventType::mouse_motion;
    e.x = 5;
    e.y = 5;
    // A mapping that returns false has no place to offer; the event is still swallowed, and the
    // element hovered before stays hovered.
    EXPECT_TRUE(editor->handle(e, [](float, float, float&, float&) { return false; }));
    EXPECT_TRUE(editor->needs_redraw());
    EXPECT_EQ(context->hover_element(), hovered);
}

TEST_F(HudEditorTest, TheWheelScrollsTheList) {
    hud::Snapshot s;
    for (int i = 0; i < 40; ++i) {
        const float y = float(10 * i);
        // Tops 10 apart exceed the order's tolerance of 4, so the rows keep the order built here,
        // and 40 of them give the list something to scroll.
        s.strips.push_back(hud_box({0, y, 20, y + 8}, hud::anchor_left));
    }
    open_with(s, true);
    // The pointer has to rest on the list, as the wheel event names no place of its own.
    move_to("row-2");
    editor->clear_redraw();
    sdl::Event wheel;
    wheel.type = sdl::EventType::mouse_wheel;
    wheel.wheel_y = -1;
    EXPECT_TRUE(send(wheel));
    EXPECT_TRUE(editor->needs_redraw());
    EXPECT_GT(get("list")->scroll_top(), 0.0f) << "a step towards the user scrolls down";
}

}  // namespace
}  // namespace lanterix::frontend::test

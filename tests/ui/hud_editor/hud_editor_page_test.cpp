// The HUD editor's page and state over fixed snapshots: the built-in page, opening, closing and
// pausing, the snapshot polling on an injected clock, the outlines' markup and the texts of the
// legend, counts and status, the panel's corners, and the page as the software renderer draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/gtest/row_names.h"
#include "tests/ui/hud_editor/hud_editor_fixture.h"

namespace lanterix::frontend::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Ends in a space because the tests append the layout sentence directly to it to get the full
// legend text.
constexpr const char* kLegend =
    "L left, C centre, R right, S stretched, * overridden, grey: 2D piece not in the HUD. ";

// Collects the direct children of parent in page order and skips text nodes, so counts and indexes
// in the tests do not shift with text between the tags. The pointers are borrowed from the parent,
// so use them before the page replaces those children.
std::vector<ui::Element*> elements_of(ui::Element* parent) {
    std::vector<ui::Element*> out;
    for (const auto& child : parent->children())
        if (!child->is_text()) out.push_back(child.get());
    return out;
}

// Returns what act prints to stdout. gtest holds one stdout capture at a time, so calls must not
// be nested.
std::string out_of(const std::function<void()>& act) {
    testing::internal::CaptureStdout();
    act();
    return testing::internal::GetCapturedStdout();
}

TEST_F(HudEditorTest, LoadsItsBuiltInPageHidden) {
    std::string error;
    ASSERT_TRUE(editor->load(context.get(), &error));
    EXPECT_EQ(error, "");
    ui::Document* page = editor->document();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->source_url(), "hud_editor.rml");
    EXPECT_EQ(page->title(), "HUD editor");
    EXPECT_FALSE(page->is_shown());
    context->update();
    // The message after << is evaluated only when the check fails, and then the log has an entry,
    // so front() is not called on an empty list. The log is read after the update so that
    // complaints from that step count too.
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();

    const std::vector<ui::Element*> body = elements_of(page);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]->id(), "boxes");
    // child_count() includes text nodes, unlike elements_of, so this asks for a box layer without
    // even whitespace in it.
    EXPECT_EQ(body[0]->child_count(), 0u);
    EXPECT_EQ(body[1]->id(), "panel");
    const std::vector<ui::Element*> panel = elements_of(body[1]);
    ASSERT_EQ(panel.size(), 9u);
    // ids and tags run in parallel with the panel's children. The ASSERT on nine children above
    // keeps the loop within both arrays, so a new child in the page needs an entry in each of
    // them.
    const char* ids[] = {"", "pausebadge", "legend", "counts", "status", "list", "", "", ""};
    const char* tags[] = {"h1", "p", "p", "p", "p", "div", "p", "p", "div"};
    for (size_t i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i]->id(), ids[i]) << i;
        EXPECT_EQ(panel[i]->tag(), tags[i]) << i;
    }
    EXPECT_EQ(panel[0]->inner_text(), "HUD editor");
    // Indexes 1 to 5 are pausebadge, legend, counts, status and list. They hold state that the
    // editor writes later, so loading alone leaves them without text.
    for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(panel[i]->inner_text(), "") << i;
    EXPECT_TRUE(panel[6]->is_class_set("help-click"));
    EXPECT_EQ(panel[6]->inner_text(),
              "Left click: anchor left > centre > right > stretched. Right click: back to "
              "automatic. Click a grey outline: add it to the HUD.");
    EXPECT_EQ(panel[7]->inner_text(),
              "Space pause / resume the game (edit the HUD on screen), S save, drag this panel to "
              "move it (P: next corner), Esc close. Saved overrides go to your settings folder; "
              "tools/hud_promote moves them into the port.");
    // The marked keys come in page order: the first three from the click help in panel[6], the
    // other six from the key help in panel[7]. A reworded help text has to agree with this list as
    // well as with the paragraph checks above.
    std::vector<std::string> keys;
    for (ui::Element* e : page->query_selector_all(".key")) keys.push_back(e->inner_text());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"Left click", "Right click", "Click a grey outline",
                                        "Space", "S", "drag", "P", "Esc", "tools/hud_promote"}));
    EXPECT_TRUE(panel[8]->is_class_set("buttons"));
    const std::vector<ui::Element*> buttons = elements_of(panel[8]);
    ASSERT_EQ(buttons.size(), 4u);
    const char* button_ids[] = {"centerall", "pause", "save", "close"};
    const char* labels[] = {"Centre all", "Pause", "Save", "Close"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->tag(), "button");
        EXPECT_EQ(buttons[i]->id(), button_ids[i]);
        EXPECT_EQ(buttons[i]->inner_text(), labels[i]);
    }
}

TEST_F(HudEditorTest, WithoutAContextThereIsNoPage) {
    std::string error;
    EXPECT_FALSE(editor->load(nullptr, &error));
    EXPECT_EQ(error, "cannot build the HUD editor page");
    EXPECT_EQ(editor->document(), nullptr);
    // The list view would pause the game, so an empty pauses afterwards shows that open() gave up
    // before it touched the game, not just that no page appeared.
    editor->open(true);
    EXPECT_FALSE(editor->is_open()) << "nothing opens without a page";
    EXPECT_TRUE(pauses.empty());
}

TEST_F(HudEditorTest, TheListViewPausesAndClosingResumes) {
    ASSERT_TRUE(editor->load(context.get()));
    // Before its first snapshot the list view shows the empty list.
    EXPECT_EQ(out_of([&] { editor->open(true); }),
              "hud editor: game paused\nhud editor: list of 0 rows\n");
    // The output above also fixes an order: the pause is reported before the list. No refresh has
    // run yet, so everything checked from here on was set by open() itself.
    EXPECT_TRUE(editor->is_open());
    EXPECT_TRUE(editor->document()->is_shown());
    EXPECT_TRUE(get("panel")->is_class_set("listmode"));
    EXPECT_EQ(pauses, std::vector<bool>{true});
    EXPECT_EQ(active, std::vector<bool>{true});
    EXPECT_EQ(text_of("pausebadge"), "GAME PAUSED: edit the HUD on screen (Space resumes)");
    EXPECT_EQ(text_of("pause"), "Resume");

    // Clears the redraw request left by opening, so that the one found after close() can only come
    // from closing.
    editor->clear_redraw();
    EXPECT_EQ(out_of([&] { editor->close(); }), "hud editor: game resumed\n");
    EXPECT_FALSE(editor->is_open());
    EXPECT_FALSE(editor->document()->is_shown());
    EXPECT_TRUE(editor->needs_redraw());
    // pauses and active record different things: pauses gets a value when the pause changes,
    // active one on each opening and closing. That is why the outline view below adds true and
    // false to active and nothing to pauses.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(active, (std::vector<bool>{true, false}));
    EXPECT_EQ(text_of("pausebadge"), "");
    EXPECT_EQ(text_of("pause"), "Pause");

    // The outline view leaves the pause alone; closing unpaused prints nothing.
    EXPECT_EQ(out_of([&] { editor->open(false); }), "");
    // The class from the earlier list view has to come off again, since the same page serves both
    // views.
    EXPECT_FALSE(get("panel")->is_class_set("listmode"));
    EXPECT_EQ(out_of([&] { editor->close(); }), "");
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(active, (std::vector<bool>{true, false, true, false}));

    // A pause taken in the outline view ends with the close as well.
    editor->open(false);
    EXPECT_EQ(out_of([&] { editor->set_paused(true); }), "hud editor: game paused\n");
    EXPECT_EQ(out_of([&] { editor->set_paused(true); }), "") << "already paused";
    EXPECT_EQ(out_of([&] { editor->close(); }), "hud editor: game resumed\n");
    // The second set_paused(true) left no entry: three calls in the outline view, two of them to
    // pause and one to close, add just one true and one false.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(HudEditorTest, CountsWaitForTheFirstSnapshotOfEachOpening) {
    ASSERT_TRUE(editor->load(context.get()));
    editor->set_view_size(1280, 720);
    editor->open(false);
    EXPECT_EQ(text_of("counts"), "waiting for a frame...");
    // The clock does not move between these two calls. The 150 millisecond wait therefore applies
    // after a frame has been received, not while the editor is still waiting for one.
    editor->refresh();
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 2) << "every call asks while none came";
    EXPECT_EQ(text_of("counts"), "waiting for a frame...");
    // The single element is the highlight box, which is on the page even when there is nothing to
    // outline.
    EXPECT_EQ(elements_of(get("boxes")).size(), 1u);

    hud::Snapshot s;
    // The first box belongs to the HUD and the second, with false as its third argument, does not.
    // They are counted apart, as 1 element and 1 other piece, and get separate id series, hud-0
    // and piece-0.
    s.boxes = {hud_box({0, 0, 100, 20}, hud::anchor_left), hud_box({10, 100, 50, 140}, 4, false)};
    s.port_overrides = 2;
    s.player_overrides = 3;
    s.unsaved = true;
    publish(s);
    editor->refresh();
    EXPECT_EQ(text_of("counts"),
              "1 elements, 1 other 2D pieces; overrides: 2 from the port, 3 yours (unsaved)");

    // The next opening draws the held outlines until a new frame arrives.
    editor->close();
    ready = false;
    // No refresh follows this opening, so open() itself must redraw the boxes from the snapshot it
    // kept while setting the counts back to the waiting text.
    editor->open(false);
    EXPECT_EQ(text_of("counts"), "waiting for a frame...");
    EXPECT_NE(get("hud-0"), nullptr);
    EXPECT_NE(get("piece-0"), nullptr);
}

TEST_F(HudEditorTest, SnapshotsAreAskedForAtMostEvery150Milliseconds) {
    hud::Snapshot s;
    s.boxes = {hud_box({0, 0, 100, 20}, hud::anchor_left)};
    open_with(s);
    // Opening with a frame at hand costs one request. The later totals build on it: 2 after 150
    // ms, 3 for the repeated frame, 4 for the new one, 5 after the key.
    EXPECT_EQ(snapshot_requests, 1);
    EXPECT_NE(get("hud-0"), nullptr);

    // The limit is inclusive: 149 ms after the last request is too early, and one more
    // millisecond, exactly 150, is enough.
    now += 149;
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 1);
    now += 1;
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 2);

    // The same frame again changes nothing on the page, whatever it holds.
    hud::Snapshot same = published;
    same.boxes.push_back(hud_box({300, 300, 320, 310}, 4, false));
    publish(same);
    now += 150;
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 3);
    EXPECT_EQ(get("piece-0"), nullptr);

    hud::Snapshot next = same;
    // With the number reset to 0 the snapshot counts as a new frame, and the same extra box now
    // appears as piece-0.
    next.frame = 0;
    publish(next);
    now += 150;
    editor->refresh();
    EXPECT_NE(get("piece-0"), nullptr);

    // An action asks again at once.
    key(sdl::key::s);
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 5);
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 5);

    // Closed, it asks for nothing.
    editor->close();
    now += 1000;
    editor->refresh();
    EXPECT_EQ(snapshot_requests, 5);
}

// One row of the outline table. The rect holds two corners, x0, y0, x1, y1, in the 640 by 480
// units of the console's screen, and style is the exact attribute text, so order, spacing and
// whole pixels all matter. With explicit_picture the test sets the picture rectangle itself
// instead of leaving it to be fitted from view and aspect.
struct OutlineCase {
    const char* name;
    float view_width, view_height;
    float aspect;
    bool explicit_picture;
    hud::Rect rect;
    const char* style;
};
// gtest finds PrintTo through the namespace of its argument, so it must stay beside OutlineCase.
// Without it, a failing row would be shown as raw bytes.
void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the row to the common fixture. gtest builds a new fixture object for each row, so no view
// size or picture rectangle carries over to the next.
class Outlines : public HudEditorTest, public testing::WithParamInterface<OutlineCase> {};

// Left = x + x0 / 640 * w, top = y + y0 / 480 * h, sizes scaled alike and at least 4 pixels.
TEST_P(Outlines, AreThePictureRectangleScaledByTheConsolesScreen) {
    const OutlineCase& c = GetParam();
    ASSERT_TRUE(editor->load(context.get()));
    editor->set_view_size(c.view_width, c.view_height);
    // Replaces the fitted picture with x 100, y 50, width 800, height 600. The table's lower right
    // quarter then starts at 100 + 320 / 640 * 800 = 500 and 50 + 240 / 480 * 600 = 350, whatever
    // the view size and aspect say.
    if (c.explicit_picture) editor->set_picture_rect(100, 50, 800, 600);
    hud::Snapshot s;
    s.aspect = c.aspect;
    s.boxes = {hud_box(c.rect, hud::anchor_center)};
    publish(s);
    editor->open(false);
    editor->refresh();
    ui::Element* outline = get("hud-0");
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->attribute_or("style", ""), c.style);
}

// The picture is the largest rectangle of the given aspect that fits, centred in the view. At 4:3
// in 1280x720 it is 960 wide from x 160, so x 100 lands at 160 + 100 * 1.5 = 310. In 800x1000 it
// is 800x600 from y 200, so y 240 lands at 200 + 300 = 500. A view of zero height shrinks it to a
// point at x 640, and reversed corners give a negative width; the 4 pixel minimum catches both,
// and the left and top still come from the first corner.
INSTANTIATE_TEST_SUITE_P(
    Table, Outlines,
    testing::Values(OutlineCase{"whole_screen_at_4_3_in_1280x720",
                                1280,
                                720,
                                1.3333334f,
                                false,
                                {0, 0, 640, 480},
                                "left: 160px; top: 0px; width: 960px; height: 720px;"},
                    // 2 units are 3 pixels, drawn 4 wide at the same left edge.
                    OutlineCase{"two_units_wide_drawn_4_pixels",
                                1280,
                                720,
                                1.3333334f,
                                false,
                                {100, 100, 102, 110},
                                "left: 310px; top: 150px; width: 4px; height: 15px;"},
                    OutlineCase{"aspect_0_fitted_as_4_3",
                                1280,
                                720,
                                0.0f,
                                false,
                                {0, 0, 640, 480},
                                "left: 160px; top: 0px; width: 960px; height: 720px;"},
                    OutlineCase{"wide_picture_fills_a_16_9_view",
                                1280,
                                720,
                                1.7777778f,
                                false,
                                {320, 240, 640, 480},
                                "left: 640px; top: 360px; width: 640px; height: 360px;"},
                    OutlineCase{"tall_view_letterboxed",
                                800,
                                1000,
                                1.3333334f,
                                false,
                                {320, 240, 640, 480},
                                "left: 400px; top: 500px; width: 400px; height: 300px;"},
                    OutlineCase{"view_of_zero_height",
                                1280,
                                0,
                                1.3333334f,
                                false,
                                {0, 0, 640, 480},
                                "left: 640px; top: 0px; width: 4px; height: 4px;"},
                    OutlineCase{"explicit_picture_rectangle",
                                1280,
                                720,
                                1.7777778f,
                                true,
                                {320, 240, 640, 480},
                                "left: 500px; top: 350px; width: 400px; height: 300px;"},
                    OutlineCase{"reversed_corners_drawn_4_pixels",
                                1280,
                                720,
                                1.3333334f,
                                false,
                                {200, 200, 100, 100},
                                "left: 460px; top: 300px; width: 4px; height: 4px;"}),
    korvid::test::RowName());

TEST_F(HudEditorTest, HudOutlinesCarryTheirAnchorLetterAndOverrideMark) {
    hud::Snapshot s;
    // The last argument is the override's index: 0 already earns the star, and the box without one
    // gets none. Anchor 9 is none of the known values and falls back to class auto and letter A.
    // The areas fall from 1200 to 1000 to 800, so the stacking by size keeps hud-0, hud-1 and
    // hud-2 in the order of the boxes.
    s.boxes = {hud_box({10, 10, 70, 30}, hud::anchor_center, true, 0),
               hud_box({100, 10, 150, 30}, hud::anchor_left),
               hud_box({200, 10, 240, 30}, 9, true, 3)};
    open_with(s);
    const struct {
        const char* id;
        const char* classes;
        const char* data_box;
        const char* tag;
    } expected[] = {{"hud-0", "box hud center", "0", "C*"},
                    {"hud-1", "box hud left", "1", "L"},
                    {"hud-2", "box hud auto", "2", "A*"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        ui::Element* outline = get(e.id);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->attribute_or("class", ""), e.classes);
        EXPECT_EQ(outline->attribute_or("data-box", ""), e.data_box);
        const std::vector<ui::Element*> inside = elements_of(outline);
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_EQ(inside[0]->tag(), "span");
        EXPECT_TRUE(inside[0]->is_class_set("tag"));
        EXPECT_EQ(inside[0]->inner_text(), e.tag);
    }
}

// Grey pieces first, then the HUD, the larger outline under the smaller in each group; a box
// with a coordinate that is not finite is neither drawn nor counted.
TEST_F(HudEditorTest, OutlinesStackGreyPiecesFirstAndLargerUnderSmaller) {
    hud::Snapshot s;
    // The HUD areas are 400 for box 0 and 20000 for box 2, the grey ones 40000 for box 1 and 200
    // for box 4. Boxes 3 and 5 have the NaN and the infinity, so one is dropped from each group.
    s.boxes = {hud_box({0, 0, 20, 20}, hud::anchor_left),
               hud_box({100, 100, 300, 300}, 4, false),
               hud_box({400, 0, 600, 100}, hud::anchor_right),
               hud_box({0, kNaN, 10, 10}, 4, false),
               hud_box({10, 400, 30, 410}, 4, false),
               hud_box({0, 0, std::numeric_limits<float>::infinity(), 10}, hud::anchor_left)};
    open_with(s);
    const std::vector<ui::Element*> outlines = elements_of(get("boxes"));
    std::vector<std::string> order;
    for (ui::Element* e : outlines)
        order.push_back(e->id() + "=" + e->attribute_or("data-box", "-"));
    // The id numbers follow the drawing order within a group, while data-box keeps the index in
    // the snapshot's boxes, so the two differ here. The highlight comes last, on top of all
    // outlines, and carries no index.
    EXPECT_EQ(order, (std::vector<std::string>{"piece-0=1", "piece-1=4", "hud-0=2", "hud-1=0",
                                               "hlbox=-"}));
    EXPECT_EQ(outlines.back()->attribute_or("class", ""), "box hlbox");
    EXPECT_EQ(elements_of(outlines[0]).size(), 0u) << "grey outlines are empty";
    EXPECT_EQ(outlines[0]->attribute_or("class", ""), "box piece");
    EXPECT_EQ(text_of("counts"),
              "2 elements, 2 other 2D pieces; overrides: 0 from the port, 0 yours");
}

TEST_F(HudEditorTest, AnEmptySnapshotLeavesOnlyTheHighlight) {
    open_with(hud::Snapshot{});
    const std::vector<ui::Element*> outlines = elements_of(get("boxes"));
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0]->id(), "hlbox");
    EXPECT_EQ(text_of("counts"),
              "0 elements, 0 other 2D pieces; overrides: 0 from the port, 0 yours");
    EXPECT_EQ(text_of("status"), "");
    // A snapshot with its default aspect is described as a 4:3 picture.
    EXPECT_EQ(text_of("legend"),
              std::string(kLegend) +
                  "The picture is 4:3: nothing is moved; these anchors apply with the Expanded "
                  "aspect ratio.");
}

// One row of the legend table: the picture's aspect and the edges setting go in, and the sentence
// after the fixed part comes out.
struct LegendCase {
    const char* name;
    float aspect;
    bool edges;
    const char* sentence;
};
void PrintTo(const LegendCase& c, std::ostream* os) {
    *os << c.name;
}
class Legend : public HudEditorTest, public testing::WithParamInterface<LegendCase> {};

TEST_P(Legend, EndsWithTheLayoutThePictureHas) {
    hud::Snapshot s;
    s.aspect = GetParam().aspect;
    s.edges = GetParam().edges;
    open_with(s);
    EXPECT_EQ(text_of("legend"), std::string(kLegend) + GetParam().sentence);
    // The key letters sit in spans with a class of their own, through which each can be coloured
    // like its outlines. The text check above would still pass if those spans were lost.
    std::vector<std::string> spans;
    for (ui::Element* e : elements_of(get("legend")))
        spans.push_back(e->attribute_or("class", "") + ":" + e->inner_text());
    EXPECT_EQ(spans, (std::vector<std::string>{"l:L", "c:C", "r:R", "s:S", "g:grey"}));
}

// A picture counts as widened from about 0.01 above 4:3, and the first two rows stand on either
// side of that limit. The first also has edges set and still gets the 4:3 sentence, so the aspect
// is tested before the edges.
INSTANTIATE_TEST_SUITE_P(
    Table, Legend,
    testing::Values(
        LegendCase{"just_under_widened", 1.3433333f, true,
                   "The picture is 4:3: nothing is moved; these anchors apply with the Expanded "
                   "aspect ratio."},
        LegendCase{"widened_edges", 1.3433334f, true, "HUD layout: Expanded (edges)."},
        LegendCase{"widened_centred", 1.7777778f, false,
                   "HUD layout: Original (centred 4:3): anchors apply with layout Expanded."}),
    korvid::test::RowName());

TEST_F(HudEditorTest, TheStatusShowsItsCharactersNotMarkup) {
    hud::Snapshot s;
    // Holds markup characters and both kinds of quotes. If the text went in unescaped, the b tags
    // would become an element and vanish from the inner text.
    s.status = "<b>saved</b> & \"done\" > 'then'";
    open_with(s);
    ui::Element* status = get("status");
    EXPECT_EQ(status->inner_text(), s.status);
    // One text child means that the whole status was parsed as plain characters.
    ASSERT_EQ(status->child_count(), 1u);
    EXPECT_TRUE(status->child(0)->is_text());
}

TEST(EscapeRmlText, TurnsOnlyTheThreeMarkupCharactersIntoEntities) {
    // Quotes, a control byte and a byte that is not valid UTF-8 pass through unchanged. The result
    // is meant for text between tags, not for attribute values.
    EXPECT_EQ(escape_rml_text("a<b>&c \"d\" 'e'\x01\xff"), "a&lt;b&gt;&amp;c \"d\" 'e'\x01\xff");
    EXPECT_EQ(escape_rml_text(""), "");
    // Text that is already escaped is escaped again, so each string must go through the function
    // exactly once.
    EXPECT_EQ(escape_rml_text("&amp;"), "&amp;amp;");
}

// Corners 0 to 3: top left, top right, bottom left, bottom right, 12 dp from the view's edges.
TEST_F(HudEditorTest, PStepsThePanelThroughTheCorners) {
    open_with(hud::Snapshot{});
    EXPECT_EQ(editor->panel_corner(), 2);
    // Positions are read after an update because a key press changes the style, and the layout
    // follows from it at the next update.
    const auto place = [&] {
        context->update();
        ui::Element* panel = get("panel");
        return std::pair{panel->absolute_offset(), panel->box_size()};
    };
    // P adds one and wraps after 3, so starting at corner 2 the panel passes through 3, 0 and 1
    // and is back at 2 on the fifth pass.
    for (int corner : {2, 3, 0, 1, 2}) {
        SCOPED_TRACE(corner);
        EXPECT_EQ(editor->panel_corner(), corner);
        const auto [at, size] = place();
        const bool left = corner == 0 || corner == 2, top = corner < 2;
        // The offset is that of the panel's top left corner, so on the right and at the bottom the
        // panel's own size comes off as well. The size is measured anew on each pass.
        EXPECT_EQ(at.x, left ? 12.0f : 1280.0f - 12.0f - size.x);
        EXPECT_EQ(at.y, top ? 12.0f : 720.0f - 12.0f - size.y);
        EXPECT_TRUE(key(sdl::key::p));
    }
}

// A colour as the software renderer stores it: premultiplied, red in the lowest byte.
uint32_t premultiplied(uint32_t rrggbbaa) {
    // Alpha is the lowest byte of the rrggbbaa value, as in the style rules' colours, and stays as
    // it is; the other three channels are scaled by it.
    const uint32_t a = rrggbbaa & 0xFF;
    // Adding 127 before the division rounds to the nearest value: 0x4a at alpha 0x22 is 74 * 34 =
    // 2516, and (2516 + 127) / 255 gives 10, where plain division would give 9.
    const auto channel = [&](int shift) { return (((rrggbbaa >> shift) & 0xFF) * a + 127) / 255; };
    // Red moves from the top byte to the lowest and alpha to the top, so the opaque 0x4aa3ffff
    // becomes 0xffffa34a.
    return channel(24) | channel(16) << 8 | channel(8) << 16 | a << 24;
}

// The test disc's HUD at 16:9 as the HUD pass describes it, with the scene's 2D pieces.
hud::Snapshot disc_frame() {
    hud::Snapshot s;
    s.aspect = 1.7777778f;
    s.boxes = {hud_box({40, 300, 600, 460}, 4, false, -1, {0x08380000}),
               hud_box({30, 50, 190, 210}, 4, false, -1, {0x48388000}),
               hud_box({220, 70, 360, 190}, 4, false),
               hud_box({250, 150, 390, 270}, 4, false),
               hud_box({456, 356, 504, 404}, 4, false, -1, {0x2a388200}),
               hud_box({16, 12, 136, 36}, hud::anchor_left, true, -1),
               hud_box({548, 14, 624, 34}, hud::anchor_right, true, 0),
               hud_box({240, 462, 400, 474}, hud::anchor_center, true, -1)};
    // 4:3 divided by 16:9 is 0.75, the factor that keeps HUD pieces in their 4:3 proportions
    // within the wide picture.
    const float squeeze = 0.75f;
    for (hud::Box& b : s.boxes) {
        if (!b.in_hud) continue;
        // The line each box is squeezed towards: the left edge, the right edge or the middle of
        // the 640 units. The right box, 548 to 624, becomes 571 to 628, and the centred one, 240
        // to 400, becomes 260 to 380. Only rect changes; source keeps the original place, and grey
        // pieces are skipped.
        const float line = b.anchor == hud::anchor_left    ? 0
                           : b.anchor == hud::anchor_right ? 640
                                                           : 320;
        b.rect[0] = line + (b.source[0] - line) * squeeze;
        b.rect[2] = line + (b.source[2] - line) * squeeze;
    }
    s.port_overrides = 0;
    s.player_overrides = 1;
    s.unsaved = true;
    s.status = "element set to right";
    // Runs after the squeeze so that the strips carry the moved rectangles. Their order is left,
    // right, centre, which differs from the outlines' order by size.
    for (const hud::Box& b : s.boxes)
        if (b.in_hud) s.strips.push_back(b);
    return s;
}

// The page as the overlay shows it, drawn through the software renderer: the anchors' colours on
// the outlines' borders and fills, the grey pieces' borders, the panel's frame and background.
TEST_F(HudEditorTest, ThePageDrawsInTheColoursOfItsRules) {
    // The context, the view and the renderer must share one size, so that offsets read from the
    // page can be used as pixel positions.
    context->set_dimensions({1280, 720});
    open_with(disc_frame());
    context->update();
    renderer.resize(1280, 720);
    context->render();
    // Cuts the position down to whole pixels and indexes rows of 1280. There is no range check, so
    // the points must lie inside the picture.
    const auto pixel = [&](float x, float y) {
        return renderer.pixels()[size_t(y) * 1280 + size_t(x)];
    };
    // Larger outlines first: the score panel, the bar, the lives.
    const ui::Vector2f left = get("hud-0")->absolute_offset();
    // After the squeeze the areas are 90 * 24 = 2160 for left, 120 * 12 = 1440 for centre and 57 *
    // 20 = 1140 for right, hence hud-0, hud-1 and hud-2. The class checks stop the test if that
    // order changes, before colours are compared with the wrong box.
    ASSERT_EQ(get("hud-0")->attribute_or("class", ""), "box hud left");
    const ui::Vector2f size = get("hud-0")->box_size();
    EXPECT_EQ(pixel(left.x, left.y + size.y / 2), premultiplied(0x4aa3ffff));
    EXPECT_EQ(pixel(left.x + 1, left.y + size.y - 1), premultiplied(0x4aa3ffff));
    // The fill is the border's blue at alpha 0x22. The exact value holds because no grey piece
    // lies beneath: this box ends at y 36 and the highest piece starts at y 50.
    EXPECT_EQ(pixel(left.x + size.x - 8, left.y + size.y / 2), premultiplied(0x4aa3ff22));
    const ui::Vector2f right = get("hud-2")->absolute_offset();
    ASSERT_EQ(get("hud-2")->attribute_or("class", ""), "box hud right");
    EXPECT_EQ(pixel(right.x, right.y + 4), premultiplied(0xff6b6bff));
    const ui::Vector2f centre = get("hud-1")->absolute_offset();
    ASSERT_EQ(get("hud-1")->attribute_or("class", ""), "box hud center");
    EXPECT_EQ(pixel(centre.x + 20, centre.y), premultiplied(0x48d17aff));
    const ui::Vector2f floor = get("piece-0")->absolute_offset();
    EXPECT_EQ(pixel(floor.x + 600, floor.y), premultiplied(0xc8c8c870));
    // The value 0 also requires that nothing else is drawn at this point, so it has to stay clear
    // of the panel and the smaller pieces.
    EXPECT_EQ(pixel(floor.x + 600, floor.y + 1), 0u) << "a 1-pixel border, an empty inside";

    const ui::Vector2f panel = get("panel")->absolute_offset();
    EXPECT_EQ(pixel(panel.x, panel.y + 40), premultiplied(0x3a4560ff));
    // The background is slightly see-through, so this exact colour depends on no outline lying
    // under the panel's corner.
    EXPECT_EQ(pixel(panel.x + 5, panel.y + 5), premultiplied(0x0b0f18e8));

    // The list view: the swatches in the anchors' colours, the hovered row framed in white.
    editor->close();
    editor->open(true);
    // Hovering a row moves the highlight to the outline of that row's strip. Row 1 is the
    // right-anchored box, as the strips are in snapshot order.
    move_to("row-1");
    context->update();
    renderer.resize(1280, 720);
    context->render();
    ui::Element* swatch = get("row-0")->query_selector(".sw");
    ASSERT_NE(swatch, nullptr);
    const ui::Vector2f sw = swatch->absolute_offset();
    EXPECT_EQ(pixel(sw.x + 5, sw.y + 5), premultiplied(0x4aa3ffff));
    const ui::Vector2f sw1 = get("row-1")->query_selector(".sw")->absolute_offset();
    EXPECT_EQ(pixel(sw1.x + 5, sw1.y + 5), premultiplied(0xff6b6bff));
    const ui::Vector2f frame = get("hlbox")->absolute_offset();
    // The frame starts 3 pixels to the left of the outline it marks. The position in right is a
    // copy taken before the editor was reopened, so it stays usable after the page has been
    // rebuilt.
    EXPECT_EQ(frame.x, right.x - 3);
    EXPECT_EQ(pixel(frame.x + 1, frame.y + 10), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace lanterix::frontend::test

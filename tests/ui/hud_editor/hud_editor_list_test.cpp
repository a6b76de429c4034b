// The HUD editor's list view: the rows' order, markup and log lines, their selects and the jobs
// a choice posts, "Centre all", and the highlight of the row under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/ui/hud_editor/hud_editor_fixture.h"

namespace lanterix::frontend::test {
namespace {

// Runs act and returns what it printed; captures do not nest, so act must not call this again.
std::string out_of(const std::function<void()>& act) {
    testing::internal::CaptureStdout();
    act();
    return testing::internal::GetCapturedStdout();
}

// A box of 10 by 10 units; the order looks at its left and top edges alone in these cases.
hud::Box at(float left, float top) {
    return hud_box({left, top, left + 10, top + 10}, hud::anchor_left);
}

// Whether every row after the first is not to come before the one above it.
bool no_row_before_its_predecessor(const std::vector<hud::Box>& rows) {
    // Only neighbours are compared. As the order can run in a circle, asking the same of all pairs
    // could not be met by some lists.
    for (size_t i = 1; i < rows.size(); ++i)
        if (list_order(rows[i], rows[i - 1])) return false;
    return true;
}

std::vector<std::pair<float, float>> places(const std::vector<hud::Box>& rows) {
    std::vector<std::pair<float, float>> out;
    // The source rectangle holds the left edge at 0 and the top edge at 1.
    for (const hud::Box& r : rows) out.push_back({r.source[0], r.source[1]});
    return out;
}

TEST(ListOrder, TopEdgesFirstAndLeftEdgesWithinFourUnits) {
    // 15 - 10 = 5 is more than 4, so the higher row comes first although its left edge is far to
    // the right.
    EXPECT_TRUE(list_order(at(300, 10), at(5, 15))) << "tops 5 apart";
    EXPECT_FALSE(list_order(at(5, 15), at(300, 10)));
    // 14 - 10 = 4 still counts as the same line, so left edge 5 comes before 300.
    EXPECT_TRUE(list_order(at(5, 14), at(300, 10))) << "tops 4 apart: by the left edge";
    EXPECT_FALSE(list_order(at(300, 10), at(5, 14)));
    // With equal left edges and tops 2 apart neither call may return true; a pair that came before
    // each other would break any sort.
    EXPECT_FALSE(list_order(at(5, 10), at(5, 12))) << "neither comes first";
    EXPECT_FALSE(list_order(at(5, 12), at(5, 10)));
}

// Tops 0, 3 and 6 with lefts 100, 50 and 0: by the left edges each row comes before the one
// above it, by the tops the first comes before the last; no order satisfies every pair.
TEST(ListOrder, TheSortStaysWithinTheListWhereTheOrderIsNotTransitive) {
    // These three checks close the circle: tops 3 apart go by the left edge, 50 before 100 and 0
    // before 50, while tops 6 apart put the row at 100 first. std::sort needs a strict weak order
    // and its behaviour is undefined without one, so list_order cannot simply be handed to it.
    ASSERT_TRUE(list_order(at(50, 3), at(100, 0)));
    ASSERT_TRUE(list_order(at(0, 6), at(50, 3)));
    ASSERT_TRUE(list_order(at(100, 0), at(0, 6)));
    // Every order of the three rows in.
    std::vector<hud::Box> rows = {at(0, 6), at(50, 3), at(100, 0)};
    // The permutations need a true order, which the distinct left edges give. The rows start
    // ascending, 0, 50, 100, so the loop sees all six orders before next_permutation returns
    // false.
    const auto by_left = [](const hud::Box& a, const hud::Box& b) {
        return a.source[0] < b.source[0];
    };
    int orders = 0;
    do {
        std::vector<hud::Box> sorted = rows;
        sort_list_rows(sorted);
        std::vector<std::pair<float, float>> in = places(rows), out = places(sorted);
        // Whatever order comes out, no row may be lost or doubled.
        EXPECT_TRUE(std::is_permutation(out.begin(), out.end(), in.begin(), in.end()));
        EXPECT_TRUE(no_row_before_its_predecessor(sorted));
        ++orders;
    } while (std::next_permutation(rows.begin(), rows.end(), by_left));
    EXPECT_EQ(orders, 6);

    // Rows crowded into a band of tops closer than the tolerance, with repeated places.
    std::mt19937 random(7);
    // The generator starts from a fixed seed, so a failing round can be run again.
    for (int round = 0; round < 200; ++round) {
        std::vector<hud::Box> many;
        const int n = 1 + int(random() % 60);
        // Lefts are whole numbers from 0 to 39 and tops from 0 to 23, so up to 60 rows hold many
        // pairs within the tolerance, many outside it and some equal places.
        for (int i = 0; i < n; ++i) many.push_back(at(float(random() % 40), float(random() % 24)));
        std::vector<hud::Box> sorted = many;
        sort_list_rows(sorted);
        std::vector<std::pair<float, float>> a = places(many), b = places(sorted);
        // Sorting both lists of places compares them as multisets, so a repeated place has to come
        // back as often as it went in.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << round;
        ASSERT_TRUE(no_row_before_its_predecessor(sorted)) << round;
    }
}

// Four HUD strips out of order and two grey pieces; strip 3 is the one of the example label.
hud::Snapshot list_snapshot() {
    hud::Snapshot s;
    // The last strip has a top that is not a number. It compares false with everything and would
    // upset the order, and the list leaves it out.
    s.strips = {hud_box({320, 13, 340, 20}, hud::anchor_right, true, 1, {0x5}),
                hud_box({12, 400, 108, 432}, hud::anchor_center, true, 0, {0x10, 0x20}),
                hud_box({20, 10, 60, 18}, hud::anchor_left),
                hud_box({300, 10, 330, 20}, hud::anchor_right),
                hud_box({0, std::numeric_limits<float>::quiet_NaN(), 1, 1}, hud::anchor_left)};
    // The third box is part of the HUD, and HUD rows come from the strips, so the list skips it:
    // four strips and two grey pieces make six rows.
    s.boxes = {hud_box({5, 12, 25, 30}, hud::anchor_stretch, false, -1, {0x7}),
               hud_box({200, 300, 260, 330}, hud::anchor_stretch, false, -1, {}),
               hud_box({20, 10, 340, 432}, hud::anchor_left, true)};
    return s;
}

TEST_F(HudEditorTest, TheListShowsStripsThenPiecesInListOrder) {
    // Opening builds the list once before any snapshot is there, hence the line with 0 rows; the
    // first refresh builds it again. Strip 320,13 follows 300,10 because tops 3 apart go by the
    // left edge.
    const std::string out = out_of([&] { open_with(list_snapshot(), true); });
    EXPECT_EQ(out,
              "hud editor: game paused\n"
              "hud editor: list of 0 rows\n"
              "hud editor: list of 6 rows\n"
              "hud editor: row 0 hud 20,10-60,18 anchor=left override=-1 tcw=\n"
              "hud editor: row 1 hud 300,10-330,20 anchor=right override=-1 tcw=\n"
              "hud editor: row 2 hud 320,13-340,20 anchor=right override=1 tcw=0x00000005\n"
              "hud editor: row 3 hud 12,400-108,432 anchor=center override=0 "
              "tcw=0x00000010,0x00000020\n"
              "hud editor: row 4 2d 5,12-25,30 anchor=stretch override=-1 tcw=0x00000007\n"
              "hud editor: row 5 2d 200,300-260,330 anchor=stretch override=-1 tcw=\n");
    // A strip without an override shows auto whatever its anchor, one with an override shows its
    // anchor, and a grey piece shows none.
    EXPECT_EQ(editor->row_values(),
              (std::vector<std::string>{"auto", "auto", "right", "center", "none", "none"}));
    EXPECT_EQ(editor->rows().size(), 6u);

    ui::Element* row = get("row-3");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->attribute_or("class", ""), "row");
    EXPECT_EQ(row->attribute_or("data-li", ""), "3");
    const std::vector<ui::Element*> parts = [&] {
        std::vector<ui::Element*> v;
        // Text nodes between the elements are skipped, so white space in the markup does not count
        // as a part.
        for (const auto& c : row->children())
            if (!c->is_text()) v.push_back(c.get());
        return v;
    }();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->attribute_or("class", ""), "sw center");
    EXPECT_EQ(parts[0]->child_count(), 0u);
    EXPECT_EQ(parts[1]->attribute_or("class", ""), "lbl");
    // The size is worked out from the edges, 108 - 12 = 96 by 432 - 400 = 32, and the star marks a
    // row with an override.
    EXPECT_EQ(parts[1]->inner_text(), "HUD #3  12,400  96 x 32  *");
    EXPECT_EQ(parts[2]->tag(), "select");
    EXPECT_EQ(parts[2]->id(), "sel-3");
    EXPECT_EQ(parts[2]->attribute_or("data-li", ""), "3");
    EXPECT_EQ(parts[2]->value(), "center");
    EXPECT_EQ(get("row-0")->query_selector(".lbl")->inner_text(), "HUD #0  20,10  40 x 8");
    EXPECT_EQ(get("sel-0")->value(), "auto") << "an automatic strip";
    EXPECT_EQ(get("sel-2")->value(), "right");
    EXPECT_EQ(get("row-4")->query_selector(".lbl")->inner_text(), "2D #4  5,12  20 x 18");
    // The grey piece's anchor is stretch, yet its swatch goes by the row's value, none.
    EXPECT_EQ(get("row-4")->query_selector(".sw")->attribute_or("class", ""), "sw none");
    EXPECT_EQ(get("sel-4")->value(), "none");
    EXPECT_EQ(get("row-6"), nullptr);
}

TEST(OptionMarkup, MarksTheRowsValueSelected) {
    EXPECT_EQ(option_markup("left", "left", "Left"),
              "<option value=\"left\" selected=\"selected\">Left</option>");
    EXPECT_EQ(option_markup("left", "right", "Right"), "<option value=\"right\">Right</option>");
    // The label goes in unescaped, so a caller has to escape text that is not meant as markup.
    EXPECT_EQ(option_markup("none", "auto", "Add: <b>automatic</b>"),
              "<option value=\"auto\">Add: <b>automatic</b></option>")
        << "the label is markup";
}

TEST_F(HudEditorTest, EachRowOffersItsAnchors) {
    open_with(list_snapshot(), true);
    // Turns each option into value=text, with a mark on the selected one, so that order, labels
    // and choice are compared at once.
    const auto options = [&](const char* id) {
        std::vector<std::string> out;
        for (ui::Element* o : get(id)->query_selector_all("option"))
            out.push_back(o->attribute_or("value", "") + "=" + o->inner_text() +
                          (o->has_attribute("selected") ? " (selected)" : ""));
        return out;
    };
    EXPECT_EQ(options("sel-2"),
              (std::vector<std::string>{"auto=Automatic (R)", "left=Left", "center=Centre",
                                        "right=Right (selected)", "stretch=Stretched"}));
    // Row 1 has the anchor right but no override, so the automatic option is selected and not the
    // one for right.
    EXPECT_EQ(options("sel-1"),
              (std::vector<std::string>{"auto=Automatic (R) (selected)", "left=Left",
                                        "center=Centre", "right=Right", "stretch=Stretched"}));
    // Grey pieces get an extra first option for staying out of the HUD, and their automatic option
    // is worded as an addition.
    EXPECT_EQ(
        options("sel-5"),
        (std::vector<std::string>{"none=Not in HUD (selected)", "auto=Add: automatic", "left=Left",
                                  "center=Centre", "right=Right", "stretch=Stretched"}));
}

TEST_F(HudEditorTest, AnEmptyListSaysSo) {
    open_with(hud::Snapshot{}, true);
    ASSERT_NE(get("list")->query_selector("p"), nullptr);
    EXPECT_EQ(get("list")->query_selector("p")->inner_text(), "No 2D elements in this frame.");
    EXPECT_TRUE(editor->rows().empty());

    // An opening on an empty frame does not keep the rows of the last one.
    hud::Snapshot one;
    one.strips = {hud_box({20, 10, 60, 18}, hud::anchor_left)};
    publish(one);
    // The clock has to move on before the refresh, or the editor may not take the new snapshot
    // yet.
    now += 150;
    editor->refresh();
    ASSERT_NE(get("row-0"), nullptr);
    editor->close();
    publish(hud::Snapshot{});
    // The reopened editor still holds the snapshot with one row, so the refresh has to replace
    // that row with nothing.
    editor->open(true);
    editor->refresh();
    EXPECT_EQ(get("row-0"), nullptr);
    EXPECT_TRUE(editor->rows().empty());
}

TEST_F(HudEditorTest, TheListIsBuiltAgainOnlyWhenItsRowsChange) {
    open_with(list_snapshot(), true);
    ui::Element* first = get("row-0");
    hud::Snapshot same = list_snapshot();
    // The two grey pieces trade places in the input, but sorting restores their order, so the rows
    // come out equal and nothing is rebuilt.
    std::swap(same.boxes[0], same.boxes[1]);
    publish(same);
    now += 150;
    EXPECT_EQ(out_of([&] { editor->refresh(); }), "") << "same rows, values and order";
    // The same pointer shows that the elements were kept; a rebuild would make new ones and lose
    // an open select.
    EXPECT_EQ(get("row-0"), first);

    hud::Snapshot changed = list_snapshot();
    // strips[3] is row 1 in the list. Its edges and anchor stay, and the new override alone turns
    // its value from auto to right.
    changed.strips[3].override_index = 2;
    publish(changed);
    now += 150;
    const std::string out = out_of([&] { editor->refresh(); });
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the line.
    EXPECT_EQ(out.rfind("hud editor: list of 6 rows\n", 0), 0u) << out;
    EXPECT_EQ(get("sel-1")->value(), "right");

    // Every opening builds the list afresh, from the snapshot held until a new one comes.
    editor->close();
    EXPECT_NE(out_of([&] { editor->open(true); }).find("hud editor: list of 6 rows\n"),
              std::string::npos);
    // The snapshot gets a new frame number but holds the rows already listed, so the refresh
    // prints nothing.
    publish(changed);
    EXPECT_EQ(out_of([&] { editor->refresh(); }), "");
}

TEST_F(HudEditorTest, AChoicePostsTheRowsAnchorOnce) {
    open_with(list_snapshot(), true);
    editor->set_select_value("sel-5", "left");
    ASSERT_EQ(jobs.size(), 1u);
    // The row takes its new value at once, before the job has run, which is how the second
    // identical choice is recognised and ignored.
    EXPECT_EQ(editor->row_values()[5], "left");
    EXPECT_EQ(get("sel-5")->value(), "left");
    editor->set_select_value("sel-5", "left");
    // Four more choices that must post nothing: sel-0 is automatic already, row-0 is no select,
    // there is no sel-9, and sel-2 has no such option.
    editor->set_select_value("sel-0", "auto");
    editor->set_select_value("row-0", "center");
    editor->set_select_value("sel-9", "center");
    editor->set_select_value("sel-2", "sideways");
    EXPECT_EQ(jobs.size(), 1u) << "the value it has, no select, no such option";
    run_jobs();
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].second, "left");
    EXPECT_EQ(anchors[0].first.source, (hud::Rect{200, 300, 260, 330}));
    EXPECT_FALSE(anchors[0].first.in_hud);

    // Picking an option with the mouse goes the same way.
    move_to("sel-0");
    click();
    // The options of a HUD row run auto, left, center, right, stretch, so index 2 is the centre;
    // the check below guards against a changed order.
    ui::Element* centre = get("sel-0")->query_selector_all("option")[2];
    ASSERT_EQ(centre->attribute_or("value", ""), "center");
    // Four pixels in from its corner the pointer is inside the option, which has a place on the
    // page only after the first click has opened the select.
    move_to(centre->absolute_offset().x + 4, centre->absolute_offset().y + 4);
    click();
    run_jobs();
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(anchors[1].second, "center");
    EXPECT_EQ(anchors[1].first.source, (hud::Rect{20, 10, 60, 18}));
}

TEST_F(HudEditorTest, CentreAllPostsOneJobForTheHudRowsNotCentredYet) {
    open_with(list_snapshot(), true);
    // Of the four HUD rows one is centred already, so three are changed; the two grey pieces are
    // not counted and keep none.
    EXPECT_EQ(out_of([&] { editor->center_all(); }), "hud editor: centre all: 3 pieces\n");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(editor->row_values(),
              (std::vector<std::string>{"center", "center", "center", "center", "none", "none"}));
    run_jobs();
    // The single job calls the hook once for each changed row, in the order of the list and not of
    // the snapshot.
    ASSERT_EQ(anchors.size(), 3u);
    const hud::Rect order[] = {{20, 10, 60, 18}, {300, 10, 330, 20}, {320, 13, 340, 20}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(anchors[i].first.source, order[i]) << i;
        EXPECT_EQ(anchors[i].second, "center");
    }
    // The button does the same; with every HUD row centred it counts none and posts nothing.
    move_to("centerall");
    // The values set by the first call are enough to find nothing left to do, though no new
    // snapshot has come. The line is still printed, but no job is posted.
    EXPECT_EQ(out_of([&] { click(); }), "hud editor: centre all: 0 pieces\n");
    EXPECT_TRUE(jobs.empty());

    // Outside the list view it does nothing at all.
    editor->close();
    editor->open(false);
    EXPECT_EQ(out_of([&] { editor->center_all(); }), "");
}

TEST_F(HudEditorTest, TheRowUnderThePointerIsFramedOnThePicture) {
    open_with(list_snapshot(), true);
    ui::Element* frame = get("hlbox");
    EXPECT_EQ(frame->computed_style().display, ui::Display::none);
    move_to("row-3");
    EXPECT_EQ(editor->hovered_row(), 3);
    context->update();
    frame = get("hlbox");
    EXPECT_EQ(frame->computed_style().display, ui::Display::block);
    // Row 3 is 12,400-108,432; the picture 160,0 960 x 720: 3 pixels around on every side.
    const ui::Vector2f at = frame->absolute_offset();
    // One unit is 1.5 pixels here: x is 160 + 18 - 3 = 175 and y is 600 - 3 = 597. The size is 144
    // + 12 = 156 by 48 + 12 = 60.
    EXPECT_EQ(at.x, 160 + 12 * 1.5f - 3);
    EXPECT_EQ(at.y, 400 * 1.5f - 3);
    EXPECT_EQ(frame->box_size().x, 96 * 1.5f + 6 + 6) << "with its 3-pixel border";
    EXPECT_EQ(frame->box_size().y, 32 * 1.5f + 6 + 6);

    // A list rebuilt with fewer rows hides a frame whose row is gone.
    hud::Snapshot fewer;
    fewer.strips = {hud_box({20, 10, 60, 18}, hud::anchor_left)};
    publish(fewer);
    now += 150;
    editor->refresh();
    context->update();
    // No motion came in between, so the hovered index stays 3 while the list has one row; the
    // frame must be hidden instead of looking up a row past the end.
    EXPECT_EQ(editor->hovered_row(), 3);
    EXPECT_EQ(get("hlbox")->computed_style().display, ui::Display::none);
}

}  // namespace
}  // namespace lanterix::frontend::test

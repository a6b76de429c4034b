/*
 * Checks how edits made in the HUD editor turn into entries of the player's override list, with
 * the status text, the printed lines and the saved file that go with them. A box, as a snapshot
 * would describe it, goes to edit_box or set_anchor, and the result is read from the Core's lists.
 * The combined list holds the port's two entries first and the player's after them, so override
 * index 2 is the player's entry 0. Each box also carries the generation of the list it was made
 * from, and the later tests send boxes whose generation has passed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/core_fixture.h"
#include "tests/framework/display_lists.h"
#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace hud = lanterix::hud;
using korvid::test::ScopedEnv;
using korvid::test::ScratchDir;

// A Core whose port ships two overrides and whose player has none yet.
class EditorHooks : public lanterix::test::CoreTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because the steps below already use its Core and
        // register a port with it.
        CoreTest::SetUp();
        register_port(lanterix::test::FakePort::descriptor());
        fs::create_directories(dir.path() / "game");
        fs::create_directories(dir.path() / "user");
        // Written before prepare_start, which reads the port's list from it. One entry is small
        // and the other spans the full 640 width, which the size checks need.
        korvid::test::write_text(dir.path() / "game" / "hud_overrides.ini",
                                 "rect=0,0,100,50 anchor=left\nrect=0,400,640,480 anchor=stretch\n");
        std::vector<std::string> args{"prog", "--config", (dir.path() / "game" / "t.toml").string()};
        lanterix::StartHost host;
        host.program_dir = dir.path();
        testing::internal::CaptureStdout();
        ASSERT_EQ(core.prepare_start(args, host), -1);
        testing::internal::GetCapturedStdout();
        // The tests rely on indices 0 and 1 being the port's entries. A fatal failure in SetUp
        // keeps the test body from running on a list of another length.
        ASSERT_EQ(core.port_overrides().size(), 2u);
    }

    // A box as a snapshot of the current override list shows it.
    hud::Box box(hud::Rect source, std::int32_t index, std::uint8_t anchor, bool in_hud = true) {
        hud::Box b;
        b.source = b.rect = source;
        // An index of -1 stands for a box without an override. Otherwise it is the position in the
        // combined list, not in the player's own.
        b.override_index = index;
        b.anchor = anchor;
        b.in_hud = in_hud;
        b.tcw = {0x44};
        // Taken at the moment of the call, so a box built inside an edit call is current, while
        // one kept in a variable goes stale as soon as an edit rebuilds the list.
        b.overrides_generation = core.overrides_generation();
        return b;
    }

    // Returns what the action printed to stdout. Some callers ignore the result and use it just to
    // keep the test output quiet. Calls must not be nested, since stdout can have one capture at a
    // time.
    std::string out_of(const std::function<void()>& act) {
        testing::internal::CaptureStdout();
        act();
        return testing::internal::GetCapturedStdout();
    }

    // Declared before settings_env, whose initializer needs the path; members are initialized in
    // the order of their declaration.
    ScratchDir dir;
    // Set while the fixture is constructed, so it is in place before SetUp calls prepare_start. It
    // also decides where the player's overrides are saved: in the same user directory.
    ScopedEnv settings_env{"LANTERIX_SETTINGS", (dir.path() / "user" / "settings.ini").c_str()};
};

TEST_F(EditorHooks, CycleMakesAPlayerEntryThenChangesIt) {
    core.edit_box(box({10.5f, 20.2f, 30.7f, 40}, -1, hud::anchor_auto), hud::Edit::cycle);
    ASSERT_EQ(core.player_overrides().size(), 1u);
    const hud::HudOverride& entry = core.player_overrides()[0];
    // The entry is the outline rounded outwards to whole pixels and then widened by 2 on each
    // side: 10.5 becomes 10 and then 8, and 30.7 becomes 31 and then 33.
    EXPECT_EQ(entry.rect, (hud::Rect{8, 18, 33, 42}));
    EXPECT_EQ(entry.anchor, hud::anchor_left);
    EXPECT_EQ(entry.tcw, std::vector<std::uint32_t>{0x44});
    EXPECT_EQ(core.status(), "element set to left");
    EXPECT_TRUE(core.unsaved());
    EXPECT_EQ(core.overrides().size(), 3u);

    // The next snapshot shows the box with the player's entry: cycling changes that entry.
    core.edit_box(box({8, 18, 33, 42}, 2, hud::anchor_left), hud::Edit::cycle);
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_center);
    // The entry is at center now but the box says stretch, and the result is left. For a box of
    // the current generation the step starts from the anchor the box shows.
    core.edit_box(box({8, 18, 33, 42}, 2, hud::anchor_stretch), hud::Edit::cycle);
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_left) << "stretch wraps to left";
    // The combined list is checked as well, since an edit has to reach both it and the player's
    // list.
    EXPECT_EQ(core.overrides()[2].anchor, hud::anchor_left);
}

TEST_F(EditorHooks, ResetOfAnAutomaticBoxChangesNothing) {
    core.edit_box(box({10, 10, 20, 20}, -1, hud::anchor_auto), hud::Edit::reset);
    EXPECT_EQ(core.status(), "nothing to reset: this element is automatic");
    EXPECT_FALSE(core.unsaved());
    EXPECT_TRUE(core.player_overrides().empty());
}

TEST_F(EditorHooks, ResetMasksAPortEntryAndRemovesAPlayerEntry) {
    // The port's list is not changed by the editor. The reset adds a player entry over the same
    // place with the automatic anchor, which then takes the place of the port's left anchor.
    core.edit_box(box({0, 0, 100, 50}, 0, hud::anchor_left), hud::Edit::reset);
    EXPECT_EQ(core.status(), "port override masked: automatic anchor");
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_EQ(core.player_overrides()[0].rect, (hud::Rect{-2, -2, 102, 52}));
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_auto);
    EXPECT_EQ(core.port_overrides()[0].anchor, hud::anchor_left);

    // The mask is an ordinary player entry at index 2, so resetting it deletes it and the combined
    // list is back to the port's two.
    core.edit_box(box({-2, -2, 102, 52}, 2, hud::anchor_auto), hud::Edit::reset);
    EXPECT_EQ(core.status(), "override removed");
    EXPECT_TRUE(core.player_overrides().empty());
    EXPECT_EQ(core.overrides().size(), 2u);
}

TEST_F(EditorHooks, AddMakesAnAutomaticEntry) {
    // The box shows stretch, but add does not take over that anchor: a piece from outside the HUD
    // starts out automatic.
    core.edit_box(box({300, 300, 320, 310}, -1, hud::anchor_stretch, false), hud::Edit::add);
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_auto);
    EXPECT_EQ(core.status(), "piece added to the HUD (automatic anchor)");
}

TEST_F(EditorHooks, OutlinesWiderThanTheHudAreRefused) {
    // 601 wide and only 20 high, so the width alone is enough for the refusal.
    const hud::Box wide = box({0, 100, 601, 120}, -1, hud::anchor_auto);
    EXPECT_EQ(out_of([&] { core.edit_box(wide, hud::Edit::cycle); }),
              "hud editor: refused an override over 0,100-601,120 (too large)\n");
    EXPECT_EQ(core.status().rfind("this outline spans most of the screen", 0), 0u);
    // set_anchor refuses the same outline and prints the same line, but leaves a different status
    // text than edit_box.
    EXPECT_EQ(out_of([&] { core.set_anchor(wide, "right"); }),
              "hud editor: refused an override over 0,100-601,120 (too large)\n");
    EXPECT_EQ(core.status(),
              "this outline spans the screen: it is several elements chained together");
    EXPECT_EQ(out_of([&] { core.edit_box(box({0, 400, 640, 480}, 1, hud::anchor_stretch),
                                         hud::Edit::cycle); }),
              "hud editor: refused an override over 0,400-640,480 (too large)\n")
        << "a port entry's box too";
    EXPECT_TRUE(core.player_overrides().empty());
    EXPECT_FALSE(core.unsaved());

    // Reset always works, and a player's own wide entry can be edited.
    core.edit_box(box({0, 400, 640, 480}, 1, hud::anchor_stretch), hud::Edit::reset);
    ASSERT_EQ(core.player_overrides().size(), 1u);
    // This box is 644 wide, more than the refused ones, yet it is accepted because index 2 is an
    // entry the player already has. Automatic then cycles to left.
    core.edit_box(box({-2, 398, 642, 482}, 2, hud::anchor_auto), hud::Edit::cycle);
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_left);
}

TEST_F(EditorHooks, SetAnchorByName) {
    const hud::Box automatic = box({10, 10, 20, 20}, -1, hud::anchor_auto);
    // Neither name is accepted as an anchor: nothing is printed and the status stays as it was.
    EXPECT_EQ(out_of([&] { core.set_anchor(automatic, "none"); }), "");
    EXPECT_EQ(out_of([&] { core.set_anchor(automatic, "sideways"); }), "");
    EXPECT_EQ(core.status(), "");
    core.set_anchor(automatic, "auto");
    EXPECT_EQ(core.status(), "already automatic");
    EXPECT_TRUE(core.player_overrides().empty());

    // The message gives the outline of the box itself, not the widened rectangle stored in the
    // entry.
    EXPECT_EQ(out_of([&] { core.set_anchor(automatic, "right"); }),
              "hud editor: set right at 10,10-20,20\n");
    EXPECT_EQ(core.status(), "element set to right");
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_TRUE(core.unsaved());

    // Choosing auto for a box that has a player entry removes the entry, as a reset does.
    core.set_anchor(box({10, 10, 20, 20}, 2, hud::anchor_right), "auto");
    EXPECT_EQ(core.status(), "override removed");

    // Outside the HUD, auto cannot mean removing something, because there is no entry yet. It adds
    // the piece with an automatic anchor instead, as Edit::add does.
    const hud::Box piece = box({300, 300, 310, 305}, -1, hud::anchor_stretch, false);
    out_of([&] { core.set_anchor(piece, "auto"); });
    EXPECT_EQ(core.status(), "piece added: auto");
    ASSERT_EQ(core.player_overrides().size(), 1u);
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_auto);
}

TEST_F(EditorHooks, SaveWritesThePlayersListOnly) {
    out_of([&] { core.set_anchor(box({10, 10, 20, 20}, -1, hud::anchor_auto), "center"); });
    const fs::path path = dir.path() / "user" / "hud_overrides.ini";
    EXPECT_EQ(out_of([&] { core.save_overrides(); }),
              "lanterix: HUD overrides saved to " + path.string() + "\n");
    EXPECT_FALSE(core.unsaved());
    EXPECT_EQ(core.status(), "saved 1 override(s); tools/hud_promote moves them into the port");
    const std::string text = korvid::test::read_text(path);
    // The line holds the widened rectangle, 10 - 2 = 8 to 20 + 2 = 22, and the texture word as
    // eight hex digits. The newline in front makes sure that the entry starts its own line.
    EXPECT_NE(text.find("\nrect=8,8,22,22 anchor=center tcw=0x00000044\n"), std::string::npos)
        << text;
    // The port's first entry is anchored left and the player's is not, so this text would appear
    // only if the port's list had been written too.
    EXPECT_EQ(text.find("anchor=left"), std::string::npos);
}

TEST_F(EditorHooks, FailedSaveKeepsTheChangesUnsaved) {
    out_of([&] { core.set_anchor(box({10, 10, 20, 20}, -1, hud::anchor_auto), "center"); });
    const fs::path path = dir.path() / "user" / "hud_overrides.ini";
    // A directory in the place of the temporary file makes the save fail before the real file is
    // touched.
    fs::create_directory(path.string() + ".tmp");
    testing::internal::CaptureStderr();
    core.save_overrides();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string message = "cannot create " + path.string() + ".tmp: File exists";
    EXPECT_EQ(err, "lanterix: " + message + "\n");
    EXPECT_EQ(core.status(), "save failed: " + message);
    // The unsaved mark stays, so the edit still counts as pending and a later save can write it.
    EXPECT_TRUE(core.unsaved());
    EXPECT_FALSE(fs::exists(path));
}

// Edits from one snapshot after the list changed under them: each still reaches the entry of
// its own element, as the next snapshot would show it.
class StaleEdits : public EditorHooks {
protected:
    void SetUp() override {
        EditorHooks::SetUp();
        out_of([&] {
            // Each box is built inside the loop, after the edit before it, so all three carry the
            // generation that is current when they are used.
            for (const hud::Rect& r : kPlaces) core.set_anchor(box(r, -1, hud::anchor_auto), "left");
        });
        ASSERT_EQ(core.player_overrides().size(), 3u);
        // The snapshot after those edits: the three elements under the player's entries 2-4.
        for (std::size_t i = 0; i < 3; ++i) {
            // All three boxes share the generation reached after the last edit, so the first edit
            // that rebuilds the list makes the whole set stale at once.
            seen.push_back(box(kPlaces[i], std::int32_t(2 + i), hud::anchor_left));
        }
    }
    // The rectangle stored for a place, using the same margin of 2 on each side. The places have
    // whole coordinates, so no rounding is needed.
    hud::Rect entry_rect(std::size_t i) const {
        return {kPlaces[i][0] - 2, kPlaces[i][1] - 2, kPlaces[i][2] + 2, kPlaces[i][3] + 2};
    }

    // The gaps are wide enough that the widened entries do not touch: the first ends at 242 and
    // the second starts at 298. An edit can therefore match one entry only.
    static constexpr hud::Rect kPlaces[3] = {
        {200, 100, 240, 120}, {300, 100, 340, 120}, {400, 100, 440, 120}};
    std::vector<hud::Box> seen;
};

TEST_F(StaleEdits, EveryRebuildOfTheListIsANewGeneration) {
    const std::uint64_t before = core.overrides_generation();
    core.edit_box(seen[0], hud::Edit::cycle);
    // The generation moves by exactly 1 for an edit that changes the list. The automatic reset
    // below changes nothing, so boxes already on their way stay current.
    EXPECT_EQ(core.overrides_generation(), before + 1);
    core.edit_box(box({10, 10, 20, 20}, -1, hud::anchor_auto), hud::Edit::reset);
    EXPECT_EQ(core.overrides_generation(), before + 1) << "a reset that changes nothing";
}

TEST_F(StaleEdits, AResetDoesNotShiftALaterEditOntoTheNextEntry) {
    // Removes combined index 2, which moves the entries of the second and third element from 3 and
    // 4 down to 2 and 3, while the boxes in seen keep their old numbers.
    core.edit_box(seen[0], hud::Edit::reset);
    ASSERT_EQ(core.player_overrides().size(), 2u);
    // Index 3 now names the third element's entry; the edit goes to the second's.
    core.edit_box(seen[1], hud::Edit::cycle);
    ASSERT_EQ(core.player_overrides().size(), 2u);
    EXPECT_EQ(core.player_overrides()[0].rect, entry_rect(1));
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_center);
    EXPECT_EQ(core.player_overrides()[1].rect, entry_rect(2));
    EXPECT_EQ(core.player_overrides()[1].anchor, hud::anchor_left);
    // Index 4 lies past the list now; the third element's entry is changed, none is added.
    core.set_anchor(seen[2], "right");
    ASSERT_EQ(core.player_overrides().size(), 2u);
    EXPECT_EQ(core.player_overrides()[1].anchor, hud::anchor_right);
    EXPECT_EQ(core.overrides().size(), 4u);
    EXPECT_EQ(core.overrides()[3].anchor, hud::anchor_right);
}

TEST_F(StaleEdits, AnEditOfAnEntryThatIsGoneIsDropped) {
    core.edit_box(seen[1], hud::Edit::reset);
    ASSERT_EQ(core.player_overrides().size(), 2u);
    const std::uint64_t generation = core.overrides_generation();
    // The list contains add because it could otherwise bring the removed entry back. None of the
    // three may create, change or remove anything once the entry of the box is gone.
    for (const hud::Edit edit : {hud::Edit::reset, hud::Edit::cycle, hud::Edit::add}) {
        core.edit_box(seen[1], edit);
        EXPECT_EQ(core.status(),
                  "this element changed before the edit arrived: edit it again on the next frame");
    }
    core.set_anchor(seen[1], "center");
    EXPECT_EQ(core.status(),
              "this element changed before the edit arrived: edit it again on the next frame");
    ASSERT_EQ(core.player_overrides().size(), 2u);
    EXPECT_EQ(core.player_overrides()[0].rect, entry_rect(0));
    EXPECT_EQ(core.player_overrides()[1].rect, entry_rect(2));
    EXPECT_EQ(core.player_overrides()[0].anchor, hud::anchor_left);
    EXPECT_EQ(core.player_overrides()[1].anchor, hud::anchor_left);
    // Dropped edits do not rebuild the list, so they do not make other boxes stale.
    EXPECT_EQ(core.overrides_generation(), generation);
}

TEST_F(StaleEdits, CyclingAnAutomaticBoxTwiceMakesOneEntry) {
    const hud::Box automatic = box({500, 200, 540, 220}, -1, hud::anchor_right);
    core.edit_box(automatic, hud::Edit::cycle);
    // The box still says index -1 and right, but the first click has already made an entry with
    // stretch. The second click finds that entry and steps on from its anchor, not from the one in
    // the box.
    core.edit_box(automatic, hud::Edit::cycle);
    ASSERT_EQ(core.player_overrides().size(), 4u);
    EXPECT_EQ(core.player_overrides()[3].rect, (hud::Rect{498, 198, 542, 222}));
    EXPECT_EQ(core.player_overrides()[3].anchor, hud::anchor_left)
        << "right, then stretch, then left: each click goes one anchor further";
    EXPECT_EQ(core.status(), "element set to left");
}

TEST_F(StaleEdits, ResetTwiceOfAPortEntryMasksItThenUnmasksIt) {
    const hud::Box port = box({0, 0, 100, 50}, 0, hud::anchor_left);
    core.edit_box(port, hud::Edit::reset);
    ASSERT_EQ(core.player_overrides().size(), 4u);
    EXPECT_EQ(core.status(), "port override masked: automatic anchor");
    // The same box is sent again with index 0, but its place is now covered by the mask. The reset
    // acts on that newer player entry and removes it instead of adding a second mask.
    core.edit_box(port, hud::Edit::reset);
    EXPECT_EQ(core.status(), "override removed");
    EXPECT_EQ(core.player_overrides().size(), 3u);
}

// The render hook stamps every box of a snapshot with the list's generation.
TEST_F(StaleEdits, SnapshotsCarryTheGenerationOfTheirList) {
    lanterix::test::Scene scene;
    // The first sprite lies inside the player's first entry, 198,98 to 242,122, and has its
    // texture word 0x44, so it should show index 2. The second has another place and another
    // texture word.
    scene.sprite(210, 105, 230, 115, 0.5f, 0x44).sprite(20, 300, 60, 320, 0.5f, 0x55);
    korvid::render::DisplayList list = scene.list();
    core.set_editor_active(true);
    core.on_render(list);
    hud::Snapshot out;
    ASSERT_TRUE(core.take_snapshot(out));
    ASSERT_EQ(out.boxes.size(), 2u);
    ASSERT_EQ(out.strips.size(), 2u);
    for (const std::vector<hud::Box>* boxes : {&out.boxes, &out.strips}) {
        for (const hud::Box& b : *boxes) {
            EXPECT_EQ(b.overrides_generation, core.overrides_generation());
        }
    }
    // The order of the boxes is not relied on: the one with index 2 is picked, and the assertion
    // below stops the test if neither has it.
    const hud::Box& first = out.boxes[0].override_index == 2 ? out.boxes[0] : out.boxes[1];
    ASSERT_EQ(first.override_index, 2);
    // Removes the entry the rendered box refers to. The cycle that follows then comes from a real
    // snapshot and is dropped like the hand-made boxes, leaving 3 - 1 = 2 entries.
    core.edit_box(seen[0], hud::Edit::reset);
    core.edit_box(first, hud::Edit::cycle);
    EXPECT_EQ(core.status(),
              "this element changed before the edit arrived: edit it again on the next frame");
    EXPECT_EQ(core.player_overrides().size(), 2u);
}

}  // namespace

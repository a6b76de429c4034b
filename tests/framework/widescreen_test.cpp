/*
 * Follows the picture's aspect from the settings and the window to the game. aspect_expanded
 * decides whether wide pictures are wanted, target_aspect turns that, the window and the override
 * into one ratio, and on_frame commits the ratio once it has held for 16 frames. The committed
 * value then goes to the port's callback and to the frontend's render hook. committed_aspect() and
 * aspect_override() are state outside the test objects that tests write directly, and several
 * tests count on starting from 4:3.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/core_fixture.h"
#include "tests/support/gtest/row_names.h"

namespace {

using lanterix::test::CoreTest;
using lanterix::test::FakePort;
using lanterix::test::test_system;

// Several checks compare these with EXPECT_EQ, so each literal must round to the very float the
// code arrives at.
constexpr float k43 = 1.3333334f;
constexpr float k169 = 1.7777778f;
constexpr float k329 = 3.5555556f;

struct Target {
    const char* name;
    bool expanded;
    // Zero stands for no window and for no override.
    float window, override_aspect;
    float expected;
};

void PrintTo(const Target& row, std::ostream* os) {
    *os << row.name;
}

class AspectTarget : public testing::TestWithParam<Target> {};

TEST_P(AspectTarget, ClampedBetweenFourThirdsAndThePortsWidest) {
    const Target& t = GetParam();
    EXPECT_FLOAT_EQ(lanterix::target_aspect(t.expanded, t.window, t.override_aspect, k329),
                    t.expected);
}

// With expanded off the answer is 4:3 whatever else is given. Otherwise the override comes first,
// then the window, then 16:9. A window of 48:9, about 5.33, comes down to the port's 3.56, and one
// of 1.25 goes up to 1.33.
INSTANTIATE_TEST_SUITE_P(
    Table, AspectTarget,
    testing::Values(Target{"original", false, 2.0f, 2.5f, k43},
                    Target{"no_window_is_sixteen_ninths", true, 0.0f, 0.0f, k169},
                    Target{"follows_the_window", true, 2.1f, 0.0f, 2.1f},
                    Target{"override_beats_the_window", true, 1.6f, 21.0f / 9.0f, 21.0f / 9.0f},
                    Target{"window_wider_than_the_port", true, 48.0f / 9.0f, 0.0f, k329},
                    Target{"window_narrower_than_four_thirds", true, 1.25f, 0.0f, k43}),
    korvid::test::RowName());

struct Expanded {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    bool expected;
};

void PrintTo(const Expanded& row, std::ostream* os) {
    *os << row.name;
}

// CoreTest already brings in testing::Test, so the parameter is added through WithParamInterface;
// TestWithParam would give the class a second Test base.
class AspectExpanded : public CoreTest, public testing::WithParamInterface<Expanded> {};

TEST_P(AspectExpanded, FromTheSettings) {
    register_port(FakePort::descriptor());
    for (const auto& [key, value] : GetParam().settings) store.set(key, value);
    EXPECT_EQ(lanterix::aspect_expanded(store, &descriptor), GetParam().expected);
}

// Only "4:3" and "original", spelled exactly so, turn expansion off; "Original" counts as
// expanded. The widescreen key is consulted only when aspect is absent or empty, and a value it
// can't read leaves the default, on.
INSTANTIATE_TEST_SUITE_P(
    Table, AspectExpanded,
    testing::Values(Expanded{"default", {}, true},
                    Expanded{"four_thirds", {{"aspect", "4:3"}}, false},
                    Expanded{"original", {{"aspect", "original"}}, false},
                    Expanded{"sixteen_ninths", {{"aspect", "16:9"}}, true},
                    Expanded{"anything_else", {{"aspect", "Original"}}, true},
                    Expanded{"older_key_off", {{"widescreen", "off"}}, false},
                    Expanded{"older_key_unreadable", {{"widescreen", "maybe"}}, true},
                    Expanded{"older_key_under_an_empty_aspect",
                             {{"aspect", ""}, {"widescreen", "0"}},
                             false},
                    Expanded{"aspect_wins_over_the_older_key",
                             {{"aspect", "expanded"}, {"widescreen", "0"}},
                             true}),
    korvid::test::RowName());

// The default settings would give true here, so it is the missing port or callback that decides.
TEST_F(CoreTest, NoWidescreenWithoutAnAspectCallback) {
    EXPECT_FALSE(lanterix::aspect_expanded(store, nullptr));
    lanterix::GameDescriptor d = FakePort::descriptor();
    d.apply_aspect = nullptr;
    EXPECT_FALSE(lanterix::aspect_expanded(store, &d));
}

// A window whose shape the test sets frame by frame.
class Negotiation : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        register_port(FakePort::descriptor());
        // Reading the member at each call lets a test reshape the window between frames. Both
        // lambdas hold the fixture's address and must not be called after the test ends.
        frontend_hooks().window_aspect = [this] { return window; };
        frontend_hooks().set_render_aspect = [this](float a) { render_aspects.push_back(a); };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) core.on_frame(test_system());
    }
    float window = 0.0f;
    // Each call is recorded in order, so the size shows how often the renderer was told.
    std::vector<float> render_aspects;
};

// The port's callback runs on each frame with the committed value, hence 16 calls, while the
// render hook is called just once, at the commit. Forty more frames of the same shape add no
// second call.
TEST_F(Negotiation, CommitsOnTheSixteenthFrameOfANewShape) {
    window = 2.0f;
    frames(15);
    EXPECT_EQ(lanterix::committed_aspect(), k43);
    EXPECT_EQ(FakePort::last_aspect, k43);
    frames(1);
    EXPECT_EQ(lanterix::committed_aspect(), 2.0f);
    EXPECT_EQ(FakePort::last_aspect, 2.0f) << "the port hears of it in the same frame";
    EXPECT_EQ(render_aspects, std::vector<float>{2.0f});
    EXPECT_EQ(FakePort::aspect_calls, 16);
    EXPECT_EQ(FakePort::frame_calls, 16);
    frames(40);
    EXPECT_EQ(render_aspects.size(), 1u);
}

TEST_F(Negotiation, SmallDriftNeverReachesTheGame) {
    lanterix::committed_aspect() = k169;
    // A difference of 0.0049 from the committed value is treated as no change, so even 50 frames,
    // well past the 16 needed, commit nothing.
    window = k169 + 0.0049f;
    frames(50);
    EXPECT_EQ(lanterix::committed_aspect(), k169);
    EXPECT_TRUE(render_aspects.empty());
}

TEST_F(Negotiation, ShakyShapeNeverCommits) {
    for (int i = 0; i < 60; ++i) {
        // Steps of 0.0021 restart the count each time, while the 0.0019 in the second loop is
        // tolerated, so the limit lies between the two.
        window = i % 2 ? 2.0f : 2.0021f;
        frames(1);
    }
    EXPECT_EQ(lanterix::committed_aspect(), k43);
    // Within the stability tolerance the candidate holds.
    for (int i = 0; i < 16; ++i) {
        window = i % 2 ? 2.0f : 2.0019f;
        frames(1);
    }
    // Either of the two alternating shapes may be the one committed, so the check only asks that
    // 4:3 was left.
    EXPECT_NE(lanterix::committed_aspect(), k43);
}

TEST_F(Negotiation, ClampedToThePortsRange) {
    window = 48.0f / 9.0f;
    frames(16);
    EXPECT_EQ(lanterix::committed_aspect(), k329);
    // Going back is a new shape with its own 16 frames, this time ending at the lower limit.
    window = 1.25f;
    frames(16);
    EXPECT_EQ(lanterix::committed_aspect(), k43);
    EXPECT_EQ(FakePort::last_aspect, k43);
}

TEST_F(Negotiation, FixedAspectIgnoresTheWindow) {
    lanterix::aspect_override() = 21.0f / 9.0f;
    window = 1.5f;
    frames(16);
    EXPECT_FLOAT_EQ(lanterix::committed_aspect(), 21.0f / 9.0f);
}

TEST_F(Negotiation, OriginalAspectReturnsToFourThirds) {
    // Starting from 16:9 makes the return to 4:3 a real change; from 4:3 there would be nothing to
    // commit and no call to record.
    lanterix::committed_aspect() = k169;
    store.set("aspect", "original");
    window = 2.0f;
    frames(16);
    EXPECT_EQ(lanterix::committed_aspect(), k43);
    EXPECT_EQ(render_aspects, std::vector<float>{k43});
}

TEST_F(Negotiation, WithoutAWindowSixteenNinths) {
    // This drops both hooks from SetUp, so the commit also has to work with no render hook to
    // call.
    frontend_hooks() = FrontendHooks{};
    frames(16);
    EXPECT_EQ(lanterix::committed_aspect(), k169);
}

TEST_F(CoreTest, WithoutAnAspectCallbackTheFrameCallbackStillRuns) {
    lanterix::GameDescriptor d = FakePort::descriptor();
    d.apply_aspect = nullptr;
    register_port(d);
    frontend_hooks().window_aspect = [] { return 2.0f; };
    // Twenty frames of a steady 2.0 would be enough to commit if the port had the aspect callback.
    for (int i = 0; i < 20; ++i) core.on_frame(test_system());
    EXPECT_EQ(lanterix::committed_aspect(), k43);
    EXPECT_EQ(FakePort::frame_calls, 20);
    EXPECT_EQ(FakePort::aspect_calls, 0);
}

}  // namespace

// Where the overlay's context lies for a window target and for a game frame shown letterboxed,
// cropped or stretched, and how window positions map into it.

#include <gtest/gtest.h>

#include "ui/overlay/overlay_layout.h"

namespace lanterix::frontend {
namespace {

TEST(OverlayLayout, AWindowTargetIsTheWholeContext) {
    const OverlayLayout l = layout_overlay({1920, 1080, 1920, 1080, false}, 1, 2.0f);
    EXPECT_EQ(l.context_width, 1920u);
    EXPECT_EQ(l.context_height, 1080u);
    EXPECT_EQ(l.context_x, 0u);
    EXPECT_EQ(l.picture_width, 1920.0f);
    float x, y;
    ASSERT_TRUE(map_to_context(l, 1.0f, 100, 50, x, y));
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 50.0f);
    ASSERT_TRUE(map_to_context(l, 2.0f, 100, 50, x, y));
    EXPECT_EQ(x, 200.0f);
}

TEST(OverlayLayout, LetterboxShowsTheWholeFrameAtItsOrigin) {
    // A 4:3 frame in a 16:9 window: bars left and right.
    const OverlayLayout l = layout_overlay({640, 480, 1600, 900, true}, 0, 0.0f);
    EXPECT_EQ(l.context_width, 640u);
    EXPECT_EQ(l.context_height, 480u);
    EXPECT_EQ(l.context_x, 0u);
    EXPECT_EQ(l.context_y, 0u);
    EXPECT_FLOAT_EQ(l.picture_width, 1200.0f);
    EXPECT_FLOAT_EQ(l.picture_height, 900.0f);
    EXPECT_FLOAT_EQ(l.picture_x, 200.0f);
    float x, y;
    ASSERT_TRUE(map_to_context(l, 1.0f, 200 + 600, 450, x, y));
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_FLOAT_EQ(y, 240.0f);
    // Whatever the window's shape.
    const OverlayLayout tall = layout_overlay({640, 480, 500, 900, true}, 0, 0.0f);
    EXPECT_EQ(tall.context_width, 640u);
    EXPECT_EQ(tall.context_height, 480u);
}

TEST(OverlayLayout, CropInANarrowWindowGivesACentredNarrowerContext) {
    // A 16:9 frame cropped into a 4:3 window: only the middle 4:3 part is visible.
    const OverlayLayout l = layout_overlay({1280, 720, 960, 720, true}, 1, 0.0f);
    EXPECT_EQ(l.context_width, 960u);
    EXPECT_EQ(l.context_height, 720u);
    EXPECT_EQ(l.context_x, 160u);
    EXPECT_EQ(l.context_y, 0u);
    EXPECT_FLOAT_EQ(l.picture_width, 1280.0f);
    EXPECT_FLOAT_EQ(l.picture_x, -160.0f);
    float x, y;
    ASSERT_TRUE(map_to_context(l, 1.0f, 0, 0, x, y));
    EXPECT_NEAR(x, 0.0f, 1e-3);  // the window's left edge is the context's left edge
}

TEST(OverlayLayout, StretchFillsTheWindow) {
    const OverlayLayout l = layout_overlay({640, 480, 1600, 900, true}, 2, 0.0f);
    EXPECT_EQ(l.context_width, 640u);
    EXPECT_FLOAT_EQ(l.picture_width, 1600.0f);
    EXPECT_FLOAT_EQ(l.picture_height, 900.0f);
    EXPECT_FLOAT_EQ(l.picture_x, 0.0f);
}

TEST(OverlayLayout, TheDisplayAspectReplacesTheFramesOwn) {
    // A 640x480 frame shown at 16:9 in a 16:9 window fills it.
    const OverlayLayout l = layout_overlay({640, 480, 1600, 900, true}, 0, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(l.picture_width, 1600.0f);
    EXPECT_FLOAT_EQ(l.picture_x, 0.0f);
}

TEST(OverlayLayout, AZeroHighViewCountsAsOne) {
    const OverlayLayout l = layout_overlay({640, 480, 100, 0, true}, 0, 0.0f);
    EXPECT_EQ(l.context_width, 640u);
    float x, y;
    EXPECT_FALSE(map_to_context(l, 1.0f, 0, 0, x, y));  // nothing is shown
}

}  // namespace
}  // namespace lanterix::frontend

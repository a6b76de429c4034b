// Where the presenter puts a picture in the window and how many texels it averages.
#include <gtest/gtest.h>

#include <ostream>

#include "render/present/presenter.h"

namespace korvid::render::vk {
namespace {

struct Case {
    const char* name;
    bool overlay;
    std::uint8_t fit;
    float display_aspect;
    std::uint32_t w, h, window_w, window_h;
    float scale_x, scale_y, ratio_x, ratio_y;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PresentConstantsTable : public testing::TestWithParam<Case> {};

TEST_P(PresentConstantsTable, ScaleAndRatio) {
    const Case& c = GetParam();
    const PresentConstants pc =
        present_constants(c.overlay, c.fit, c.display_aspect, c.w, c.h, c.window_w, c.window_h);
    EXPECT_NEAR(pc.scale[0], c.scale_x, 1e-4);
    EXPECT_NEAR(pc.scale[1], c.scale_y, 1e-4);
    EXPECT_NEAR(pc.ratio[0], c.ratio_x, 1e-4);
    EXPECT_NEAR(pc.ratio[1], c.ratio_y, 1e-4);
    EXPECT_FLOAT_EQ(pc.texel[0], 1.0f / float(c.w));
    EXPECT_FLOAT_EQ(pc.offset[0], 0.0f);
    EXPECT_FLOAT_EQ(pc.mode, c.overlay ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Presenter, PresentConstantsTable,
    testing::Values(
        // 640x480 in 1920x1080: 1440 pixels wide in the middle, bars left and right.
        Case{"fit_wide_window", false, 0, 0, 640, 480, 1920, 1080, 0.75f, 1, 0.4444f, 0.4444f},
        // The same under fill covers the width and is cropped top and bottom.
        Case{"fill_wide_window", false, 1, 0, 640, 480, 1920, 1080, 1, 1.3333f, 0.3333f, 0.3333f},
        Case{"stretch", false, 2, 0, 640, 480, 1920, 1080, 1, 1, 0.3333f, 0.4444f},
        // A tall window under fit: bars top and bottom.
        Case{"fit_tall_window", false, 0, 0, 640, 480, 480, 640, 1, 0.5625f, 1.3333f, 1.3333f},
        // A 16:9 display aspect fills a 16:9 window completely under fit.
        Case{"display_aspect", false, 0, 16.0f / 9.0f, 640, 480, 1280, 720, 1, 1, 0.5f, 0.6667f},
        // Twice the window's size: two picture pixels per window pixel.
        Case{"shrunk_by_two", false, 0, 0, 1280, 960, 640, 480, 1, 1, 2, 2},
        // The overlay stretches whatever the fit mode and the display aspect say.
        Case{"overlay", true, 0, 2.0f, 640, 480, 1920, 1080, 1, 1, 0.3333f, 0.4444f}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Presenter, BoxFilterTaps) {
    struct Tap {
        float ratio;
        int taps;
    };
    const Tap cases[] = {{0.44f, 1}, {1.0f, 1}, {1.04f, 1}, {1.06f, 2},
                         {2.0f, 2},  {3.5f, 4}, {9.0f, 4}};
    for (const Tap& c : cases) EXPECT_EQ(box_filter_taps(c.ratio), c.taps) << c.ratio;
}

}  // namespace
}  // namespace korvid::render::vk

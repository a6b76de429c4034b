// The window host on a real X display, in the test's own process: the renderer's picture and
// the framebuffer in video memory as the present path chooses between them, a render target
// rebuilt at a new scale, and the teardown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/core/system.h"
#include "console/pvr/core.h"
#include "tests/render/vk/vk_test.h"
#include "tests/support/files/scratch.h"
#include "tests/support/render/ta_builder.h"
#include "window/live/live.h"

namespace {

using korvid::test::TaBuilder;

constexpr std::uint32_t fb_r_ctrl = 0x044 / 4, fb_w_ctrl = 0x048 / 4, fb_w_linestride = 0x04C / 4,
                        fb_r_sof1 = 0x050 / 4, fb_r_size = 0x05C / 4, fb_w_sof1 = 0x060 / 4,
                        fb_x_clip = 0x068 / 4, fb_y_clip = 0x06C / 4;

class LiveWindow : public testing::Test {
protected:
    void SetUp() override {
        korvid::render::vk::test::keep_drivers_loaded();
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT",
               1);
        setenv("KORVID_NO_PIPELINE_CACHE", "1", 1);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A 640 x 480 RGB565 display at 0x200000, where renders also go.
        auto& regs = pvr.regs;
        regs[fb_r_ctrl] = 1u | 1u << 2 | 7u << 4 | 1u << 23;
        regs[fb_r_sof1] = 0x200000;
        regs[fb_r_size] = 1u << 20 | 479u << 10 | 319u;
        regs[fb_w_sof1] = 0x200000;
        regs[fb_w_ctrl] = 1;
        regs[fb_w_linestride] = 160;
        regs[fb_x_clip] = 639u << 16;
        regs[fb_y_clip] = 479u << 16;
        ASSERT_TRUE(live->open(1, true, "korvid live test", 0, false)) << live->error;
    }

    void TearDown() override {
        live.reset();
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("vulkan: ", 0) == 0 || line.find("VUID") != std::string::npos)
                ADD_FAILURE() << line;
    }

    // A render of one opaque quad over the screen in the colour (packed ARGB).
    void render(std::uint32_t argb) {
        TaBuilder ta;
        ta.polygon({.isp = 0x80000000u});  // depth "greater"
        const float corners[4][2] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
        for (int i = 0; i < 4; ++i)
            ta.vertex(
                {.x = corners[i][0], .y = corners[i][1], .base = argb, .end_of_strip = i == 3});
        ta.end_of_list();
        live->render(ta.words);
    }

    // The shown picture's pixel at (x, y) as the screenshot path reads it.
    std::uint32_t shown(std::uint32_t x, std::uint32_t y) {
        const Live::PictureSource source = live->picture_pixels();
        if (!source.pixels || x >= source.width || y >= source.height) return 0;
        return source.pixels[y * source.width + x];
    }

    void fill_vram(std::uint16_t rgb565) {
        for (std::uint32_t i = 0; i < 640 * 480; ++i) {
            system.memory.vram[0x200000 + 2 * i] = std::uint8_t(rgb565);
            system.memory.vram[0x200000 + 2 * i + 1] = std::uint8_t(rgb565 >> 8);
        }
    }

    korvid::System system;
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    std::unique_ptr<Live> live = std::make_unique<Live>(system.memory, pvr);
};

TEST_F(LiveWindow, ShowsTheRenderersPictureWhereItRenderedAndVideoMemoryElsewhere) {
    fill_vram(0x001F);  // blue in video memory
    EXPECT_TRUE(live->present(1, 0));
    EXPECT_FALSE(live->image_from_renderer);
    EXPECT_EQ(shown(10, 10) & 0xFFFFFF, 0xFF0307u);  // blue with the low bits set

    render(0xFF00FF00u);
    ASSERT_EQ(live->renders, 1u);
    EXPECT_TRUE(live->present(2, 0));
    EXPECT_TRUE(live->image_from_renderer);
    EXPECT_EQ(shown(320, 240) & 0xFFFFFF, 0x00FF00u);

    // The display moves to a framebuffer the renderer never drew: a still picture.
    pvr.regs[fb_r_sof1] = 0x300000;
    for (std::uint32_t i = 0; i < 640 * 480; ++i) system.memory.vram[0x300000 + 2 * i + 1] = 0xF8;
    EXPECT_TRUE(live->present(3, 0));
    EXPECT_FALSE(live->image_from_renderer);
    EXPECT_EQ(shown(10, 10) & 0xFFFFFF, 0x0703FFu);  // red 0xF800 with the low bits set
    EXPECT_EQ(live->frames_from_vram, 2u);
    EXPECT_EQ(live->frames_presented, 3u);
}

TEST_F(LiveWindow, AFrameAfterARebuildComesFromVideoMemoryUntilTheNextRender) {
    fill_vram(0x001F);
    render(0xFF00FF00u);
    EXPECT_TRUE(live->present(1, 0));
    ASSERT_TRUE(live->image_from_renderer);

    live->requested_scale = 2;
    EXPECT_TRUE(live->present(2, 0));
    EXPECT_EQ(live->frame_target.width, 1280u);
    EXPECT_EQ(live->frame_target.height, 960u);
    EXPECT_FALSE(live->image_from_renderer);
    EXPECT_EQ(shown(10, 10) & 0xFFFFFF, 0xFF0307u);  // the blue framebuffer

    render(0xFFFF0000u);
    EXPECT_TRUE(live->present(3, 0));
    EXPECT_TRUE(live->image_from_renderer);
    EXPECT_EQ(shown(1000, 700) & 0xFFFFFF, 0x0000FFu);

    // The same scale again, or an aspect change of less than 0.005, rebuilds nothing.
    live->requested_scale = 2;
    live->requested_aspect = 0.004f;
    EXPECT_TRUE(live->present(4, 0));
    EXPECT_TRUE(live->image_from_renderer);
    const std::string printed = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_NE(printed.find("window: render target now 1280x960 (aspect 0.000)\n"),
              std::string::npos)
        << printed;
}

// A shot key pressed while there is nothing to show yet takes its shot at the first present
// that shows a picture, once.
TEST_F(LiveWindow, AShotKeyPressedBeforeThereIsAPictureWaitsForOne) {
    korvid::test::ScratchDir dir{"live-window"};
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::uint32_t display_on = pvr.regs[fb_r_ctrl];
    pvr.regs[fb_r_ctrl] = 0;
    live->window.keys_pressed[korvid::render::vk::host_key::f12] = true;
    live->polled = true;  // as after the frame hook's input step
    EXPECT_TRUE(live->present(1, 0));
    EXPECT_FALSE(live->have_image);

    pvr.regs[fb_r_ctrl] = display_on;
    fill_vram(0x001F);
    EXPECT_TRUE(live->present(2, 0));
    EXPECT_TRUE(live->present(3, 0));
    const bool written = std::filesystem::exists(dir.path() / "screenshot-000.ppm");
    const bool second = std::filesystem::exists(dir.path() / "screenshot-001.ppm");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(written);
    EXPECT_FALSE(second);
    EXPECT_EQ(live->screenshot_counter, 1u);
}

TEST_F(LiveWindow, AClosedWindowEndsThePresent) {
    live->window.open = false;
    EXPECT_FALSE(live->present(1, 0));
}

}  // namespace

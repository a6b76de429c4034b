#pragma once

// The frame of every rendering test: a Vulkan context on the CPU device with the validation
// layer (synchronisation checks on), a renderer, a 640x480 target with readback, and video
// memory. A test fails when the validation layer spoke ("vulkan: " on standard error).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/display_list/display_list.h"
#include "render/display_list/frame_params.h"
#include "render/vk/check.h"
#include "render/vk/context.h"
#include "render/vk/offscreen_target.h"
#include "render/vk/renderer.h"
#include "tests/support/render/ta_builder.h"

namespace korvid::render::vk::test {

using korvid::test::TaBuilder;

// An RGBA pixel as the target stores it.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& p);

// Every channel within `tolerance` of the expected one.
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance);

// The CPU driver and the validation layer stay loaded until the process ends, so that the
// leak checker of sanitizer builds can name them in its reports (their own allocations at exit
// are theirs, not ours; Vulkan objects we leak are reported by the validation layer).
void keep_drivers_loaded();

class VkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The context alone; `start` adds the target and the renderer.
    bool start(std::uint32_t width = 640, std::uint32_t height = 480);
    // Parses the words into `list` and renders them; false with the target's message.
    bool render_words(const std::vector<std::uint32_t>& words);
    bool render_list();
    // The pixel at (x, y) of the last render.
    Rgba pixel(std::uint32_t x, std::uint32_t y);

    // Standard error since the test began (or since the previous call), with the validation
    // layer's lines checked.
    std::string take_stderr();
    // The same without looking for validation messages (for a test that provokes one).
    std::string take_stderr_unchecked();

    void write_vram16(std::uint32_t address, std::uint16_t value);

    VkContext context;
    OffscreenTarget target;
    PvrRenderer renderer;
    DisplayList list;
    FrameParams params;
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(0x800000);
    std::array<std::uint32_t, 1024> palette_ram{};
    const std::uint8_t* pixels = nullptr;

private:
    void check_validation(const std::string& text);
    bool capturing_ = false;
};

}  // namespace korvid::render::vk::test

/*
 * Checks how guest video registers are decoded into a FramebufferInfo, and how pixels then travel
 * between 32-bit pictures and a byte array laid out as that record says. Two table-driven suites
 * load a zeroed register block and compare the decoded fields, one for the display side and one
 * for the write-back side. Further tests build the record by hand and pass it to write_framebuffer
 * and read_framebuffer, covering byte order, lost precision, padding, downsampling and refused
 * sizes. Each test creates its own registers, memory and pictures, so none depends on another
 * having run.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/pvr/registers.h"
#include "render/framebuffer/framebuffer.h"

namespace korvid::render {
namespace {

using Registers = std::array<std::uint32_t, pvr::reg::words>;

// Red goes in the low byte, then green, then blue, with alpha forced to 0xFF: rgb(7, 3, 7) is
// 0xFF070307. Expected values built this way also assert that pixels read back are opaque.
// Arguments must stay at or below 255, or they spill into the next channel.
std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// FB_R_SIZE from its three fields.
std::uint32_t fb_r_size(std::uint32_t x, std::uint32_t y, std::uint32_t modulo) {
    // Nothing is masked here, so x and y must stay below 1024 or they run into the field above.
    return modulo << 20 | y << 10 | x;
}

// One row for the display decoder: the raw registers, the expected return value and the record
// expected afterwards. A field left out of `want` takes the default from FramebufferInfo, and the
// row asserts that default too.
struct DisplayCase {
    std::string name;
    std::uint32_t ctrl, size, sof1;
    bool ok;
    FramebufferInfo want;
};

// GoogleTest finds this through argument-dependent lookup, so it has to sit in the namespace of
// the row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const DisplayCase& row, std::ostream* os) {
    *os << row.name;
}

class DisplayRegisters : public ::testing::TestWithParam<DisplayCase> {};

// The fields are compared even in a row that expects false, because the decoder fills the record
// for a picture it rejects. EXPECT_EQ lets the test run on to those checks.
TEST_P(DisplayRegisters, Decode) {
    const DisplayCase& c = GetParam();
    Registers regs{};
    // The register constants are byte offsets and the block is indexed in 32-bit words, hence the
    // division by 4. Registers not set here stay zero.
    regs[pvr::reg::fb_r_ctrl / 4] = c.ctrl;
    regs[pvr::reg::fb_r_size / 4] = c.size;
    regs[pvr::reg::fb_r_sof1 / 4] = c.sof1;
    FramebufferInfo info;
    EXPECT_EQ(decode_display_framebuffer(regs.data(), info), c.ok);
    EXPECT_EQ(info.address, c.want.address);
    EXPECT_EQ(info.width, c.want.width);
    EXPECT_EQ(info.height, c.want.height);
    EXPECT_EQ(info.line_pad, c.want.line_pad);
    EXPECT_EQ(info.mode, c.want.mode);
    EXPECT_EQ(info.concat, c.want.concat);
    EXPECT_EQ(info.enabled, c.want.enabled);
}

// Bit 0 is expected back as `enabled`. Bit 23 influences the height: with it 480 programmed lines
// stay 480, without it they become 240. A clear bit alone does not halve, since the Rgb555Padded
// row leaves it clear and keeps its 100 lines.
constexpr std::uint32_t on = 1, clock = 1u << 23;

// The x field holds 32-bit words minus one: 319 means 320 words, 1280 bytes, 640 pixels at 2 bytes
// each. At 3 bytes, 479 gives 1920 bytes and again 640 pixels. Modulo is one more than the words
// skipped, so 241 skips 960 bytes, or 320 pixels of RGB888, and both 1 and 0 mean no padding. The
// mode starts at bit 2 and concat at bit 4. Addresses keep 24 bits, turning 0x1234567 into
// 0x234567. The last row asks for 1024 words, 2048 pixels, which is refused.
INSTANTIATE_TEST_SUITE_P(
    Framebuffer, DisplayRegisters,
    ::testing::Values(
        DisplayCase{"Rgb565FullHeight",
                    on | 1 << 2 | clock,
                    fb_r_size(319, 479, 1),
                    0x200000,
                    true,
                    {.address = 0x200000, .width = 640, .height = 480, .mode = 1, .enabled = true}},
        DisplayCase{"Rgb565Interlaced",
                    1 << 2,
                    fb_r_size(319, 479, 1),
                    0,
                    true,
                    {.width = 640, .height = 240, .mode = 1}},
        DisplayCase{"Rgb888TwoThirds",
                    on | 2 << 2 | clock,
                    fb_r_size(479, 479, 241),
                    0,
                    true,
                    {.width = 640, .height = 480, .line_pad = 320, .mode = 2, .enabled = true}},
        DisplayCase{"Argb8888",
                    on | 3 << 2 | 5 << 4 | clock,
                    fb_r_size(639, 239, 0),
                    0x1234567,
                    true,
                    {.address = 0x234567,
                     .width = 640,
                     .height = 240,
                     .mode = 3,
                     .concat = 5,
                     .enabled = true}},
        DisplayCase{"Rgb555Padded",
                    on,
                    fb_r_size(159, 99, 161),
                    0,
                    true,
                    {.width = 320, .height = 100, .line_pad = 320, .mode = 0, .enabled = true}},
        DisplayCase{"TooWideStillFillsTheRecord",
                    1 << 2 | clock,
                    fb_r_size(1023, 9, 0),
                    0,
                    false,
                    {.width = 2048, .height = 10, .mode = 1}}),
    [](const auto& info) { return info.param.name; });

// One row for the write-back decoder. The display size is passed beside the registers because it
// stands in when the clip registers give no size. `want` is not looked at when `ok` is false.
struct WritebackCase {
    std::string name;
    std::uint32_t ctrl, linestride, x_clip, y_clip, sof1;
    std::uint32_t display_w, display_h;
    bool ok;
    FramebufferInfo want;
};

void PrintTo(const WritebackCase& row, std::ostream* os) {
    *os << row.name;
}

class WritebackRegisters : public ::testing::TestWithParam<WritebackCase> {};

TEST_P(WritebackRegisters, Decode) {
    const WritebackCase& c = GetParam();
    Registers regs{};
    regs[pvr::reg::fb_w_ctrl / 4] = c.ctrl;
    regs[pvr::reg::fb_w_linestride / 4] = c.linestride;
    regs[pvr::reg::fb_x_clip / 4] = c.x_clip;
    regs[pvr::reg::fb_y_clip / 4] = c.y_clip;
    regs[pvr::reg::fb_w_sof1 / 4] = c.sof1;
    FramebufferInfo info;
    // A wrong return value ends the test here, before fields of a failed decode could add
    // misleading errors. Unlike the display test, rows that expect failure check nothing further.
    ASSERT_EQ(decode_writeback_framebuffer(regs.data(), c.display_w, c.display_h, info), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(info.address, c.want.address);
    EXPECT_EQ(info.width, c.want.width);
    EXPECT_EQ(info.height, c.want.height);
    EXPECT_EQ(info.line_pad, c.want.line_pad);
    EXPECT_EQ(info.mode, c.want.mode);
    // Checked against true and not against `want`, so the rows can leave `enabled` unset: a
    // decoded write-back target always counts as enabled.
    EXPECT_TRUE(info.enabled);
}

// The inclusive upper limit sits in the high half and the lower limit stays zero, so clip(319)
// spans 320 pixels.
constexpr std::uint32_t clip(std::uint32_t max) {
    return max << 16;
}

// The stride counts 8-byte units: 0xA0 is 1280 bytes, or 640 pixels at 2 bytes, leaving 320 of
// padding beside a 320-pixel line. A stride of 0x10 holds only 32 pixels of 4 bytes, and the
// padding stops at 0 instead of wrapping. Pack codes differ from mode numbers: 0 and 3 give mode
// 0, 1 gives 1, 2 gives 4, 4 gives 2, 5 and 6 give 3. A zero x clip takes both dimensions from the
// display, even when the y clip is set.
INSTANTIATE_TEST_SUITE_P(
    Framebuffer, WritebackRegisters,
    ::testing::Values(
        WritebackCase{
            "Rgb565HalfTheStride",
            1,
            0xA0,
            clip(319),
            clip(239),
            0x1600000,
            640,
            480,
            true,
            {.address = 0x600000, .width = 320, .height = 240, .line_pad = 320, .mode = 1}},
        WritebackCase{"Argb8888FillsTheStride",
                      6,
                      0xA0,
                      clip(319),
                      clip(239),
                      0,
                      640,
                      480,
                      true,
                      {.width = 320, .height = 240, .line_pad = 0, .mode = 3}},
        WritebackCase{"StrideBelowTheWidthPadsNothing",
                      5,
                      0x10,
                      clip(319),
                      clip(239),
                      0,
                      0,
                      0,
                      true,
                      {.width = 320, .height = 240, .line_pad = 0, .mode = 3}},
        WritebackCase{"NoClipUsesTheDisplaySize",
                      0,
                      0xA0,
                      0,
                      clip(100),
                      0,
                      640,
                      480,
                      true,
                      {.width = 640, .height = 480, .line_pad = 0, .mode = 0}},
        WritebackCase{"Pack2IsArgb4444",
                      2,
                      0xA0,
                      clip(639),
                      clip(479),
                      0,
                      0,
                      0,
                      true,
                      {.width = 640, .height = 480, .mode = 4}},
        WritebackCase{"Pack3IsRgb555",
                      3,
                      0xA0,
                      clip(639),
                      clip(479),
                      0,
                      0,
                      0,
                      true,
                      {.width = 640, .height = 480, .mode = 0}},
        WritebackCase{"Pack4IsRgb888",
                      4,
                      0xF0,
                      clip(639),
                      clip(479),
                      0,
                      0,
                      0,
                      true,
                      {.width = 640, .height = 480, .mode = 2}},
        WritebackCase{"Pack7Fails", 7, 0xA0, clip(639), clip(479), 0, 0, 0, false, {}},
        WritebackCase{"NoSizeAtAllFails", 1, 0xA0, 0, 0, 0, 0, 480, false, {}}),
    [](const auto& info) { return info.param.name; });

TEST(Framebuffer, MissingRegistersFail) {
    FramebufferInfo info;
    // A value other than the default, so that finding 640 afterwards proves the record was reset
    // before the call failed.
    info.width = 1;
    EXPECT_FALSE(decode_display_framebuffer(nullptr, info));
    EXPECT_EQ(info.width, 640u);
    EXPECT_FALSE(decode_writeback_framebuffer(nullptr, 640, 480, info));
}

// A picture written back and read out again, per pixel mode.
struct RoundTripCase {
    std::string name;
    std::uint32_t mode;
    // Gives the pixel expected after a trip through the mode. A plain function pointer is enough
    // because the lambdas below capture nothing.
    std::uint32_t (*quantise)(std::uint32_t r, std::uint32_t g, std::uint32_t b);
};

void PrintTo(const RoundTripCase& row, std::ostream* os) {
    *os << row.name;
}

class FramebufferRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(FramebufferRoundTrip, KeepsWhatTheModeCanHold) {
    const RoundTripCase& c = GetParam();
    // Lines are 24 + 3 = 27 pixels apart. With concat left unset, the low bits a mode drops are
    // expected back as zeros.
    const FramebufferInfo info{
        .address = 0x1000, .width = 24, .height = 5, .line_pad = 3, .mode = c.mode};
    std::vector<std::uint32_t> picture(24 * 5);
    for (std::uint32_t i = 0; i < picture.size(); ++i) {
        // Each channel steps at its own rate, so swapped channels show up: pixel 1 is red 48,
        // green 94, blue 53, alpha 7. Alpha varies although the result must be opaque, which
        // exposes source alpha leaking through.
        picture[i] = ((i * 37 + 11) & 255) | ((i * 91 + 3) & 255) << 8 | ((i * 53) & 255) << 16 |
                     ((i * 7) & 255) << 24;
    }
    // The 0xEE filler marks bytes that must not be written.
    std::vector<std::uint8_t> vram(0x4000, 0xEE);
    ASSERT_TRUE(write_framebuffer(info, picture.data(), 24, 5, vram.data(), vram.size()));

    const std::uint32_t b = framebuffer_bytes_per_pixel(c.mode);
    EXPECT_EQ(vram[0x1000 - 1], 0xEE);       // nothing before the first pixel
    for (std::uint32_t y = 0; y < 5; ++y) {  // line padding untouched
        for (std::uint32_t p = 0; p < 3 * b; ++p) {
            EXPECT_EQ(vram[0x1000 + (y * 27 + 24) * b + p], 0xEE) << y;
        }
    }

    std::vector<std::uint32_t> back;
    ASSERT_TRUE(read_framebuffer(info, vram.data(), vram.size(), back));
    ASSERT_EQ(back.size(), picture.size());
    for (std::uint32_t i = 0; i < picture.size(); ++i) {
        const std::uint32_t s = picture[i];
        ASSERT_EQ(back[i], c.quantise(s & 255, s >> 8 & 255, s >> 16 & 255)) << c.name << " " << i;
    }
}

// Five- and six-bit channels keep their top bits, so in RGB565 the pixel (48, 94, 53) returns as
// (48, 92, 48). Four-bit channels repeat the nibble, which multiplying by 17 does: 0x5E is stored
// as 5 and returns as 0x55. The 24- and 32-bit modes lose no colour.
INSTANTIATE_TEST_SUITE_P(
    Framebuffer, FramebufferRoundTrip,
    ::testing::Values(RoundTripCase{"Rgb555", 0,
                                    [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                                        return rgb(r & 0xF8, g & 0xF8, b & 0xF8);
                                    }},
                      RoundTripCase{"Rgb565", 1,
                                    [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                                        return rgb(r & 0xF8, g & 0xFC, b & 0xF8);
                                    }},
                      RoundTripCase{"Rgb888", 2,
                                    [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                                        return rgb(r, g, b);
                                    }},
                      RoundTripCase{"Argb8888", 3,
                                    [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                                        return rgb(r, g, b);
                                    }},
                      RoundTripCase{"Argb4444", 4,
                                    [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                                        return rgb((r >> 4) * 17, (g >> 4) * 17, (b >> 4) * 17);
                                    }}),
    [](const auto& info) { return info.param.name; });

TEST(Framebuffer, StoredBytesPerMode) {
    const std::uint32_t pixel = 0x80FF8040;  // red 0x40, green 0x80, blue 0xFF, alpha 0x80
    struct Case {
        std::uint32_t mode;
        std::vector<std::uint8_t> bytes;
    };
    // Values are stored low byte first. In mode 1, red 8, green 32 and blue 31 make 0x441F, stored
    // as 1F 44. Mode 0 leaves its top bit clear, while modes 3 and 4 store full alpha although the
    // source has 0x80.
    const Case cases[] = {{0, {0x1F, 0x22}},
                          {1, {0x1F, 0x44}},
                          {2, {0xFF, 0x80, 0x40}},
                          {3, {0xFF, 0x80, 0x40, 0xFF}},
                          {4, {0x8F, 0xF4}}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> vram(8, 0);
        ASSERT_TRUE(write_framebuffer({.width = 1, .height = 1, .mode = c.mode}, &pixel, 1, 1,
                                      vram.data(), vram.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(vram.begin(), vram.begin() + c.bytes.size()), c.bytes)
            << "mode " << c.mode;
    }
}

TEST(Framebuffer, ConcatFillsTheLowBits) {
    // Two 16-bit pixels, 0x7FFF and 0. As RGB555 the first has all colour bits set, and the second
    // shows the filled low bits alone.
    std::vector<std::uint8_t> vram = {0xFF, 0x7F, 0x00, 0x00};
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(read_framebuffer({.width = 2, .height = 1, .mode = 0, .concat = 7}, vram.data(),
                                 vram.size(), pixels));
    EXPECT_EQ(pixels[0], rgb(255, 255, 255));
    EXPECT_EQ(pixels[1], rgb(7, 7, 7));
    // Green has only two spare bits in RGB565, so 7 becomes 3 there. The first pixel is not
    // compared, as 0x7FFF is not white in this layout.
    ASSERT_TRUE(read_framebuffer({.width = 2, .height = 1, .mode = 1, .concat = 7}, vram.data(),
                                 vram.size(), pixels));
    EXPECT_EQ(pixels[1], rgb(7, 3, 7));
}

TEST(Framebuffer, LargerRenderIsSampledDown) {
    std::vector<std::uint32_t> render(1280 * 960);
    // Every source pixel is unique: red and green hold the low bytes of x and y, and blue holds
    // their high parts, at most 4 and 3. Mode 3 keeps all 24 colour bits, so each output pixel
    // names its source.
    for (std::uint32_t y = 0; y < 960; ++y) {
        for (std::uint32_t x = 0; x < 1280; ++x)
            render[y * 1280 + x] = rgb(x & 255, y & 255, (x >> 8) | (y >> 8) << 4);
    }
    const FramebufferInfo info{.width = 640, .height = 480, .mode = 3};
    std::vector<std::uint8_t> vram(640 * 480 * 4);
    ASSERT_TRUE(write_framebuffer(info, render.data(), 1280, 960, vram.data(), vram.size()));
    std::vector<std::uint32_t> back;
    ASSERT_TRUE(read_framebuffer(info, vram.data(), vram.size(), back));
    for (std::uint32_t y = 0; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            // Halving takes the even pixels and blends nothing: output (3, 2) must equal source
            // (6, 4) exactly.
            ASSERT_EQ(back[y * 640 + x], render[(2 * y) * 1280 + 2 * x]) << x << "," << y;
        }
    }
}

TEST(Framebuffer, ExtentsAreCheckedBeforeMemoryIsTouched) {
    const FramebufferInfo info{
        .address = 0x100, .width = 16, .height = 4, .line_pad = 4, .mode = 1};
    // 256 + 2 * 4 * 20 = 416 bytes. The last pixel ends at byte 408, so the padding after the
    // final line counts towards the extent too.
    const std::size_t needed = 0x100 + 2 * 4 * 20;
    std::vector<std::uint8_t> vram(needed - 1, 0xEE);
    // Three nines are recognisable contents, so a failed read that resized or cleared the output
    // would be noticed.
    std::vector<std::uint32_t> pixels(3, 9), picture(16 * 4, 0);
    EXPECT_FALSE(read_framebuffer(info, vram.data(), vram.size(), pixels));
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(3, 9));
    EXPECT_FALSE(write_framebuffer(info, picture.data(), 16, 4, vram.data(), vram.size()));
    EXPECT_EQ(vram, std::vector<std::uint8_t>(needed - 1, 0xEE));
    EXPECT_FALSE(write_framebuffer(info, picture.data(), 0, 4, vram.data(), vram.size()));

    // One more byte makes the same calls succeed, which pins the limit to exactly `needed`.
    vram.resize(needed, 0xEE);
    EXPECT_TRUE(read_framebuffer(info, vram.data(), vram.size(), pixels));
    EXPECT_TRUE(write_framebuffer(info, picture.data(), 16, 4, vram.data(), vram.size()));

    // Sizes from guest registers are multiplied in 64 bits.
    const FramebufferInfo huge{.address = 0xFFFFFF,
                               .width = 0xFFFFFFFF,
                               .height = 0xFFFFFFFF,
                               .line_pad = 0xFFFFFFFF,
                               .mode = 3};
    EXPECT_FALSE(read_framebuffer(huge, vram.data(), vram.size(), pixels));
    EXPECT_FALSE(write_framebuffer(huge, picture.data(), 16, 4, vram.data(), vram.size()));
    // The modes used here run from 0 to 4, and an unknown one has to be refused.
    EXPECT_FALSE(read_framebuffer({.mode = 9}, vram.data(), vram.size(), pixels));
}

TEST(Framebuffer, Description) {
    // `enabled` is left unset, which is what adds the "(display off)" suffix.
    const FramebufferInfo off{.address = 0x200000, .width = 640, .height = 480, .mode = 1};
    EXPECT_EQ(describe_framebuffer(off), "640x480 RGB565 at 0x200000, stride +0 (display off)");
    // This local hides the namespace constant `on`. The address is padded to six hex digits, so
    // 0x5000 prints as 0x005000.
    const FramebufferInfo on{.address = 0x5000,
                             .width = 320,
                             .height = 240,
                             .line_pad = 320,
                             .mode = 3,
                             .enabled = true};
    EXPECT_EQ(describe_framebuffer(on), "320x240 ARGB8888 at 0x005000, stride +320");
}

}  // namespace
}  // namespace korvid::render

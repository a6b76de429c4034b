#include <cstring>

#include "tests/console/pvr/pvr_fixture.h"

namespace korvid::pvr::test {
namespace {

// U[i] = i, V[i] = 0x40 + i, Y block b (TL, TR, BL, BR) byte j = b << 6 | j.
std::vector<std::uint8_t> numbered_macroblock() {
    std::vector<std::uint8_t> mb(384);
    for (std::uint32_t i = 0; i < 64; ++i) {
        mb[i] = static_cast<std::uint8_t>(i);
        mb[64 + i] = static_cast<std::uint8_t>(0x40 + i);
    }
    for (std::uint32_t b = 0; b < 4; ++b) {
        for (std::uint32_t j = 0; j < 64; ++j)
            mb[128 + 64 * b + j] = static_cast<std::uint8_t>(b << 6 | j);
    }
    return mb;
}

class YuvTest : public PvrTest {
protected:
    void send(const std::vector<std::uint8_t>& mb) {
        for (std::size_t i = 0; i < mb.size(); i += 4) {
            std::uint32_t w;
            std::memcpy(&w, &mb[i], 4);
            core.write(reg::yuv_lo, w, 4);
        }
    }
    std::uint32_t texel_word(std::uint32_t offset) const {
        std::uint32_t w;
        std::memcpy(&w, mem.vram + offset, 4);
        return w;
    }
};

struct Texel {
    std::uint32_t offset;  // in video memory (64-bit area order)
    std::uint32_t word;    // U | Y0 << 8 | V << 16 | Y1 << 24
};

TEST_F(YuvTest, MacroblockBecomesSixteenUyvyRows) {
    write_reg(reg::ta_yuv_tex_base, 0);
    write_reg(reg::ta_yuv_tex_ctrl, 0);  // one macroblock
    send(numbered_macroblock());

    // Worked by hand: row r uses chroma row r / 2 and luma row r % 8 of the top or bottom pair.
    const Texel texels[] = {
        {0, 0x01400000},             // row 0, k 0: U0 TL0 V0 TL1
        {12, 0x07430603},            // row 0, k 3: U3 TL6 V3 TL7
        {16, 0x41444004},            // row 0, k 4: U4 TR0 V4 TR1
        {32, 0x09400800},            // row 1, k 0: U0 TL8 V0 TL9
        {9 * 32, 0x89608820},        // row 9, k 0: U32 BL8 V32 BL9
        {15 * 32 + 28, 0xFF7FFE3F},  // row 15, k 7: U63 BR62 V63 BR63
    };
    for (const Texel& t : texels) {
        EXPECT_EQ(texel_word(t.offset), t.word) << "offset " << t.offset;
    }
    EXPECT_EQ(core.texture_words, 128u);
    EXPECT_EQ(core.yuv_words, 96u);
    EXPECT_EQ(texel_word(512), 0u);
    EXPECT_EQ(read_reg(reg::ta_yuv_tex_cnt), 0u);  // 1 x 1 wraps at once
}

TEST_F(YuvTest, MacroblocksFillATextureOfSeveralBlocks) {
    write_reg(reg::ta_yuv_tex_base, 0x1007);  // low three bits dropped
    write_reg(reg::ta_yuv_tex_ctrl, 0x0101);  // 2 x 2 macroblocks
    std::vector<std::uint8_t> mb = numbered_macroblock();
    std::vector<std::uint8_t> blank(384, 0);
    for (int i = 0; i < 3; ++i) send(blank);
    EXPECT_EQ(read_reg(reg::ta_yuv_tex_cnt), 3u);
    send(mb);
    EXPECT_EQ(read_reg(reg::ta_yuv_tex_cnt), 0u);

    // Macroblock 3 sits at x 1, y 1: 0x1000 + 32 + 16 rows of 64 bytes.
    const std::uint32_t start = 0x1000 + 32 + 16 * 64;
    EXPECT_EQ(texel_word(start), 0x01400000u);
    EXPECT_EQ(texel_word(start + 64), 0x09400800u);  // rows are 64 bytes apart
    EXPECT_EQ(texel_word(start + 15 * 64 + 28), 0xFF7FFE3Fu);
    EXPECT_EQ(texel_word(start - 4), 0u);  // macroblock 2's last texels were blank
}

TEST_F(YuvTest, NarrowWritesAppendWholeWordsAndControlWritesDiscardBytes) {
    write_reg(reg::ta_yuv_tex_ctrl, 0);
    for (int i = 0; i < 50; ++i) core.write(reg::yuv_lo, 0xFFFFFFFF, 1);
    EXPECT_EQ(core.yuv_bytes, 200u);
    write_reg(reg::ta_yuv_tex_ctrl, 0);
    EXPECT_EQ(core.yuv_bytes, 0u);
    for (int i = 0; i < 95; ++i) core.write(reg::yuv_lo, 0, 2);
    EXPECT_EQ(core.texture_words, 0u);
    core.write(reg::yuv_lo, 0, 2);
    EXPECT_EQ(core.texture_words, 128u);
    EXPECT_EQ(texel_word(0), 0u);  // the discarded 0xFF bytes never reached memory
}

}  // namespace
}  // namespace korvid::pvr::test

// The renderer's pixel arithmetic against the blend and modulation rules over every input that
// can occur: every pair of bytes for the rounded division by 255, every (d, A, s) for the
// blend of a span.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/ui/reference_blend.h"
#include "ui/render/premultiplied.h"

namespace lanterix::frontend {
namespace {

using test::channel;
using test::modulated;
using test::over;

TEST(Premultiplied, Scale255IsTheRoundedQuotientForEveryPairOfBytes) {
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(scale_255(uint8_t(a), uint8_t(b)), (a * b + 127) / 255) << a << " x " << b;
    }
}

// Every channel value d under every alpha A and every source channel s, with the alpha
// channel's own (d, A, A); row lengths that leave a tail of one to three pixels. The one-pixel
// blend is checked on the same values.
TEST(Premultiplied, BlendsFollowTheRuleForEveryChannelValue) {
    std::vector<uint32_t> row(256 + 3);
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t s = 0; s < 256; ++s) {
            const uint32_t colour = s | ((s + 85) & 0xff) << 8 | ((s + 170) & 0xff) << 16 | a << 24;
            for (size_t i = 0; i < row.size(); ++i) row[i] = uint32_t(i & 0xff) * 0x01010101u;
            const size_t length = 256 + (a + s) % 4;
            blend_span(row.data(), length, colour);
            for (size_t i = 0; i < row.size(); ++i) {
                const uint32_t d = uint32_t(i & 0xff) * 0x01010101u;
                ASSERT_EQ(row[i], i < length ? over(d, colour) : d)
                    << "pixel " << i << " colour " << std::hex << colour;
                ASSERT_EQ(blend_over(d, colour), over(d, colour))
                    << "pixel " << i << " colour " << std::hex << colour;
            }
        }
    }
}

// Runs of equal pixels reuse a block's result; changes inside and between blocks do not.
TEST(Premultiplied, SpanBlendOverRunsMatchesTheRule) {
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint32_t> row;
        const uint32_t values[3] = {uint32_t(random()), uint32_t(random()), uint32_t(random())};
        while (row.size() < 200) row.insert(row.end(), 1 + random() % 12, values[random() % 3]);
        const std::vector<uint32_t> before = row;
        const uint32_t colour = uint32_t(random());
        blend_span(row.data(), row.size(), colour);
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], over(before[i], colour)) << "round " << round << " pixel " << i;
    }
}

// Texels of every value modulated by colours with every alpha; the blocks' result is the
// blend of the modulated texel for each pixel.
TEST(Premultiplied, TexelBlendFollowsModulationAndTheRule) {
    std::mt19937 random(11);
    std::vector<uint32_t> row(259), texels(259);
    for (uint32_t a = 0; a < 256; ++a) {
        for (int round = 0; round < 16; ++round) {
            const uint32_t colour = (uint32_t(random()) & 0xffffffu) | a << 24;
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = uint32_t(random());
                texels[i] = round % 2 ? uint32_t(i & 0xff) * 0x01010101u : uint32_t(random());
            }
            const std::vector<uint32_t> before = row;
            const size_t length = 256 + size_t(round) % 4;
            blend_texels(row.data(), texels.data(), length, colour);
            for (size_t i = 0; i < row.size(); ++i) {
                const uint32_t want =
                    i < length ? over(before[i], modulated(texels[i], colour)) : before[i];
                ASSERT_EQ(row[i], want) << "pixel " << i << " colour " << std::hex << colour;
            }
        }
    }
}

}  // namespace
}  // namespace lanterix::frontend

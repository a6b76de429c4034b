// The encoder's and the compressor's exact output for a few inputs, against baseline files in
// tests/png/golden: the filter choice and the match search are specified to the byte, so any
// change to them shows here. KORVID_REBASELINE=1 rewrites the baselines; review them, then run
// again without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "png/png.h"
#include "png/zlib_stream.h"

namespace {

namespace fs = std::filesystem;

bool rebaselining() {
    const char* value = std::getenv("KORVID_REBASELINE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expect_baseline(const std::string& name, const std::vector<uint8_t>& now) {
    const fs::path path = fs::path(KORVID_SOURCE_DIR) / "tests/png/golden" / name;
    if (rebaselining()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(now.data()), std::streamsize(now.size()));
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        GTEST_SKIP() << "re-baselined " << path;
    }
    const std::vector<uint8_t> baseline = read_file(path);
    ASSERT_FALSE(baseline.empty())
        << "missing baseline " << path << " (KORVID_REBASELINE=1 writes it)";
    if (baseline == now) return;
    size_t at = 0;
    while (at < baseline.size() && at < now.size() && baseline[at] == now[at]) ++at;
    ADD_FAILURE() << name << " differs from " << path << " from byte " << at << " on (baseline "
                  << baseline.size() << " bytes, now " << now.size()
                  << "; KORVID_REBASELINE=1 re-baselines)";
}

// A small frame: gradients that rise and fall (signed filter scores pick other filters than
// unsigned ones would), flat boxes, thin strokes and a noisy band.
std::vector<uint32_t> frame(uint32_t w, uint32_t h) {
    std::mt19937 rng(17);
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = (255 - x * 3) | (y * 4) << 8 | ((x + 2 * y) & 0xFF) << 16;
            if ((x / 16 + y / 12) % 3 == 0) c = 0x3060A0;
            if (x % 9 < 2 && y < h / 2) c = 0xF0F0F0;
            if (y > h * 3 / 4) c ^= rng() & 0x070707;
            px[size_t(y) * w + x] = c | uint32_t(255 - y) << 24;
        }
    }
    return px;
}

// Repeats at every distance the window holds, strings sharing their first three bytes many
// times over, and more input than the 32 KB chain table holds, so that the search limits, the
// hash and the stale entries of reused chain slots all decide matches.
std::vector<uint8_t> chains(size_t n) {
    std::mt19937 rng(29);
    std::vector<uint8_t> v;
    while (v.size() < n) {
        const unsigned kind = rng() % 8;
        if (kind < 3 || v.size() < 64) {
            v.insert(v.end(), {'a', 'b', 'c'});
            for (int i = 0; i < 4; ++i) v.push_back(uint8_t('0' + rng() % 10));
        } else if (kind < 5) {
            v.push_back(uint8_t(rng()));
        } else {
            const size_t distance = 1 + rng() % std::min<size_t>(v.size(), 32767);
            const size_t length = 3 + rng() % 40;
            for (size_t i = 0; i < length; ++i) v.push_back(v[v.size() - distance]);
        }
    }
    v.resize(n);
    return v;
}

TEST(PngEncode, OutputEqualsItsBaselines) {
    const auto px = frame(80, 60);
    expect_baseline("frame.png", png_encode_rgba(px.data(), 80, 60));
    const auto input = chains(96 << 10);
    expect_baseline("chains.zlib", zlib_compress(input.data(), input.size()));
}

}  // namespace

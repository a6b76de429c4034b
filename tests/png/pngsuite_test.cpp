#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "png/png.h"

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The expected pixels: a JSON array of RGBA byte values.
std::vector<uint8_t> read_json_bytes(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::vector<uint8_t> bytes;
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            size_t end = i;
            bytes.push_back(uint8_t(std::stoul(text.substr(i), &end)));
            i += end;
        } else {
            ++i;
        }
    }
    return bytes;
}

// Files built to be refused, with the first fault this decoder meets in each.
const std::map<std::string, std::string> kCorrupt = {
    {"xc1n0g08", "png: unknown colour type"},                // colour type 1
    {"xc9n2c08", "png: unknown colour type"},                // colour type 9
    {"xcrn0g04", "png: not a PNG file"},                     // signature with CR damage
    {"xcsn0g01", "png: chunk CRC mismatch"},                 // IDAT checksum
    {"xd0n2c08", "png: only 8-bit channels are supported"},  // bit depth 0
    {"xd3n2c08", "png: only 8-bit channels are supported"},  // bit depth 3
    {"xd9n2c08", "png: only 8-bit channels are supported"},  // bit depth 99
    {"xdtn0g01", "png: only 8-bit channels are supported"},  // no IDAT, 1-bit
    {"xhdn0g08", "png: chunk CRC mismatch"},                 // IHDR checksum
    {"xlfn0g04", "png: not a PNG file"},                     // signature with LF damage
    {"xs1n0g01", "png: not a PNG file"},
    {"xs2n0g01", "png: not a PNG file"},
    {"xs4n0g01", "png: not a PNG file"},
    {"xs7n0g01", "png: not a PNG file"},
};

// What this decoder must do with a well-formed suite file, from its name's depth and
// interlace fields: "ok" or the refusal.
std::string expected_outcome(const std::string& name) {
    if (auto it = kCorrupt.find(name); it != kCorrupt.end()) return it->second;
    const std::string depth = name.substr(name.size() - 2);
    if (depth != "08") return "png: only 8-bit channels are supported";
    if (name[name.size() - 5] == 'i') return "png: interlaced images are not supported";
    return "ok";
}

}  // namespace

TEST(PngSuite, AcceptedFilesMatchTheirPixelsOthersAreRefused) {
    const char* root = std::getenv("KORVID_TESTDATA");
    const std::filesystem::path suite = std::filesystem::path(root ? root : "") / "pngsuite";
    if (!root || !std::filesystem::is_directory(suite / "png"))
        GTEST_SKIP() << "PngSuite not found (KORVID_TESTDATA/pngsuite/png)";
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(suite / "png")) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().stem().string();
        const std::string expected = expected_outcome(name);
        const auto bytes = read_file(entry.path());
        PngImage image;
        std::string error;
        const bool ok = png_decode_rgba(bytes.data(), bytes.size(), image, &error);
        EXPECT_EQ(ok ? "ok" : error, expected) << name;
        if (!ok || expected != "ok") {
            refused += !ok;
            continue;
        }
        ++decoded;
        const auto want = read_json_bytes(suite / "json" / (name + ".json"));
        std::vector<uint8_t> got(image.pixels.size() * 4);
        for (size_t i = 0; i < image.pixels.size(); ++i)
            for (int c = 0; c < 4; ++c) got[4 * i + c] = uint8_t(image.pixels[i] >> (8 * c));
        EXPECT_EQ(got.size(), want.size()) << name;
        EXPECT_TRUE(got == want) << name << ": pixels differ from json/" << name << ".json";
    }
    EXPECT_GT(decoded, 50);
    EXPECT_GT(refused, 100);
}

// Boots the test disc from every image format and checks what its program reports on the
// serial port, how the run ends, and what it left on the memory card.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/maple/memory_card.h"
#include "tests/app/subprocess.h"

namespace {

namespace fs = std::filesystem;
using korvid::maple::MemoryCard;

// The block the program writes and the words it writes there (maple.c).
constexpr uint32_t kCardBlock = 100;

uint32_t card_word(uint32_t i) {
    return (i * 0x9E3779B1u) ^ 0x564D5530u;
}

struct Case {
    const char* image;
    bool interpret;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.image << (c.interpret ? " --interpret" : " through the registered entry");
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.image;
    for (char& c : name)
        if (c == '.') c = '_';
    return name + (info.param.interpret ? "_interpreted" : "_registered_entry");
}

// The text the run harness prints after "serial output (N bytes):".
bool serial_text(const std::string& out, std::string& text) {
    const std::string marker = "serial output (";
    const size_t at = out.find(marker);
    if (at == std::string::npos) return false;
    const size_t bytes = std::stoul(out.substr(at + marker.size()));
    const size_t start = out.find(":\n", at);
    if (start == std::string::npos || start + 2 + bytes > out.size()) return false;
    text = out.substr(start + 2, bytes);
    return true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class TestDiscRun : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir_ = fs::path(testing::TempDir()) /
               ("testdisc-" + std::to_string(current_process_id()) + "-" + name);
        fs::create_directories(dir_);
        card_path_ = (dir_ / "card.bin").string();
        fresh_.format();
        ASSERT_TRUE(fresh_.save_as(card_path_));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    std::string card_path_;
    MemoryCard fresh_;
};

TEST_P(TestDiscRun, EveryCheckPassesAndTheEntryReturns) {
    const Case& c = GetParam();
    std::vector<std::string> args = {TESTDISC_PROGRAM,
                                     "--config",
                                     TESTDISC_CONFIG,
                                     "--disc",
                                     (fs::path(TESTDISC_IMAGE_DIR) / c.image).string(),
                                     "--vmu",
                                     card_path_,
                                     "--max-seconds",
                                     "10"};
    if (c.interpret) args.push_back("--interpret");
    const ProgramResult run = run_command(args);

    EXPECT_NE(run.out.find("memory card " + card_path_ + ": formatted"), std::string::npos);
    std::string serial;
    if (serial_text(run.out, serial)) {
        const std::vector<std::string> lines = lines_of(serial);
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("PASS ", 0), 0u) << line;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "PASS no unexpected interrupts at the end");
    } else {
        ADD_FAILURE() << "the run printed no serial output";
    }
    EXPECT_NE(run.out.find("stop: returned from the entry function\n"), std::string::npos);
    EXPECT_EQ(run.code, 0);

    // The card changed in the written block only, which holds the program's words.
    MemoryCard after;
    ASSERT_EQ(after.load(card_path_), MemoryCard::load_ok);
    const uint32_t lo = kCardBlock * MemoryCard::block_bytes;
    const uint32_t hi = lo + MemoryCard::block_bytes;
    size_t changed_outside = 0;
    for (uint32_t i = 0; i < MemoryCard::image_bytes; ++i)
        if ((i < lo || i >= hi) && after.image[i] != fresh_.image[i]) ++changed_outside;
    EXPECT_EQ(changed_outside, 0u);
    size_t wrong_words = 0;
    for (uint32_t w = 0; w < MemoryCard::block_bytes / 4; ++w) {
        const uint8_t* p = after.image.data() + lo + 4 * w;
        const uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
        if (word != card_word(w)) ++wrong_words;
    }
    EXPECT_EQ(wrong_words, 0u);
    if (HasFailure()) std::printf("stdout:\n%s\nstderr:\n%s\n", run.out.c_str(), run.err.c_str());
}

// Every image format with the interpreter, and one run through the registered entry.
std::vector<Case> cases() {
    std::vector<Case> list = {{"disc.gdi", true}, {"disc.cue", true}, {"disc.chd", true},
                              {"none.chd", true}, {"zlib.chd", true}, {"lzma.chd", true},
                              {"flac.chd", true}};
    if (TESTDISC_ZSTD_IMAGE) list.push_back({"zstd.chd", true});
    list.push_back({"disc.gdi", false});
    return list;
}

INSTANTIATE_TEST_SUITE_P(Images, TestDiscRun, testing::ValuesIn(cases()), case_name);

}  // namespace

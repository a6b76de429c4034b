// Boots the test disc from every image format and checks what its program reports on the
// serial port, how the run ends, the end-of-run report against its baseline in golden/, and
// what it left on the memory card. After a deliberate change of the report, run this test with
// KORVID_REBASELINE=1 to rewrite the baselines, review them, then run it again without.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/maple/memory_card.h"
#include "tests/app/subprocess.h"
#include "tests/report/text_diff.h"

namespace {

namespace fs = std::filesystem;
using korvid::maple::MemoryCard;

// The block the program writes and the words it writes there (maple.c).
constexpr uint32_t kCardBlock = 100;

uint32_t card_word(uint32_t i) {
    return (i * 0x9E3779B1u) ^ 0x564D5530u;
}

// Interpreted runs have one baseline; a run through the registered entry has its own, since
// there the entry and every interrupt handler are untranslated calls that the report lists.
constexpr const char* kInterpretedGolden = "report.txt";
constexpr const char* kEntryGolden = "report-registered-entry.txt";

// The image whose runs write the baselines when re-baselining.
constexpr const char* kBaselineImage = "disc.gdi";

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

bool rebaselining() {
    const char* value = std::getenv("KORVID_REBASELINE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

std::string golden_path(const char* name) {
    return (fs::path(TESTDISC_GOLDEN_DIR) / name).string();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The report with the lines that measure the host replaced by fixed placeholders.
std::string masked_report(const std::string& report) {
    std::string out;
    for (const std::string& line : lines_of(report)) {
        if (line.rfind("host: ", 0) == 0) {
            out += "host: (masked)\n";
        } else if (line.rfind("game thread: ", 0) == 0) {
            out += "game thread: (masked)\n";
        } else {
            out += line + "\n";
        }
    }
    return out;
}

// The report without its untranslated-call lines, the part where the two run paths differ.
std::string without_untranslated_calls(const std::string& report) {
    std::string out;
    bool inside = false;
    for (const std::string& line : lines_of(report)) {
        if (line.rfind("untranslated call targets: ", 0) == 0) inside = true;
        if (line.rfind("unmapped memory accesses: ", 0) == 0) inside = false;
        if (!inside) out += line + "\n";
    }
    return out;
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

// One run of an image on a freshly formatted card in its own folder.
struct DiscRun {
    ProgramResult result;
    std::string report;                // as written to the --report file
    std::vector<uint8_t> card_before;  // the formatted card the run started with
    std::vector<uint8_t> card;         // as the run left it, empty when it cannot be read
};

DiscRun run_disc(const Case& c, const fs::path& dir) {
    fs::create_directories(dir);
    const std::string card_path = (dir / "card.bin").string();
    const std::string report_path = (dir / "report.txt").string();
    DiscRun run;
    {
        MemoryCard fresh;
        fresh.format();
        if (!fresh.save_as(card_path)) return run;
        run.card_before.assign(fresh.image.begin(), fresh.image.end());
    }
    std::vector<std::string> args = {TESTDISC_PROGRAM,
                                     "--config",
                                     TESTDISC_CONFIG,
                                     "--disc",
                                     (fs::path(TESTDISC_IMAGE_DIR) / c.image).string(),
                                     "--vmu",
                                     card_path,
                                     "--report",
                                     report_path,
                                     "--max-seconds",
                                     "20"};
    if (c.interpret) args.push_back("--interpret");
    run.result = run_command(args);
    run.report = read_text(report_path);
    MemoryCard after;
    if (after.load(card_path) == MemoryCard::load_ok)
        run.card.assign(after.image.begin(), after.image.end());
    return run;
}

class TestDiscRun : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir_ = fs::path(testing::TempDir()) /
               ("testdisc-" + std::to_string(current_process_id()) + "-" + name);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void expect_card_written(const DiscRun& run) {
        // The card changed in the written block only, which holds the program's words.
        const uint32_t lo = kCardBlock * MemoryCard::block_bytes;
        const uint32_t hi = lo + MemoryCard::block_bytes;
        size_t changed_outside = 0;
        for (uint32_t i = 0; i < MemoryCard::image_bytes; ++i)
            if ((i < lo || i >= hi) && run.card[i] != run.card_before[i]) ++changed_outside;
        EXPECT_EQ(changed_outside, 0u);
        size_t wrong_words = 0;
        for (uint32_t w = 0; w < MemoryCard::block_bytes / 4; ++w) {
            const uint8_t* p = run.card.data() + lo + 4 * w;
            const uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
            if (word != card_word(w)) ++wrong_words;
        }
        EXPECT_EQ(wrong_words, 0u);
    }

    void expect_golden(const Case& c, const std::string& actual) {
        const std::string path = golden_path(c.interpret ? kInterpretedGolden : kEntryGolden);
        if (rebaselining()) {
            if (std::string(c.image) != kBaselineImage)
                GTEST_SKIP() << "re-baselining from " << kBaselineImage << "; not compared";
            if (HasFailure()) {
                ADD_FAILURE() << "not re-baselined: the run itself failed";
                return;
            }
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << actual;
            ASSERT_TRUE(out.good()) << "cannot write " << path;
            GTEST_SKIP() << "re-baselined " << path;
        }
        const std::string expected = read_text(path);
        ASSERT_FALSE(expected.empty())
            << "missing baseline " << path << " (KORVID_REBASELINE=1 writes it)";
        if (expected != actual) {
            ADD_FAILURE() << "the report differs from " << path
                          << " (- baseline, + now; KORVID_REBASELINE=1 re-baselines):\n"
                          << diff_lines(expected, actual);
        }
        if (!c.interpret) {
            // Outside the untranslated-call lines both paths report the same run.
            const std::string interpreted = read_text(golden_path(kInterpretedGolden));
            const std::string a = without_untranslated_calls(interpreted);
            const std::string b = without_untranslated_calls(actual);
            if (a != b) {
                ADD_FAILURE() << "outside its untranslated calls the report differs from "
                              << golden_path(kInterpretedGolden) << " (- interpreted, + now):\n"
                              << diff_lines(a, b);
            }
        }
    }

    fs::path dir_;
};

TEST_P(TestDiscRun, EveryCheckPassesAndTheReportMatchesItsBaseline) {
    const Case& c = GetParam();
    const DiscRun run = run_disc(c, dir_);
    const std::string card_path = (dir_ / "card.bin").string();

    EXPECT_NE(run.result.out.find("memory card " + card_path + ": formatted"), std::string::npos);
    std::string serial;
    if (serial_text(run.result.out, serial)) {
        const std::vector<std::string> lines = lines_of(serial);
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("PASS ", 0), 0u) << line;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "PASS no unexpected interrupts at the end");
    } else {
        ADD_FAILURE() << "the run printed no serial output";
    }
    EXPECT_EQ(run.report.rfind("stop: returned from the entry function\n", 0), 0u);
    EXPECT_EQ(run.result.code, 0);
    ASSERT_FALSE(run.report.empty()) << "no report file";
    EXPECT_NE(run.result.out.find(run.report), std::string::npos)
        << "the report file differs from the report on standard output";

    ASSERT_EQ(run.card.size(), size_t{MemoryCard::image_bytes}) << "the card cannot be read";
    expect_card_written(run);
    if (HasFailure()) {
        std::printf("stdout:\n%s\nstderr:\n%s\n", run.result.out.c_str(), run.result.err.c_str());
    }
    expect_golden(c, masked_report(run.report));
}

// Every image format with the interpreter, and the baseline image through the registered entry.
std::vector<Case> cases() {
    std::vector<Case> list = {{"disc.gdi", true}, {"disc.cue", true}, {"disc.chd", true},
                              {"none.chd", true}, {"zlib.chd", true}, {"lzma.chd", true},
                              {"flac.chd", true}};
    if (TESTDISC_ZSTD_IMAGE) list.push_back({"zstd.chd", true});
    list.push_back({kBaselineImage, false});
    return list;
}

INSTANTIATE_TEST_SUITE_P(Images, TestDiscRun, testing::ValuesIn(cases()), case_name);

// Two runs of one image give the same report but for its host-time lines, the same serial
// output and the same card.
class TestDiscTwice : public TestDiscRun {};

TEST_P(TestDiscTwice, GivesTheSameReport) {
    const Case& c = GetParam();
    const DiscRun first = run_disc(c, dir_ / "first");
    const DiscRun second = run_disc(c, dir_ / "second");
    ASSERT_EQ(first.result.code, 0) << first.result.err;
    ASSERT_EQ(second.result.code, 0) << second.result.err;
    ASSERT_FALSE(first.report.empty());
    const std::string a = masked_report(first.report);
    const std::string b = masked_report(second.report);
    if (a != b) ADD_FAILURE() << "the reports differ (- first, + second):\n" << diff_lines(a, b);
    std::string serial_a, serial_b;
    ASSERT_TRUE(serial_text(first.result.out, serial_a));
    ASSERT_TRUE(serial_text(second.result.out, serial_b));
    EXPECT_EQ(serial_a, serial_b);
    ASSERT_EQ(first.card.size(), size_t{MemoryCard::image_bytes});
    EXPECT_TRUE(first.card == second.card);
}

INSTANTIATE_TEST_SUITE_P(Paths, TestDiscTwice,
                         testing::Values(Case{"disc.chd", true}, Case{kBaselineImage, false}),
                         case_name);

}  // namespace

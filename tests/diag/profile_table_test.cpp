/*
 * Adds call stacks to a ProfileTable and checks the text key each one becomes, the counts, the
 * file written from them and the message printed at the end. Addresses turn into module names
 * through FakeModules, so the keys do not depend on what is loaded in the test process. Samples
 * and failures are added first; write then produces the file, and finish_profile does the same and
 * reports the outcome on stdout or stderr.
 */
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/diag/profile_table.h"

namespace {

using korvid::diag::ProfileTable;

// Two modules: "game.exe" at 0x1000-0x2000 and "lib.so" at 0x10000-0x20000.
class FakeModules : public korvid::diag::ModuleNamer {
public:
    // Ranges include their start and exclude their end. An address outside both returns false and
    // leaves the outputs untouched, which the table shows as "?+" and the whole address.
    bool name(uint64_t address, std::string_view& module, uint64_t& offset) override {
        ++lookups;
        if (address >= 0x1000 && address < 0x2000) {
            module = "game.exe";
            offset = address - 0x1000;
            return true;
        }
        if (address >= 0x10000 && address < 0x20000) {
            module = "lib.so";
            offset = address - 0x10000;
            return true;
        }
        return false;
    }
    unsigned lookups = 0;
};

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The process id keeps test runs going on at the same time from writing to one another's files.
std::string temp_path(const char* name) {
    return ::testing::TempDir() + "diag-" + std::to_string(getpid()) + "-" + name;
}

TEST(DiagProfileTable, StackKeysCountAndName) {
    FakeModules modules;
    ProfileTable table;
    // Offsets are in hex from the module's start: 0x10abc - 0x10000 gives "lib.so+abc", and
    // 0x1fff, the last address of game.exe, gives "game.exe+fff". Frames keep their order in the
    // key.
    const uint64_t a[] = {0x1010, 0x10abc, 0x1fff};
    const uint64_t b[] = {0xdeadbeef00, 0x1000};
    table.add_sample(a, 3, modules);
    table.add_sample(b, 2, modules);
    table.add_sample(a, 3, modules);
    table.add_failure();

    EXPECT_EQ(table.samples(), 3u);
    EXPECT_EQ(table.failed(), 1u);
    // Copied into a sorted map so that the comparison does not depend on the order in which the
    // table holds its stacks.
    const std::map<std::string, uint64_t> stacks(table.stacks().begin(), table.stacks().end());
    const std::map<std::string, uint64_t> expected = {
        {"game.exe+10;lib.so+abc;game.exe+fff", 2},
        {"?+deadbeef00;game.exe+0", 1},
    };
    EXPECT_EQ(stacks, expected);
}

TEST(DiagProfileTable, DeepStacksKeepTheInnermost64Frames) {
    FakeModules modules;
    ProfileTable table;
    std::vector<uint64_t> frames;
    // Frame i sits at offset i. Of 70 frames the first 64 stay, offsets 0 to 0x3f, so the key has
    // 63 separators and ends with the 11 characters of "game.exe+3f"; offsets 0x40 to 0x45 are
    // dropped.
    for (uint64_t i = 0; i < 70; ++i) frames.push_back(0x1000 + i);
    table.add_sample(frames.data(), static_cast<unsigned>(frames.size()), modules);
    ASSERT_EQ(table.stacks().size(), 1u);
    const std::string& key = table.stacks().begin()->first;
    EXPECT_EQ(std::count(key.begin(), key.end(), ';'), 63);
    EXPECT_EQ(key.rfind("game.exe+3f"), key.size() - 11);
    EXPECT_EQ(key.find("game.exe+0;game.exe+1;"), 0u);
}

TEST(DiagProfileTable, FileHasHeaderAndOneLinePerStack) {
    FakeModules modules;
    ProfileTable table;
    const uint64_t a[] = {0x1010};
    const uint64_t b[] = {0x10010, 0x1020};
    table.add_sample(a, 1, modules);
    table.add_sample(b, 2, modules);
    table.add_sample(b, 2, modules);
    table.add_failure();
    table.add_failure();
    const std::string path = temp_path("table.txt");
    ASSERT_TRUE(table.write(path, 2.345, 250));
    const std::string text = read_file(path);
    const std::string header =
        "# lanterix host profile: 3 samples over 2.35 s, interval 250 us, 2 failed\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // The order of the stack lines is not fixed, so either one is accepted.
    const std::string rest = text.substr(header.size());
    EXPECT_TRUE(rest == "1 game.exe+10\n2 lib.so+10;game.exe+20\n" ||
                rest == "2 lib.so+10;game.exe+20\n1 game.exe+10\n")
        << rest;
    unlink(path.c_str());
}

TEST(DiagProfileTable, FinishReportsWrittenOrLost) {
    FakeModules modules;
    ProfileTable table;
    const uint64_t a[] = {0x1010};
    for (int i = 0; i < 4; ++i) table.add_sample(a, 1, modules);
    table.add_failure();

    const std::string path = temp_path("finish.txt");
    testing::internal::CaptureStdout();
    // The rate counts samples only: 4 over 2.0 seconds is 2 per second, and the failure is
    // reported beside it.
    korvid::diag::finish_profile(table, path, 2.0, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "profile: 4 samples (2 per second, 1 failed) written to " + path + "\n");
    unlink(path.c_str());

    // This folder is never created, so the file cannot be opened.
    const std::string missing = temp_path("no-such-folder") + "/profile.txt";
    testing::internal::CaptureStderr();
    korvid::diag::finish_profile(table, missing, 2.0, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "profile: cannot write " + missing + " (4 samples lost)\n");

    testing::internal::CaptureStdout();
    // No time has passed, so the rate must come out as 0 instead of being divided by zero.
    korvid::diag::finish_profile(ProfileTable{}, path, 0.0, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "profile: 0 samples (0 per second, 0 failed) written to " + path + "\n");
    unlink(path.c_str());
}

// The profile is written on the thread that ran the guest, whose rounding mode (toward zero
// here) is still set; its numbers still round to nearest, and the mode is left as it was.
TEST(DiagProfileTable, NumbersRoundToNearestWhateverTheGuestLeft) {
    FakeModules modules;
    ProfileTable table;
    const uint64_t a[] = {0x1010};
    for (int i = 0; i < 3; ++i) table.add_sample(a, 1, modules);
    const std::string path = temp_path("rounding.txt");
    std::fesetround(FE_TOWARDZERO);
    testing::internal::CaptureStdout();
    // Both numbers tell the modes apart: 3 / 0.0067 is about 447.8, printed as 448 to nearest but
    // 447 toward zero, and 0.0067 becomes 0.01 to nearest but 0.00 toward zero.
    korvid::diag::finish_profile(table, path, 0.0067, 1000);
    const std::string out = testing::internal::GetCapturedStdout();
    // Read before the test sets its own mode back, which has to happen before the checks so that a
    // failure cannot leave later tests rounding toward zero.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(mode, FE_TOWARDZERO);
    EXPECT_EQ(read_file(path).substr(0, 62),
              "# lanterix host profile: 3 samples over 0.01 s, interval 1000 ");
    EXPECT_EQ(out, "profile: 3 samples (448 per second, 0 failed) written to " + path + "\n");
    unlink(path.c_str());
}

// A full disk must not pass for a written profile.
TEST(DiagProfileTable, FailedWriteIsNotSuccess) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    FakeModules modules;
    ProfileTable table;
    // /dev/full opens normally and refuses the data. The key is only 64 * 11 + 63 = 767
    // characters, little enough to wait in an output buffer, so the error may appear no earlier
    // than the flush or close.
    std::vector<uint64_t> frames(64, 0x1010);
    table.add_sample(frames.data(), 64, modules);
    EXPECT_FALSE(table.write("/dev/full", 1.0, 1000));
}

}  // namespace

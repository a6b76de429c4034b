// Each instruction program runs on the core and under qemu-arm (an ARMv4 CPU without Thumb);
// the compute program also runs as a host build of the same C. Every reference must agree
// with the core line for line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sound/arm7/support/flat_program.h"
#include "tests/support/programs/command.h"

namespace korvid::aica {
namespace {

std::vector<std::string> programs() {
    std::vector<std::string> names;
    std::istringstream list(KORVID_ARM7_DIFF_PROGRAMS);
    std::string name;
    while (std::getline(list, name, ',')) names.push_back(name);
    return names;
}

// Line-by-line comparison that names the first few lines that differ.
::testing::AssertionResult same_lines(const std::string& who, const std::string& expected,
                                      const std::string& actual) {
    const auto want = test::split_lines(expected), got = test::split_lines(actual);
    std::ostringstream diff;
    int shown = 0;
    for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 20; ++i) {
        const std::string a = i < want.size() ? want[i] : "(missing)";
        const std::string b = i < got.size() ? got[i] : "(missing)";
        if (a == b) continue;
        diff << "\n  line " << i + 1 << ": " << who << " \"" << a << "\", core \"" << b << "\"";
        ++shown;
    }
    if (!shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << who << " and the core differ:" << diff.str();
}

class Arm7Differential : public ::testing::TestWithParam<std::string> {};

TEST_P(Arm7Differential, CoreAgreesWithQemu) {
    const std::string name = GetParam();
    const std::string elf = std::string(KORVID_GUEST_DIR) + "/arm7_diff_" + name + ".elf";
    ASSERT_TRUE(std::filesystem::exists(elf)) << elf;

    const auto ours = testing::run_program(elf, 500'000'000);
    ASSERT_EQ(ours.error, "");
    EXPECT_EQ(ours.exit_code, 0);
    ASSERT_FALSE(ours.output.empty());

    if (!test::have_program("qemu-arm")) GTEST_SKIP() << "qemu-arm is not installed";
    const auto qemu = test::run_command("qemu-arm -cpu sa1100 '" + elf + "'");
    EXPECT_EQ(qemu.exit_code, 0);
    EXPECT_TRUE(same_lines("qemu-arm", qemu.output, ours.output));
    std::printf("%s: %zu lines, %llu instructions\n", name.c_str(),
                test::split_lines(ours.output).size(),
                static_cast<unsigned long long>(ours.instructions));
}

INSTANTIATE_TEST_SUITE_P(Programs, Arm7Differential, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param; });

TEST(Arm7Differential, CompiledCodeAgreesWithTheHostBuild) {
    const auto host = test::run_command("'" KORVID_ARM7_HOST_DIR "/arm7_host_compute'");
    ASSERT_EQ(host.exit_code, 0);
    const auto ours =
        testing::run_program(std::string(KORVID_GUEST_DIR) + "/arm7_diff_compute.elf");
    ASSERT_EQ(ours.error, "");
    EXPECT_TRUE(same_lines("the host build", host.output, ours.output));
}

// The tool runs a program the same way and passes on its output and exit code.
TEST(Arm7Differential, RunElfToolPrintsTheProgramsOutput) {
    const auto tool = test::run_command(
        "'" KORVID_BINARY_DIR "/bin/arm7_run_elf' '" KORVID_GUEST_DIR "/arm7_diff_conditions.elf'");
    EXPECT_EQ(tool.exit_code, 0);
    const auto ours =
        testing::run_program(std::string(KORVID_GUEST_DIR) + "/arm7_diff_conditions.elf");
    EXPECT_EQ(tool.output, ours.output);
    const auto help = test::run_command("'" KORVID_BINARY_DIR "/bin/arm7_run_elf' --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("SWI #0"), std::string::npos);
}

}  // namespace
}  // namespace korvid::aica

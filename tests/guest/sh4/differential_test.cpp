// Each differential program runs three ways: on the interpreter, under qemu-sh4 and as a host
// build of the same source. The two references must agree, and the interpreter with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/guest/sh4/support/flat_program.h"
#include "tests/support/programs/command.h"

namespace korvid::sh4 {
namespace {

// The build supplies the names as one comma-separated macro. An empty list gives no names.
std::vector<std::string> programs() {
    std::vector<std::string> names;
    std::istringstream list(KORVID_SH4_DIFF_PROGRAMS);
    std::string name;
    while (std::getline(list, name, ',')) names.push_back(name);
    return names;
}

// The parameter is the bare program name, from which both the guest and the host file paths are
// built.
class Sh4Differential : public ::testing::TestWithParam<std::string> {};

TEST_P(Sh4Differential, InterpreterAgreesWithQemuAndTheHostBuild) {
    const std::string name = GetParam();
    const std::string elf = std::string(KORVID_GUEST_DIR) + "/sh4_diff_" + name + ".elf";
    const std::string host = std::string(KORVID_SH4_HOST_DIR) + "/sh4_host_" + name;
    ASSERT_TRUE(std::filesystem::exists(elf)) << elf;
    ASSERT_TRUE(std::filesystem::exists(host)) << host;

    // The path is quoted for the shell, so that a directory with spaces still works.
    const auto reference = test::run_command("'" + host + "'");
    ASSERT_FALSE(reference.output.empty());
    // Without qemu-sh4 the host build is the single reference, and the test still runs.
    if (test::have_program("qemu-sh4")) {
        const auto qemu = test::run_command("qemu-sh4 -cpu sh7750r '" + elf + "'");
        // A fatal check: when the references differ there is no agreed answer to hold the
        // interpreter to, so the test ends here.
        ASSERT_EQ(qemu.output, reference.output) << "the two references disagree";
        ASSERT_EQ(qemu.exit_code, reference.exit_code) << "the two references disagree";
    }

    const auto ours = sh4::testing::run_program(elf, 2'000'000'000);
    EXPECT_EQ(ours.error, "");
    EXPECT_EQ(ours.output, reference.output);
    EXPECT_EQ(ours.exit_code, reference.exit_code);
    std::printf("%s: %llu instructions\n", name.c_str(),
                static_cast<unsigned long long>(ours.instructions));
}

// The program name becomes the test's suffix, so names must be unique and made of letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Programs, Sh4Differential, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace korvid::sh4

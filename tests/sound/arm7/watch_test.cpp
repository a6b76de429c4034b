// KORVID_ARM7_WATCH: the settings its value gives, and the lines a watched address prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sound/arm7/watch.h"
#include "tests/sound/arm7/support/test_bus.h"

namespace korvid::aica {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    std::uint32_t address;
    int count;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class Arm7WatchParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Arm7WatchParse, GivesAddressAndCount) {
    const Arm7Watch watch = parse_arm7_watch(GetParam().text);
    EXPECT_EQ(watch.address, GetParam().address);
    EXPECT_EQ(watch.count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Values, Arm7WatchParse,
                         ::testing::Values(ParseCase{"unset", nullptr, 0xFFFFFFFF, 0},
                                           ParseCase{"hex_with_count", "0x1c,2", 0x1C, 2},
                                           ParseCase{"decimal_without_count", "4096", 0x1000, 8},
                                           ParseCase{"count_zero", "4096,0", 0x1000, 0},
                                           ParseCase{"octal", "010", 8, 8},
                                           ParseCase{"negative_count", "0x1000,-3", 0x1000, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The variable is read once per process, so this is the only test here that runs a core.
TEST(Arm7Watch, PrintsTheRegistersBeforeTheWatchedInstructionRuns) {
    ASSERT_EQ(setenv("KORVID_ARM7_WATCH", "0x1c,2", 1), 0);
    testing::CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.put32(0, 0xE321F013);                 // msr cpsr_c, #0x13: FIQs on
    f.bus.put32(Arm7::vector_fiq, 0xE25EF004);  // subs pc, lr, #4, without acknowledging
    for (int i = 0; i < 13; ++i) core.r[i] = 0x100 + static_cast<std::uint32_t>(i);
    core.set_fiq(1, 0);
    ::testing::internal::CaptureStderr();
    core.run(100);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_GT(core.fiqs, 2u);
    const std::string line =
        "arm7 @0000001c: r0=00000100 r1=00000101 r2=00000102 r3=00000103 r4=00000104 "
        "r5=00000105 r6=00000106 r7=00000107 r8=00000000 r9=00000000 r10=00000000 "
        "r11=00000000 r12=00000000 r13=00000000 r14=00000008 mode=11\n";
    EXPECT_EQ(printed, line + line);
}

}  // namespace
}  // namespace korvid::aica

// The instruction trace, in its own process because the switch is read once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "guest/sh4/interpreter.h"
#include "tests/guest/sh4/support/flat_program.h"

namespace korvid::sh4 {
namespace {

// Runs during static initialisation, before any test can make the interpreter read the variable.
// The value is written in hexadecimal, so the later check for a limit of 16 also covers how the
// text is parsed.
const bool trace_switch_set = [] {
#if defined(_WIN32)
    return _putenv_s("KORVID_DEVINTERP_TRACE", "0x10") == 0;
#else
    return setenv("KORVID_DEVINTERP_TRACE", "0x10", 1) == 0;
#endif
}();

int line_count(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(Sh4Trace, EachCallWithAFreshRecordTracesItsFirstInstructions) {
    ASSERT_TRUE(trace_switch_set);
    testing::FlatMemory mem;
    // Fills 32 instruction slots with nop, more than the 20 that may run, so execution stays
    // inside prepared code.
    for (std::uint32_t a = 0x8C010000; a < 0x8C010040; a += 2) guest_write16(mem, a, 0x0009);
    guest_write16(mem, 0x8C010002, 0xE0FF);  // mov #-1,r0
    GuestContext ctx{};
    ctx.pc = 0x8C010000;
    ctx.sr = 0x700000F0;
    // The T bit is held apart from sr and merged for printing: 700000f0 with t = 1 must appear as
    // 700000f1.
    ctx.t = 1;
    ctx.r[15] = 0x8C00F000;
    ctx.pr = 0x8C000100;
    ctx.spc = 0x12345678;
    ctx.ssr = 0x40000001;
    ctx.deadline = ~std::uint64_t{0};
    InterpretLimits limits;
    // Four more than the trace limit, so a count of 16 lines shows that the trace stopped and not
    // the run.
    limits.max_instructions = 20;

    ::testing::internal::CaptureStderr();
    InterpretStats first;
    interpret(ctx, mem, 0xFFFFFFFF, limits, &first);
    std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(devinterp_trace_limit(), 16u);
    EXPECT_EQ(line_count(text), 16);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "  interp 8c010000  0009  nop                          r0=00000000 r15=8c00f000 "
              "pr=8c000100 sr=700000f1 spc=12345678 ssr=40000001");
    std::getline(lines, line);
    // 57 characters are the 35 up to the end of the operands, 18 of padding and 4 for " r0=",
    // which pins the column without the value.
    EXPECT_EQ(line.substr(0, 57),
              "  interp 8c010002  e0ff  mov #-1,r0" + std::string(18, ' ') + " r0=");
    std::getline(lines, line);
    // The mov in slot two sets r0, so line three is the first that may show ffffffff.
    EXPECT_NE(line.find("r0=ffffffff"), std::string::npos) << "registers are those before the "
                                                              "instruction runs";

    // A second call with a fresh record traces its first sixteen again.
    ctx.pc = 0x8C010000;
    ::testing::internal::CaptureStderr();
    // Only pc and the record are renewed; the other registers carry over from the first call.
    InterpretStats second;
    interpret(ctx, mem, 0xFFFFFFFF, limits, &second);
    EXPECT_EQ(line_count(::testing::internal::GetCapturedStderr()), 16);
}

}  // namespace
}  // namespace korvid::sh4

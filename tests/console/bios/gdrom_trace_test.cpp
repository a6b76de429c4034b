/*
 * Captures stderr while five BIOS calls run and compares the trace text exactly. The first call
 * queues a read that no main-loop call starts, so the later lines repeat the same pending state.
 * What follows the bracket depends on the function: parameters, drive state, status words or
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/console/bios/bios_fixture.h"

namespace korvid::hle::test {
namespace {

// The trace switch is read once per process, so this binary holds only this test.
void set_trace_switch() {
#ifdef _WIN32
    _putenv_s("KORVID_TRACE_GDROM", "");
#else
    setenv("KORVID_TRACE_GDROM", "", 1);
#endif
}

using GdromTrace = BiosTest;

TEST_F(GdromTrace, OneLinePerCallWithTheArguments) {
    // Has to come before the first GD-ROM call, since a later change would have no effect.
    set_trace_switch();
    // 0xB05E is frame 45150, followed by one sector and the destination; the fourth word stays
    // unwritten and prints as zero.
    system.memory.write32(0x8C200000, 0xB05E);
    system.memory.write32(0x8C200004, 1);
    system.memory.write32(0x8C200008, 0x8C300000);
    ::testing::internal::CaptureStderr();
    set_regs(16, 0x8C200000, 0, 0);
    bios.gdrom_call(system.ctx, system.memory);
    // Drive state 7 is the answer when no disc is set.
    set_regs(0x8C200100, 0, 0, 4);
    bios.gdrom_call(system.ctx, system.memory);
    set_regs(1, 0x8C200200, 0, 1);
    bios.gdrom_call(system.ctx, system.memory);
    set_regs(0, 0, 0, 14);
    bios.gdrom_call(system.ctx, system.memory);
    set_regs(0, 0, 0xFFFFFFFF, 0);  // the miscellaneous call is not traced
    bios.gdrom_call(system.ctx, system.memory);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "gdrom fn  0 r4 00000010 r5 8c200000 -> r0 00000001  [status 1 cmd 16 remaining 0 "
              "total 0 req 1] params 0000b05e 00000001 8c300000 00000000\n"
              "gdrom fn  4 r4 8c200100 r5 00000000 -> r0 00000000  [status 1 cmd 16 remaining 0 "
              "total 0 req 1] drv 7 type 0\n"
              "gdrom fn  1 r4 00000001 r5 8c200200 -> r0 00000001  [status 1 cmd 16 remaining 0 "
              "total 0 req 1] res 0 0 0 0\n"
              "gdrom fn 14 r4 00000000 r5 00000000 -> r0 ffffffff  [status 1 cmd 16 remaining 0 "
              "total 0 req 1]\n");
}

}  // namespace
}  // namespace korvid::hle::test

/*
 * Checks three simple register handlers by calling read and write directly with full addresses,
 * without a memory map in between.
 */
#include "console/core/register_stubs.h"

#include <gtest/gtest.h>

#include "console/core/serial_capture.h"

namespace korvid::mem {
namespace {

TEST(RegisterFile, LanesAndBounds) {
    RegisterFile regs(0x005F7400, 0x100);
    ASSERT_EQ(regs.words.size(), 64u);
    regs.write(0x005F7408, 0x11223344, 4);
    // Address bits 0 and 1 pick the lane: offset 0x0A is word 2 shifted by 16, so 0x12 replaces
    // bits 16 to 23.
    regs.write(0x005F740A, 0x12, 1);
    EXPECT_EQ(regs.words[2], 0x11123344u);
    EXPECT_EQ(regs.read(0x005F740A, 1), 0x11123344u);  // the whole word for every size
    regs.write(0x005F740A, 0xABCDEF, 2);
    EXPECT_EQ(regs.words[2], 0xCDEF3344u);
    regs.write(0x005F740F, 0xFFFF, 2);  // bits past bit 31 are lost
    EXPECT_EQ(regs.words[3], 0xFF000000u);
    // One word past the end and one before the start: both writes are dropped and both reads give
    // 0.
    regs.write(0x005F7500, 1, 4);
    regs.write(0x005F73FC, 1, 4);
    EXPECT_EQ(regs.read(0x005F7500, 4), 0u);
    EXPECT_EQ(regs.read(0x005F73FC, 4), 0u);
}

TEST(NullRegion, ReadsZero) {
    NullRegion null;
    null.write(0xF0000000, 5, 4);
    EXPECT_EQ(null.read(0xF0000000, 4), 0u);
}

TEST(SerialCapture, CollectsTransmittedBytesAndAlwaysReportsEmpty) {
    SerialCapture serial;
    serial.write(0xFFE8000C, 0x41, 1);
    serial.write(0xFFE8000C, 0x142, 1);
    serial.write(0xFFE80010, 0x43, 1);
    EXPECT_EQ(serial.text(), "AB");
    EXPECT_EQ(serial.read(0xFFE80010, 2), 0x60u);
    EXPECT_EQ(serial.read(0xFFE8000C, 1), 0u);
}

}  // namespace
}  // namespace korvid::mem

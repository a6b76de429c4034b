// The sound processor's register window: the write decoder, the interrupt registers, the timers,
// the interrupt lines towards both CPUs, the ARM7 reset word and the sample event.
#include <gtest/gtest.h>

#include <string>

#include "tests/sound/aica/sound_rig.h"

namespace {

using korvid::test::aica_base;
using korvid::test::SoundRig;

// A bit number for holly_intc.is_raised, not a mask.
constexpr unsigned holly_aica_bit = 33;

// The CPU that makes a write. The SH-4 goes through write() with a full address from aica_base,
// the ARM7 through arm_write() with the bare offset.
enum class Side { sh4, arm };

// Where each kind of write goes and what it counts.
TEST(AicaRegisters, TheWriteDecoderRoutesEachArea) {
    // One write and its effects: the register that stored16 shows afterwards and how far each
    // counter moved from zero.
    struct Case {
        const char* name;
        Side side;
        uint32_t offset;
        uint32_t value;
        uint32_t size;
        uint32_t stored_at;  // the 16-bit register to look at afterwards
        uint32_t stored;
        uint64_t channel_writes;
        uint64_t dsp_writes;
        uint64_t work_writes;
    };
    // Channel registers and plain storage keep their upper halves. Coefficients and program words
    // drop theirs, so a 32-bit write of 0xFFFF1234 at 0x3004 leaves 0 at 0x3006 yet still counts
    // as one effect processor write.
    const Case cases[] = {
        {"channel register", Side::sh4, 0x0084, 0x1234, 2, 0x0084, 0x1234, 1, 0, 0},
        {"channel register from the ARM7", Side::arm, 0x1FFC, 0xABCD, 4, 0x1FFC, 0xABCD, 1, 0, 0},
        {"channel upper half", Side::sh4, 0x0006, 0x5555, 2, 0x0006, 0x5555, 1, 0, 0},
        {"coefficient", Side::sh4, 0x3000, 0x1234, 2, 0x3000, 0x1234, 0, 1, 0},
        {"32-bit coefficient keeps 16 bits", Side::sh4, 0x3004, 0xFFFF1234, 4, 0x3006, 0, 0, 1, 0},
        {"coefficient upper half is dropped", Side::sh4, 0x3002, 0x1234, 2, 0x3002, 0, 0, 0, 0},
        {"byte in an upper half is dropped", Side::sh4, 0x3403, 0x12, 1, 0x3402, 0, 0, 0, 0},
        {"program word", Side::sh4, 0x3400, 0x8001, 2, 0x3400, 0x8001, 0, 1, 0},
        {"work register, not stored", Side::sh4, 0x4000, 0x0012, 2, 0x4000, 0, 0, 0, 1},
        {"work register upper half", Side::sh4, 0x4006, 0x0012, 2, 0x4006, 0, 0, 0, 0},
        {"effect output", Side::sh4, 0x4580, 0x7777, 2, 0x4580, 0x7777, 0, 1, 0},
        {"ring buffer", Side::sh4, 0x2804, 0x6001, 2, 0x2804, 0x6001, 0, 0, 0},
        {"interrupt level", Side::sh4, 0x28A8, 0x00FF, 2, 0x28A8, 0x00FF, 0, 0, 0},
        {"plain storage", Side::sh4, 0x2400, 0xCAFE, 2, 0x2400, 0xCAFE, 0, 0, 0},
        {"plain byte at an odd offset", Side::sh4, 0x2891, 0x05, 1, 0x2890, 0x0500, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so the counters start at zero and can be compared with absolute
        // values.
        SoundRig rig;
        if (c.side == Side::sh4) {
            rig.aica.write(aica_base + c.offset, c.value, c.size);
        } else {
            rig.aica.arm_write(c.offset, c.value, c.size);
        }
        // Looks at the stored bytes, not at a CPU read: a work register write lands in the
        // generator and leaves 0 here, though a read would return the value.
        EXPECT_EQ(rig.stored16(c.stored_at), c.stored) << c.name;
        EXPECT_EQ(rig.aica.channel_writes, c.channel_writes) << c.name;
        EXPECT_EQ(rig.aica.dsp_writes, c.dsp_writes) << c.name;
        EXPECT_EQ(rig.aica.generator.work_writes, c.work_writes) << c.name;
        // The side counters include writes that the decoder then drops, so each row expects
        // exactly 1 on its own side.
        EXPECT_EQ(rig.aica.sh4_writes, c.side == Side::sh4 ? 1u : 0u) << c.name;
        EXPECT_EQ(rig.aica.arm_writes, c.side == Side::arm ? 1u : 0u) << c.name;
    }
}

// Running the processor clears program_dirty, so the flag seen later can only come from the write
// to 0x3BFC. That is the last program word: 0x3400 + 16 x 127 + 4 x 3.
TEST(AicaRegisters, ProgramAndRingWritesReachTheEffectProcessor) {
    SoundRig rig;
    rig.aica.generator.run_dsp();
    EXPECT_FALSE(rig.aica.generator.program_dirty);
    rig.w16(0x3BFC, 1);
    EXPECT_TRUE(rig.aica.generator.program_dirty);
    // RBL 2 gives 8192 << 2 = 32768 words, hence the mask 0x7FFF. RBP counts in units of 2048, so
    // 0x123 becomes 0x91800.
    rig.w16(0x2804, 0x4000 | 0x0123);  // RBL 2, RBP 0x123
    EXPECT_EQ(rig.aica.generator.ring_base, 0x123u << 11);
    EXPECT_EQ(rig.aica.generator.ring_mask, 0x7FFFu);
}

TEST(AicaRegisters, SoftwareRequestsSetOnlyBitFive) {
    struct Case {
        const char* name;
        Side side;
        uint32_t offset;
        uint32_t size;
        uint32_t scipd;
        // Serves only as a flag: when it is not 0, the whole written value, 0x460, is expected at
        // 0x28A2.
        uint32_t stored_a2;  // the bytes at 0x28A2
        // Counts requests placed in SCIPD whichever CPU wrote them, so the ARM7 row also expects
        // 1.
        uint64_t sh4_to_arm;
    };
    const Case cases[] = {
        {"SH-4 word", Side::sh4, 0x28A0, 2, 0x20, 0, 1},
        {"ARM7 long word", Side::arm, 0x28A0, 4, 0x20, 0, 1},
        {"SH-4 byte", Side::sh4, 0x28A0, 1, 0x20, 0, 1},
        {"upper half is storage", Side::sh4, 0x28A2, 2, 0, 0x20, 0},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        const uint32_t value = 0x20 | 0x40 | 0x400;  // only bit 5 can be set by a write
        if (c.side == Side::sh4) {
            rig.aica.write(aica_base + c.offset, value, c.size);
        } else {
            rig.aica.arm_write(c.offset, value, c.size);
        }
        EXPECT_EQ(rig.stored16(0x28A0), c.scipd) << c.name;
        EXPECT_EQ(rig.stored16(0x28A2), c.stored_a2 ? value : 0) << c.name;
        EXPECT_EQ(rig.aica.sh4_to_arm, c.sh4_to_arm) << c.name;
    }

    // The opposite direction: bit 5 is enabled at 0x28B4 first, so that the request written to
    // 0x28B8 raises Holly's line at once.
    SoundRig arm_to_sh4;
    arm_to_sh4.w16(0x28B4, 0x20);
    arm_to_sh4.aica.arm_write(0x28B8, 0x20, 4);
    EXPECT_EQ(arm_to_sh4.aica.arm_to_sh4, 1u);
    EXPECT_TRUE(arm_to_sh4.system.holly_intc.is_raised(holly_aica_bit));
}

// A byte written into SCIPD's high half is stored but updates no interrupt line.
TEST(AicaRegisters, AByteInThePendingHighHalfUpdatesNothing) {
    SoundRig rig;
    rig.w16(0x289C, 0x400);
    rig.w8(0x28A1, 0x04);
    EXPECT_EQ(rig.stored16(0x28A0), 0x400u);
    EXPECT_FALSE(rig.aica.arm.fiq_line);
    // The same enable value again: it is the write to this register that works the line out anew
    // and finds bit 10 pending.
    rig.w16(0x289C, 0x400);
    EXPECT_TRUE(rig.aica.arm.fiq_line);
}

// Each reset register sits 4 bytes above its pending register: 0x28A4 clears 0x28A0, and 0x28BC
// clears 0x28B8.
TEST(AicaRegisters, ResetRegistersClearOnlyBitsZeroToTen) {
    for (const uint32_t base : {0x28A0u, 0x28B8u}) {
        SoundRig rig;
        // The byte write stores the high half as it is, the only way here to get bits 11-15 set.
        // The word write then adds bit 5, giving 0xFF20, of which the reset leaves 0xFF20 & 0xF800
        // = 0xF800.
        rig.w8(base + 1, 0xFF);
        rig.w16(base, 0x20);
        ASSERT_EQ(rig.stored16(base), 0xFF20u);
        rig.w16(base + 4, 0xFFFF);
        EXPECT_EQ(rig.stored16(base), 0xF800u) << std::hex << base;
        EXPECT_EQ(rig.stored16(base + 4), 0u) << "the reset register stores nothing";
    }
}

TEST(AicaRegisters, EnableWritesKeepElevenBitsAndByteWritesClearTheHighThree) {
    struct Case {
        uint32_t size;
        uint32_t value;
        uint32_t stored;
    };
    const Case cases[] = {{2, 0x07FF, 0x07FF},
                          {2, 0xFFFF, 0x07FF},
                          {4, 0xFFFF0512, 0x0512},
                          {1, 0x12, 0x0012},
                          {1, 0xFF, 0x00FF}};
    for (const uint32_t reg : {0x289Cu, 0x28B4u}) {
        for (const Case& c : cases) {
            SoundRig rig;
            // Sets the high three bits beforehand, so that a byte write shows it clears them: 0x12
            // must leave 0x0012, not 0x0712.
            rig.w16(reg, 0x0700);
            rig.aica.write(aica_base + reg, c.value, c.size);
            EXPECT_EQ(rig.stored16(reg), c.stored)
                << std::hex << reg << " size " << c.size << " value " << c.value;
        }
    }
}

// A timer counting from 0 overflows on its 256 x 2^prescale-th tick and sets its pending bit on
// both sides.
TEST(AicaTimers, OverflowAfter256CountsOfTheirPrescale) {
    for (uint32_t timer = 0; timer < 3; ++timer) {
        for (const uint32_t prescale : {0u, 1u, 3u, 6u}) {
            SoundRig rig;
            // The other two timers get prescale 7 and need 256 x 128 = 32768 ticks to overflow.
            // The longest run here is 256 x 64 = 16384, so timer_irqs counts the tested timer
            // alone.
            for (uint32_t t = 0; t < 3; ++t)
                rig.w16(0x2890 + 4 * t, (t == timer ? prescale : 7) << 8);
            const uint32_t ticks = 256u << prescale;
            const uint32_t bit = 0x40u << timer;
            // Stops one tick short, so that the check below catches an overflow that comes early
            // and the one after it an overflow that comes late.
            rig.ticks(ticks - 1);
            EXPECT_EQ(rig.stored16(0x28A0) & bit, 0u) << timer << "/" << prescale;
            EXPECT_EQ(rig.aica.timer_irqs, 0u);
            rig.ticks(1);
            EXPECT_EQ(rig.stored16(0x28A0) & bit, bit) << timer << "/" << prescale;
            EXPECT_EQ(rig.stored16(0x28B8) & bit, bit) << timer << "/" << prescale;
            EXPECT_EQ(rig.aica.timer_irqs, 1u) << timer << "/" << prescale;
            EXPECT_EQ(rig.stored16(0x2890 + 4 * timer) & 0xFF, 0u);
        }
    }
}

TEST(AicaTimers, ARewriteWithTheSamePrescaleKeepsTheCountdown) {
    SoundRig rig;
    for (uint32_t t = 0; t < 3; ++t) rig.w16(0x2890 + 4 * t, 3 << 8);
    rig.ticks(5);
    // This comes 5 ticks into the first 8-tick count. If the write restarted the countdown, the
    // overflow would come 2048 ticks from here instead of 2043, and the last check would fail.
    rig.w16(0x2890, 3 << 8);  // count 0 again, prescale unchanged
    rig.ticks(2048 - 5 - 1);
    EXPECT_EQ(rig.stored16(0x28A0) & 0x40, 0u);
    rig.ticks(1);  // 3 left of the running count, then 255 more of 8
    EXPECT_EQ(rig.stored16(0x28A0) & 0x40, 0x40u);
}

// The prescale byte is stored at once, but the running timer goes on with its old reload until the
// count byte is written.
TEST(AicaTimers, APrescaleByteTakesEffectWithTheNextCountWrite) {
    SoundRig rig;
    rig.w16(0x2894, 7 << 8);
    rig.w16(0x2898, 7 << 8);
    rig.w8(0x2891, 2);
    EXPECT_EQ(rig.stored16(0x2890), 0x200u);
    rig.ticks(256);
    EXPECT_EQ(rig.stored16(0x28A0) & 0x40, 0x40u) << "the reload stayed 1";
    // Clears the first overflow, so that the bit seen later belongs to the second one.
    rig.w16(0x28A4, 0x40);
    // Writing the count byte brings in the stored prescale 2, so the next overflow takes 256 x 4 =
    // 1024 ticks.
    rig.w8(0x2890, 0);
    rig.ticks(1023);
    EXPECT_EQ(rig.stored16(0x28A0) & 0x40, 0u);
    rig.ticks(1);
    EXPECT_EQ(rig.stored16(0x28A0) & 0x40, 0x40u);
}

// The ARM7's FIQ level: the lowest pending bit picks the index (7 for bits 7-10), and SCILV0-2
// give the level's three bits at that index.
TEST(AicaInterrupts, LevelFollowsTheLowestPendingIndex) {
    // The enable and pending masks are combined, and the level is compared only where the line is
    // raised.
    struct Case {
        const char* name;
        uint32_t scieb;
        uint32_t scipd;
        uint32_t scilv[3];
        bool raised;
        uint32_t level;
    };
    // In the first row bits 6 and 10 are pending and the lower one picks index 6: bit 6 is set in
    // SCILV0 alone, which gives level 1. Bits 11-15 raise the line but pick no index, so the level
    // stays 0 even with all SCILV bits set.
    const Case cases[] = {
        {"timer A and the sample interval: index 6", 0x0440, 0x0440, {0x40, 0x80, 0x00}, true, 1},
        {"timer B and C share index 7", 0x0600, 0x0600, {0x40, 0x80, 0x00}, true, 2},
        {"software request: index 5", 0x0020, 0x0020, {0x20, 0x20, 0x20}, true, 7},
        {"timer C: index 7", 0x0100, 0x0100, {0x00, 0x00, 0x80}, true, 4},
        {"only bits 11-15", 0xF800, 0x0800, {0xFF, 0xFF, 0xFF}, true, 0},
        {"pending but not enabled", 0x0040, 0x0400, {0xFF, 0xFF, 0xFF}, false, 0},
    };
    for (const Case& c : cases) {
        SoundRig rig;
        // The bytes are set directly, low byte first, because a word write to SCIPD could set only
        // bit 5. Nothing then updates the line by itself, hence the explicit update_arm_interrupt
        // call.
        auto& r = rig.aica.registers;
        r[0x289C] = c.scieb & 0xFF;
        r[0x289D] = c.scieb >> 8;
        r[0x28A0] = c.scipd & 0xFF;
        r[0x28A1] = c.scipd >> 8;
        for (int i = 0; i < 3; ++i) r[0x28A8 + 4 * i] = static_cast<uint8_t>(c.scilv[i]);
        rig.aica.update_arm_interrupt();
        EXPECT_EQ(rig.aica.arm.fiq_line, c.raised) << c.name;
        if (c.raised) {
            EXPECT_EQ(rig.aica.arm.fiq_line_level, c.level) << c.name;
            // The ARM7 reads the same level at 0x2D00.
            EXPECT_EQ(rig.aica.arm_read(0x2D00, 4), c.level) << c.name;
        }
    }
}

// Every tick sets the sample-interval bit on both sides; Holly's bit is raised once and stays.
TEST(AicaInterrupts, TheSh4LineIsRaisedOnceWhilePending) {
    SoundRig rig;
    rig.w16(0x28B4, 0x400);
    EXPECT_FALSE(rig.system.holly_intc.is_raised(holly_aica_bit));
    rig.ticks(1);
    EXPECT_EQ(rig.stored16(0x28A0) & 0x400, 0x400u);
    EXPECT_EQ(rig.stored16(0x28B8) & 0x400, 0x400u);
    EXPECT_TRUE(rig.system.holly_intc.is_raised(holly_aica_bit));
    // Five more ticks set a bit that is already pending, so no new raise is counted.
    rig.ticks(5);
    EXPECT_EQ(rig.aica.sh4_irq_raises, 1u);
    // Clearing the pending bit drops Holly's line, and only then can the next tick count as a
    // second raise.
    rig.w16(0x28BC, 0x400);
    EXPECT_FALSE(rig.system.holly_intc.is_raised(holly_aica_bit));
    rig.ticks(1);
    EXPECT_EQ(rig.aica.sh4_irq_raises, 2u);
}

// Bit 0 of 0x2C00 holds the ARM7 while it is set, as it is at the start. The steps build on each
// other, since each write changes the word that the next one meets.
TEST(AicaRegisters, ResetWordHoldsAndReleasesTheArm7) {
    SoundRig rig;
    EXPECT_EQ(rig.stored16(0x2C00), 1u);
    EXPECT_FALSE(rig.aica.arm.running);
    rig.w16(0x2C02, 0);  // stored at 0x2C00
    EXPECT_TRUE(rig.aica.arm.running);
    EXPECT_EQ(rig.stored16(0x2C00), 0u);
    rig.w8(0x2C01, 0xFF);  // a byte beside the reset bit keeps the core running
    EXPECT_TRUE(rig.aica.arm.running);
    EXPECT_EQ(rig.stored16(0x2C00), 0xFF00u);
    // The wide write replaces the 0xFF left in the high byte and masks the low one: 0x0003 becomes
    // 0x0001.
    rig.aica.write(aica_base + 0x2C00, 0x0003, 4);
    EXPECT_FALSE(rig.aica.arm.running);
    EXPECT_EQ(rig.stored16(0x2C00), 0x0001u) << "only bit 0 stays in the low byte";
}

// Writes at 0x2D00 and 0x2D04 do not move arm_writes, unlike the ARM7's channel write in the
// decoder test, and the level written to 0x2D00 is not stored.
TEST(AicaRegisters, ArmOnlyRegistersAreNotCounted) {
    SoundRig rig;
    rig.aica.arm_write(0x2D00, 5, 4);
    rig.aica.arm_write(0x2D04, 0, 4);
    rig.aica.arm_write(0x2D06, 1, 1);  // acknowledge
    EXPECT_EQ(rig.aica.arm_writes, 0u);
    EXPECT_EQ(rig.aica.arm_read(0x2D04, 4), 0u);
    EXPECT_EQ(rig.stored16(0x2D00), 0u);
}

// The two halves are registers of their own: a 4-byte read at offset 4 gives 0xBEEF, not
// 0x1234BEEF, and the byte at offset 5 is the high one, 0xBE.
TEST(AicaRegisters, WideReadsReturnTheSixteenBitRegister) {
    SoundRig rig;
    rig.w16(0x0004, 0xBEEF);
    rig.w16(0x0006, 0x1234);
    EXPECT_EQ(rig.aica.read(aica_base + 4, 4), 0xBEEFu);
    EXPECT_EQ(rig.aica.read(aica_base + 5, 1), 0xBEu);
    EXPECT_EQ(rig.aica.read(aica_base + 6, 4), 0x1234u);
}

// The written value sets bits 9-12, but the read returns just bits 8 and 11, so the status does
// not echo what was stored. The second write sets up the same start for a byte read of the high
// half.
TEST(AicaRegisters, MidiStatusReadsEmptyBuffers) {
    SoundRig rig;
    rig.w16(0x2808, 0x1E00);
    EXPECT_EQ(rig.r16(0x2808), 0x0800u | 0x0100u);
    rig.w16(0x2808, 0x1E00);
    EXPECT_EQ(rig.aica.read(aica_base + 0x2809, 1), 0x09u);
}

TEST(AicaSampleEvent, FirstTickAt4535CyclesThenEvery4535) {
    SoundRig rig;
    korvid::sched::Scheduler& s = rig.system.scheduler;
    // One cycle before the first sample is due. An event falling exactly on the run_until target
    // does run, as the next call shows.
    s.run_until(4534);
    EXPECT_EQ(rig.aica.samples, 0u);
    s.run_until(4535);
    EXPECT_EQ(rig.aica.samples, 1u);
    s.run_until(2 * 4535 - 1);
    EXPECT_EQ(rig.aica.samples, 1u);
    // Crosses several samples in one call: each must still run, and each adds one output frame.
    s.run_until(10 * 4535);
    EXPECT_EQ(rig.aica.samples, 10u);
    EXPECT_EQ(rig.out.size(), 10u);
    // sample_event is the index of this event in the scheduler's own list.
    EXPECT_EQ(s.events[static_cast<size_t>(rig.aica.sample_event)].name, "aica.sample");
}

}  // namespace

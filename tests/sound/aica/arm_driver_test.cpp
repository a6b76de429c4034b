// A sound driver assembled for the ARM7, loaded into sound RAM and released from reset by the
// SH-4 side: every timer A overflow is one FIQ, counted by the driver and by both processors'
// counters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/sound/aica/sound_rig.h"
#include "tests/support/programs/elf_image.h"

namespace {

using korvid::test::SoundRig;

constexpr uint32_t kPrescale = 1;  // as the driver is built
constexpr uint32_t kCountWord = 0x1000;

uint32_t word_at(SoundRig& rig, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, rig.ram() + at, 4);
    return v;
}

TEST(AicaArmDriver, EveryTimerPeriodIsOneFiq) {
    SoundRig rig;
    const korvid::test::ElfImage image =
        korvid::test::read_elf_image(std::string(KORVID_GUEST_DIR) + "/sound_timer_fiq.elf",
                                     korvid::test::elf_machine_arm, "ARM");
    for (const korvid::test::ElfSegment& s : image.segments) {
        std::memcpy(rig.ram() + s.address, s.bytes.data(), s.bytes.size());
    }
    rig.ticks(10);
    EXPECT_FALSE(rig.aica.arm.running);
    EXPECT_EQ(rig.aica.arm.instructions, 0u) << "held in reset";

    rig.w16(0x2C00, 0);
    ASSERT_TRUE(rig.aica.arm.running);
    const uint32_t period = 256u << kPrescale;
    for (uint32_t n = 1; n <= 6; ++n) {
        // The driver sets the timer in the first tick; the overflow comes n periods later and
        // the FIQ at the start of the tick after it.
        rig.ticks(n == 1 ? period + 1 : period);
        EXPECT_EQ(word_at(rig, kCountWord), n);
        EXPECT_EQ(rig.aica.arm.fiqs, n);
        EXPECT_EQ(rig.aica.timer_irqs, n);
    }
    EXPECT_EQ(rig.aica.arm.mode, korvid::aica::Arm7::mode_svc) << "back in the idle loop";
    EXPECT_EQ(rig.stored16(0x28A0) & 0x40, 0u) << "the handler cleared timer A";
    EXPECT_FALSE(rig.aica.arm.fiq_latched) << "and acknowledged it";
    // Five set-up writes and one SCIRE per interrupt; acknowledges are not counted.
    EXPECT_EQ(rig.aica.arm_writes, 5u + 6u);
    EXPECT_EQ(rig.aica.arm.undefined_count, 0u);
}

}  // namespace

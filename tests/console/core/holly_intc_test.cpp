/*
 * Checks how holly's Intc combines status bits with the masks of three levels and drives the
 * matching lines of sh4::Intc. Tests raise or clear bits as a device would, or write registers as
 * the guest would, and then look at pending_mask or read the registers back. Normal and error bits
 * are cleared by writing ones, while external bits follow only their device.
 */
#include "console/core/holly_intc.h"
#include "tests/support/gtest/row_names.h"

#include <gtest/gtest.h>

namespace korvid::holly {
namespace {

class HollyIntcTest : public ::testing::Test {
protected:
    bool line(std::int32_t source) const { return (sh4.pending_mask >> source) & 1; }
    // Must be declared before holly, which is constructed with it and changes its pending lines.
    sh4::Intc sh4;
    Intc holly{sh4};
};

struct LineCase {
    const char* what;
    std::uint32_t mask_register;
    // The value written to mask_register; it enables just the status bit under test.
    std::uint32_t mask;
    unsigned bit;
    // The number of the expected line, which is also its bit position in pending_mask.
    std::int32_t source;
};

void PrintTo(const LineCase& row, std::ostream* os) {
    *os << row.what;
}

class HollyLineTest : public HollyIntcTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HollyLineTest, AMaskedStatusBitDrivesItsLine) {
    const LineCase& c = GetParam();
    holly.write(c.mask_register, c.mask, 4);
    // A mask alone must not assert anything; the line follows only when the status bit is raised
    // as well.
    EXPECT_EQ(sh4.pending_mask, 0u) << c.what;
    holly.raise(c.bit);
    // Compares the whole mask, so a bit that also reached another level would fail.
    EXPECT_EQ(sh4.pending_mask, 1u << c.source) << c.what;
    holly.clear(c.bit);
    EXPECT_EQ(sh4.pending_mask, 0u) << c.what;
}

// A mask bit has the position of its status bit within its group: vblank_in is bit 3, hence 0x8,
// and ch2_dma_end is bit 19, hence 0x80000. Some bits appear at two levels to show that the mask
// register, not the bit, decides the line.
INSTANTIATE_TEST_SUITE_P(Lines, HollyLineTest,
                         ::testing::Values(LineCase{"level 6 normal", Intc::reg_iml6nrm, 0x8,
                                                    irq::vblank_in, sh4::Intc::source_irl6},
                                           LineCase{"level 4 normal", Intc::reg_iml4nrm, 0x10,
                                                    irq::vblank_out, sh4::Intc::source_irl4},
                                           LineCase{"level 2 normal", Intc::reg_iml2nrm, 0x80000,
                                                    irq::ch2_dma_end, sh4::Intc::source_irl2},
                                           LineCase{"level 6 external", Intc::reg_iml6ext, 0x2,
                                                    irq::ext_aica, sh4::Intc::source_irl6},
                                           LineCase{"level 4 external", Intc::reg_iml4ext, 0x2,
                                                    irq::ext_aica, sh4::Intc::source_irl4},
                                           LineCase{"level 2 error", Intc::reg_iml2err, 0x8000,
                                                    irq::err_g2_refused, sh4::Intc::source_irl2},
                                           LineCase{"level 6 error", Intc::reg_iml6err, 0x8000,
                                                    irq::err_g2_refused, sh4::Intc::source_irl6}),
                         korvid::test::RowName());

TEST_F(HollyIntcTest, NormalStatusIsWriteOneToClear) {
    holly.write(Intc::reg_iml6nrm, 0x8, 4);
    holly.raise(irq::vblank_in);
    holly.raise(irq::vblank_out);
    EXPECT_TRUE(line(sh4::Intc::source_irl6));
    // Clears bit 3 only. VBlank-out stays set as 0x10, but no mask enables it, so the level 6 line
    // falls.
    holly.write(Intc::reg_istnrm, 0x8, 4);
    EXPECT_EQ(holly.read(Intc::reg_istnrm, 4), 0x10u);
    EXPECT_FALSE(line(sh4::Intc::source_irl6));
}

TEST_F(HollyIntcTest, ExternalBitsShowInIstnrmAndIgnoreGuestWrites) {
    holly.raise(irq::ext_aica);
    EXPECT_EQ(holly.read(Intc::reg_istext, 4), 0x2u);
    // Bit 30 of ISTNRM is a summary that is set while an external bit is raised.
    EXPECT_EQ(holly.read(Intc::reg_istnrm, 4), 1u << 30);
    // Writing ones has no effect here, so the device itself has to withdraw its bit through
    // clear().
    holly.write(Intc::reg_istext, 0xFFFFFFFF, 4);
    EXPECT_EQ(holly.read(Intc::reg_istext, 4), 0x2u);
    EXPECT_TRUE(holly.is_raised(irq::ext_aica));
    holly.clear(irq::ext_aica);
    EXPECT_EQ(holly.read(Intc::reg_istnrm, 4), 0u);
}

TEST_F(HollyIntcTest, ErrorBitsShowInIstnrmBit31AndClearByWritingOne) {
    holly.raise(irq::err_g2_refused);
    EXPECT_EQ(holly.read(Intc::reg_isterr, 4), 0x8000u);
    EXPECT_EQ(holly.read(Intc::reg_istnrm, 4), 1u << 31);
    holly.write(Intc::reg_isterr, 0x8000, 4);
    EXPECT_FALSE(holly.is_raised(irq::err_g2_refused));
    // The summary in bit 31 falls along with the error bit, without a separate write to ISTNRM.
    EXPECT_EQ(holly.read(Intc::reg_istnrm, 4), 0u);
}

TEST_F(HollyIntcTest, ABitMaskedForTwoLevelsAssertsBothAndLevelSixIsTakenFirst) {
    holly.write(Intc::reg_iml6nrm, 0x1, 4);
    holly.write(Intc::reg_iml2nrm, 0x1, 4);
    holly.raise(irq::render_video);
    EXPECT_TRUE(line(sh4::Intc::source_irl6));
    EXPECT_TRUE(line(sh4::Intc::source_irl2));
    // Both lines are pending, and the code returned is the one for level 6.
    EXPECT_EQ(sh4.pending(0).code, 0x320u);
}

TEST_F(HollyIntcTest, MasksWithoutStatusAssertNothingAndRegistersReadBack) {
    for (std::uint32_t reg : {Intc::reg_iml2nrm, Intc::reg_iml2ext, Intc::reg_iml2err,
                              Intc::reg_iml4nrm, Intc::reg_iml4ext, Intc::reg_iml4err,
                              Intc::reg_iml6nrm, Intc::reg_iml6ext, Intc::reg_iml6err}) {
        holly.write(reg, 0xFFFFFFFF, 4);
        EXPECT_EQ(holly.read(reg, 4), 0xFFFFFFFFu);
    }
    EXPECT_EQ(sh4.pending_mask, 0u);
    // This address and the unaligned one below read as 0 even though the masks are full of ones.
    EXPECT_EQ(holly.read(0x005F690C, 4), 0u);
    EXPECT_EQ(holly.read(0x005F6911, 4), 0u);
    holly.raise(irq::hblank);
    // With all masks open, a single status bit asserts the three level lines, bits 0 to 2.
    EXPECT_EQ(sh4.pending_mask, 7u);
    holly.reset();
    // Reset also has to lower the lines already asserted in sh4, not just clear holly's own
    // registers.
    EXPECT_EQ(sh4.pending_mask, 0u);
    EXPECT_EQ(holly.read(Intc::reg_iml6nrm, 4), 0u);
}

}  // namespace
}  // namespace korvid::holly

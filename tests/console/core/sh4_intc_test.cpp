/*
 * Checks how the interrupt controller turns a mask of pending sources, the priority registers and
 * SR into one winning source. The table test sets priorities, raises sources through set_source
 * and asks pending; two further tests cover how long a source stays raised and which register bits
 * read back. Asking pending does not consume a source: it stays until set_source lowers it.
 */
#include "console/core/sh4_intc.h"
#include "tests/support/gtest/row_names.h"

#include <gtest/gtest.h>

namespace korvid::sh4 {
namespace {

// Sources 0, 1 and 2 have the fixed levels 6, 4 and 2; sources 3, 5, 7 and 14 take theirs from a
// nibble of ipra or iprc. With 0b1001 and ipra 0x6000, source 3 also gets level 6 and the lower
// source 0 wins; with 0x7000 source 3 wins.
struct PriorityCase {
    const char* what;
    std::uint32_t sources;  // pending mask
    std::uint16_t ipra;
    std::uint16_t iprc;
    // IMASK sits in bits 4 to 7, so 0x50 lets level 6 through and holds back level 4. BL is bit 28
    // and blocks source 0 even at IMASK 0.
    std::uint32_t sr;
    std::int32_t want_source;  // -1: nothing
    std::uint32_t want_code;
};

void PrintTo(const PriorityCase& row, std::ostream* os) {
    *os << row.what;
}

class PriorityTest : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(PriorityTest, PicksTheHighestLevelAboveImask) {
    const PriorityCase& c = GetParam();
    Intc intc;
    intc.ipra = c.ipra;
    intc.iprc = c.iprc;
    for (std::int32_t s = 0; s < Intc::source_count; ++s) {
        if (c.sources & (1u << s)) intc.set_source(s, true);
    }
    Intc::Pending p = intc.pending(c.sr);
    EXPECT_EQ(p.pending, c.want_source >= 0) << c.what;
    EXPECT_EQ(p.source, c.want_source) << c.what;
    if (p.pending) {
        EXPECT_EQ(p.code, c.want_code) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriorityTest,
    ::testing::Values(PriorityCase{"equal levels: lower source", 0b1001, 0x6000, 0, 0x00, 0, 0x320},
                      PriorityCase{"timer above irl", 0b1001, 0x7000, 0, 0x00, 3, 0x400},
                      PriorityCase{"ipra 0 never delivers", 0b1000, 0x0000, 0, 0x00, -1, 0},
                      PriorityCase{"imask 15 blocks", 0b0001, 0, 0, 0xF0, -1, 0},
                      PriorityCase{"bl blocks", 0b0001, 0, 0, 0x10000000, -1, 0},
                      PriorityCase{"imask 5: level 6 passes", 0b0011, 0, 0, 0x50, 0, 0x320},
                      PriorityCase{"imask 5: level 4 waits", 0b0010, 0, 0, 0x50, -1, 0},
                      PriorityCase{"level equal to imask waits", 0b0100, 0, 0, 0x20, -1, 0},
                      PriorityCase{"irl 2 and 4: 4 wins", 0b0110, 0, 0, 0x00, 1, 0x360},
                      PriorityCase{"tmu2 from ipra bits 4-7", 0b100000, 0x0090, 0, 0x00, 5, 0x440},
                      PriorityCase{"dmac from iprc bits 8-11", 1u << 7, 0, 0x0300, 0x00, 7, 0x660},
                      PriorityCase{"scif from iprc bits 4-7", 1u << 14, 0, 0x0030, 0x00, 14, 0x760},
                      PriorityCase{"nothing pending", 0, 0xFFFF, 0xFFFF, 0x00, -1, 0}),
    korvid::test::RowName());

TEST(Sh4Intc, SourcesAreLevelsUntilCleared) {
    Intc intc;
    intc.set_source(Intc::source_irl6, true);
    EXPECT_TRUE(intc.pending(0).pending);
    EXPECT_TRUE(intc.pending(0).pending);
    intc.set_source(Intc::source_irl6, false);
    EXPECT_FALSE(intc.pending(0).pending);
    // An index outside the source range must not touch the mask.
    intc.set_source(99, true);  // ignored
    EXPECT_EQ(intc.pending_mask, 0u);
}

TEST(Sh4Intc, RegistersMaskTheirWrites) {
    struct Reg {
        std::uint32_t address;
        // The bits that read back after all ones were written. The last row is an address that
        // takes no write and reads 0.
        std::uint32_t reads;
    };
    for (Reg r : {Reg{Intc::reg_icr, 0xC380}, Reg{Intc::reg_ipra, 0xFFFF},
                  Reg{Intc::reg_iprb, 0xFFF0}, Reg{Intc::reg_iprc, 0xFFFF}, Reg{0xFFD00002, 0}}) {
        Intc intc;
        intc.write(r.address, 0xFFFFFFFF, 4);
        EXPECT_EQ(intc.read(r.address, 2), r.reads) << std::hex << r.address;
    }
}

}  // namespace
}  // namespace korvid::sh4

// Translated code computes guest floating point as the interpreter does: at run time, under
// the rounding mode FPSCR sets.
#include <gtest/gtest.h>

#include <bit>

#include "fake_memory.h"
#include "guest/translated.h"
#include "rounding_unit.h"

namespace korvid::sh4 {
namespace {

TEST(TranslatedRounding, ConstantsDivideUnderTheGuestRoundingMode) {
    struct Case {
        const char* name;
        uint32_t fpscr;
        uint32_t third;  // the bits of 1/3
    } cases[] = {{"to nearest", 0, 0x3EAAAAAB}, {"toward zero", 1, 0x3EAAAAAA}};
    testing::FakeMemory mem;
    const EntryFn divide = find_entry(rounding_unit::divide_start, &mem);
    ASSERT_TRUE(divide);
    for (const Case& c : cases) {
        GuestContext ctx{};
        ctx.deadline = ~uint64_t{0};
        set_fpscr(ctx, c.fpscr);
        divide(ctx, mem);
        set_host_rounding(0);
        EXPECT_EQ(std::bit_cast<uint32_t>(ctx.fr[0]), c.third) << c.name;
    }
}

}  // namespace
}  // namespace korvid::sh4

// The console clock's registers: two halves of the seconds count, set only after an unlock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/rtc/rtc.h"

namespace {

using korvid::aica::Rtc;

constexpr uint32_t kBase = 0x00710000;
constexpr uint32_t kSeededWithOne = 631152001;  // 1970-01-01 00:00:01 counted from 1950

// 631152001 is 0x259E9D81: the low half reads at offset 4 and the high half at offset 0.
TEST(Rtc, ReadsTheSecondsAsTwoHalves) {
    Rtc rtc(kSeededWithOne, 0);
    EXPECT_EQ(rtc.read(kBase + 0x04, 4), 0x9D81u);
    EXPECT_EQ(rtc.read(kBase + 0x00, 4), 0x259Eu);
    EXPECT_EQ(rtc.read(kBase + 0x08, 4), 0u);
    EXPECT_EQ(rtc.read(kBase + 0x0C, 4), 0u);
    EXPECT_EQ(rtc.read(kBase + 0x04, 2), 0x9D81u) << "the size does not matter";
    // 0x104 and 0x04 share their low 8 bits, so both reach the low half.
    EXPECT_EQ(rtc.read(kBase + 0x104, 1), 0x9D81u) << "the low 8 bits of the address decode";
}

// Each row starts from a fresh, locked clock. A low write leaves the lock open and a high write
// closes it, so a full set goes unlock, low, high. In the 16-bit row 0xABCD1111 replaces just the
// low half, giving 0x259E1111, and the lock stays open because no high write follows. Writing 3
// unlocks and writing 2 does not, as bit 0 alone decides.
TEST(Rtc, WritesNeedTheUnlockAndTheHighHalfRelocks) {
    struct Write {
        uint32_t offset;
        uint32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        uint32_t seconds;
        uint32_t enable;
    };
    const Case cases[] = {
        {"locked", {{0x04, 0x1111}, {0x00, 0x2222}}, kSeededWithOne, 0},
        {"unlock, low, high", {{0x08, 1}, {0x04, 0x1111}, {0x00, 0x2222}}, 0x22221111, 0},
        {"a second high write is ignored",
         {{0x08, 1}, {0x04, 0x1111}, {0x00, 0x2222}, {0x00, 0x3333}},
         0x22221111,
         0},
        {"only the low 16 bits count", {{0x08, 3}, {0x04, 0xABCD1111}}, 0x259E1111, 1},
        {"enable takes bit 0", {{0x08, 2}, {0x04, 0x1111}}, kSeededWithOne, 0},
        {"relock by writing 0", {{0x08, 1}, {0x08, 0}, {0x04, 0x1111}}, kSeededWithOne, 0},
        {"other registers change nothing", {{0x08, 1}, {0x0C, 0xFFFF}}, kSeededWithOne, 1},
    };
    for (const Case& c : cases) {
        Rtc rtc(kSeededWithOne, 0);
        for (const Write& w : c.writes) rtc.write(kBase + w.offset, w.value, 4);
        EXPECT_EQ(rtc.seconds, c.seconds) << c.name;
        EXPECT_EQ(rtc.write_enable, c.enable) << c.name;
    }
}

}  // namespace

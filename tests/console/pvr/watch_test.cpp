/*
 * Checks the trace of register writes that an environment variable turns on. The variable holds
 * hexadecimal offsets, with or without 0x, and parsing stops at the first entry that can't be
 * read. Matching writes go to standard error until the process has printed 2000 lines.
 */
#include <string>

#include "tests/console/core/set_env.h"
#include "tests/console/pvr/pvr_fixture.h"

namespace korvid::pvr::test {
namespace {

std::size_t count_lines(const std::string& text, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + 1)) {
        ++n;
    }
    return n;
}

// The list is read once per process, so this binary holds this one test.
TEST_F(PvrTest, WatchPrintsTheFirstTwoThousandMatchingWrites) {
    // Must come before the first register write, which is when the list may be read for good.
    korvid::test::set_env("KORVID_PVR_WATCH", "0x44,d8,14;zz,80");
    ::testing::internal::CaptureStderr();
    write_reg(0x044, 0x00800000);
    write_reg(0x0D8, 0x12345678);
    core.write(reg::base + 0x014, 5, 2);
    write_reg(0x080, 1);  // after the unreadable entry: not watched
    write_reg(0x048, 1);
    std::string first = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("pvr watch: +044 <- 00800000 (size 4, renders 0)\n"), std::string::npos);
    EXPECT_NE(first.find("pvr watch: +0D8 <- 12345678 (size 4, renders 0)\n"), std::string::npos);
    EXPECT_NE(first.find("pvr watch: +014 <- 00000005 (size 2, renders 0)\n"), std::string::npos);
    EXPECT_EQ(count_lines(first, "pvr watch: "), 3u);

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2001; ++i) write_reg(0x044, 0);
    std::string rest = ::testing::internal::GetCapturedStderr();
    // Three of the 2000 lines were used above, so 1997 of these 2001 writes still print.
    EXPECT_EQ(count_lines(rest, "pvr watch: "), 1997u);
    // The write to 0x014 started a render. Its own line said 0, so the line is printed before the
    // render is counted.
    EXPECT_NE(rest.find("renders 1)"), std::string::npos);
}

}  // namespace
}  // namespace korvid::pvr::test

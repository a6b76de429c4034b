/*
 * Feeds a made-up memory map to MapsModuleFinder and checks which file holds an address, where
 * that file's first mapping starts and whether that start is readable. A finder gets its address
 * from the constructor or reset, then the text through one or more feed calls, then finish, and
 * its results are read after that. One table of addresses serves both the split-input test and the
 * reuse test.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/diag/proc_maps.h"

namespace {

using korvid::diag::MapsModuleFinder;

// The last line has no newline, so only finish tells the finder that it is complete.
const char kMaps[] =
    "55d0c7a00000-55d0c7a02000 r--p 00000000 08:01 1234567                    /usr/bin/tovask\n"
    "55d0c7a02000-55d0c7a10000 r-xp 00002000 08:01 1234567                    /usr/bin/tovask\n"
    "55d0c7a10000-55d0c7a12000 rw-p 00010000 08:01 1234567                    /usr/bin/tovask\n"
    "55d0c7a12000-55d0c7a20000 rw-p 00000000 00:00 0 \n"
    "55d0c8000000-55d0c8100000 rw-p 00000000 00:00 0                          [heap]\n"
    "7f0000000000-7f0000001000 r--p 00000000 fe:02 99                         /opt/my lib/a b.so\n"
    "7f0000001000-7f0000005000 r-xp 00001000 fe:02 99                         /opt/my lib/a b.so\n"
    "7f0000005000-7f0000006000 rw-p 00000000 00:00 0 \n"
    "7f0000006000-7f0000008000 --xp 00000000 fe:02 100                        /usr/lib/other.so\n"
    "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0                          [stack]\n"
    "7ffc00100000-7ffc00102000 r-xp 00000000 00:00 0                          [vdso]";

// base is the start of the file's first mapping, not of the one hit: 0x55d0c7a05678 lies in the
// range from 0x55d0c7a02000, yet its base is 0x55d0c7a00000. Range ends are exclusive, so
// 0x55d0c7a11fff still belongs to the file and 0x55d0c7a12000 does not.
struct Case {
    uint64_t address;
    bool found;
    const char* path;
    uint64_t base;
    bool readable;
};

const Case kCases[] = {
    {0x55d0c7a00000, true, "/usr/bin/tovask", 0x55d0c7a00000, true},
    {0x55d0c7a05678, true, "/usr/bin/tovask", 0x55d0c7a00000, true},
    {0x55d0c7a11fff, true, "/usr/bin/tovask", 0x55d0c7a00000, true},
    {0x55d0c7a12000, false, "", 0, false},  // the program's zero-filled data
    {0x55d0c8000010, false, "", 0, false},  // the heap
    {0x7f0000001234, true, "/opt/my lib/a b.so", 0x7f0000000000, true},
    {0x7f0000006010, true, "/usr/lib/other.so", 0x7f0000006000, false},  // executable only
    {0x7ffc00100100, false, "", 0, false},                               // named, but no file
    {0x10, false, "", 0, false},
    {0xffffffffffff0000, false, "", 0, false},
};

// A failed ASSERT_EQ leaves only this function, so the calling test goes on with its next case.
void check(const MapsModuleFinder& f, const Case& c, const std::string& how) {
    ASSERT_EQ(f.found(), c.found) << std::hex << c.address << " " << how;
    if (!c.found) return;
    EXPECT_STREQ(f.path(), c.path) << how;
    EXPECT_EQ(f.base(), c.base) << how;
    EXPECT_EQ(f.base_readable(), c.readable) << how;
}

// The handler reads the map in pieces, so lines may break anywhere.
TEST(DiagProcMaps, FindsModulesWhateverThePieces) {
    const std::string text = kMaps;
    for (const Case& c : kCases) {
        for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, text.size()}) {
            MapsModuleFinder f(c.address);
            for (size_t at = 0; at < text.size(); at += piece) {
                f.feed(text.data() + at, std::min(piece, text.size() - at));
            }
            f.finish();
            check(f, c, "pieces of " + std::to_string(piece));
        }
    }
}

// One finder goes through the whole table, so a result kept from a found address would show in the
// next case that expects none.
TEST(DiagProcMaps, ResetStartsOver) {
    MapsModuleFinder f;
    for (const Case& c : kCases) {
        f.reset(c.address);
        f.feed(kMaps, sizeof kMaps - 1);
        f.finish();
        check(f, c, "after reset");
    }
}

TEST(DiagProcMaps, OverlongPathIsCutNotOverrun) {
    std::string line = "1000-2000 r-xp 00000000 08:01 5 /";
    line += std::string(3 * MapsModuleFinder::kMaxLine, 'x');
    line += "\n3000-4000 r-xp 00000000 08:01 6 /next.so\n";
    MapsModuleFinder f(0x1800);
    f.feed(line.data(), line.size());
    f.finish();
    ASSERT_TRUE(f.found());
    // Strictly less, because a buffer of kMaxLine characters also has to hold the terminating
    // zero.
    EXPECT_LT(std::string(f.path()).size(), MapsModuleFinder::kMaxLine);

    // The same text with an address on the second line: the excess of the long line must be
    // dropped up to its newline, or this line would not be parsed from its start.
    MapsModuleFinder g(0x3800);
    g.feed(line.data(), line.size());
    g.finish();
    ASSERT_TRUE(g.found());
    EXPECT_STREQ(g.path(), "/next.so");
}

}  // namespace

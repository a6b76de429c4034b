// Single report lines from hand-set counters, the ordering rules and the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/report/report_fixture.h"

namespace {

// One row of the table: setup changes a fresh fixture, then the report is built with the last
// three members and searched. The members after setup have defaults, so a row names only what
// differs, but to give a later one it must also spell out those before it.
struct LineCase {
    const char* name;
    std::function<void(ReportFixture&)> setup;
    std::vector<std::string> present = {};  // whole lines
    std::vector<std::string> absent = {};   // no line begins with these
    const char* stop = "frame limit";
    double host_seconds = 4.0;
    ThreadCpuTime game_thread = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const LineCase& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<LineCase>& line_cases() {
    // Built on the first call, so the suite registration below can use the table during static
    // initialization without depending on the order of other globals.
    static const std::vector<LineCase> cases = {
        {"frame limit after ten frames",
         [](ReportFixture& f) {
             // The guest runs 200000000 cycles a second: 33333334 cycles are 0.167 s, and over 0.5
             // s of host time that is a ratio of 0.33, printed as 0.3x.
             f.system.ctx.cycles = 33333334;
             f.system.ctx.pc = 0x8C010000;
             f.system.spg.frame_count = 10;
         },
         {"stop: frame limit", "guest: 0.167 s (33333334 cycles), 10 frames, pc 0x8c010000",
          "host: 0.50 s (0.3x real time)"},
         {"game thread:"},
         "frame limit",
         0.5},
        {"no host time gives a ratio of 0",
         [](ReportFixture& f) { f.system.ctx.cycles = 200000000; },
         {"guest: 1.000 s (200000000 cycles), 0 frames, pc 0x00000000",
          "host: 0.00 s (0.0x real time)"},
         {},
         "time limit",
         0.0},
        {"game thread line once its cycles were stored",
         [](ReportFixture&) {},
         {"game thread: 1.500 G CPU cycles"},
         {},
         "frame limit",
         4.0,
         {1500000000, CpuTimeUnit::cycles}},
        {"game thread CPU time where the host counts no cycles",
         [](ReportFixture&) {},
         {"game thread: 1.500 s CPU time"},
         {"game thread: 1.500 G"},
         "frame limit",
         4.0,
         {1500000000, CpuTimeUnit::nanoseconds}},
        {"interrupts and task switches",
         [](ReportFixture& f) {
             f.system.interrupts = 77;
             f.system.max_nesting = 3;
             f.system.traps = 4;
             f.system.task_switches = 1;
             // An entry holds the pc and sp being left, then the pc and sp being entered.
             f.system.task_switch_log = {{0x8C001234, 0x8C00F000, 0x8C005678, 0x8C00E000}};
         },
         {"interrupts delivered: 77 (max nesting 3), traps: 4", "task-switching RTEs: 1",
          "  rte from pc 0x8c001234 sp 0x8c00f000 -> pc 0x8c005678 sp 0x8c00e000"}},
        {"system calls in byte order of their names",
         [](ReportFixture& f) {
             // Byte order puts capitals before the underscore and that before small letters: B is
             // 0x42, _ is 0x5F, a is 0x61. A name that is a prefix of another comes first, so a
             // precedes a.x.
             f.bios.counters = {{"b", 1}, {"B", 2}, {"a.x", 3}, {"a", 4}, {"_", 5}};
             f.bios.gdrom_sectors_read = 9;
         },
         {"syscalls: B=2 _=5 a=4 a.x=3 b=1", "GD-ROM sectors read: 9"}},
        {"no system calls", [](ReportFixture&) {}, {"syscalls:", "GD-ROM sectors read: 0"}},
        {"a list that only ended, a list never used",
         [](ReportFixture& f) {
             // Either field alone is enough to bring out a list's line, although the parameter
             // count isn't printed in it. Lists whose counters are all zero get no line.
             f.pvr.list_stats[korvid::pvr::list_punch_through].ends = 1;
             f.pvr.list_stats[korvid::pvr::list_opaque_mod].parameters = 2;
         },
         {"  opaque-mod: 0 polygons, 0 sprites, 0 modvols, 0 vertices, 0 ends",
          "  punch-through: 0 polygons, 0 sprites, 0 modvols, 0 vertices, 1 ends"},
         {"  opaque:", "  translucent:", "  translucent-mod:"}},
        {"display-list data dropped at the list's bound",
         [](ReportFixture& f) { f.pvr.ta_blocks_dropped = 3; },
         {"  TA chunks dropped: 3 (a display list keeps at most 2097152 words)"}},
        {"no memory card, no refused transfer, nothing dropped",
         [](ReportFixture&) {},
         {"ch2 DMA: 0 transfers (0 TA bytes, 0 texture bytes, 0 refused), 0 sort-DMA starts, 0 "
          "manual DMAC transfers"},
         {"memory card:", "  first refused:", "  last refused:", "  TA chunks dropped:"}},
        {"maple counts in ascending address and command order",
         [](ReportFixture& f) {
             // Set out of order on purpose. Entries with a zero count are left out, but address 00
             // is listed like the others once it has a count.
             f.bus.frames_by_recipient[0x40] = 2;
             f.bus.frames_by_recipient[0x00] = 1;
             f.bus.frames_by_recipient[0x20] = 3;
             f.bus.frames_by_command[0xFF] = 4;
             f.bus.frames_by_command[0x09] = 5;
         },
         {"maple frames by recipient: 00:1 20:3 40:2", "maple frames by command: 09:5 ff:4",
          "maple: 0 transfers, 0 frames, 0 to empty ports, 0 pad polls"}},
        {"changes 8 equal bytes apart share a range",
         [](ReportFixture& f) {
             // The changed bytes are 8 addresses apart, the widest distance that still joins them.
             // The range runs from 0x64 to the byte after 0x6c, so its printed end is exclusive
             // and its 9 bytes include the equal ones between.
             f.ram(f.link_address + 100)[0] ^= 1;
             f.ram(f.link_address + 108)[0] ^= 1;
         },
         {"image bytes changed in RAM: 1 range(s)", "  0x8c010064..0x8c01006d (9 bytes)"}},
        {"changes 9 equal bytes apart do not",
         [](ReportFixture& f) {
             // With a distance of 10 each change gets its own range of one byte.
             f.ram(f.link_address + 100)[0] ^= 1;
             f.ram(f.link_address + 110)[0] ^= 1;
         },
         {"image bytes changed in RAM: 2 range(s)", "  0x8c010064..0x8c010065 (1 bytes)",
          "  0x8c01006e..0x8c01006f (1 bytes)"}},
        {"a change 9 bytes past the last starts a range",
         [](ReportFixture& f) {
             // A distance of 9 is the smallest that splits. Together with the row for a distance
             // of 8 this pins the limit from both sides.
             f.ram(f.link_address + 100)[0] ^= 1;
             f.ram(f.link_address + 109)[0] ^= 1;
         },
         {"image bytes changed in RAM: 2 range(s)", "  0x8c010064..0x8c010065 (1 bytes)",
          "  0x8c01006d..0x8c01006e (1 bytes)"}},
        {"an empty image changes nothing and matches nothing",
         [](ReportFixture& f) {
             // RAM keeps the pattern copied at construction, but with no image there is nothing to
             // compare it with. The target is still counted and listed; only its match line is
             // missing.
             f.image.clear();
             f.system.untranslated_targets.record(f.link_address, 4, false);
         },
         {"image bytes changed in RAM: 0 range(s)", "untranslated call targets: 1",
          "0x8c010000 r4 x1"},
         {"  0x8c010000:"}},
        {"no sound processor",
         [](ReportFixture&) {},
         {"G2 DMA: 0 transfers (0 bytes, 0 to sound RAM), 0 refused",
          "AICA: arm7 held at pc 0x00000000, 0 samples, 0 ARM instructions, 0 FIQs, 0 SWIs, 0 "
          "undefined, 0 timer irqs, 0 SH-4 irq raises, 0 channel writes, 0 dsp writes (0 to its "
          "work registers); mixer: 0 key-ons, 0 channels active, 0 of 0 samples non-zero, dsp "
          "stopped; SCPU sh4->arm 0, arm->sh4 0; reg writes sh4 0 arm 0"}},
        {"holly status with its summary bits",
         [](ReportFixture& f) {
             // In the expected ISTNRM of c0000008 the 8 is vblank_in itself, and the two top bits
             // sum up the external and the error interrupt raised next. Only the external one
             // shows in ISTEXT.
             f.system.holly_intc.raise(korvid::holly::irq::vblank_in);
             f.system.holly_intc.raise(korvid::holly::irq::ext_aica);
             f.system.holly_intc.raise(korvid::holly::irq::err_g2_refused);
             f.system.holly_intc.iml2ext = 0x11;
             f.system.holly_intc.iml6ext = 0x66;
         },
         {"holly: ISTNRM c0000008 ISTEXT 00000002 IML2NRM 00000000 IML4NRM 00000000 IML6NRM "
          "00000000 IML2EXT 00000011 IML4EXT 00000000 IML6EXT 00000066; GD-ROM DMA irq clear"}},
        {"untranslated target still where the image put it",
         [](ReportFixture& f) {
             // Target 0x200 in an image of 0x1000 bytes leaves 0xE00, or 3584, bytes that still
             // agree with RAM. As they lie at their own link address, the report names no
             // relocation. Two records of one target make one line with x2 and count as 2 in the
             // heading.
             f.system.untranslated_targets.record(f.link_address + 0x200, 4, false);
             f.system.untranslated_targets.record(f.link_address + 0x200, 4, false);
             f.system.untranslated_calls = {{f.link_address + 0x200, 0x8C010010}};
         },
         {"untranslated call targets: 2", "0x8c010200 r4 x2", "  0x8c010200 called from 0x8c010010",
          "  0x8c010200: in the image, 3584 bytes of it, but discovery never reached it (add to "
          "[functions] extra)"}},
        {"untranslated target in code copied to low RAM",
         [](ReportFixture& f) {
             // The destination lies below the link address, so the copy leaves the image's own
             // place in RAM unchanged.
             std::memcpy(f.ram(0x8C004000), f.image.data() + 0x400, 0x40);
             f.ram(0x8C004040)[0] = static_cast<std::uint8_t>(~f.image[0x440]);
             f.system.untranslated_targets.record(0x8C004000, 4, false);
         },
         {"  0x8c004000: bytes match the image at 0x8c010400 for 64 bytes (relocation source = "
          "0x8c010400, dest = 0x8c004000)"}},
        {"bytes found only at an odd image offset do not match",
         [](ReportFixture& f) {
             // The routine starts at the odd offset 0x301, and matches are tried from even offsets
             // only, as SH-4 instructions are two bytes long and aligned. The target is listed
             // without a match line.
             std::memcpy(f.ram(0x8C005000), f.image.data() + 0x301, 0x40);
             f.system.untranslated_targets.record(0x8C005000, 4, false);
         },
         {"0x8c005000 r4 x1"},
         {"  0x8c005000:"}},
        {"of two places in the image the longer match wins",
         [](ReportFixture& f) {
             // Offsets 0x400 and 0x600 now share their first 32 bytes, which already makes a valid
             // match at 0x400. RAM goes on with the bytes after 0x600, so only the later place
             // reaches 64, and it must win although it is found second.
             std::memcpy(f.image.data() + 0x600, f.image.data() + 0x400, 32);
             std::memcpy(f.ram(0x8C005000), f.image.data() + 0x600, 0x40);
             f.ram(0x8C005040)[0] = static_cast<std::uint8_t>(~f.image[0x640]);
             f.system.untranslated_targets.record(0x8C005000, 4, false);
         },
         {"  0x8c005000: bytes match the image at 0x8c010600 for 64 bytes (relocation source = "
          "0x8c010600, dest = 0x8c005000)"}},
        {"of two equal matches the first wins",
         [](ReportFixture& f) {
             std::memcpy(f.image.data() + 0x600, f.image.data() + 0x400, 32);
             // The byte after the 32 shared ones is v at 0x420, v + 1 at 0x620 and, below, v + 2
             // in RAM. These stay distinct even when they wrap past 255, so both matches stop at
             // exactly 32 and the lower offset decides.
             f.image[0x620] = static_cast<std::uint8_t>(f.image[0x420] + 1);
             std::memcpy(f.ram(0x8C005000), f.image.data() + 0x600, 32);
             f.ram(0x8C005020)[0] = static_cast<std::uint8_t>(f.image[0x420] + 2);
             f.system.untranslated_targets.record(0x8C005000, 4, false);
         },
         {"  0x8c005000: bytes match the image at 0x8c010400 for 32 bytes (relocation source = "
          "0x8c010400, dest = 0x8c005000)"}},
        {"untranslated target in another mirror of the image",
         [](ReportFixture& f) { f.system.untranslated_targets.record(0xAC010200, 4, false); },
         {"  0xac010200: bytes match the image at 0x8c010200 for 3584 bytes (relocation source "
          "= 0x8c010200, dest = 0xac010200)"}},
        {"a match is never grown past the end of RAM",
         [](ReportFixture& f) {
             // Exactly 32 bytes of RAM remain from here, the shortest length that counts as a
             // match. The image goes on after offset 0x30, but there is no RAM left to compare it
             // with.
             std::memcpy(f.ram(0x8CFFFFE0), f.image.data() + 0x10, 32);
             f.system.untranslated_targets.record(0x8CFFFFE0, 4, false);
         },
         {"  0x8cffffe0: bytes match the image at 0x8c010010 for 32 bytes (relocation source = "
          "0x8c010010, dest = 0x8cffffe0)"}},
        {"targets outside RAM or too near its end have no match line",
         [](ReportFixture& f) {
             // These 16 bytes do equal the image, but RAM ends before the 32 that a match needs.
             std::memcpy(f.ram(0x8CFFFFF0), f.image.data() + 0x10, 16);
             f.system.untranslated_targets.record(0x8CFFFFF0, 4, false);
             f.system.untranslated_targets.record(0xA0000000, 4, false);
             // The low 24 bits are those of 0x8C010200, inside the image. Masking the address
             // without checking its region first would report a match here.
             f.system.untranslated_targets.record(0x10010200, 4, false);
         },
         {"untranslated call targets: 3", "0x10010200 r4 x1", "0x8cfffff0 r4 x1",
          "0xa0000000 r4 x1"},
         {"  0x8cfffff0:", "  0xa0000000:", "  0x10010200:"}},
        {"unmapped accesses sorted by address, reads first",
         [](ReportFixture& f) {
             // The write at 0x00800000 is recorded before the read, yet the read is listed first.
             // The heading counts all 4 accesses, while the two equal writes share one line with
             // x2.
             f.system.memory.faults.record(0x00800000, 4, true);
             f.system.memory.faults.record(0x00400000, 1, false);
             f.system.memory.faults.record(0x00800000, 4, false);
             f.system.memory.faults.record(0x00800000, 4, true);
         },
         {"unmapped memory accesses: 4", "0x00400000 r1 x1", "0x00800000 r4 x1",
          "0x00800000 w4 x2"}},
    };
    return cases;
}

class ReportLines : public ::testing::TestWithParam<LineCase> {};

// Runs one row: set up, build the report, then look for the wanted lines in any order and for
// unwanted beginnings. The checks are EXPECTs, so one run shows every line that is wrong.
TEST_P(ReportLines, Lines) {
    const LineCase& c = GetParam();
    ReportFixture f;
    c.setup(f);
    const std::string text = f.report(c.stop, c.host_seconds, c.game_thread);
    const std::vector<std::string> lines = split_lines(text);
    for (const std::string& want : c.present) {
        // Compares whole lines, so extra text before or after the wanted words counts as missing.
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
            << "missing line \"" << want << "\" in:\n"
            << text;
    }
    for (const std::string& prefix : c.absent) {
        for (const std::string& line : lines) {
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // exactly when the line begins with the prefix.
            EXPECT_NE(line.rfind(prefix, 0), 0u) << "unexpected line \"" << line << "\"";
        }
    }
    // Checked on the text itself, because split_lines gives the same lines with or without a final
    // break.
    EXPECT_EQ(text.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportLines, ::testing::ValuesIn(line_cases()),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, so "no memory card" would become no_memory_card. Row names
                             // must still differ after this replacement, or the suite is rejected.
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 // The cast matters where char is signed, since isalnum is
                                 // undefined for negative values other than EOF.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The lines following the one that equals `heading`, as long as they begin with `prefix`.
std::vector<std::string> lines_after(const std::string& text, const std::string& heading,
                                     const std::string& prefix) {
    const std::vector<std::string> lines = split_lines(text);
    auto it = std::find(lines.begin(), lines.end(), heading);
    std::vector<std::string> found;
    // A missing heading gives an empty list, which the callers catch by asserting the size before
    // they use front() or back().
    if (it == lines.end()) return found;
    for (++it; it != lines.end() && it->rfind(prefix, 0) == 0; ++it) found.push_back(*it);
    return found;
}

TEST(ReportLimits, TaskSwitchLogShowsTheFirstEightInOrder) {
    ReportFixture f;
    f.system.task_switches = 10;
    for (std::uint32_t i = 0; i < 10; ++i) {
        // The index is part of each value, so a line tells which entry it came from. The eighth
        // and last one shown has i = 7, hence pc 0x8c020007 and sp 0x00000007.
        f.system.task_switch_log.push_back({0x8C020000 + i, 0x8CFF0000 + i, 0x8C030000 + i, i});
    }
    const std::vector<std::string> shown =
        lines_after(f.report(), "task-switching RTEs: 10", "  rte from");
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front(),
              "  rte from pc 0x8c020000 sp 0x8cff0000 -> pc 0x8c030000 sp 0x00000000");
    EXPECT_EQ(shown.back(),
              "  rte from pc 0x8c020007 sp 0x8cff0007 -> pc 0x8c030007 sp 0x00000007");
}

TEST(ReportLimits, UntranslatedCallsShowTheFirstThirtyTwoInCallOrder) {
    ReportFixture f;
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Call order and address order are opposite here, so a list sorted the wrong way can't
        // pass. The last call shown is i = 31: 0x8C300000 - 0x1F00 is 0x8c2fe100, called from
        // 0x8C010000 + 62, or 0x8c01003e.
        const std::uint32_t target = 0x8C300000 - 0x100 * i;  // descending: call order kept
        f.system.untranslated_targets.record(target, 4, false);
        f.system.untranslated_calls.push_back({target, 0x8C010000 + 2 * i});
    }
    const std::string text = f.report();
    // The first target has the highest address, so its line closes the sorted target list and
    // serves as the heading of the calls that follow. Their indent tells them from target lines.
    const std::vector<std::string> calls = lines_after(text, "0x8c300000 r4 x1", "  0x");
    ASSERT_EQ(calls.size(), 32u);
    EXPECT_EQ(calls.front(), "  0x8c300000 called from 0x8c010000");
    EXPECT_EQ(calls.back(), "  0x8c2fe100 called from 0x8c01003e");
    // The targets themselves are listed in ascending address order, all forty of them.
    const std::vector<std::string> targets =
        lines_after(text, "untranslated call targets: 40", "0x");
    ASSERT_EQ(targets.size(), 40u);
    // The lowest target is i = 39: 0x8C300000 - 0x2700.
    EXPECT_EQ(targets.front(), "0x8c2fd900 r4 x1");
    EXPECT_EQ(targets.back(), "0x8c300000 r4 x1");
}

TEST(ReportLimits, ThirtyChangeRangesShowTwentyFour) {
    ReportFixture f;
    // Changes 64 bytes apart are too far from each other to join. The heading still counts all 30,
    // and the last of the 24 shown is i = 23, at offset 23 * 0x40 = 0x5c0.
    for (std::uint32_t i = 0; i < 30; ++i) f.ram(f.link_address + 0x40 * i)[0] ^= 0x80;
    const std::vector<std::string> shown =
        lines_after(f.report(), "image bytes changed in RAM: 30 range(s)", "  0x");
    ASSERT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown.front(), "  0x8c010000..0x8c010001 (1 bytes)");
    EXPECT_EQ(shown.back(), "  0x8c0105c0..0x8c0105c1 (1 bytes)");
}

TEST(ReportLimits, ImagePastTheEndOfRamIsComparedUpToIt) {
    // The image first fills RAM exactly to its end. It is enlarged only afterwards, so its second
    // half has no counterpart in RAM and mustn't add a range.
    ReportFixture f(0x8CFFF800, 0x800);
    f.image.resize(0x1000, 0xEE);  // half of it would lie beyond RAM
    // The last byte of RAM is changed, so the comparison has to reach it and then stop; the
    // exclusive end is printed as 0x8d000000.
    f.ram(0x8CFFFFFF)[0] ^= 1;
    const std::vector<std::string> shown =
        lines_after(f.report(), "image bytes changed in RAM: 1 range(s)", "  0x");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "  0x8cffffff..0x8d000000 (1 bytes)");
}

// The guest's rounding mode (toward zero here) neither shapes the report nor is lost by it.
TEST(ReportLimits, DecimalsRoundToNearestWhateverTheGuestLeft) {
    ReportFixture f;
    f.system.ctx.cycles = 33333334;
    std::fesetround(FE_TOWARDZERO);
    // Two values tell the modes apart: 0.16666667 s would be cut to 0.166 and 0.001999999 G to
    // 0.001 if the guest's rounding toward zero were in effect.
    const std::string text = f.report("time limit", 0.5, {1999999, CpuTimeUnit::cycles});
    const int mode = std::fegetround();
    // Put back before the checks, because a failing ASSERT returns at once and would leave later
    // tests with the changed mode.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(mode, FE_TOWARDZERO);
    const std::vector<std::string> lines = split_lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "guest: 0.167 s (33333334 cycles), 0 frames, pc 0x00000000");
    EXPECT_EQ(lines[2], "host: 0.50 s (0.3x real time)");
    EXPECT_EQ(lines[3], "game thread: 0.002 G CPU cycles");
}

// A piece longer than its 512-byte buffer is cut, but its line still ends.
TEST(ReportLimits, OverlongLineIsCutAndStillEnds) {
    ReportFixture f;
    const std::string stop(600, 'x');
    const std::vector<std::string> lines = split_lines(f.report(stop.c_str()));
    ASSERT_GE(lines.size(), 2u);
    // The label takes 6 bytes and the text 504, which leaves 2 of the 512 for the line break and
    // the terminating zero.
    EXPECT_EQ(lines[0], "stop: " + std::string(504, 'x'));
    // The guest and host lines belong to the same piece and fall beyond the cut, so the next piece
    // follows directly.
    EXPECT_EQ(lines[1], "interrupts delivered: 0 (max nesting 0), traps: 0");
}

}  // namespace

// The KORVID_AICA_PROBE trace, in a process of its own: the switch is read once, at the first
// probe point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/sound/aica/voice.h"
#include "tests/support/files/scratch.h"

namespace {

using korvid::test::configure;
using korvid::test::fill16;
using korvid::test::key;
using korvid::test::SoundRig;
using korvid::test::Voice;

TEST(AicaProbe, TracesTheWindowOfSamples) {
    korvid::test::ScratchDir dir;
    const std::string file = dir.file("probe.txt");
    // Set before the rig exists, because a probe point reached first would fix the switch without
    // it. The value names a window covering samples 2 and 3.
    setenv("KORVID_AICA_PROBE", ("2,2," + file).c_str(), 1);

    SoundRig rig;
    fill16(rig, 0x10000, 100, 1000);
    configure(rig, Voice{.channel = 3});
    // Samples 0 and 1 pass before the window, so the writes made by configure leave no lines in
    // the trace.
    rig.ticks(2);
    key(rig, 3, true);
    rig.ticks(1);
    rig.w8(0x80 * 3 + 0x25, 0x0E);  // DISDL 14
    rig.ticks(1);
    rig.w8(0x80 * 3 + 0x25, 0x0F);  // after the window
    rig.ticks(2);
    // Flushes every open output stream, so the trace can be read back while its file is still
    // open.
    std::fflush(nullptr);

    // DISDL 14 is one step, 3 dB, below full: 1000 / sqrt(2) = 707. The byte written to odd offset
    // +25 is shown in the high half, as 0E00.
    EXPECT_EQ(korvid::test::read_text(file),
              "    write ch03 +00 size 2 -> C201 (before sample 2)\n"
              "  ch03 fmt0 lp1 CA     0 LSA     0 LEA   100 s0   1000 s1   1000 fp    0 aeg 640/0 "
              "TL   0 flt0 L      0 R      0 dsp       0\n"
              "sample 2 dry 0 0 dsp 0 0\n"
              "    write ch03 +25 size 1 -> 0E00 (before sample 3)\n"
              "    changed ch03 +25: 0F -> 0E\n"
              "  ch03 fmt0 lp1 CA     1 LSA     0 LEA   100 s0   1000 s1   1000 fp    0 aeg   0/1 "
              "TL   0 flt0 L    707 R    707 dsp       0\n"
              "sample 3 dry 707 707 dsp 0 0\n");
}

}  // namespace

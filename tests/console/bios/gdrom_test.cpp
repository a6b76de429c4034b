/*
 * Drives the BIOS GD-ROM calls directly through registers, without guest code, against a disc
 * whose bytes can be computed. A command is queued by function 0, started by the main-loop
 * function 2 and followed with function 1, which returns its state and fills four status words.
 * Reads take simulated time, so the tests move the cycle counter to just before and exactly on a
 * deadline. Parameters, status and data sit at fixed, separate RAM addresses.
 */
#include <gtest/gtest.h>

#include "console/disc/toc.h"
#include "tests/console/bios/bios_fixture.h"
#include "tests/console/bios/pattern_disc.h"

namespace korvid::hle::test {
namespace {

constexpr std::uint32_t params_at = 0x8C200000;
constexpr std::uint32_t status_at = 0x8C200100;
constexpr std::uint32_t buffer = 0x8C300000;
constexpr std::uint32_t first_lba = 45000;

class Gdrom : public BiosTest {
protected:
    void SetUp() override {
        BiosTest::SetUp();
        bios.disc = &disc;
    }

    // The function number goes in r7. r6 is 0 for GD-ROM calls; 0xFFFFFFFF there selects the
    // miscellaneous calls, which the last test uses.
    std::uint32_t call(std::uint32_t fn, std::uint32_t r4 = 0, std::uint32_t r5 = 0) {
        set_regs(r4, r5, 0, fn);
        bios.gdrom_call(system.ctx, system.memory);
        return system.ctx.r[0];
    }
    // Returns the request id, or 0 if the command is refused. The parameter block is rewritten in
    // either case.
    std::uint32_t send(std::uint32_t command, std::uint32_t p0 = 0, std::uint32_t p1 = 0,
                       std::uint32_t p2 = 0, std::uint32_t p3 = 0) {
        const std::uint32_t p[4] = {p0, p1, p2, p3};
        for (int i = 0; i < 4; ++i) system.memory.write32(params_at + 4 * i, p[i]);
        return call(0, command, params_at);
    }
    // Returns 1 while the request is pending, 2 once when it is done, then 0; a refused command
    // gives fail. Status word 2 holds the transferred size for reads.
    std::uint32_t check(std::uint32_t id) { return call(1, id, status_at); }
    std::uint32_t status(int i) { return word(status_at + 4 * i); }
    // Sends a command, runs it with one main-loop call and checks it.
    std::uint32_t run(std::uint32_t command, std::uint32_t p0 = 0, std::uint32_t p1 = 0,
                      std::uint32_t p2 = 0, std::uint32_t p3 = 0) {
        std::uint32_t id = send(command, p0, p1, p2, p3);
        EXPECT_NE(id, 0u);
        call(2);
        return check(id);
    }
    // The next call sees this cycle count: every call adds its 300 cycles first.
    void advance_to(std::uint64_t cycles) { system.ctx.cycles = cycles - 300; }
    bool irq_raised() { return system.holly_intc.is_raised(holly::irq::gdrom_dma_end); }
    // The ASSERT ends this helper at the first wrong byte, but the calling test goes on.
    void expect_sectors(std::uint32_t address, std::uint32_t lba, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count * 2048; ++i) {
            ASSERT_EQ(ram(address)[i], pattern_byte(lba + i / 2048, i % 2048)) << i;
        }
    }

    PatternDisc disc{first_lba, 2000, 2000};
};

TEST_F(Gdrom, OneSectorReadCompletesAfter4096Cycles) {
    std::uint32_t id = send(16, first_lba + 150 + 7, 1, buffer);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(check(id), 1u);  // queued, not started
    // The main-loop call adds its 300 cycles before it starts the read, so the 4096 cycles count
    // from here.
    std::uint64_t start = system.ctx.cycles + 300;
    call(2);
    advance_to(start + 4095);
    EXPECT_EQ(check(id), 1u);
    EXPECT_FALSE(irq_raised());
    advance_to(start + 4096);
    EXPECT_EQ(check(id), 2u);
    EXPECT_EQ(status(0), 0u);
    EXPECT_EQ(status(2), 2048u);
    EXPECT_TRUE(irq_raised());
    expect_sectors(buffer, first_lba + 7, 1);
    EXPECT_EQ(check(id), 0u);  // done is reported once
    EXPECT_EQ(check(id), 0u);
    EXPECT_EQ(bios.gdrom_sectors_read, 1u);
    EXPECT_EQ(call(5), 0u);  // the DMA-end call clears the interrupt
    EXPECT_FALSE(irq_raised());
}

TEST_F(Gdrom, HundredSectorsInTwentySteps) {
    std::uint32_t id = send(17, first_lba + 150, 100, buffer);
    call(2);
    std::uint64_t start = system.scheduler.now;
    std::uint64_t expected = start;
    for (int step = 1; step <= 20; ++step) {
        // Each step moves five sectors. The first 19 are 1,000,000 cycles apart; the last comes
        // after 5 * 4096 = 20480.
        expected += step < 20 ? 1000000 : 20480;
        EXPECT_EQ(system.scheduler.deadlines[bios.gdrom_event], expected) << step;
        advance_to(expected - 1);
        EXPECT_EQ(check(id), 1u);
        // One cycle before a deadline just the earlier steps count: at step 3 that is 2 * 5 * 2048
        // = 20480 bytes.
        EXPECT_EQ(status(2), std::uint32_t(step - 1) * 5 * 2048) << step;
        advance_to(expected);
        // With 0 as the status address, the words at status_at keep their values from the check
        // before.
        call(1, id, 0);
        EXPECT_EQ(bios.gdrom.remaining, 100u - 5 * step);
    }
    EXPECT_EQ(check(id), 0u);  // the status call at the last step returned 2 already
    // The last check inside the loop left 194560 here, so 204800 shows that a call returning 0
    // still fills the status words.
    EXPECT_EQ(status(2), 100u * 2048);
    expect_sectors(buffer, first_lba, 100);
    EXPECT_EQ(bios.gdrom_sectors_read, 100u);
}

TEST_F(Gdrom, SendWhileBusyIsRefused) {
    std::uint32_t id = send(16, first_lba + 150, 3, buffer);
    call(2);
    // This refused send overwrites the parameter block, yet the running read must still deliver to
    // buffer, so its parameters were taken over earlier.
    EXPECT_EQ(send(19, 1, buffer + 0x10000), 0u);
    EXPECT_EQ(bios.gdrom.command, 16u);
    advance_to(system.ctx.cycles + 3 * 4096);
    EXPECT_EQ(check(id), 2u);
    expect_sectors(buffer, first_lba, 3);
    // The refused command used up no id, so this one gets 2.
    EXPECT_EQ(send(40, buffer), 2u);  // idle again: the next id
}

// With nothing to transfer there is no wait: the main-loop call itself finishes the request and
// raises the interrupt.
TEST_F(Gdrom, ZeroSectorReadCompletesAtOnce) {
    std::uint32_t id = send(16, first_lba + 150, 0, buffer);
    call(2);
    EXPECT_TRUE(irq_raised());
    EXPECT_EQ(check(id), 2u);
    EXPECT_EQ(status(2), 0u);
    EXPECT_EQ(ram(buffer)[0], 0);
    EXPECT_EQ(bios.gdrom_sectors_read, 0u);
}

// Without a disc the read still takes its time and reports all 4096 bytes. Just the miss counter
// and the untouched 0xEE fill show that no data came.
TEST_F(Gdrom, MissingSectorsAreCountedAndLeaveRamAlone) {
    bios.disc = nullptr;
    std::memset(ram(buffer), 0xEE, 2 * 2048);
    std::uint32_t id = send(16, first_lba + 150, 2, buffer);
    call(2);
    advance_to(system.ctx.cycles + 2 * 4096);
    EXPECT_EQ(check(id), 2u);
    EXPECT_EQ(status(2), 4096u);
    EXPECT_EQ(bios.counters["gdrom.read_miss"], 2u);
    EXPECT_EQ(bios.gdrom_sectors_read, 2u);
    for (std::uint32_t i = 0; i < 2 * 2048; ++i) ASSERT_EQ(ram(buffer)[i], 0xEE);
}

TEST_F(Gdrom, DestinationAtTheEndOfRamStaysInsideRam) {
    // The second half of the sector runs past the 16 MB and follows the mirror to offset 0.
    std::memset(system.memory.main_ram, 0, 4096);
    // The address lies 1024 bytes before the end of RAM, so bytes 1024 to 2047 of the sector land
    // at offset 0.
    std::uint32_t id = send(16, first_lba + 150 + 3, 1, 0x8CFFFC00);
    call(2);
    advance_to(system.ctx.cycles + 4096);
    EXPECT_EQ(check(id), 2u);
    for (std::uint32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(system.memory.main_ram[0xFFFC00 + i], pattern_byte(first_lba + 3, i)) << i;
        ASSERT_EQ(system.memory.main_ram[i], pattern_byte(first_lba + 3, 1024 + i)) << i;
    }
    EXPECT_EQ(system.memory.main_ram[1024], 0);
    // The wrapped half must not spill into video memory either.
    for (std::uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(system.memory.vram[i], 0) << i;
}

TEST_F(Gdrom, DestinationOutsideRamUsesMemoryWrites) {
    std::uint32_t id = send(16, first_lba + 150, 1, 0xA4001000);  // video memory
    call(2);
    advance_to(system.ctx.cycles + 4096);
    EXPECT_EQ(check(id), 2u);
    for (std::uint32_t i = 0; i < 2048; ++i) {
        ASSERT_EQ(system.memory.vram[0x1000 + i], pattern_byte(first_lba, i)) << i;
    }
}

TEST_F(Gdrom, TrackedWritesSeeTheSectors) {
    system.memory.track_writes = true;
    system.memory.select_fast_paths();
    std::uint32_t id = send(16, first_lba + 150, 1, buffer);
    call(2);
    // Taken after the main-loop call, so the parameter writes of send are not in the difference.
    // The sector then counts as 2048 / 4 = 512 word writes.
    std::uint64_t writes = system.memory.write_count;
    advance_to(system.ctx.cycles + 4096);
    EXPECT_EQ(check(id), 2u);
    EXPECT_EQ(system.memory.write_count, writes + 512 + 4);  // the sector, then the status
    expect_sectors(buffer, first_lba, 1);
}

TEST_F(Gdrom, TableOfContents) {
    EXPECT_EQ(run(19, 1, buffer), 2u);
    EXPECT_EQ(status(2), 408u);
    std::uint32_t toc[gdrom::toc_words];
    gdrom::build_gd_toc(disc, 1, toc);
    for (int i = 0; i < gdrom::toc_words; ++i) EXPECT_EQ(word(buffer + 4 * i), toc[i]) << i;

    bios.disc = nullptr;
    // Without a disc the command still completes, but every word of the table reads fail.
    EXPECT_EQ(run(19, 0, buffer + 0x1000), 2u);
    for (int i = 0; i < gdrom::toc_words; ++i) EXPECT_EQ(word(buffer + 0x1000 + 4 * i), fail);
}

TEST_F(Gdrom, DriveStatus) {
    EXPECT_EQ(call(4, buffer), 0u);
    EXPECT_EQ(word(buffer), 1u);
    EXPECT_EQ(word(buffer + 4), 0x80u);
    // Drive status answers at once, without a request, and follows the disc pointer: removing the
    // disc changes the first word from 1 to 7.
    bios.disc = nullptr;
    call(4, buffer);
    EXPECT_EQ(word(buffer), 7u);
    EXPECT_EQ(word(buffer + 4), 0u);
}

TEST_F(Gdrom, VersionText) {
    EXPECT_EQ(run(40, buffer), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ram(buffer)), 16), "GDC Version 1.1\x02");
    EXPECT_EQ(ram(buffer)[16], 0);
    EXPECT_EQ(status(2), 0u);
}

TEST_F(Gdrom, ModeRequestAndSet) {
    EXPECT_EQ(run(30, buffer), 2u);
    // The reported size is 10 although four whole words, 16 bytes, are written.
    EXPECT_EQ(status(2), 10u);
    const std::uint32_t defaults[4] = {0, 0xE10, 0x19, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(word(buffer + 4 * i), defaults[i]);
    EXPECT_EQ(run(31, 1, 2, 3, 4), 2u);
    EXPECT_EQ(run(30, buffer + 0x100), 2u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(word(buffer + 0x100 + 4 * i), i + 1);
    call(3);  // init restores the defaults
    EXPECT_EQ(bios.gdrom.mode[1], 0xE10u);
}

TEST_F(Gdrom, Subcode) {
    std::memset(ram(buffer), 0xAA, 256);
    EXPECT_EQ(run(34, 0, 1, buffer), 2u);
    EXPECT_EQ(status(2), 1u);
    EXPECT_EQ(bytes(buffer, 2), (std::vector<std::uint8_t>{0, 0xAA}));
    // The second parameter is the length wanted, cut to 100 here; byte 100 keeps its 0xAA.
    EXPECT_EQ(run(34, 0, 500, buffer), 2u);
    EXPECT_EQ(status(2), 100u);
    EXPECT_EQ(ram(buffer)[0], 0);
    EXPECT_EQ(ram(buffer)[1], 1);
    EXPECT_EQ(ram(buffer)[99], 0);
    EXPECT_EQ(ram(buffer)[100], 0xAA);
}

TEST_F(Gdrom, Session) {
    PatternDisc one_track(0, 1000, 1000);
    // Three tracks with gaps between them; the last covers sectors 45000 to 49999.
    struct ThreeTracks : PatternDisc {
        ThreeTracks() : PatternDisc(0, 300, 300) {
            tracks.push_back({2, 450, 302, 2352, false});
            tracks.push_back({3, 45000, 5000, 2048, true});
        }
    } three;
    struct Case {
        gdrom::Disc* disc;
        std::uint32_t selector;
        std::vector<std::uint8_t> bytes;
    };
    // Byte 2 is a track number and bytes 3 to 5 a frame, high byte first. Selector 2 gives the
    // start of the last track, 45000 + 150 = 0xB05E; selector 0 gives the end of the disc, 50000 +
    // 150 = 0xC3E6. Selector 1, or no disc, gives track 1 at frame 150.
    const Case cases[] = {
        {&three, 2, {1, 0, 3, 0x00, 0xB0, 0x5E}},  // 45150
        {&one_track, 2, {1, 0, 1, 0, 0, 150}},
        {&three, 0, {1, 0, 3, 0x00, 0xC3, 0xE6}},      // 50000 + 150
        {&one_track, 0, {1, 0, 1, 0x00, 0x04, 0x7E}},  // 1000 + 150
        {nullptr, 0, {1, 0, 1, 0, 0, 150}},
        {&three, 1, {1, 0, 1, 0, 0, 150}},
    };
    for (const Case& c : cases) {
        bios.disc = c.disc;
        EXPECT_EQ(run(35, c.selector, buffer), 2u);
        EXPECT_EQ(status(2), 6u);
        EXPECT_EQ(bytes(buffer, 6), c.bytes) << "selector " << c.selector;
    }
}

TEST_F(Gdrom, RefusedAndCdAudioCommands) {
    // Sending an unknown command still yields an id; the refusal appears in the check, with 5 in
    // the first status word, and the drive is idle again.
    EXPECT_EQ(run(99), fail);
    EXPECT_EQ(status(0), 5u);
    EXPECT_EQ(bios.counters["gdrom.unknown_cmd"], 1u);
    EXPECT_EQ(bios.gdrom.state, 0);
    EXPECT_EQ(run(21), 2u);
    EXPECT_EQ(status(0), 0u);
    EXPECT_EQ(bios.counters["gdrom.cdda"], 1u);
    EXPECT_EQ(run(24), 2u);
}

TEST_F(Gdrom, AbortAndReset) {
    std::uint32_t id = send(16, first_lba + 150, 10, buffer);
    call(2);
    // An abort naming another request fails and leaves the running read alone.
    EXPECT_EQ(call(8, id + 1), fail);
    EXPECT_EQ(bios.gdrom.state, 1);
    EXPECT_EQ(call(8, id), 0u);
    EXPECT_EQ(bios.gdrom.state, 0);
    EXPECT_EQ(system.scheduler.deadlines[bios.gdrom_event], sched::Scheduler::never);
    // The abort cancelled the scheduled step, so even 2,000,000 cycles later nothing may reach the
    // buffer.
    advance_to(system.ctx.cycles + 2000000);
    EXPECT_EQ(check(id), 0u);
    EXPECT_EQ(ram(buffer)[0], 0);

    id = send(40, buffer);
    EXPECT_EQ(call(9), 0u);
    EXPECT_EQ(bios.gdrom.request_id, -1);
    EXPECT_EQ(check(id), 0u);
    EXPECT_EQ(call(8, id), fail);
    // Reset drops the queued request but does not restart the numbering.
    EXPECT_EQ(send(40, buffer), id + 1);
}

TEST_F(Gdrom, FunctionsAndMiscCalls) {
    struct Case {
        std::uint32_t fn, r0;
    };
    for (Case c : {Case{6, fail}, Case{7, fail}, Case{12, fail}, Case{13, fail}, Case{14, fail},
                   Case{10, 0}, Case{11, 0}, Case{3, 0}, Case{9, 0}}) {
        std::uint64_t cycles = system.ctx.cycles;
        EXPECT_EQ(call(c.fn, buffer), c.r0) << c.fn;
        EXPECT_EQ(system.ctx.cycles, cycles + 300);
    }
    // Five of the nine functions fail: four count as streaming, one as unknown.
    EXPECT_EQ(bios.counters["gdrom.streaming_unsupported"], 4u);
    EXPECT_EQ(bios.counters["gdrom.unknown_fn"], 1u);
    EXPECT_EQ(bios.counters["gdrom"], 9u);

    // These calls go to the "misc" counter, so "gdrom" stays at 9.
    for (std::uint32_t r7 : {0u, 1u, 2u}) {
        set_regs(0, 0, 0xFFFFFFFF, r7);
        bios.gdrom_call(system.ctx, system.memory);
        EXPECT_EQ(system.ctx.r[0], r7 < 2 ? 0u : fail);
    }
    EXPECT_EQ(bios.counters["misc"], 3u);
    EXPECT_EQ(bios.counters["gdrom"], 9u);
}

}  // namespace
}  // namespace korvid::hle::test

/*
 * Builds the console whose report the tests check, and splits the printed text into lines. The
 * constructor makes a repeatable pattern image and copies it into guest RAM, so the two agree
 * until a test changes either one. A test then sets counters or bytes by hand, or many at once
 * through fill_counters, and report() hands the current members to build_report. Changes made
 * after construction therefore show in the next report.
 */
#include "tests/report/report_fixture.h"

#include <algorithm>
#include <cstring>

ReportFixture::ReportFixture(std::uint32_t link, std::size_t image_size)
    : link_address(link), image(image_size) {
    // Pseudo-random bytes, so any 32 of them occur once in the image.
    std::uint32_t x = 0x12345678;
    // The seed is fixed, so two fixtures of one size hold the same image. The state wraps modulo
    // 2^32 and the byte comes from its top bits, because the low bits of such a generator repeat
    // after short periods.
    for (std::uint8_t& byte : image) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    // An image larger than the RAM above the link address fills it to the end.
    std::memcpy(
        ram(link), image.data(),
        std::min<std::size_t>(image.size(), korvid::mem::main_ram_size - (link & 0xFFFFFF)));
}

std::string ReportFixture::report(const char* stop, double host_seconds,
                                  ThreadCpuTime game_thread) const {
    // The card pointer is null until fill_counters creates a card. The image goes in as it is now,
    // so a test may edit it apart from its copy in RAM.
    return build_report(system, bios, pvr, stop, host_seconds, image, link_address, bus, pad,
                        card.get(), nullptr, g2_dma, sys_block, dmac, game_thread);
}

std::uint8_t* ReportFixture::ram(std::uint32_t address) const {
    // Keeping the low 24 bits folds the aliases together: 0x8C004000 and 0x0C004000 both give
    // offset 0x4000.
    return system.memory.main_ram + (address & 0xFFFFFF);
}

void ReportFixture::fill_counters() {
    system.ctx.cycles = 2000000000;
    system.ctx.pc = 0x8C0123AC;
    system.spg.frame_count = 600;
    system.interrupts = 1234;
    system.max_nesting = 2;
    system.traps = 5;
    system.task_switches = 3;
    system.task_switch_log = {{0x8C020000, 0x8CFFF000, 0x8C030000, 0x8CFFE000},
                              {0x8C030010, 0x8CFFE000, 0x8C020010, 0x8CFFF000},
                              {0x8C020020, 0x8CFFF000, 0x8C030020, 0x8CFFE000}};
    bios.counters = {
        {"sysinfo", 1}, {"gdrom", 40}, {"gdrom.unknown_cmd", 2}, {"font", 1}, {"flashrom", 3}};
    bios.gdrom_sectors_read = 5120;

    pvr.ta_blocks = 7000;
    pvr.list_inits = 60;
    pvr.renders = 59;
    pvr.renders_done = 58;
    pvr.frame_swaps = 57;
    pvr.texture_words = 4096;
    pvr.yuv_words = 96;
    pvr.list_stats[korvid::pvr::list_opaque] = {100, 2, 0, 400, 102, 60};
    pvr.list_stats[korvid::pvr::list_translucent] = {30, 4, 0, 120, 34, 60};
    pvr.list_stats[korvid::pvr::list_translucent_mod] = {0, 0, 3, 9, 3, 1};

    card = std::make_unique<korvid::maple::MemoryCard>();
    card->block_reads = 12;
    card->block_writes = 3;
    card->media_info_reads = 4;
    card->screen_writes = 1;
    // The counts by recipient and by command each add up to the 1220 frames set below: 600 + 20 +
    // 600 and 1200 + 20.
    bus.frames_by_recipient[0x20] = 600;
    bus.frames_by_recipient[0x01] = 20;
    bus.frames_by_recipient[0x40] = 600;
    bus.frames_by_command[0x09] = 1200;
    bus.frames_by_command[0x01] = 20;
    bus.transfers = 600;
    bus.frames = 1220;
    bus.empty_frames = 600;
    pad.pad_polls = 600;

    sys_block.transfers = 240;
    sys_block.ta_bytes = 224000;
    sys_block.texture_bytes = 65536;
    sys_block.refused = 2;
    sys_block.sort_dma_starts = 1;
    sys_block.first_refusal = {0x00008201, 0x0C100000, 0x10000000, 0x800};
    sys_block.last_refusal = {0x00008200, 0x0C200000, 0x11000000, 0x20};
    dmac.transfers = 6;

    g2_dma.transfers = 9;
    g2_dma.bytes = 18432;
    g2_dma.sound_bytes = 16384;
    g2_dma.refused = 1;

    system.holly_intc.iml6nrm = 0x00000008;
    system.holly_intc.iml4nrm = 0x00004000;
    system.holly_intc.iml2nrm = 0x00080010;
    system.holly_intc.iml4ext = 0x00000002;
    system.holly_intc.raise(korvid::holly::irq::vblank_in);
    system.holly_intc.raise(korvid::holly::irq::gdrom_dma_end);
    system.holly_intc.raise(korvid::holly::irq::ext_aica);

    // The game changed two stretches of its image and copied one routine to low RAM.
    ram(link_address + 0x100)[0] ^= 0xFF;
    // Only three equal bytes lie between this change and the one at 0x100, so they make one range;
    // the change at 0x800 makes the second.
    ram(link_address + 0x104)[0] ^= 0xFF;
    ram(link_address + 0x800)[0] ^= 0xFF;
    std::memcpy(ram(0x8C004000), image.data() + 0x400, 0x40);
    // The complement can't equal the image's byte, so the copied routine matches for exactly 64
    // bytes.
    ram(0x8C004040)[0] = static_cast<std::uint8_t>(~image[0x440]);

    system.untranslated_targets.record(0x8C004000, 4, false);
    system.untranslated_targets.record(link_address + 0x200, 4, false);
    system.untranslated_targets.record(link_address + 0x200, 4, false);
    system.untranslated_targets.record(0x8C300000, 4, false);
    system.untranslated_calls = {{link_address + 0x200, 0x8C010040},
                                 {0x8C004000, 0x8C010080},
                                 {link_address + 0x200, 0x8C010044},
                                 {0x8C300000, 0x8C004010}};

    system.memory.faults.record(0xA0600000, 4, false);
    system.memory.faults.record(0x005F7000, 2, true);
    system.memory.faults.record(0x005F7000, 2, true);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line break at the very end adds no empty line, but two in a row within the text do.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

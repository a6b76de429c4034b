/*
 * Builds the end-of-run report by handing one string through a fixed sequence of section writers,
 * each of which appends its own lines. Most sections only print counters the console kept while it
 * ran. Two of them also compare main RAM with the boot image, one to list changed bytes and one to
 * explain call targets that had no translation. Sections rely on the one before having ended its
 * last line, so the order of calls is the order of the text.
 */
#include "app/report/report.h"

#include <algorithm>

#include "app/report/aica_counters.h"
#include "app/report/image_compare.h"
#include "app/report/report_text.h"
#include "guest/runtime/host_fpu.h"

namespace {

using ull = unsigned long long;

// Turns guest cycles into guest seconds: 300000000 cycles are 1.500 s.
constexpr double guest_cycles_per_second = 200000000.0;
// Caps the printed ranges only; the heading above them still gives the full number found.
constexpr std::size_t changed_range_lines = 24;

// The per-list statistics in the order the report lists them.
struct ListName {
    korvid::pvr::ListType list;
    const char* name;
};
// The list value of an entry is also its index into the core's list_stats, so the rows here can be
// reordered without touching the lookup.
constexpr ListName list_names[] = {
    {korvid::pvr::list_opaque, "opaque"},
    {korvid::pvr::list_opaque_mod, "opaque-mod"},
    {korvid::pvr::list_translucent, "translucent"},
    {korvid::pvr::list_translucent_mod, "translucent-mod"},
    {korvid::pvr::list_punch_through, "punch-through"},
};

// Writes the stop reason and how fast the guest ran against the host. A null stop reason prints as
// an empty string, since %s must not be given a null pointer, and a host time of zero prints a
// speed of 0.0x instead of dividing by it.
void append_timing(std::string& out, const korvid::System& system, const char* stop_reason,
                   double host_seconds, ThreadCpuTime game_thread) {
    // With 300000000 cycles and 0.5 host seconds this is 1.5, and the line below shows 3.0x real
    // time.
    const double guest_seconds = static_cast<double>(system.ctx.cycles) / guest_cycles_per_second;
    append_format(out,
                  "stop: %s\nguest: %.3f s (%llu cycles), %llu frames, pc 0x%08x\nhost: %.2f s "
                  "(%.1fx real time)\n",
                  stop_reason != nullptr ? stop_reason : "", guest_seconds, ull{system.ctx.cycles},
                  ull{system.spg.frame_count}, system.ctx.pc, host_seconds,
                  host_seconds > 0 ? guest_seconds / host_seconds : 0.0);
    // Hosts without a per-thread cycle count give the thread's CPU time, named as such.
    if (game_thread.amount != 0) {
        // One scale serves both units: cycles become billions of cycles and nanoseconds become
        // seconds, so an amount of 2500000000 prints as 2.500 either way.
        const double billions = static_cast<double>(game_thread.amount) * 1e-9;
        if (game_thread.unit == CpuTimeUnit::cycles) {
            append_format(out, "game thread: %.3f G CPU cycles\n", billions);
        } else {
            append_format(out, "game thread: %.3f s CPU time\n", billions);
        }
    }
}

void append_cpu(std::string& out, const korvid::System& system, const korvid::hle::Bios& bios) {
    append_format(out, "interrupts delivered: %llu (max nesting %u), traps: %llu\n",
                  ull{system.interrupts}, system.max_nesting, ull{system.traps});
    append_format(out, "task-switching RTEs: %llu\n", ull{system.task_switches});
    // The smaller of the two bounds keeps the loop inside the log and the output within the log's
    // limit, while the line above gives the full count.
    const std::size_t switches =
        std::min(system.task_switch_log.size(), korvid::System::task_switch_log_limit);
    for (std::size_t i = 0; i < switches; ++i) {
        const korvid::System::TaskSwitch& s = system.task_switch_log[i];
        append_format(out, "  rte from pc 0x%08x sp 0x%08x -> pc 0x%08x sp 0x%08x\n", s.entry_spc,
                      s.entry_r15, s.new_spc, s.new_r15);
    }
    // The map keeps its names in ascending byte order.
    out += "syscalls:";
    // Each name is appended as a piece of its own, so the 511-character limit of append_format
    // applies to one entry and not to the whole line.
    for (const auto& [name, count] : bios.counters) {
        append_format(out, " %s=%llu", name.c_str(), ull{count});
    }
    // The leading line break ends the syscalls line, which the loop leaves open even when there
    // are no counters.
    append_format(out, "\nGD-ROM sectors read: %llu\n", ull{bios.gdrom_sectors_read});
}

void append_pvr(std::string& out, const korvid::pvr::Core& pvr) {
    append_format(out,
                  "PVR: %llu TA chunks, %llu list inits, %llu renders (%llu done), %llu frame "
                  "swaps, %llu texture words, %llu yuv words\n",
                  ull{pvr.ta_blocks}, ull{pvr.list_inits}, ull{pvr.renders}, ull{pvr.renders_done},
                  ull{pvr.frame_swaps}, ull{pvr.texture_words}, ull{pvr.yuv_words});
    // Blocks past the list's bound were counted but never reached the render hook.
    if (pvr.ta_blocks_dropped != 0) {
        append_format(out, "  TA chunks dropped: %llu (a display list keeps at most %zu words)\n",
                      ull{pvr.ta_blocks_dropped}, korvid::pvr::Core::ta_word_limit);
    }
    for (const ListName& l : list_names) {
        const korvid::pvr::Core::ListStats& s = pvr.list_stats[l.list];
        // A list that was only ended, with no parameters, is still shown; one with neither is left
        // out.
        if (s.parameters == 0 && s.ends == 0) continue;
        append_format(out, "  %s: %u polygons, %u sprites, %u modvols, %u vertices, %u ends\n",
                      l.name, s.polygons, s.sprites, s.modifier_volumes, s.vertices, s.ends);
    }
}

// Writes the heading and the non-zero entries as index:count, the index in two hex digits, so a
// count of 5 at index 32 reads " 20:5". It does not end the line; the caller has to.
void append_counts(std::string& out, const char* heading,
                   const std::array<std::uint64_t, 256>& counts) {
    out += heading;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] != 0) append_format(out, " %02x:%llu", unsigned(i), ull{counts[i]});
    }
}

void append_maple(std::string& out, const korvid::maple::Bus& bus,
                  const korvid::maple::Controller& pad, const korvid::maple::MemoryCard* card) {
    // Without a memory card the whole line is left out, rather than printed with zeros.
    if (card != nullptr) {
        append_format(out,
                      "memory card: %llu block reads, %llu block writes, %llu media-info reads, "
                      "%llu screen writes\n",
                      ull{card->block_reads}, ull{card->block_writes}, ull{card->media_info_reads},
                      ull{card->screen_writes});
    }
    // The first call leaves its line open, the second heading starts with the line break that
    // closes it, and the plain append after them closes the second.
    append_counts(out, "maple frames by recipient:", bus.frames_by_recipient);
    append_counts(out, "\nmaple frames by command:", bus.frames_by_command);
    out += "\n";
    append_format(out, "maple: %llu transfers, %llu frames, %llu to empty ports, %llu pad polls\n",
                  ull{bus.transfers}, ull{bus.frames}, ull{bus.empty_frames}, ull{pad.pad_polls});
}

void append_refusal(std::string& out, const char* which,
                    const korvid::holly::SysBlock::Refusal& r) {
    append_format(out, "  %s refused: DMAOR 0x%08x SAR2 0x%08x C2DSTAT 0x%08x C2DLEN 0x%x\n", which,
                  r.dmaor, r.sar2, r.c2dstat, r.c2dlen);
}

void append_channel2(std::string& out, const korvid::holly::SysBlock& sys_block,
                     const korvid::sh4::Dmac& dmac) {
    append_format(out,
                  "ch2 DMA: %llu transfers (%llu TA bytes, %llu texture bytes, %llu refused), "
                  "%llu sort-DMA starts, %llu manual DMAC transfers\n",
                  ull{sys_block.transfers}, ull{sys_block.ta_bytes}, ull{sys_block.texture_bytes},
                  ull{sys_block.refused}, ull{sys_block.sort_dma_starts}, ull{dmac.transfers});
    // The two refusal records are printed only when something was refused, so their unset values
    // never appear as if they had been seen.
    if (sys_block.refused != 0) {
        append_refusal(out, "first", sys_block.first_refusal);
        append_refusal(out, "last", sys_block.last_refusal);
    }
}

void append_image_changes(std::string& out, const korvid::System& system,
                          std::span<const std::uint8_t> image, std::uint32_t link_address) {
    // The ranges come back as image offsets, in ascending order; the loop below adds the link
    // address to print them as guest addresses.
    const std::vector<ChangedRange> ranges =
        changed_ranges(image, system.memory.main_ram, link_address);
    append_format(out, "image bytes changed in RAM: %zu range(s)\n", ranges.size());
    const std::size_t shown = std::min(ranges.size(), changed_range_lines);
    for (std::size_t i = 0; i < shown; ++i) {
        const ChangedRange& r = ranges[i];
        // The stored last offset is inclusive but the printed end is exclusive. Offsets 0x10 to
        // 0x13 of an image linked at 0x8c010000 print as 0x8c010010..0x8c010014 (4 bytes).
        append_format(out, "  0x%08x..0x%08x (%u bytes)\n", link_address + r.first,
                      link_address + r.last + 1, r.last - r.first + 1);
    }
}

void append_sound(std::string& out, const korvid::holly::G2Dma& g2_dma,
                  const korvid::aica::Aica* aica) {
    append_format(out, "G2 DMA: %llu transfers (%llu bytes, %llu to sound RAM), %llu refused\n",
                  ull{g2_dma.transfers}, ull{g2_dma.bytes}, ull{g2_dma.sound_bytes},
                  ull{g2_dma.refused});
    // The pointer may be null here; the defaults that come back let the line below print in full
    // without a separate case.
    const AicaCounters a = read_aica_counters(aica);
    append_format(
        out,
        "AICA: arm7 %s at pc 0x%08x, %llu samples, %llu ARM instructions, %llu FIQs, %llu SWIs, "
        "%llu undefined, %llu timer irqs, %llu SH-4 irq raises, %llu channel writes, %llu dsp "
        "writes (%llu to its work registers); mixer: %llu key-ons, %u channels active, %llu of "
        "%llu samples non-zero, dsp %s; SCPU sh4->arm %llu, arm->sh4 %llu; reg writes sh4 %llu "
        "arm %llu\n",
        a.arm7_running ? "running" : "held", a.arm7_pc, ull{a.samples}, ull{a.arm7_instructions},
        ull{a.fiqs}, ull{a.swis}, ull{a.undefined}, ull{a.timer_irqs}, ull{a.sh4_irq_raises},
        ull{a.channel_writes}, ull{a.dsp_writes}, ull{a.dsp_work_writes}, ull{a.key_ons},
        a.active_channels, ull{a.nonzero_samples}, ull{a.mixed_samples},
        a.dsp_stopped ? "stopped" : "running", ull{a.scpu_sh4_to_arm}, ull{a.scpu_arm_to_sh4},
        ull{a.sh4_reg_writes}, ull{a.arm_reg_writes});
}

void append_holly(std::string& out, const korvid::System& system) {
    using korvid::holly::Intc;
    // Register reads go through a copy, since the report leaves the console as it is.
    Intc intc = system.holly_intc;
    append_format(out,
                  "holly: ISTNRM %08x ISTEXT %08x IML2NRM %08x IML4NRM %08x IML6NRM %08x IML2EXT "
                  "%08x IML4EXT %08x IML6EXT %08x; GD-ROM DMA irq %s\n",
                  intc.read(Intc::reg_istnrm, 4), intc.read(Intc::reg_istext, 4),
                  intc.read(Intc::reg_iml2nrm, 4), intc.read(Intc::reg_iml4nrm, 4),
                  intc.read(Intc::reg_iml6nrm, 4), intc.read(Intc::reg_iml2ext, 4),
                  intc.read(Intc::reg_iml4ext, 4), intc.read(Intc::reg_iml6ext, 4),
                  intc.is_raised(korvid::holly::irq::gdrom_dma_end) ? "raised" : "clear");
}

// Lists the call targets that had no translation, then tries to explain each by finding the RAM
// bytes at the target in the boot image. A target with no match gets no further line. The log of
// unmapped memory accesses closes the report.
void append_untranslated(std::string& out, const korvid::System& system,
                         std::span<const std::uint8_t> image, std::uint32_t link_address) {
    const korvid::mem::FaultLog& targets = system.untranslated_targets;
    append_format(out, "untranslated call targets: %llu\n", ull{targets.total});
    out += targets.report();
    // As with the task switches, the loop is held to both the stored calls and their limit, while
    // the total above counts on.
    const std::size_t calls =
        std::min(system.untranslated_calls.size(), korvid::System::untranslated_call_limit);
    for (std::size_t i = 0; i < calls; ++i) {
        const korvid::System::UntranslatedCall& c = system.untranslated_calls[i];
        append_format(out, "  0x%08x called from 0x%08x\n", c.target, c.pc);
    }
    // Lets the first record through even when its address is 0, the value previous starts with.
    bool first = true;
    std::uint32_t previous = 0;
    for (const korvid::mem::FaultLog::Record& r : targets.entries()) {
        // Skips a record whose address equals that of the record just before it, so the image
        // search runs once for a group of neighbours. Equal addresses that are not adjacent would
        // each be searched.
        if (!first && r.address == previous) continue;
        first = false;
        previous = r.address;
        const std::optional<ImageMatch> match =
            find_image_match(image, system.memory.main_ram, r.address);
        if (!match) continue;
        // The address at which the matching image bytes are linked.
        const std::uint32_t p = link_address + static_cast<std::uint32_t>(match->offset);
        // Equal addresses mean the code sits where it was linked and was merely not discovered;
        // different ones mean it was copied. With a link address of 0x8c010000 and a match at
        // offset 0x2000, target 0x8c012000 takes the first branch, while target 0x8c000100 is
        // reported as a relocation with source 0x8c012000.
        if (p == r.address) {
            append_format(out,
                          "  0x%08x: in the image, %zu bytes of it, but discovery never reached it "
                          "(add to [functions] extra)\n",
                          r.address, match->length);
        } else {
            append_format(out,
                          "  0x%08x: bytes match the image at 0x%08x for %zu bytes (relocation "
                          "source = 0x%08x, dest = 0x%08x)\n",
                          r.address, p, match->length, p, r.address);
        }
    }
    append_format(out, "unmapped memory accesses: %llu\n", ull{system.memory.faults.total});
    out += system.memory.faults.report();
}

}  // namespace

// Runs the section writers in the order their text appears and returns the collected string. The
// console objects come in as const references or pointers; only card and aica are checked for null
// on the way.
std::string build_report(const korvid::System& system, const korvid::hle::Bios& bios,
                         const korvid::pvr::Core& pvr, const char* stop_reason, double host_seconds,
                         std::span<const std::uint8_t> image, std::uint32_t link_address,
                         const korvid::maple::Bus& bus, const korvid::maple::Controller& pad,
                         const korvid::maple::MemoryCard* card, const korvid::aica::Aica* aica,
                         const korvid::holly::G2Dma& g2_dma,
                         const korvid::holly::SysBlock& sys_block, const korvid::sh4::Dmac& dmac,
                         ThreadCpuTime game_thread) {
    // Named so that it lives until the return and spans the floating-point arithmetic and
    // formatting in the sections below; an unnamed temporary would be gone before the first of
    // them ran.
    const korvid::host_fpu::NearestRounding rounding;
    std::string out;
    append_timing(out, system, stop_reason, host_seconds, game_thread);
    append_cpu(out, system, bios);
    append_pvr(out, pvr);
    append_maple(out, bus, pad, card);
    append_channel2(out, sys_block, dmac);
    append_image_changes(out, system, image, link_address);
    append_sound(out, g2_dma, aica);
    append_holly(out, system);
    append_untranslated(out, system, image, link_address);
    return out;
}

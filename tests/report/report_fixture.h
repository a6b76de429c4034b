#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/report/report.h"

// A console built from its parts as the run harness builds it, with every counter at zero,
// and a boot image of `image_size` pattern bytes copied to RAM at the link address (as far as
// RAM reaches).
struct ReportFixture {
    explicit ReportFixture(std::uint32_t link = 0x8C010000, std::size_t image_size = 0x1000);

    // The report with the given stop reason and host time.
    std::string report(const char* stop = "frame limit", double host_seconds = 4.0,
                       ThreadCpuTime game_thread = {}) const;

    // RAM at a guest address of main RAM, any alias.
    std::uint8_t* ram(std::uint32_t address) const;

    // Sets every counter the report prints to a distinct value.
    void fill_counters();

    korvid::System system;
    korvid::hle::Bios bios{system};
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    korvid::sh4::Dmac dmac{system.memory, system.dma_bus};
    korvid::holly::SysBlock sys_block{dmac, system.holly_intc, system.memory, pvr, system.dma_bus};
    korvid::holly::G2Dma g2_dma{system.scheduler, system.holly_intc, system.memory, system.dma_bus};
    korvid::maple::Bus bus{system.scheduler, system.holly_intc, system.memory, system.dma_bus};
    korvid::maple::Controller pad;
    std::unique_ptr<korvid::maple::MemoryCard> card;
    std::uint32_t link_address;
    std::vector<std::uint8_t> image;
};

// The lines of a text, each without its line break.
std::vector<std::string> split_lines(const std::string& text);

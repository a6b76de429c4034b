#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/run.h"
#include "console/bios/bios.h"
#include "console/core/dmac.h"
#include "console/core/system.h"
#include "console/holly/g2_dma.h"
#include "console/holly/sys_block.h"
#include "console/maple/bus.h"
#include "console/maple/controller.h"
#include "console/maple/memory_card.h"
#include "console/pvr/core.h"

namespace korvid::aica {
class Aica;
}

// The end-of-run report from explicit inputs, game_thread being the CPU work of the thread that
// ran the guest (an amount of 0 when it was never stored); card and aica may be null.
std::string build_report(const korvid::System& system, const korvid::hle::Bios& bios,
                         const korvid::pvr::Core& pvr, const char* stop_reason, double host_seconds,
                         std::span<const std::uint8_t> image, std::uint32_t link_address,
                         const korvid::maple::Bus& bus, const korvid::maple::Controller& pad,
                         const korvid::maple::MemoryCard* card, const korvid::aica::Aica* aica,
                         const korvid::holly::G2Dma& g2_dma,
                         const korvid::holly::SysBlock& sys_block, const korvid::sh4::Dmac& dmac,
                         ThreadCpuTime game_thread);

// The end-of-run report as the run harness asks for it, with the CPU work the run body stored
// for the thread that ran the guest.
inline std::string build_report(const korvid::System& system, const korvid::hle::Bios& bios,
                                const korvid::pvr::Core& pvr, const char* stop_reason,
                                double host_seconds, std::span<const std::uint8_t> image,
                                std::uint32_t link_address, const korvid::maple::Bus& bus,
                                const korvid::maple::Controller& pad,
                                const korvid::maple::MemoryCard* card,
                                const korvid::aica::Aica* aica, const korvid::holly::G2Dma& g2_dma,
                                const korvid::holly::SysBlock& sys_block,
                                const korvid::sh4::Dmac& dmac) {
    return build_report(system, bios, pvr, stop_reason, host_seconds, image, link_address, bus, pad,
                        card, aica, g2_dma, sys_block, dmac, guest_thread_cpu_time());
}

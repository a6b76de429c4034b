#include "console/core/sh4_intc.h"

namespace korvid::sh4 {

namespace {

// Where a source's level comes from: a fixed level, or a 4-bit field of IPRA or IPRC.
enum class LevelFrom { fixed, ipra, iprc };

struct SourceInfo {
    LevelFrom from;
    std::uint32_t value;  // fixed level, or the field's shift
    std::uint32_t code;   // INTEVT
    const char* name;
};

constexpr SourceInfo sources[Intc::source_count] = {
    {LevelFrom::fixed, 6, 0x320, "IRL level 6"},  // Holly
    {LevelFrom::fixed, 4, 0x360, "IRL level 4"},  // Holly
    {LevelFrom::fixed, 2, 0x3A0, "IRL level 2"},  // Holly
    {LevelFrom::ipra, 12, 0x400, "TUNI0"},        // timer 0 underflow
    {LevelFrom::ipra, 8, 0x420, "TUNI1"},         // timer 1 underflow
    {LevelFrom::ipra, 4, 0x440, "TUNI2"},         // timer 2 underflow
    {LevelFrom::iprc, 8, 0x640, "DMTE0"},         // DMA channel 0 end
    {LevelFrom::iprc, 8, 0x660, "DMTE1"},         // DMA channel 1 end
    {LevelFrom::iprc, 8, 0x680, "DMTE2"},         // DMA channel 2 end
    {LevelFrom::iprc, 8, 0x6A0, "DMTE3"},         // DMA channel 3 end
    {LevelFrom::iprc, 8, 0x6C0, "DMAE"},          // DMA address error
    {LevelFrom::iprc, 4, 0x700, "SCIF ERI"},      // serial receive error
    {LevelFrom::iprc, 4, 0x720, "SCIF RXI"},      // serial receive
    {LevelFrom::iprc, 4, 0x740, "SCIF BRI"},      // serial break
    {LevelFrom::iprc, 4, 0x760, "SCIF TXI"},      // serial transmit
};

constexpr std::uint32_t sr_imask_shift = 4;

}  // namespace

const char* Intc::name_of(std::uint32_t code) {
    for (const SourceInfo& info : sources) {
        if (info.code == code) return info.name;
    }
    return "unknown source";
}

void Intc::set_source(std::int32_t source, bool pending) {
    if (source < 0 || source >= source_count) return;
    std::uint32_t bit = 1u << source;
    pending_mask = pending ? pending_mask | bit : pending_mask & ~bit;
}

Intc::Pending Intc::choose(std::uint32_t sr) const {
    Pending best;
    std::uint32_t imask = (sr >> sr_imask_shift) & 0xF;
    for (std::int32_t s = 0; s < source_count; ++s) {
        if (!(pending_mask & (1u << s))) continue;
        const SourceInfo& info = sources[s];
        std::uint32_t level = info.value;
        if (info.from == LevelFrom::ipra) level = (ipra >> info.value) & 0xF;
        if (info.from == LevelFrom::iprc) level = (iprc >> info.value) & 0xF;
        if (level == 0 || level <= imask) continue;
        if (best.pending && best.level >= level) continue;
        best = Pending{s, info.code, level, true};
    }
    return best;
}

std::uint32_t Intc::read(std::uint32_t address, std::uint32_t) {
    switch (address) {
        case reg_icr:
            return icr;
        case reg_ipra:
            return ipra;
        case reg_iprb:
            return iprb;
        case reg_iprc:
            return iprc;
        default:
            return 0;
    }
}

void Intc::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    auto v = static_cast<std::uint16_t>(value);
    switch (address) {
        case reg_icr:
            icr = v & 0xC380;
            break;  // NMIL, MAI, NMIB, NMIE, IRLM
        case reg_ipra:
            ipra = v;
            break;
        case reg_iprb:
            iprb = v & 0xFFF0;
            break;
        case reg_iprc:
            iprc = v;
            break;
        default:
            break;
    }
}

}  // namespace korvid::sh4

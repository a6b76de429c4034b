// A sound processor on a console of its own, driven through its SH-4 register window, with the
// samples it mixes collected (and optionally captured to a WAV file).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/core/system.h"
#include "sound/aica/aica.h"
#include "sound/aica/channel.h"

namespace korvid::test {

inline constexpr std::uint32_t aica_base = 0x00700000;

struct SoundRig {
    SoundRig() {
        aica.sample_sink = [this](std::int16_t l, std::int16_t r) { out.push_back({l, r}); };
    }

    void w16(std::uint32_t off, std::uint32_t v) { aica.write(aica_base + off, v, 2); }
    void w8(std::uint32_t off, std::uint32_t v) { aica.write(aica_base + off, v, 1); }
    std::uint32_t r16(std::uint32_t off) { return aica.read(aica_base + off, 2); }
    // The register file as stored, without read side effects.
    std::uint32_t stored16(std::uint32_t off) const {
        return aica.registers[off] | std::uint32_t{aica.registers[off + 1]} << 8;
    }
    void ticks(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) aica.sample_tick();
    }
    std::uint8_t* ram() { return system.memory.sound_ram; }
    void put16(std::uint32_t at, std::int16_t v) { std::memcpy(ram() + at, &v, 2); }

    struct Frame {
        std::int16_t left;
        std::int16_t right;
    };

    korvid::System system;
    korvid::aica::Aica aica{system.scheduler, system.holly_intc, system.memory};
    std::vector<Frame> out;
};

}  // namespace korvid::test

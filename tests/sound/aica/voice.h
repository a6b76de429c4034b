// Channel set-up through the register window, with the register layout written out here rather
// than taken from the code under test.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tests/sound/aica/sound_rig.h"

namespace korvid::test {

struct Voice {
    uint32_t channel = 0;
    uint32_t start = 0x10000;  // SA, bytes
    uint32_t pcms = 0;         // 0 16-bit, 1 8-bit, 2 ADPCM, 3 ADPCM long stream
    bool noise = false;
    bool loop = true;
    uint32_t lsa = 0;
    uint32_t lea = 100;
    uint32_t oct = 0;  // 4-bit field, 8-15 negative
    uint32_t fns = 0;
    uint32_t ar = 31;
    uint32_t d1r = 0;
    uint32_t d2r = 0;
    uint32_t dl = 0;
    uint32_t rr = 31;
    uint32_t krs = 15;
    bool lpslnk = false;
    uint32_t lfo = 0;  // register 0x1C as written
    uint32_t imxl = 0;
    uint32_t isel = 0;
    uint32_t disdl = 15;
    uint32_t dipan = 0;
    uint32_t tl = 0;
    bool voff = false;
    bool filter = false;  // false sets LPOFF
    uint32_t q = 4;
};

inline uint32_t channel_base(uint32_t channel) {
    return 0x80 * channel;
}

inline void configure(SoundRig& rig, const Voice& v) {
    const uint32_t b = channel_base(v.channel);
    rig.w16(b + 0x00, (v.noise ? 1u << 10 : 0) | (v.loop ? 1u << 9 : 0) | v.pcms << 7 |
                          ((v.start >> 16) & 0x7F));
    rig.w16(b + 0x04, v.start & 0xFFFF);
    rig.w16(b + 0x08, v.lsa);
    rig.w16(b + 0x0C, v.lea);
    rig.w16(b + 0x10, v.d2r << 11 | v.d1r << 6 | v.ar);
    rig.w16(b + 0x14, (v.lpslnk ? 1u << 14 : 0) | v.krs << 10 | v.dl << 5 | v.rr);
    rig.w16(b + 0x18, v.oct << 11 | v.fns);
    rig.w16(b + 0x1C, v.lfo);
    rig.w16(b + 0x20, v.imxl << 4 | v.isel);
    rig.w16(b + 0x24, v.disdl << 8 | v.dipan);
    rig.w16(b + 0x28, v.tl << 8 | (v.voff ? 0x40 : 0) | (v.filter ? 0 : 0x20) | v.q);
}

// KYONB set or cleared on the channel, then KYONEX.
inline void key(SoundRig& rig, uint32_t channel, bool on) {
    const uint32_t b = channel_base(channel);
    const uint32_t play = rig.stored16(b);
    rig.w16(b, ((on ? play | 0x4000 : play & ~0x4000u)) | 0x8000);
}

// Every sound-RAM sample at start holds `value` (16-bit PCM).
inline void fill16(SoundRig& rig, uint32_t start, uint32_t count, int16_t value) {
    for (uint32_t i = 0; i < count; ++i) rig.put16(start + 2 * i, value);
}

// A voice on a constant sample (16-bit, at its start, as far as its loop reaches), keyed on.
inline void play_constant(SoundRig& rig, const Voice& v, int16_t value) {
    fill16(rig, v.start, std::max(v.lsa, v.lea) + 1, value);
    configure(rig, v);
    key(rig, v.channel, true);
}

}  // namespace korvid::test

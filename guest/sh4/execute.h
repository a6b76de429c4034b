// The interpreter's instruction step: one switch over the instruction kinds, inlined into the
// driver's loop. Only interpreter.cpp includes this file.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "guest/runtime/context.h"
#include "guest/runtime/helpers.h"
#include "guest/runtime/memory.h"
#include "guest/runtime/runtime.h"
#include "guest/sh4/decoder.h"
#include "guest/sh4/interpreter.h"

#if defined(__GNUC__)
#define KORVID_SH4_INLINE inline __attribute__((always_inline))
#else
#define KORVID_SH4_INLINE __forceinline
#endif

namespace korvid::sh4::exec {

using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

inline u32 sext8(u32 v) {
    return static_cast<u32>(static_cast<s32>(static_cast<std::int8_t>(v)));
}
inline u32 sext16(u32 v) {
    return static_cast<u32>(static_cast<s32>(static_cast<s16>(v)));
}

// Every access takes the translated code's paths, direct into RAM where they allow it.
inline u32 read8(Memory& mem, u32 a) {
    return guest_read8(mem, a);
}
inline u32 read16(Memory& mem, u32 a) {
    return guest_read16(mem, a);
}
inline u32 read32(Memory& mem, u32 a) {
    return guest_read32(mem, a);
}
inline void write8(Memory& mem, u32 a, u32 v) {
    guest_write8(mem, a, v);
}
inline void write16(Memory& mem, u32 a, u32 v) {
    guest_write16(mem, a, v);
}
inline void write32(Memory& mem, u32 a, u32 v) {
    guest_write32(mem, a, v);
}

// @Rm+ long load and @-Rn long store of the LDC/LDS/STC/STS forms.
inline u32 pop32(Memory& mem, u32& reg) {
    const u32 v = read32(mem, reg);
    reg += 4;
    return v;
}
inline void push32(Memory& mem, u32& reg, u32 v) {
    reg -= 4;
    write32(mem, reg, v);
}

inline u32 bits(float f) {
    return std::bit_cast<u32>(f);
}
inline void set_bits(float& f, u32 v) {
    f = std::bit_cast<float>(v);
}

// DRn: FRn holds the high word, FRn+1 the low word.
inline double get_dr(const GuestContext& c, int n) {
    const int k = n & 14;
    return std::bit_cast<double>((static_cast<u64>(bits(c.fr[k])) << 32) | bits(c.fr[k + 1]));
}
inline void set_dr(GuestContext& c, int n, double v) {
    const int k = n & 14;
    const u64 b = std::bit_cast<u64>(v);
    set_bits(c.fr[k], static_cast<u32>(b >> 32));
    set_bits(c.fr[k + 1], static_cast<u32>(b));
}

// The pair an SZ=1 FMOV names: bit 0 selects XDn (the other bank) over DRn.
inline u64 get_pair(const GuestContext& c, int n) {
    const float* bank = (n & 1) ? c.xf : c.fr;
    const int k = n & 14;
    return (static_cast<u64>(bits(bank[k])) << 32) | bits(bank[k + 1]);
}
inline void set_pair(GuestContext& c, int n, u64 v) {
    float* bank = (n & 1) ? c.xf : c.fr;
    const int k = n & 14;
    set_bits(bank[k], static_cast<u32>(v >> 32));
    set_bits(bank[k + 1], static_cast<u32>(v));
}

// FTRC: toward zero, NaN and values below the range give 0x80000000, above it 0x7FFFFFFF.
inline u32 truncate_to_s32(double v) {
    if (std::isnan(v)) return 0x80000000u;
    if (v >= 2147483648.0) return 0x7FFFFFFFu;
    if (v <= -2147483648.0) return 0x80000000u;
    return static_cast<u32>(static_cast<s32>(v));
}

// One instruction that is not a branch.
KORVID_SH4_INLINE void execute(GuestContext& c, Memory& mem, u32 addr, const Sh4Instruction& i) {
    u32* const R = c.r;
    const int n = i.n;
    const int m = i.m;
    switch (i.op) {
#define KORVID_OP(kind) case op::kind:
#define KORVID_NEXT break
#include "guest/sh4/ops_arith.inc"
#include "guest/sh4/ops_fpu.inc"
#include "guest/sh4/ops_system.inc"
#include "guest/sh4/ops_transfer.inc"
#undef KORVID_OP
#undef KORVID_NEXT
        default:
            // Undecoded opcodes, LDTLB, LDC to SGR, and branches, which the driver handles.
            unimplemented_instruction(c, i.raw, addr);
    }
}

}  // namespace korvid::sh4::exec

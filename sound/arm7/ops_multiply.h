// Multiplies: 32-bit MUL and MLA, 64-bit UMULL, UMLAL, SMULL and SMLAL. The early-terminating
// multiplier takes one cycle per significant byte of Rs.
#pragma once

#include "sound/arm7/ops_common.h"

namespace korvid::aica::arm_ops {

// Bytes of Rs the multiplier looks at: leading bytes that only repeat the sign (or, unsigned,
// are zero) are skipped.
inline u32 multiplier_bytes_signed(u32 rs) {
    const u32 magnitude = rs ^ static_cast<u32>(static_cast<s32>(rs) >> 31);
    return magnitude <= 0xFF ? 1 : magnitude <= 0xFFFF ? 2 : magnitude <= 0xFFFFFF ? 3 : 4;
}
inline u32 multiplier_bytes_unsigned(u32 rs) {
    return rs <= 0xFF ? 1 : rs <= 0xFFFF ? 2 : rs <= 0xFFFFFF ? 3 : 4;
}

// MUL{S} Rd, Rm, Rs / MLA{S} Rd, Rm, Rs, Rn
template <bool Accumulate, bool S>
u32 multiply(Arm7& s, u32 op) {
    const u32 rm = s.r[op & 15], rs = s.r[field(op, 8)], rn = s.r[field(op, 12)];
    u32 result = rm * rs;
    if constexpr (Accumulate) result += rn;
    s.r[field(op, 16)] = result;
    if constexpr (S) set_nz(s, result);
    return 1 + (Accumulate ? 1 : 0) + multiplier_bytes_signed(rs);
}

// UMULL UMLAL SMULL SMLAL{S} RdLo, RdHi, Rm, Rs
template <bool Signed, bool Accumulate, bool S>
u32 multiply_long(Arm7& s, u32 op) {
    const u32 rm = s.r[op & 15], rs = s.r[field(op, 8)];
    const u32 lo_reg = field(op, 12), hi_reg = field(op, 16);
    u64 result;
    if constexpr (Signed)
        result = static_cast<u64>(static_cast<s64>(static_cast<s32>(rm)) *
                                  static_cast<s64>(static_cast<s32>(rs)));
    else
        result = static_cast<u64>(rm) * rs;
    if constexpr (Accumulate) result += (static_cast<u64>(s.r[hi_reg]) << 32) | s.r[lo_reg];
    s.r[lo_reg] = static_cast<u32>(result);
    s.r[hi_reg] = static_cast<u32>(result >> 32);  // after RdLo, so RdHi wins when they match
    if constexpr (S) {
        s.n = (result >> 63) != 0;
        s.z = result == 0;
    }
    return 1 + (Accumulate ? 1 : 0) +
           (Signed ? multiplier_bytes_signed(rs) : multiplier_bytes_unsigned(rs));
}

}  // namespace korvid::aica::arm_ops

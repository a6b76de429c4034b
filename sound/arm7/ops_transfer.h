// Single transfers: LDR, STR, LDRB, STRB and their T forms, the signed loads LDRSB and LDRSH,
// and the swaps.
#pragma once

#include "sound/arm7/ops_common.h"

namespace korvid::aica::arm_ops {

// LDR STR LDRB STRB{T} Rd, [Rn, +/-offset]{!} and Rd, [Rn], +/-offset, where the offset is a
// 12-bit immediate or Rm shifted by an immediate amount.
template <bool RegisterOffset, u32 ShiftType, bool Pre, bool Up, bool Byte, bool WriteBack,
          bool Load>
u32 transfer(Arm7& s, u32 op) {
    u32 offset;
    if constexpr (RegisterOffset) {
        bool carry = s.c;
        offset = shift_by_immediate<ShiftType>(s.r[op & 15], (op >> 7) & 31, carry);
    } else {
        offset = op & 0xFFF;
    }
    const u32 rn = field(op, 16), rd = field(op, 12);
    const u32 base = s.r[rn];
    const u32 indexed = Up ? base + offset : base - offset;
    const u32 address = Pre ? indexed : base;
    constexpr bool writes_back = !Pre || WriteBack;

    if constexpr (Load) {
        const u32 value = Byte ? load8(s, address) : load32(s, address);
        if constexpr (writes_back) s.r[rn] = indexed;
        // LDRT with an immediate offset, like LDRB, only fills the r15 slot.
        constexpr bool jumps = !Byte && (Pre || !WriteBack || RegisterOffset);
        if (jumps && rd == 15) {
            s.pc = value & ~3u;
            return 6;
        }
        s.r[rd] = value;
        return 4;
    } else {
        if constexpr (Pre && WriteBack) s.r[rn] = indexed;  // Rd = Rn stores the new address
        const u32 value = s.r[rd];
        if constexpr (Byte)
            store8(s, address, value);
        else
            store32(s, address, value);
        if constexpr (!Pre) s.r[rn] = indexed;
        return 3;
    }
}

// LDRSB LDRSH Rd, [Rn, +/-offset]{!} and Rd, [Rn], +/-offset, the offset an 8-bit immediate
// or Rm.
template <bool Pre, bool Up, bool Immediate, bool WriteBack, bool Half>
u32 load_signed(Arm7& s, u32 op) {
    const u32 offset = Immediate ? (((op >> 4) & 0xF0) | (op & 0xF)) : s.r[op & 15];
    const u32 rn = field(op, 16);
    const u32 base = s.r[rn];
    const u32 indexed = Up ? base + offset : base - offset;
    const u32 address = Pre ? indexed : base;
    u32 value;
    if constexpr (Half)
        value = static_cast<u32>(static_cast<s32>(load16(s, address & ~1u) << 16) >> 16);
    else
        value = static_cast<u32>(static_cast<s32>(load8(s, address) << 24) >> 24);
    if constexpr (!Pre || WriteBack) s.r[rn] = indexed;
    s.r[field(op, 12)] = value;
    return 4;
}

// SWP Rd, Rm, [Rn] / SWPB Rd, Rm, [Rn]
template <bool Byte>
u32 swap(Arm7& s, u32 op) {
    const u32 address = s.r[field(op, 16)];
    const u32 source = s.r[op & 15];
    if constexpr (Byte) {
        const u32 value = load8(s, address);
        store8(s, address, source);
        s.r[field(op, 12)] = value;
    } else {
        const u32 value = load32(s, address);
        store32(s, address, source);
        s.r[field(op, 12)] = value;
    }
    return 0;
}

}  // namespace korvid::aica::arm_ops

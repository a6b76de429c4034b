// Pieces every instruction family shares: register access, the memory paths bound to the
// core, the barrel shifter and the flag arithmetic.
#pragma once

#include <bit>
#include <cstdint>

#include "sound/arm7/access.h"
#include "sound/arm7/arm7.h"

namespace korvid::aica {

// The interpreter's way to the core's private sound-RAM pointer.
struct Arm7Ops {
    static std::uint8_t* ram(Arm7& s) { return s.ram_; }
};

namespace arm_ops {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

enum Shift : u32 { lsl = 0, lsr = 1, asr = 2, ror = 3 };

inline u32 field(u32 op, int low) {
    return (op >> low) & 15;
}

inline u32 load8(Arm7& s, u32 a) {
    return access::read8(Arm7Ops::ram(s), *s.bus, a);
}
inline u32 load16(Arm7& s, u32 a) {
    return access::read16(Arm7Ops::ram(s), *s.bus, a);
}
inline u32 load32(Arm7& s, u32 a) {
    return access::read32(Arm7Ops::ram(s), *s.bus, a);
}
inline u32 load32_aligned(Arm7& s, u32 a) {
    return access::read32_aligned(Arm7Ops::ram(s), *s.bus, a);
}
inline void store8(Arm7& s, u32 a, u32 v) {
    access::write8(Arm7Ops::ram(s), *s.bus, a, v);
}
inline void store32(Arm7& s, u32 a, u32 v) {
    access::write32(Arm7Ops::ram(s), *s.bus, a, v);
}

inline void set_nz(Arm7& s, u32 result) {
    s.n = (result >> 31) != 0;
    s.z = result == 0;
}

// a + b + carry_in with the carry and overflow out; subtraction is a + ~b + 1.
inline u32 add_with_carry(u32 a, u32 b, u32 carry_in, bool& carry, bool& overflow) {
    const u64 wide = static_cast<u64>(a) + b + carry_in;
    const u32 result = static_cast<u32>(wide);
    carry = (wide >> 32) != 0;
    overflow = ((~(a ^ b) & (a ^ result)) >> 31) != 0;
    return result;
}

// Shift by an immediate amount 0-31, where LSR #0 and ASR #0 mean #32 and ROR #0 is RRX.
// carry holds C on entry and the shifter carry on return (kept when the shift has none).
template <u32 Type>
inline u32 shift_by_immediate(u32 value, u32 amount, bool& carry) {
    if constexpr (Type == lsl) {
        if (amount == 0) return value;
        carry = (value >> (32 - amount)) & 1;
        return value << amount;
    } else if constexpr (Type == lsr) {
        if (amount == 0) {
            carry = value >> 31;
            return 0;
        }
        carry = (value >> (amount - 1)) & 1;
        return value >> amount;
    } else if constexpr (Type == asr) {
        if (amount == 0) {
            carry = value >> 31;
            return static_cast<u32>(static_cast<s32>(value) >> 31);
        }
        carry = (value >> (amount - 1)) & 1;
        return static_cast<u32>(static_cast<s32>(value) >> amount);
    } else {
        if (amount == 0) {
            const u32 result = (static_cast<u32>(carry) << 31) | (value >> 1);
            carry = value & 1;
            return result;
        }
        carry = (value >> (amount - 1)) & 1;
        return std::rotr(value, static_cast<int>(amount));
    }
}

// Shift by the bottom byte of a register: 0 leaves value and carry, 32 and above shift
// everything out (ROR by a multiple of 32 leaves the value and carries bit 31).
template <u32 Type>
inline u32 shift_by_register(u32 value, u32 amount, bool& carry) {
    if (amount == 0) return value;
    if constexpr (Type == lsl) {
        if (amount < 32) {
            carry = (value >> (32 - amount)) & 1;
            return value << amount;
        }
        carry = amount == 32 ? (value & 1) : 0;
        return 0;
    } else if constexpr (Type == lsr) {
        if (amount < 32) {
            carry = (value >> (amount - 1)) & 1;
            return value >> amount;
        }
        carry = amount == 32 ? (value >> 31) : 0;
        return 0;
    } else if constexpr (Type == asr) {
        if (amount < 32) {
            carry = (value >> (amount - 1)) & 1;
            return static_cast<u32>(static_cast<s32>(value) >> amount);
        }
        carry = value >> 31;
        return static_cast<u32>(static_cast<s32>(value) >> 31);
    } else {
        const u32 rotate = amount & 31;
        if (rotate == 0) {
            carry = value >> 31;
            return value;
        }
        carry = (value >> (rotate - 1)) & 1;
        return std::rotr(value, static_cast<int>(rotate));
    }
}

// Rotated 8-bit immediate of data processing and MSR.
inline u32 rotated_immediate(u32 op) {
    return std::rotr(op & 0xFF, static_cast<int>((op >> 7) & 0x1E));
}

// The status word comes back from the current mode's SPSR (in USR and SYS only its mode).
inline void restore_status(Arm7& s) {
    s.switch_mode(s.spsr & Arm7::psr_mode, false);
}

inline bool is_user_or_system(u32 mode) {
    return mode == Arm7::mode_usr || mode == Arm7::mode_sys;
}

}  // namespace arm_ops
}  // namespace korvid::aica

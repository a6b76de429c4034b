// Block transfers: LDM and STM in their four address orders, with write-back and the ^ forms
// (user-mode registers, or with r15 loaded, the status word from the SPSR).
#pragma once

#include <array>

#include "sound/arm7/ops_common.h"

namespace korvid::aica::arm_ops {

inline constexpr std::array<std::uint8_t, 256> bit_counts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (u32 i = 0; i < 256; ++i) counts[i] = static_cast<std::uint8_t>(std::popcount(i));
    return counts;
}();

// The user-mode copy of a register, as the ^ forms without r15 see it.
inline u32& user_register(Arm7& s, u32 index) {
    if (index >= 8 && index <= 12 && s.mode == Arm7::mode_fiq) return s.fiq_bank.r8_12[index - 8];
    if (index == 13 && !is_user_or_system(s.mode)) return s.usr_bank.r13;
    if (index == 14 && !is_user_or_system(s.mode)) return s.usr_bank.r14;
    return s.r[index];
}

// LDM STM{IA,IB,DA,DB} Rn{!}, {list}{^}
template <bool Pre, bool Up, bool User, bool WriteBack, bool Load>
u32 block_transfer(Arm7& s, u32 op) {
    const u32 list = op & 0xFFFF;
    if (list == 0) return 2;
    const u32 count = bit_counts[list & 0xFF] + bit_counts[list >> 8];
    const u32 rn = field(op, 16);
    const u32 base = s.r[rn];
    const u32 aligned = base & ~3u;
    u32 address;
    if constexpr (Up)
        address = Pre ? aligned + 4 : aligned;
    else
        address = Pre ? aligned - 4 * count : aligned - 4 * count + 4;
    const u32 written_back = Up ? base + 4 * count : base - 4 * count;
    const u32 cost = 2 + 2 * count;

    if constexpr (Load) {
        const bool loads_pc = (list & 0x8000) != 0;
        const bool user_bank = User && !loads_pc;
        for (u32 i = 0, rest = list; rest; ++i, rest >>= 1) {
            if (!(rest & 1)) continue;
            const u32 value = load32_aligned(s, address);
            address += 4;
            if (i == 15)
                s.pc = value & ~3u;
            else if (user_bank)
                user_register(s, i) = value;
            else
                s.r[i] = value;
        }
        // A base in the list keeps the loaded value.
        if (WriteBack && !(list & (1u << rn))) s.r[rn] = written_back;
        if (loads_pc) {
            if constexpr (User) restore_status(s);
            return cost + 1;
        }
    } else {
        // The base is written back once the first register is stored, so a base that is not
        // the lowest listed register stores its new value.
        bool first = true;
        for (u32 i = 0, rest = list; rest; ++i, rest >>= 1) {
            if (!(rest & 1)) continue;
            u32 value = User ? user_register(s, i) : s.r[i];
            if (i == 15) value += 4;  // the PC is stored as the instruction's address + 12
            store32(s, address, value);
            address += 4;
            if (WriteBack && first) s.r[rn] = written_back;
            first = false;
        }
    }
    return cost;
}

}  // namespace korvid::aica::arm_ops

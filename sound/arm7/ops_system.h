// Status transfers, branches, the software interrupt and the undefined instruction.
#pragma once

#include "sound/arm7/ops_common.h"

namespace korvid::aica::arm_ops {

// MRS Rd, CPSR / MRS Rd, SPSR
template <bool Saved>
u32 mrs(Arm7& s, u32 op) {
    s.r[field(op, 12)] = Saved ? s.spsr : s.pack_cpsr();
    return 0;
}

// MSR CPSR_<fields>, Rm|#imm / MSR SPSR_<fields>, Rm|#imm
template <bool Saved, bool Immediate>
u32 msr(Arm7& s, u32 op) {
    const u32 value = Immediate ? rotated_immediate(op) : s.r[op & 15];
    u32 byte_mask = 0;
    if (op & (1u << 16)) byte_mask |= 0x000000FF;  // c: control
    if (op & (1u << 17)) byte_mask |= 0x0000FF00;  // x: extension
    if (op & (1u << 18)) byte_mask |= 0x00FF0000;  // s: status
    if (op & (1u << 19)) byte_mask |= 0xFF000000;  // f: flags
    if constexpr (Saved) {
        if (s.mode > Arm7::mode_usr && s.mode < Arm7::mode_sys)
            s.spsr = (s.spsr & ~byte_mask) | (value & byte_mask);
    } else {
        const u32 old = s.pack_cpsr();
        if (s.mode == Arm7::mode_usr) byte_mask &= 0xFF000000;  // user code sets only flags
        const u32 updated = ((old & ~byte_mask) | (value & byte_mask)) | 0x10;
        s.switch_mode(updated & Arm7::psr_mode, false);
        s.cpsr = updated;
        s.unpack_cpsr();
    }
    return 0;
}

// B target / BL target
template <bool Link>
u32 branch(Arm7& s, u32 op) {
    const u32 offset = static_cast<u32>(static_cast<s32>(op << 8) >> 6);
    if constexpr (Link) s.r[14] = s.pc;
    s.pc = s.pc + 4 + offset;  // A + 8 + offset, pc already being A + 4
    return 3;
}

// SWI #comment
inline u32 software_interrupt(Arm7& s, u32) {
    const u32 return_address = s.pc;
    ++s.swis;
    s.switch_mode(Arm7::mode_svc, true);
    s.r[14] = return_address;
    s.irq_enabled = false;
    s.pack_cpsr();
    s.pc = Arm7::vector_swi;
    return 3;
}

inline u32 undefined(Arm7& s, u32) {
    s.undefined_instruction();
    return 0;
}

}  // namespace korvid::aica::arm_ops

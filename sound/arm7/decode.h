// Instruction classes of the sound CPU by their 12-bit decode index: instruction bits 27-20
// become index bits 11-4 and bits 7-4 become index bits 3-0.
#pragma once

#include <cstdint>

namespace korvid::aica {

enum class ArmClass : std::uint8_t {
    data_immediate,  // ADD r0, r1, #imm
    data_shift_imm,  // ADD r0, r1, r2, LSL #n
    data_shift_reg,  // ADD r0, r1, r2, LSL r3
    mrs,             // MRS r0, CPSR / SPSR
    msr_register,    // MSR CPSR_fc, r0
    msr_immediate,   // MSR CPSR_f, #imm
    multiply,        // MUL r0, r1, r2 / MLA r0, r1, r2, r3
    multiply_long,   // UMULL, UMLAL, SMULL, SMLAL RdLo, RdHi, Rm, Rs
    swap,            // SWP r0, r1, [r2] / SWPB
    load_signed,     // LDRSB / LDRSH r0, [r1, ...]
    transfer_imm,    // LDR / STR / LDRB / STRB r0, [r1, #imm]
    transfer_reg,    // LDR / STR / LDRB / STRB r0, [r1, r2, LSL #n]
    block,           // LDM / STM r0!, {list}^
    branch,          // B / BL target
    swi,             // SWI #comment
    undefined,       // everything else: halfword transfers, BX, coprocessor, v5 and later
};

constexpr std::uint32_t decode_index(std::uint32_t instruction) {
    return ((instruction >> 16) & 0xFF0) | ((instruction >> 4) & 0xF);
}

constexpr ArmClass classify(std::uint32_t index) {
    const std::uint32_t hi = index >> 4;  // instruction bits 27-20
    const std::uint32_t lo = index & 15;  // instruction bits 7-4
    switch (hi >> 5) {
        case 0:
            if ((lo & 0b1001) == 0b1001) {
                if (lo == 0b1001) {
                    if ((hi & 0xFC) == 0x00) return ArmClass::multiply;
                    if ((hi & 0xF8) == 0x08) return ArmClass::multiply_long;
                    if ((hi & 0xFB) == 0x10) return ArmClass::swap;
                    return ArmClass::undefined;
                }
                // Of the halfword space only the signed loads exist.
                if (lo != 0b1011 && (hi & 1)) return ArmClass::load_signed;
                return ArmClass::undefined;
            }
            if ((hi & 0xF9) == 0x10) {  // the test operations without S
                if (lo != 0) return ArmClass::undefined;
                return (hi & 2) ? ArmClass::msr_register : ArmClass::mrs;
            }
            return (lo & 1) ? ArmClass::data_shift_reg : ArmClass::data_shift_imm;
        case 1:
            if ((hi & 0xFB) == 0x30) return ArmClass::undefined;
            if ((hi & 0xFB) == 0x32) return ArmClass::msr_immediate;
            return ArmClass::data_immediate;
        case 2:
            return ArmClass::transfer_imm;
        case 3:
            return (lo & 1) ? ArmClass::undefined : ArmClass::transfer_reg;
        case 4:
            return ArmClass::block;
        case 5:
            return ArmClass::branch;
        case 6:
            return ArmClass::undefined;  // coprocessor transfers
        default:
            return (hi & 0x10) ? ArmClass::swi : ArmClass::undefined;
    }
}

}  // namespace korvid::aica

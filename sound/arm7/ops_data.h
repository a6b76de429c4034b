// Data processing: the sixteen ALU operations over an immediate, an immediate shift or a
// register shift, and the status restore when they write r15 with S.
#pragma once

#include "sound/arm7/ops_common.h"

namespace korvid::aica::arm_ops {

enum Alu : u32 {
    op_and,
    op_eor,
    op_sub,
    op_rsb,
    op_add,
    op_adc,
    op_sbc,
    op_rsc,
    op_tst,
    op_teq,
    op_cmp,
    op_cmn,
    op_orr,
    op_mov,
    op_bic,
    op_mvn,
};

enum class Operand { immediate, shift_immediate, shift_register };

constexpr bool is_logical(u32 alu) {
    return alu == op_and || alu == op_eor || alu == op_tst || alu == op_teq || alu == op_orr ||
           alu == op_mov || alu == op_bic || alu == op_mvn;
}
constexpr bool is_test(u32 alu) {
    return alu >= op_tst && alu <= op_cmn;
}

// Rd = 15: a jump, with S also a return from an exception (the status word from the SPSR).
inline u32 data_write_pc(Arm7& s, u32 result, bool set_flags) {
    s.pc = result & ~3u;
    if (!set_flags) return 0;
    restore_status(s);
    return 1;
}

// Rd = 15 with a test operation: flags from the result, then the SPSR, then on at the r15
// value, skipping what follows.
inline u32 data_test_pc(Arm7& s) {
    restore_status(s);
    s.pc = s.r[15] & ~3u;
    return 1;
}

// AND EOR SUB RSB ADD ADC SBC RSC TST TEQ CMP CMN ORR MOV BIC MVN{S} Rd, Rn, <operand>
template <u32 Op, bool S, Operand Kind, u32 ShiftType>
u32 data_processing(Arm7& s, u32 op) {
    constexpr u32 extra = Kind == Operand::shift_register ? 1 : 0;
    constexpr bool shifter_carry = S && is_logical(Op);
    bool carry = s.c;
    u32 b;
    if constexpr (Kind == Operand::immediate) {
        b = rotated_immediate(op);
        if constexpr (shifter_carry) {
            if (op & 0xF00) carry = b >> 31;
        }
    } else if constexpr (Kind == Operand::shift_immediate) {
        b = shift_by_immediate<ShiftType>(s.r[op & 15], (op >> 7) & 31, carry);
    } else {
        // The shift amount is read first; r15 reads 4 further on for Rn and Rm.
        const u32 amount = s.r[field(op, 8)] & 0xFF;
        s.r[15] += 4;
        b = shift_by_register<ShiftType>(s.r[op & 15], amount, carry);
    }
    const u32 a = s.r[field(op, 16)];
    const u32 rd = field(op, 12);

    u32 result;
    bool overflow = s.v;
    if constexpr (Op == op_and || Op == op_tst)
        result = a & b;
    else if constexpr (Op == op_eor || Op == op_teq)
        result = a ^ b;
    else if constexpr (Op == op_orr)
        result = a | b;
    else if constexpr (Op == op_mov)
        result = b;
    else if constexpr (Op == op_bic)
        result = a & ~b;
    else if constexpr (Op == op_mvn)
        result = ~b;
    else if constexpr (Op == op_sub || Op == op_cmp)
        result = add_with_carry(a, ~b, 1, carry, overflow);
    else if constexpr (Op == op_rsb)
        result = add_with_carry(b, ~a, 1, carry, overflow);
    else if constexpr (Op == op_add || Op == op_cmn)
        result = add_with_carry(a, b, 0, carry, overflow);
    else if constexpr (Op == op_adc)
        result = add_with_carry(a, b, s.c, carry, overflow);
    else if constexpr (Op == op_sbc)
        result = add_with_carry(a, ~b, s.c, carry, overflow);
    else
        result = add_with_carry(b, ~a, s.c, carry, overflow);  // RSC

    if constexpr (is_test(Op)) {
        set_nz(s, result);
        s.c = carry;
        if constexpr (!is_logical(Op)) s.v = overflow;
        if (rd == 15) return extra + data_test_pc(s);
    } else {
        if (rd == 15) return extra + data_write_pc(s, result, S);
        s.r[rd] = result;
        if constexpr (S) {
            set_nz(s, result);
            s.c = carry;
            if constexpr (!is_logical(Op)) s.v = overflow;
        }
    }
    return extra;
}

}  // namespace korvid::aica::arm_ops

// Inline access to the decoder's lookup table for the interpreter's hot loop.
#pragma once

#include <cstdint>

#include "guest/sh4/decoder.h"

namespace korvid::sh4::detail {

// Entry = 1 + row index of the first fitting pattern, or 0.
extern std::uint8_t decode_lookup[65536];
extern const Sh4Pattern* const decode_rows;

// Builds the lookup table once; safe against concurrent first calls.
void ensure_decode_table();

inline bool delay_slot(Sh4Op kind) {
    switch (kind) {
        case op::bf_s:
        case op::bt_s:
        case op::bra:
        case op::braf:
        case op::bsr:
        case op::bsrf:
        case op::jmp:
        case op::jsr:
        case op::rts:
        case op::rte:
            return true;
        default:
            return false;
    }
}

// Decodes with the table already built.
inline Sh4Instruction decode_built(std::uint16_t opcode) {
    Sh4Instruction insn{};
    insn.raw = opcode;
    const std::uint8_t entry = decode_lookup[opcode];
    if (entry == 0) return insn;
    const Sh4Pattern& row = decode_rows[entry - 1];
    insn.op = row.op;
    insn.flag = row.flag;
    const std::uint8_t hi = (opcode >> 8) & 15;
    const std::uint8_t mid = (opcode >> 4) & 15;
    switch (row.form) {
        case 1:
            insn.n = hi;
            break;
        case 2:
            insn.m = hi;
            break;
        case 3:
            insn.n = hi;
            insn.m = mid;
            break;
        case 4:
            insn.n = hi;
            insn.m = mid;
            insn.imm = opcode & 15;
            break;
        case 5:
            insn.m = mid;
            insn.imm = opcode & 15;
            break;
        case 6:
            insn.n = hi;
            insn.imm = static_cast<std::int8_t>(opcode & 0xFF);
            break;
        case 7:
            insn.n = hi;
            insn.imm = opcode & 0xFF;
            break;
        case 8:
        case 10:
            insn.imm = static_cast<std::int8_t>(opcode & 0xFF);
            break;
        case 9:
            insn.imm = opcode & 0xFF;
            break;
        case 11:
            insn.imm =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(opcode & 0xFFF) << 20) >> 20;
            break;
        case 12:
            insn.n = hi;
            insn.bank = mid & 7;
            break;
        case 13:
            insn.m = hi;
            insn.bank = mid & 7;
            break;
        case 14:
            insn.n = ((opcode >> 10) & 3) * 4;
            insn.m = ((opcode >> 8) & 3) * 4;
            break;
        case 15:
            insn.n = ((opcode >> 10) & 3) * 4;
            break;
        default:
            break;
    }
    return insn;
}

}  // namespace korvid::sh4::detail

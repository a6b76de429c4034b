// SH-4 instruction decoder: one 65,536-entry table from opcode to instruction kind.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvid::sh4 {

// Instruction kind: 0 is "not an instruction", 1-211 follow the pattern table's order.
using Sh4Op = std::uint8_t;

// Which opcode bits fill which fields of Sh4Instruction (0-15).
using Sh4OperandForm = std::uint8_t;

// One row of the pattern table: an opcode fits when (opcode & mask) == match.
struct Sh4Pattern {
    std::uint16_t mask;
    std::uint16_t match;
    Sh4Op op;
    Sh4OperandForm form;
    std::uint8_t flag;
    std::uint8_t reserved;
};

// A decoded instruction; fields the operand form does not fill are 0.
struct Sh4Instruction {
    Sh4Op op;
    std::uint16_t raw;
    std::uint8_t n;
    std::uint8_t m;
    std::int32_t imm;
    std::uint8_t bank;
    std::uint8_t flag;
};

// Kinds by name, in table order, for the interpreter's dispatch and the tests.
namespace op {
enum : Sh4Op {
    none = 0,
#define KORVID_SH4_KIND(name) name,
#include "guest/sh4/kinds.inc"
#undef KORVID_SH4_KIND
    count_plus_one  // one past the last kind (212)
};
}  // namespace op

inline constexpr int sh4_kind_count = 211;

class Sh4Decoder {
public:
    // Decodes one opcode; builds the lookup table on first use.
    static Sh4Instruction decode(std::uint16_t opcode);
    // Fills the lookup table (called once, under a once-only guard, by decode).
    static void build_table();
    static bool has_delay_slot(Sh4Op kind);
    // Address designated by a PC-relative operand, or 0 for kinds without one.
    static std::uint32_t branch_target(const Sh4Instruction& insn, std::uint32_t address);
    static std::string_view mnemonic(Sh4Op kind);
    static const char* control_register_name(Sh4Op kind);
    // The 211-row pattern table, row i describing kind i + 1.
    static const Sh4Pattern* patterns();
};

}  // namespace korvid::sh4

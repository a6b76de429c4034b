/*
 * Single opcodes are decoded, printed and compared with exact strings, which fixes the spelling,
 * operand order and number format of the disassembly. The small helper joins decoder and printer,
 * so a wrong field in either shows up here. One further case builds an instruction by hand, with a
 * kind the decoder's table does not hold.
 */
#include "guest/sh4/disassembler.h"

#include <gtest/gtest.h>

namespace korvid::sh4 {
namespace {

// The address matters for operands relative to the PC; other cases pass 0.
std::string dis(std::uint16_t opcode, std::uint32_t address = 0x8C010000) {
    return sh4_disassemble(Sh4Decoder::decode(opcode), address);
}

TEST(Sh4Disassembler, ExactTexts) {
    struct Case {
        std::uint16_t opcode;
        std::uint32_t address;
        const char* text;
    };
    // Displacements are printed in bytes, after scaling by operand size: the 3 in 0x1123 becomes
    // 12 for a long, and the 3 in 0x8513 becomes 6 for a word. Branches print the target itself:
    // 0x8D50 at 0x8C010000 gives 0x8C010000 + 4 + 0x50 * 2 = 0x8C0100A4. Moves and arithmetic
    // whose operand size depends on FPSCR print single registers, since neither the opcode nor the
    // address tells the mode.
    const Case cases[] = {
        {0xFFFF, 0, ".word 0xffff"},
        {0x0000, 0, ".word 0x0000"},
        {0x0009, 0, "nop"},
        {0xE0FF, 0, "mov #-1,r0"},
        {0x88FD, 0, "cmp/eq #-3,r0"},
        {0xC9FF, 0, "and #255,r0"},
        {0xC320, 0, "trapa #32"},
        {0x2F06, 0, "mov.l r0,@-r15"},
        {0x60F6, 0, "mov.l @r15+,r0"},
        {0x4F22, 0, "sts.l pr,@-r15"},
        {0x4F26, 0, "lds.l @r15+,pr"},
        {0x1123, 0, "mov.l r2,@(12,r1)"},
        {0x8513, 0, "mov.w @(6,r1),r0"},
        {0xC510, 0, "mov.w @(32,gbr),r0"},
        {0xAFFE, 0x8C001000, "bra 0x8c001000"},
        {0xD001, 0x8C000102, "mov.l 0x8c000108,r0"},
        {0x0F82, 0, "stc r0_bank,r15"},
        {0x40FE, 0, "ldc r0,r7_bank"},
        {0xF1FD, 0, "ftrv xmtrx,fv0"},
        {0xF4ED, 0, "fipr fv0,fv4"},
        {0xF0FD, 0, "fsca fpul,dr0"},
        {0xF12E, 0, "fmac fr0,fr2,fr1"},
        // One of each remaining operand shape.
        {0x7F08, 0, "add #8,r15"},
        {0x9001, 0x8C000102, "mov.w 0x8c000108,r0"},
        {0xC701, 0x8C000102, "mova 0x8c000108,r0"},
        {0x321C, 0, "add r1,r2"},
        {0x2210, 0, "mov.b r1,@r2"},
        {0x6212, 0, "mov.l @r1,r2"},
        {0x6F0E, 0, "exts.b r0,r15"},
        {0x521F, 0, "mov.l @(60,r1),r2"},
        {0x8133, 0, "mov.w r0,@(6,r3)"},
        {0x8433, 0, "mov.b @(3,r3),r0"},
        {0x0216, 0, "mov.l r1,@(r0,r2)"},
        {0x021D, 0, "mov.w @(r0,r1),r2"},
        {0xC204, 0, "mov.l r0,@(16,gbr)"},
        {0xC403, 0, "mov.b @(3,gbr),r0"},
        {0x4310, 0, "dt r3"},
        {0xCF01, 0, "or.b #1,@(r0,gbr)"},
        {0x454F, 0, "mac.w @r4+,@r5+"},
        {0x0383, 0, "pref @r3"},
        {0x01C3, 0, "movca.l r0,@r1"},
        {0x8D50, 0x8C010000, "bt.s 0x8c0100a4"},
        {0x8BFF, 0x8C010000, "bf 0x8c010002"},
        {0xB001, 0x8C010000, "bsr 0x8c010006"},
        {0x0323, 0, "braf r3"},
        {0x430B, 0, "jsr @r3"},
        {0x000B, 0, "rts"},
        {0xF3FD, 0, "fschg"},
        {0x416A, 0, "lds r1,fpscr"},
        {0x4007, 0, "ldc.l @r0+,sr"},
        {0x4FF7, 0, "ldc.l @r15+,r7_bank"},
        {0x0002, 0, "stc sr,r0"},
        {0x0112, 0, "stc gbr,r1"},
        {0x4F52, 0, "sts.l fpul,@-r15"},
        {0x4FA3, 0, "stc.l r2_bank,@-r15"},
        {0xF44D, 0, "fneg fr4"},
        {0xF12C, 0, "fmov fr2,fr1"},
        {0xF212, 0, "fmul fr1,fr2"},
        {0xF048, 0, "fmov @r4,fr0"},
        {0xF40A, 0, "fmov fr0,@r4"},
        {0xF149, 0, "fmov @r4+,fr1"},
        {0xFF1B, 0, "fmov fr1,@-r15"},
        {0xF246, 0, "fmov @(r0,r4),fr2"},
        {0xF427, 0, "fmov fr2,@(r0,r4)"},
        {0xF33D, 0, "ftrc fr3,fpul"},
        {0xF31D, 0, "flds fr3,fpul"},
        {0xF32D, 0, "float fpul,fr3"},
        {0xF2BD, 0, "fcnvds dr2,fpul"},
        {0xF4AD, 0, "fcnvsd fpul,dr4"},
        {0xF8FD, 0, "fsca fpul,dr8"},
        {0xF9FD, 0, "ftrv xmtrx,fv8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dis(c.opcode, c.address), c.text) << std::hex << c.opcode;
    }
}

// The fields are filled by hand because decoding does not yield this kind. The register number 3
// must leave no trace in the text, which is the bare placeholder name without operands.
TEST(Sh4Disassembler, KindsAboveTheTablePrintTheirMnemonic) {
    Sh4Instruction insn{};
    insn.op = 230;
    insn.n = 3;
    EXPECT_EQ(sh4_disassemble(insn, 0), "?");
}

}  // namespace
}  // namespace korvid::sh4

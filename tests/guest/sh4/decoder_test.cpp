/*
 * The decoder is checked over the whole 16-bit opcode space and on chosen opcodes. Its pattern
 * rows are matched against its lookup by brute force, its fields, branch targets and names are
 * compared with fixed values, and four threads decode everything at once. The last test writes all
 * opcodes to a file, has objdump disassemble it and compares each line with the text made by
 * sh4_disassemble. That test is skipped when objdump gives no result.
 */
#include "guest/sh4/decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "guest/sh4/disassembler.h"

namespace korvid::sh4 {
namespace {

TEST(Sh4Decoder, UndecodedOpcodesPerFirstDigit) {
    int undecoded[16] = {};
    int total = 0;
    // The counter is wider than an opcode because a 16-bit one would wrap to 0 and never reach
    // 65536.
    for (std::uint32_t opcode = 0; opcode < 65536; ++opcode) {
        if (Sh4Decoder::decode(static_cast<std::uint16_t>(opcode)).op == op::none) {
            ++undecoded[opcode >> 12];
            ++total;
        }
    }
    EXPECT_EQ(total, 6503);
    // Each first digit covers 4096 opcodes, so 2048 means half of that group is undecoded. The
    // entries add up to the 6503 above, and the split shows which group a table change has
    // touched.
    const int expected[16] = {1589, 0, 256, 512, 2048, 0, 0, 0, 1792, 0, 0, 0, 0, 0, 0, 306};
    for (int d = 0; d < 16; ++d) EXPECT_EQ(undecoded[d], expected[d]) << "first digit " << d;
}

TEST(Sh4Decoder, EveryKindHasOneRowAndNoOpcodeFitsTwo) {
    const Sh4Pattern* rows = Sh4Decoder::patterns();
    int flags = 0;
    for (int i = 0; i < sh4_kind_count; ++i) {
        // Rows are in kind order starting at 1, so a kind's row is found at its number minus one.
        EXPECT_EQ(rows[i].op, i + 1);
        // A match bit outside the mask could never equal a masked opcode, and the row would fit
        // nothing.
        EXPECT_EQ(rows[i].match & ~rows[i].mask, 0) << "row " << i;
        EXPECT_EQ(rows[i].reserved, 0);
        flags += rows[i].flag;
    }
    EXPECT_EQ(flags, 2);
    // The lookup table gives every opcode the one row it fits, or none.
    for (std::uint32_t opcode = 0; opcode < 65536; ++opcode) {
        int fits = 0;
        Sh4Op kind = op::none;
        for (int i = 0; i < sh4_kind_count; ++i) {
            if ((opcode & rows[i].mask) != rows[i].match) continue;
            ++fits;
            kind = rows[i].op;
        }
        // Two fitting rows would make the result depend on table order, so the scan goes on after
        // the first hit instead of stopping there.
        ASSERT_LE(fits, 1) << std::hex << opcode;
        ASSERT_EQ(Sh4Decoder::decode(static_cast<std::uint16_t>(opcode)).op, kind)
            << std::hex << opcode;
    }
}

// Immediates are expected as decoded, before any scaling by operand size. Signed ones are
// extended, so 0xE0FF gives -1 and the 12-bit 0x800 of 0xA800 gives -2048, while 0xC3FF stays 255.
// Vector registers are numbered by their first element: the digit D in 0xFDFD gives 12.
TEST(Sh4Decoder, FieldsOfTellingOpcodes) {
    struct Case {
        std::uint16_t opcode;
        Sh4Op kind;
        int n, m, imm, bank, flag;
    };
    const Case cases[] = {
        {0x0000, op::none, 0, 0, 0, 0, 0},          {0xFFFF, op::none, 0, 0, 0, 0, 0},
        {0xF3FD, op::fschg, 0, 0, 0, 0, 0},         {0xFBFD, op::frchg, 0, 0, 0, 0, 0},
        {0xF1FD, op::ftrv, 0, 0, 0, 0, 0},          {0xFDFD, op::ftrv, 12, 0, 0, 0, 0},
        {0xF0FD, op::fsca, 0, 0, 0, 0, 0},          {0xFEFD, op::fsca, 14, 0, 0, 0, 0},
        {0xF1FF, op::none, 0, 0, 0, 0, 0},          {0xFFED, op::fipr, 12, 12, 0, 0, 0},
        {0x40FE, op::ldc_bank, 0, 0, 0, 7, 0},      {0x4F3A, op::ldc_sgr, 0, 15, 0, 0, 1},
        {0xE0FF, op::mov_imm, 0, 0, -1, 0, 0},      {0xC3FF, op::trapa, 0, 0, 255, 0, 0},
        {0xA800, op::bra, 0, 0, -2048, 0, 0},       {0x8F80, op::bf_s, 0, 0, -128, 0, 0},
        {0x1123, op::mov_l_st_disp, 1, 2, 3, 0, 0}, {0x8513, op::mov_w_ld_disp, 0, 1, 3, 0, 0},
        {0x8021, op::mov_b_st_disp, 0, 2, 1, 0, 0}, {0x4F22, op::sts_l_pr, 15, 0, 0, 0, 0},
        {0x4F26, op::lds_l_pr, 0, 15, 0, 0, 0},     {0x0F82, op::stc_bank, 15, 0, 0, 0, 0},
        {0xF53D, op::ftrc, 5, 0, 0, 0, 0},          {0xF2BD, op::fcnvds, 2, 0, 0, 0, 0},
        {0x7F80, op::add_imm, 15, 0, -128, 0, 0},   {0xC980, op::and_imm, 0, 0, 128, 0, 0},
        {0x9A7F, op::mov_w_pc, 10, 0, 127, 0, 0},   {0xD3FF, op::mov_l_pc, 3, 0, 255, 0, 0},
    };
    for (const Case& c : cases) {
        const Sh4Instruction i = Sh4Decoder::decode(c.opcode);
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        EXPECT_EQ(i.op, c.kind);
        EXPECT_EQ(i.raw, c.opcode);
        EXPECT_EQ(i.n, c.n);
        EXPECT_EQ(i.m, c.m);
        EXPECT_EQ(i.imm, c.imm);
        EXPECT_EQ(i.bank, c.bank);
        EXPECT_EQ(i.flag, c.flag);
    }
}

TEST(Sh4Decoder, DelaySlotsTargetsAndNames) {
    int delayed = 0;
    // The loop covers all 256 numbers, also those without a row, so a stray true beyond the table
    // would raise the count.
    for (int k = 0; k < 256; ++k) delayed += Sh4Decoder::has_delay_slot(static_cast<Sh4Op>(k));
    EXPECT_EQ(delayed, 10);
    EXPECT_TRUE(Sh4Decoder::has_delay_slot(op::rte));
    EXPECT_FALSE(Sh4Decoder::has_delay_slot(op::bt));

    // A long load rounds the address down to 4 first: 0x8C000100 + 4 + 1 * 4 = 0x8C000108. The
    // word load 0x9001 below does not round: 0x8C000102 + 4 + 1 * 2 gives the same target.
    EXPECT_EQ(Sh4Decoder::branch_target(Sh4Decoder::decode(0xD101), 0x8C000102), 0x8C000108u);
    // The displacement of -2 cancels the 4 that is added: 0x8C001000 + 4 - 2 * 2, a branch to
    // itself.
    EXPECT_EQ(Sh4Decoder::branch_target(Sh4Decoder::decode(0xAFFE), 0x8C001000), 0x8C001000u);
    // The target depends on a register, which decoding cannot know, so the answer is 0.
    EXPECT_EQ(Sh4Decoder::branch_target(Sh4Decoder::decode(0x0323), 0x8C001000), 0u);  // braf
    EXPECT_EQ(Sh4Decoder::branch_target(Sh4Decoder::decode(0xC701), 0x8C000102), 0x8C000108u);
    EXPECT_EQ(Sh4Decoder::branch_target(Sh4Decoder::decode(0x9001), 0x8C000102), 0x8C000108u);
    // Arithmetic wraps at 32 bits.
    EXPECT_EQ(Sh4Decoder::branch_target(Sh4Decoder::decode(0xA7FF), 0xFFFFF000), 0x00000002u);

    EXPECT_EQ(Sh4Decoder::mnemonic(0), ".word");
    EXPECT_EQ(Sh4Decoder::mnemonic(212), "?");
    EXPECT_EQ(Sh4Decoder::mnemonic(255), "?");
    EXPECT_EQ(Sh4Decoder::mnemonic(op::bt_s), "bt.s");
    EXPECT_EQ(Sh4Decoder::mnemonic(op::fmov_st_r0), "fmov");
    // The bank number is a field of the instruction, so the kind alone cannot name the register.
    EXPECT_STREQ(Sh4Decoder::control_register_name(op::ldc_bank), "?");
    EXPECT_STREQ(Sh4Decoder::control_register_name(op::lds_l_fpscr), "fpscr");
    EXPECT_STREQ(Sh4Decoder::control_register_name(op::stc_l_sgr), "sgr");
    EXPECT_STREQ(Sh4Decoder::control_register_name(op::add), "?");
}

TEST(Sh4Decoder, ConcurrentFirstUseAgrees) {
    // The table may already exist; concurrent decodes must still agree with a serial pass.
    std::vector<std::thread> threads;
    // Each thread writes just its own element, and the sums are read after the joins, so no lock
    // is needed.
    std::vector<int> sums(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&sums, t] {
            int sum = 0;
            for (std::uint32_t o = 0; o < 65536; ++o) sum += Sh4Decoder::decode(o).op;
            sums[t] = sum;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(sums[t], sums[0]);
}

// objdump's text for each opcode of a 128 KB file holding all of them in order, at the file
// offset as address: "mnemonic operands", without the comment it adds on loaded values.
std::vector<std::string> objdump_lines() {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("korvid-sh4-decoder-" + std::to_string(std::rand()));
    fs::create_directories(dir);
    const fs::path bin = dir / "all.bin";
    {
        // The inner scope closes the stream, which flushes the file before objdump reads it.
        std::ofstream out(bin, std::ios::binary);
        for (std::uint32_t o = 0; o < 65536; ++o) {
            // Low byte first, to match the -EL option given to objdump.
            const char b[2] = {static_cast<char>(o & 0xFF), static_cast<char>(o >> 8)};
            out.write(b, 2);
        }
    }
    const fs::path txt = dir / "all.txt";
    const std::string cmd = "sh4-linux-gnu-objdump -D -b binary -m sh4 -EL '" + bin.string() +
                            "' > '" + txt.string() + "' 2>/dev/null";
    std::vector<std::string> result;
    // An empty result tells the caller that the tool could not be run, and the test is then
    // skipped.
    if (std::system(cmd.c_str()) != 0) {
        fs::remove_all(dir);
        return result;
    }
    // Every opcode gets a slot up front, so one that objdump's output leaves out stays empty and
    // shows up as a difference.
    result.assign(65536, "");
    std::ifstream in(txt);
    std::string line;
    while (std::getline(in, line)) {
        // "   offset:\tb0 b1       \tmnemonic\toperands[\t! loaded value]"
        const auto colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        // The number is read as hexadecimal, and strtoul stops by itself at the colon.
        const unsigned long offset = std::strtoul(line.c_str(), nullptr, 16);
        // The search starts after the tab that follows the colon, so it finds the one between the
        // raw bytes and the mnemonic.
        const auto tab = line.find('\t', colon + 2);
        if (tab == std::string::npos || offset >= 131072 || offset % 2) continue;
        std::string text = line.substr(tab + 1);
        // Without a trailing note find returns npos, and substr then keeps the whole text.
        text = text.substr(0, text.find("\t!"));
        const auto operands = text.find('\t');
        if (operands != std::string::npos) text[operands] = ' ';
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        // Opcodes lie two bytes apart in order, so the offset gives the opcode back: offset 0x12
        // is opcode 0x0009.
        result[offset / 2] = text;
    }
    fs::remove_all(dir);
    return result;
}

TEST(Sh4Decoder, DisassemblyAgreesWithObjdumpOnEveryWholeLine) {
    const std::vector<std::string> reference = objdump_lines();
    if (reference.empty()) GTEST_SKIP() << "sh4-linux-gnu-objdump is not installed";
    // Each opcode is decoded and printed at its offset in objdump's file, and the whole line
    // compared: mnemonic, registers, immediates, displacements and PC-relative targets. The two
    // tools agree on all 65,536 opcodes, the 6,503 that are not instructions included.
    int differences = 0;
    for (std::uint32_t o = 0; o < 65536; ++o) {
        const std::string ours =
            sh4_disassemble(Sh4Decoder::decode(static_cast<std::uint16_t>(o)), o * 2);
        if (ours == reference[o]) continue;
        // Details are printed for the first 20 differences, but all are counted, so a broad
        // failure stays readable.
        if (++differences <= 20) {
            ADD_FAILURE() << std::hex << "0x" << o << ": objdump \"" << reference[o]
                          << "\", ours \"" << ours << "\"";
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace korvid::sh4

#include "guest/sh4/disassembler.h"

#include <cstdio>

namespace korvid::sh4 {
namespace {

std::string reg(int n) {
    return "r" + std::to_string(n);
}
std::string freg(int n) {
    return "fr" + std::to_string(n);
}
std::string dreg(int n) {
    return "dr" + std::to_string(n);
}
std::string fvec(int n) {
    return "fv" + std::to_string(n);
}
std::string bank(int b) {
    return "r" + std::to_string(b) + "_bank";
}
std::string imm(std::int32_t v) {
    return "#" + std::to_string(v);
}
std::string at(int n) {
    return "@" + reg(n);
}
std::string post(int n) {
    return "@" + reg(n) + "+";
}
std::string pre(int n) {
    return "@-" + reg(n);
}
std::string disp(int bytes, const std::string& base) {
    return "@(" + std::to_string(bytes) + "," + base + ")";
}
std::string indexed(int n) {
    return "@(r0," + reg(n) + ")";
}

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// Operand text of one kind, or empty when the kind has none.
std::string operands(const Sh4Instruction& i, std::uint32_t address) {
    const int n = i.n, m = i.m;
    const std::string ctl = Sh4Decoder::control_register_name(i.op);
    switch (i.op) {
        case op::mov_imm:
        case op::add_imm:
            return imm(i.imm) + "," + reg(n);
        case op::mov_w_pc:
        case op::mov_l_pc:
            return hex(Sh4Decoder::branch_target(i, address)) + "," + reg(n);
        case op::mova:
            return hex(Sh4Decoder::branch_target(i, address)) + ",r0";
        case op::mov:
        case op::swap_b:
        case op::swap_w:
        case op::xtrct:
        case op::add:
        case op::addc:
        case op::addv:
        case op::cmp_eq:
        case op::cmp_hs:
        case op::cmp_ge:
        case op::cmp_hi:
        case op::cmp_gt:
        case op::cmp_str:
        case op::div1:
        case op::div0s:
        case op::dmuls_l:
        case op::dmulu_l:
        case op::exts_b:
        case op::exts_w:
        case op::extu_b:
        case op::extu_w:
        case op::mul_l:
        case op::muls_w:
        case op::mulu_w:
        case op::neg:
        case op::negc:
        case op::sub:
        case op::subc:
        case op::subv:
        case op::and_:
        case op::not_:
        case op::or_:
        case op::tst:
        case op::xor_:
        case op::shad:
        case op::shld:
            return reg(m) + "," + reg(n);
        case op::mov_b_st:
        case op::mov_w_st:
        case op::mov_l_st:
            return reg(m) + "," + at(n);
        case op::mov_b_ld:
        case op::mov_w_ld:
        case op::mov_l_ld:
            return at(m) + "," + reg(n);
        case op::mov_b_dec:
        case op::mov_w_dec:
        case op::mov_l_dec:
            return reg(m) + "," + pre(n);
        case op::mov_b_inc:
        case op::mov_w_inc:
        case op::mov_l_inc:
            return post(m) + "," + reg(n);
        case op::mov_l_st_disp:
            return reg(m) + "," + disp(i.imm * 4, reg(n));
        case op::mov_l_ld_disp:
            return disp(i.imm * 4, reg(m)) + "," + reg(n);
        case op::mov_b_st_disp:
            return "r0," + disp(i.imm, reg(m));
        case op::mov_w_st_disp:
            return "r0," + disp(i.imm * 2, reg(m));
        case op::mov_b_ld_disp:
            return disp(i.imm, reg(m)) + ",r0";
        case op::mov_w_ld_disp:
            return disp(i.imm * 2, reg(m)) + ",r0";
        case op::mov_b_st_r0:
        case op::mov_w_st_r0:
        case op::mov_l_st_r0:
            return reg(m) + "," + indexed(n);
        case op::mov_b_ld_r0:
        case op::mov_w_ld_r0:
        case op::mov_l_ld_r0:
            return indexed(m) + "," + reg(n);
        case op::mov_b_st_gbr:
            return "r0," + disp(i.imm, "gbr");
        case op::mov_w_st_gbr:
            return "r0," + disp(i.imm * 2, "gbr");
        case op::mov_l_st_gbr:
            return "r0," + disp(i.imm * 4, "gbr");
        case op::mov_b_ld_gbr:
            return disp(i.imm, "gbr") + ",r0";
        case op::mov_w_ld_gbr:
            return disp(i.imm * 2, "gbr") + ",r0";
        case op::mov_l_ld_gbr:
            return disp(i.imm * 4, "gbr") + ",r0";
        case op::movt:
        case op::cmp_pz:
        case op::cmp_pl:
        case op::dt:
        case op::rotl:
        case op::rotr:
        case op::rotcl:
        case op::rotcr:
        case op::shal:
        case op::shar:
        case op::shll:
        case op::shll2:
        case op::shll8:
        case op::shll16:
        case op::shlr:
        case op::shlr2:
        case op::shlr8:
        case op::shlr16:
            return reg(n);
        case op::cmp_eq_imm:
        case op::and_imm:
        case op::or_imm:
        case op::tst_imm:
        case op::xor_imm:
            return imm(i.imm) + ",r0";
        case op::and_b:
        case op::or_b:
        case op::tst_b:
        case op::xor_b:
            return imm(i.imm) + ",@(r0,gbr)";
        case op::mac_l:
        case op::mac_w:
            return post(m) + "," + post(n);
        case op::tas_b:
        case op::ocbi:
        case op::ocbp:
        case op::ocbwb:
        case op::pref:
            return at(n);
        case op::movca_l:
            return "r0," + at(n);
        case op::bf:
        case op::bf_s:
        case op::bt:
        case op::bt_s:
        case op::bra:
        case op::bsr:
            return hex(address + static_cast<std::uint32_t>(i.imm) * 2 + 4);
        case op::braf:
        case op::bsrf:
            return reg(m);
        case op::jmp:
        case op::jsr:
            return at(m);
        case op::ldc_sr:
        case op::ldc_gbr:
        case op::ldc_vbr:
        case op::ldc_ssr:
        case op::ldc_spc:
        case op::ldc_dbr:
        case op::ldc_sgr:
        case op::lds_mach:
        case op::lds_macl:
        case op::lds_pr:
        case op::lds_fpul:
        case op::lds_fpscr:
            return reg(m) + "," + ctl;
        case op::ldc_l_sr:
        case op::ldc_l_gbr:
        case op::ldc_l_vbr:
        case op::ldc_l_ssr:
        case op::ldc_l_spc:
        case op::ldc_l_dbr:
        case op::ldc_l_sgr:
        case op::lds_l_mach:
        case op::lds_l_macl:
        case op::lds_l_pr:
        case op::lds_l_fpul:
        case op::lds_l_fpscr:
            return post(m) + "," + ctl;
        case op::ldc_bank:
            return reg(m) + "," + bank(i.bank);
        case op::ldc_l_bank:
            return post(m) + "," + bank(i.bank);
        case op::stc_sr:
        case op::stc_gbr:
        case op::stc_vbr:
        case op::stc_ssr:
        case op::stc_spc:
        case op::stc_sgr:
        case op::stc_dbr:
        case op::sts_mach:
        case op::sts_macl:
        case op::sts_pr:
        case op::sts_fpul:
        case op::sts_fpscr:
            return ctl + "," + reg(n);
        case op::stc_l_sr:
        case op::stc_l_gbr:
        case op::stc_l_vbr:
        case op::stc_l_ssr:
        case op::stc_l_spc:
        case op::stc_l_sgr:
        case op::stc_l_dbr:
        case op::sts_l_mach:
        case op::sts_l_macl:
        case op::sts_l_pr:
        case op::sts_l_fpul:
        case op::sts_l_fpscr:
            return ctl + "," + pre(n);
        case op::stc_bank:
            return bank(i.bank) + "," + reg(n);
        case op::stc_l_bank:
            return bank(i.bank) + "," + pre(n);
        case op::trapa:
            return imm(i.imm);
        case op::fldi0:
        case op::fldi1:
        case op::fabs:
        case op::fneg:
        case op::fsqrt:
        case op::fsrra:
            return freg(n);
        case op::fmov:
        case op::fadd:
        case op::fsub:
        case op::fmul:
        case op::fdiv:
        case op::fcmp_eq:
        case op::fcmp_gt:
            return freg(m) + "," + freg(n);
        case op::fmov_ld:
            return at(m) + "," + freg(n);
        case op::fmov_st:
            return freg(m) + "," + at(n);
        case op::fmov_inc:
            return post(m) + "," + freg(n);
        case op::fmov_dec:
            return freg(m) + "," + pre(n);
        case op::fmov_ld_r0:
            return indexed(m) + "," + freg(n);
        case op::fmov_st_r0:
            return freg(m) + "," + indexed(n);
        case op::flds:
        case op::ftrc:
            return freg(n) + ",fpul";
        case op::fsts:
        case op::float_:
            return "fpul," + freg(n);
        case op::fmac:
            return "fr0," + freg(m) + "," + freg(n);
        case op::fcnvds:
            return dreg(n) + ",fpul";
        case op::fcnvsd:
        case op::fsca:
            return "fpul," + dreg(n);
        case op::fipr:
            return fvec(m) + "," + fvec(n);
        case op::ftrv:
            return "xmtrx," + fvec(n);
        default:
            return {};
    }
}

}  // namespace

std::string sh4_disassemble(const Sh4Instruction& insn, std::uint32_t address) {
    if (insn.op == op::none) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".word 0x%04x", insn.raw);
        return buf;
    }
    std::string text(Sh4Decoder::mnemonic(insn.op));
    if (insn.op > sh4_kind_count) return text;
    const std::string ops = operands(insn, address);
    if (!ops.empty()) text += " " + ops;
    return text;
}

}  // namespace korvid::sh4

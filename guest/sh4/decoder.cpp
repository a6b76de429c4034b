#include "guest/sh4/decoder.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "guest/sh4/decode_table.h"

namespace korvid::sh4 {
namespace {

struct RowSource {
    const char* encoding;
    Sh4OperandForm form;
    std::uint8_t flag;
    const char* mnemonic;
};

constexpr RowSource row_sources[] = {
#define ROW(enc, form, flag, mn) {enc, form, flag, mn},
#include "guest/sh4/patterns.inc"
#undef ROW
};
static_assert(std::size(row_sources) == sh4_kind_count);
static_assert(op::count_plus_one == sh4_kind_count + 1);

constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // a lower-case letter is an operand field
}

constexpr std::size_t length(const char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Four characters are hex digits (fields in lower case); sixteen are single bits.
constexpr Sh4Pattern compile_row(const RowSource& src, int index) {
    std::uint16_t mask = 0, match = 0;
    if (length(src.encoding) == 4) {
        for (int i = 0; i < 4; ++i) {
            const int v = hex_value(src.encoding[i]);
            const int shift = 12 - 4 * i;
            if (v >= 0) {
                mask |= static_cast<std::uint16_t>(0xF << shift);
                match |= static_cast<std::uint16_t>(v << shift);
            }
        }
    } else {
        for (int i = 0; i < 16; ++i) {
            const char c = src.encoding[i];
            const int shift = 15 - i;
            if (c == '0' || c == '1') {
                mask |= static_cast<std::uint16_t>(1 << shift);
                if (c == '1') match |= static_cast<std::uint16_t>(1 << shift);
            }
        }
    }
    return Sh4Pattern{mask, match, static_cast<Sh4Op>(index + 1), src.form, src.flag, 0};
}

constexpr std::array<Sh4Pattern, sh4_kind_count> compile_rows() {
    std::array<Sh4Pattern, sh4_kind_count> rows{};
    for (int i = 0; i < sh4_kind_count; ++i) rows[i] = compile_row(row_sources[i], i);
    return rows;
}

constexpr std::array<Sh4Pattern, sh4_kind_count> pattern_table = compile_rows();

static_assert(pattern_table[op::fschg - 1].mask == 0xFFFF &&
              pattern_table[op::fschg - 1].match == 0xF3FD);
static_assert(pattern_table[op::ftrv - 1].mask == 0xF3FF &&
              pattern_table[op::ftrv - 1].match == 0xF1FD);
static_assert(pattern_table[op::fsca - 1].mask == 0xF1FF &&
              pattern_table[op::fsca - 1].match == 0xF0FD);
static_assert(pattern_table[op::fipr - 1].mask == 0xF0FF &&
              pattern_table[op::fipr - 1].match == 0xF0ED);
static_assert(pattern_table[op::stc_bank - 1].mask == 0xF08F &&
              pattern_table[op::stc_bank - 1].match == 0x0082);
static_assert(pattern_table[op::ldc_l_bank - 1].mask == 0xF08F &&
              pattern_table[op::ldc_l_bank - 1].match == 0x4087);
static_assert(pattern_table[op::ldc_sgr - 1].flag == 1 && pattern_table[op::ldc_l_sgr - 1].flag);
static_assert(pattern_table[op::bra - 1].mask == 0xF000 &&
              pattern_table[op::bra - 1].match == 0xA000);
static_assert(pattern_table[op::mov_b_st_disp - 1].mask == 0xFF00 &&
              pattern_table[op::mov_b_st_disp - 1].match == 0x8000);

struct NameTables {
    std::array<std::string_view, 256> mnemonics{};
    std::array<const char*, 256> control{};
};

constexpr NameTables make_names() {
    NameTables t{};
    for (int i = 0; i < 256; ++i) {
        t.mnemonics[i] = "?";
        t.control[i] = "?";
    }
    t.mnemonics[0] = ".word";
    for (int i = 0; i < sh4_kind_count; ++i) t.mnemonics[i + 1] = row_sources[i].mnemonic;
    const struct {
        Sh4Op kind;
        const char* name;
    } control[] = {
        {op::ldc_sr, "sr"},       {op::ldc_gbr, "gbr"},       {op::ldc_vbr, "vbr"},
        {op::ldc_ssr, "ssr"},     {op::ldc_spc, "spc"},       {op::ldc_dbr, "dbr"},
        {op::ldc_sgr, "sgr"},     {op::ldc_l_sr, "sr"},       {op::ldc_l_gbr, "gbr"},
        {op::ldc_l_vbr, "vbr"},   {op::ldc_l_ssr, "ssr"},     {op::ldc_l_spc, "spc"},
        {op::ldc_l_dbr, "dbr"},   {op::ldc_l_sgr, "sgr"},     {op::lds_mach, "mach"},
        {op::lds_macl, "macl"},   {op::lds_pr, "pr"},         {op::lds_l_mach, "mach"},
        {op::lds_l_macl, "macl"}, {op::lds_l_pr, "pr"},       {op::stc_sr, "sr"},
        {op::stc_gbr, "gbr"},     {op::stc_vbr, "vbr"},       {op::stc_ssr, "ssr"},
        {op::stc_spc, "spc"},     {op::stc_sgr, "sgr"},       {op::stc_dbr, "dbr"},
        {op::stc_l_sr, "sr"},     {op::stc_l_gbr, "gbr"},     {op::stc_l_vbr, "vbr"},
        {op::stc_l_ssr, "ssr"},   {op::stc_l_spc, "spc"},     {op::stc_l_sgr, "sgr"},
        {op::stc_l_dbr, "dbr"},   {op::sts_mach, "mach"},     {op::sts_macl, "macl"},
        {op::sts_pr, "pr"},       {op::sts_l_mach, "mach"},   {op::sts_l_macl, "macl"},
        {op::sts_l_pr, "pr"},     {op::lds_fpul, "fpul"},     {op::lds_fpscr, "fpscr"},
        {op::lds_l_fpul, "fpul"}, {op::lds_l_fpscr, "fpscr"}, {op::sts_fpul, "fpul"},
        {op::sts_fpscr, "fpscr"}, {op::sts_l_fpul, "fpul"},   {op::sts_l_fpscr, "fpscr"},
    };
    for (const auto& c : control) t.control[c.kind] = c.name;
    return t;
}

constexpr NameTables name_tables = make_names();

std::once_flag table_once;

}  // namespace

namespace detail {
std::uint8_t decode_lookup[65536];
const Sh4Pattern* const decode_rows = pattern_table.data();
}  // namespace detail

const Sh4Pattern* Sh4Decoder::patterns() {
    return pattern_table.data();
}

void Sh4Decoder::build_table() {
    // Every row writes all the opcodes it matches, the last row first, so that where rows
    // overlap the first one in the table wins, as a search from the top would find it.
    std::fill(std::begin(detail::decode_lookup), std::end(detail::decode_lookup), 0);
    for (int i = sh4_kind_count - 1; i >= 0; --i) {
        const std::uint16_t fields = static_cast<std::uint16_t>(~pattern_table[i].mask);
        // All values of the operand fields: the subsets of their bits.
        std::uint16_t operands = 0;
        do {
            detail::decode_lookup[pattern_table[i].match | operands] =
                static_cast<std::uint8_t>(i + 1);
            operands = static_cast<std::uint16_t>((operands - fields) & fields);
        } while (operands != 0);
    }
}

void detail::ensure_decode_table() {
    std::call_once(table_once, &Sh4Decoder::build_table);
}

Sh4Instruction Sh4Decoder::decode(std::uint16_t opcode) {
    detail::ensure_decode_table();
    return detail::decode_built(opcode);
}

bool Sh4Decoder::has_delay_slot(Sh4Op kind) {
    return detail::delay_slot(kind);
}

std::uint32_t Sh4Decoder::branch_target(const Sh4Instruction& insn, std::uint32_t address) {
    const auto imm = static_cast<std::uint32_t>(insn.imm);
    switch (insn.op) {
        case op::mov_w_pc:
        case op::bf:
        case op::bf_s:
        case op::bt:
        case op::bt_s:
        case op::bra:
        case op::bsr:
            return address + imm * 2 + 4;
        case op::mov_l_pc:
        case op::mova:
            return (address & ~3u) + imm * 4 + 4;
        default:
            return 0;
    }
}

std::string_view Sh4Decoder::mnemonic(Sh4Op kind) {
    return name_tables.mnemonics[kind];
}

const char* Sh4Decoder::control_register_name(Sh4Op kind) {
    return name_tables.control[kind];
}

}  // namespace korvid::sh4

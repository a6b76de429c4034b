// Arm7::step and Arm7::run: fetch, condition, and one table lookup on the decode index into a
// routine specialised for the bits that index fixes.
#include <array>
#include <cstdio>
#include <utility>

#include "sound/arm7/arm7.h"
#include "sound/arm7/decode.h"
#include "sound/arm7/ops_block.h"
#include "sound/arm7/ops_common.h"
#include "sound/arm7/ops_data.h"
#include "sound/arm7/ops_multiply.h"
#include "sound/arm7/ops_system.h"
#include "sound/arm7/ops_transfer.h"
#include "sound/arm7/watch.h"

namespace korvid::aica {
namespace {

using namespace arm_ops;
// A routine returns the cycles its instruction costs beyond the six every instruction pays.
using Handler = u32 (*)(Arm7&, u32);

template <u32 Index>
constexpr Handler handler_for() {
    constexpr u32 hi = Index >> 4;
    constexpr u32 lo = Index & 15;
    constexpr auto bit = [](u32 n) { return ((hi >> (n - 20)) & 1) != 0; };  // instruction bit
    constexpr bool p = bit(24), u = bit(23), b = bit(22), w = bit(21), l = bit(20);
    constexpr ArmClass kind = classify(Index);
    if constexpr (kind == ArmClass::data_immediate)
        return &data_processing<(hi >> 1) & 15, l, Operand::immediate, 0>;
    else if constexpr (kind == ArmClass::data_shift_imm)
        return &data_processing<(hi >> 1) & 15, l, Operand::shift_immediate, (lo >> 1) & 3>;
    else if constexpr (kind == ArmClass::data_shift_reg)
        return &data_processing<(hi >> 1) & 15, l, Operand::shift_register, (lo >> 1) & 3>;
    else if constexpr (kind == ArmClass::mrs)
        return &mrs<b>;
    else if constexpr (kind == ArmClass::msr_register)
        return &msr<b, false>;
    else if constexpr (kind == ArmClass::msr_immediate)
        return &msr<b, true>;
    else if constexpr (kind == ArmClass::multiply)
        return &multiply<w, l>;
    else if constexpr (kind == ArmClass::multiply_long)
        return &multiply_long<b, w, l>;
    else if constexpr (kind == ArmClass::swap)
        return &swap<b>;
    else if constexpr (kind == ArmClass::load_signed)
        return &load_signed<p, u, b, w, (lo & 2) != 0>;
    else if constexpr (kind == ArmClass::transfer_imm)
        return &transfer<false, 0, p, u, b, w, l>;
    else if constexpr (kind == ArmClass::transfer_reg)
        return &transfer<true, (lo >> 1) & 3, p, u, b, w, l>;
    else if constexpr (kind == ArmClass::block)
        return &block_transfer<p, u, b, w, l>;
    else if constexpr (kind == ArmClass::branch)
        return &branch<p>;
    else if constexpr (kind == ArmClass::swi)
        return &software_interrupt;
    else
        return &undefined;
}

template <std::size_t... Index>
constexpr std::array<Handler, 4096> make_table(std::index_sequence<Index...>) {
    return {handler_for<Index>()...};
}

constexpr std::array<Handler, 4096> dispatch = make_table(std::make_index_sequence<4096>());

// Bit f of entry c says whether condition c (EQ NE CS CC MI PL VS VC HI LS GE LT GT LE AL,
// and 15, which never passes) holds for flags f = N << 3 | Z << 2 | C << 1 | V.
constexpr std::array<std::uint16_t, 16> condition_table = [] {
    std::array<std::uint16_t, 16> table{};
    for (u32 f = 0; f < 16; ++f) {
        const bool n = f & 8, z = f & 4, c = f & 2, v = f & 1;
        const bool holds[16] = {z,    !z,      c,       !c,     n,      !n,           v,
                                !v,   c && !z, !c || z, n == v, n != v, !z && n == v, z || n != v,
                                true, false};
        for (u32 cond = 0; cond < 16; ++cond)
            if (holds[cond]) table[cond] |= static_cast<std::uint16_t>(1u << f);
    }
    return table;
}();

inline bool condition_passed(const Arm7& s, u32 cond) {
    const u32 flags = (u32{s.n} << 3) | (u32{s.z} << 2) | (u32{s.c} << 1) | u32{s.v};
    return (condition_table[cond] >> flags) & 1;
}

}  // namespace

#if defined(__GNUC__)
#define KORVID_ARM7_INLINE [[gnu::always_inline]] inline
#else
#define KORVID_ARM7_INLINE inline
#endif

KORVID_ARM7_INLINE std::int32_t Arm7::execute() {
    const u32 op = access::fetch(ram_, pc);
    pc += 4;
    const u32 cond = op >> 28;
    if (cond != 0xE && !condition_passed(*this, cond)) return 6;
    return 6 + static_cast<std::int32_t>(dispatch[decode_index(op)](*this, op));
}

void Arm7::step() {
    if (!ram_) ram_ = bus->sound_ram();
    cycles += execute();
}

// The loop without a watch has one test fewer per instruction. The budget stays in a
// register for the loop; nothing an instruction reaches reads or resets it while the core
// runs.
template <bool Watching>
void Arm7::run_loop() {
    Arm7Watch& watch = read_arm7_watch();
    std::int32_t owed = cycles;
    do {
        if (fiq_pending) [[unlikely]]
            take_fiq();
        if constexpr (Watching) {
            if (pc == watch.address && watch.count > 0) {
                --watch.count;
                write_arm7_watch_line(stderr, *this, pc);
            }
        }
        r[15] = pc + 8;
        ++instructions;
        owed += execute();
    } while (owed < 0 && running);
    cycles = owed;
}

void Arm7::run(std::int32_t budget) {
    if (!running) return;
    const bool watching = read_arm7_watch().count > 0;
    cycles -= budget;
    if (cycles >= 0) return;
    if (!ram_) ram_ = bus->sound_ram();
    if (watching)
        run_loop<true>();
    else
        run_loop<false>();
}

}  // namespace korvid::aica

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
using Handler = void (*)(Arm7&, u32);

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

// EQ NE CS CC MI PL VS VC HI LS GE LT GT LE AL, and 15 which never passes.
inline bool condition_passed(const Arm7& s, u32 cond) {
    switch (cond) {
        case 0x0: return s.z;
        case 0x1: return !s.z;
        case 0x2: return s.c;
        case 0x3: return !s.c;
        case 0x4: return s.n;
        case 0x5: return !s.n;
        case 0x6: return s.v;
        case 0x7: return !s.v;
        case 0x8: return s.c && !s.z;
        case 0x9: return !s.c || s.z;
        case 0xA: return s.n == s.v;
        case 0xB: return s.n != s.v;
        case 0xC: return !s.z && s.n == s.v;
        case 0xD: return s.z || s.n != s.v;
        case 0xE: return true;
        default: return false;
    }
}

}  // namespace

inline void Arm7::execute() {
    const u32 op = access::fetch(ram_, pc);
    pc += 4;
    cycles += 6;
    const u32 cond = op >> 28;
    if (cond != 0xE && !condition_passed(*this, cond)) return;
    dispatch[decode_index(op)](*this, op);
}

void Arm7::step() {
    if (!ram_) ram_ = bus->sound_ram();
    execute();
}

void Arm7::run(std::int32_t budget) {
    if (!running) return;
    Arm7Watch& watch = read_arm7_watch();
    cycles -= budget;
    if (cycles >= 0) return;
    if (!ram_) ram_ = bus->sound_ram();
    while (running) {
        if (fiq_pending) take_fiq();
        if (pc == watch.address && watch.count > 0) {
            --watch.count;
            write_arm7_watch_line(stderr, *this, pc);
        }
        r[15] = pc + 8;
        ++instructions;
        execute();
        if (cycles >= 0) break;
    }
}

}  // namespace korvid::aica

// SH-4 instructions too long to expand at every use, shared by translated code and the
// interpreter so both compute identical results, and the table FSCA reads.
#pragma once

#include <cstdint>

#include "guest/runtime/context.h"

namespace korvid::sh4 {

// FSCA's sine and cosine for each angle fpul & 0xFFFF (1/65536 of a turn).
struct FscaTable {
    struct Entry {
        float sine;
        float cosine;
    };
    Entry entry[65536];
};
static_assert(sizeof(FscaTable) == 65536 * 8);

// Built on the first call, never changed afterwards.
const FscaTable* fsca_table();

// The console's FSCA sine for angles 0 to 32767, as IEEE single-precision bit patterns.
extern const uint32_t fsca_half_turn[32768];

// FRCHG: exchanges the banks and toggles FPSCR.FR without touching the host modes.
inline void op_frchg(GuestContext& ctx) {
    for (int i = 0; i < 16; ++i) {
        float v = ctx.fr[i];
        ctx.fr[i] = ctx.xf[i];
        ctx.xf[i] = v;
    }
    ctx.fpscr ^= fpscr_fr;
}

// SHAD Rm,Rn
inline uint32_t op_shad(uint32_t rn, uint32_t rm) {
    int32_t n = static_cast<int32_t>(rn);
    uint32_t amount = rm & 31;
    if (static_cast<int32_t>(rm) >= 0) return rn << amount;
    if (amount == 0) return static_cast<uint32_t>(n >> 31);
    return static_cast<uint32_t>(n >> (32 - amount));
}

// SHLD Rm,Rn
inline uint32_t op_shld(uint32_t rn, uint32_t rm) {
    uint32_t amount = rm & 31;
    if (static_cast<int32_t>(rm) >= 0) return rn << amount;
    if (amount == 0) return 0;
    return rn >> (32 - amount);
}

// DIV0S Rm,Rn
inline void op_div0s(GuestContext& ctx, uint32_t rn, uint32_t rm) {
    uint32_t q = rn >> 31;
    uint32_t m = rm >> 31;
    ctx.sr = (ctx.sr & ~(sr_q | sr_m)) | (q << 8) | (m << 9);
    ctx.t = q ^ m;
}

// DIV1 Rm,Rn: one non-restoring division step; returns the new Rn.
inline uint32_t op_div1(GuestContext& ctx, uint32_t rn, uint32_t rm) {
    uint32_t old_q = (ctx.sr >> 8) & 1;
    uint32_t m = (ctx.sr >> 9) & 1;
    uint32_t msb = rn >> 31;
    uint32_t tmp = (rn << 1) | (ctx.t & 1);
    uint32_t q;
    if (old_q == m) {
        uint32_t borrow = tmp < rm ? 1 : 0;
        tmp -= rm;
        q = (m == 0 ? msb : msb ^ 1) ^ borrow;
    } else {
        uint32_t sum = tmp + rm;
        uint32_t carry = sum < tmp ? 1 : 0;
        tmp = sum;
        q = (m == 0 ? msb : msb ^ 1) ^ carry;
    }
    ctx.sr = (ctx.sr & ~sr_q) | (q << 8);
    ctx.t = q == m ? 1 : 0;
    return tmp;
}

// CMP/STR Rm,Rn: 1 when any byte position holds equal bytes.
inline uint32_t op_cmp_str(uint32_t a, uint32_t b) {
    uint32_t x = a ^ b;
    return ((x & 0xFF) == 0 || (x & 0xFF00) == 0 || (x & 0xFF0000) == 0 || (x & 0xFF000000) == 0)
               ? 1
               : 0;
}

// MAC.L @Rm+,@Rn+ with both words already read; saturates to 48 bits when S is set.
inline void op_mac_l(GuestContext& ctx, uint32_t a, uint32_t b) {
    int64_t p = static_cast<int64_t>(static_cast<int32_t>(a)) * static_cast<int32_t>(b);
    uint64_t acc = (static_cast<uint64_t>(ctx.mach) << 32) | ctx.macl;
    uint64_t result;
    if (!(ctx.sr & sr_s)) {
        result = acc + static_cast<uint64_t>(p);
    } else {
        // Sign-extend the 48-bit accumulator; the sum of two such values cannot overflow 64 bits.
        int64_t acc48 = static_cast<int64_t>(acc << 16) >> 16;
        int64_t sum = acc48 + p;
        constexpr int64_t lo = -(int64_t{1} << 47);
        constexpr int64_t hi = (int64_t{1} << 47) - 1;
        if (sum < lo) sum = lo;
        if (sum > hi) sum = hi;
        result = static_cast<uint64_t>(sum);
    }
    ctx.mach = static_cast<uint32_t>(result >> 32);
    ctx.macl = static_cast<uint32_t>(result);
}

// MAC.W @Rm+,@Rn+ with both halfwords already read; saturates MACL to 32 bits when S is set.
inline void op_mac_w(GuestContext& ctx, uint32_t a, uint32_t b) {
    int32_t p = static_cast<int32_t>(static_cast<int16_t>(a)) * static_cast<int16_t>(b);
    if (!(ctx.sr & sr_s)) {
        uint64_t acc = (static_cast<uint64_t>(ctx.mach) << 32) | ctx.macl;
        acc += static_cast<uint64_t>(static_cast<int64_t>(p));
        ctx.mach = static_cast<uint32_t>(acc >> 32);
        ctx.macl = static_cast<uint32_t>(acc);
        return;
    }
    int64_t sum = static_cast<int64_t>(static_cast<int32_t>(ctx.macl)) + p;
    if (sum >= (int64_t{1} << 31)) {
        ctx.macl = 0x7FFFFFFF;
        ctx.mach |= 1;
    } else if (sum < -(int64_t{1} << 31)) {
        ctx.macl = 0x80000000;
        ctx.mach |= 1;
    } else {
        ctx.macl = static_cast<uint32_t>(sum);
    }
}

// NEGC Rm,Rn: returns 0 - rm - T; T is the borrow.
inline uint32_t op_negc(GuestContext& ctx, uint32_t rm) {
    uint32_t neg = 0u - rm;
    uint32_t old_t = ctx.t & 1;
    ctx.t = (rm != 0 || neg < old_t) ? 1 : 0;
    return neg - old_t;
}

}  // namespace korvid::sh4

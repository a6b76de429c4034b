// The SH-4 register file shared by translated code, the runtime, the interpreter and the console.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvid::sh4 {

// Bits of SR that survive a write: T, S, IMASK, Q, M, FD, BL, RB, MD.
constexpr uint32_t sr_mask = 0x700083F3;
constexpr uint32_t sr_t = 1u << 0;        // T: test/carry flag (kept in GuestContext::t)
constexpr uint32_t sr_s = 1u << 1;        // S: saturation for MAC
constexpr uint32_t sr_imask = 0xFu << 4;  // IMASK: interrupt mask level
constexpr uint32_t sr_q = 1u << 8;        // Q: division step state
constexpr uint32_t sr_m = 1u << 9;        // M: division step state
constexpr uint32_t sr_fd = 1u << 15;      // FD: FPU disable
constexpr uint32_t sr_bl = 1u << 28;      // BL: exceptions and interrupts blocked
constexpr uint32_t sr_rb = 1u << 29;      // RB: register bank select
constexpr uint32_t sr_md = 1u << 30;      // MD: privileged mode

// FPSCR keeps 22 bits.
constexpr uint32_t fpscr_mask = 0x3FFFFF;
constexpr uint32_t fpscr_rm = 3u << 0;   // RM: rounding mode, 0 nearest, 1 toward zero
constexpr uint32_t fpscr_dn = 1u << 18;  // DN: denormals are treated as zero
constexpr uint32_t fpscr_pr = 1u << 19;  // PR: double-precision arithmetic
constexpr uint32_t fpscr_sz = 1u << 20;  // SZ: 64-bit FMOV transfers
constexpr uint32_t fpscr_fr = 1u << 21;  // FR: floating-point bank select

// Guest addresses are compared in their 29-bit physical form.
constexpr uint32_t physical_mask = 0x1FFFFFFF;

// 200,000,000 cycles make one guest second.
constexpr uint64_t cycles_per_second = 200'000'000;

struct GuestContext {
    uint32_t r[16];      // R0-R15 as the guest sees them (R0-R7 of the bank SR.RB selects)
    uint32_t r_bank[8];  // R0-R7 of the other bank
    uint32_t pc;         // address stored before each call into the runtime, or the resume target
    uint32_t pr;         // procedure register
    uint32_t gbr;        // global base register
    uint32_t vbr;        // vector base register
    uint32_t sr;         // SR as last written, masked with sr_mask; bit 0 is not maintained
    uint32_t ssr;        // saved status register, T included
    uint32_t spc;        // saved program counter
    uint32_t sgr;        // saved R15
    uint32_t dbr;        // debug base register
    uint32_t mach;       // multiply-accumulate high word
    uint32_t macl;       // multiply-accumulate low word
    uint32_t fpul;       // FPU communication register
    uint32_t fpscr;      // FPU status and control, masked with fpscr_mask
    uint32_t t;          // the T bit, 0 or 1
    float fr[16];        // FR0-FR15 of the bank FPSCR.FR selects
    float xf[16];        // XF0-XF15, the other bank
    uint64_t cycles;     // guest cycles since start-up
    uint64_t deadline;   // the next budget check calls the runtime once cycles >= deadline
};

// Generated code addresses these fields by offset, so the layout is fixed.
static_assert(offsetof(GuestContext, r) == 0);
static_assert(offsetof(GuestContext, r_bank) == 64);
static_assert(offsetof(GuestContext, pc) == 96);
static_assert(offsetof(GuestContext, pr) == 100);
static_assert(offsetof(GuestContext, gbr) == 104);
static_assert(offsetof(GuestContext, vbr) == 108);
static_assert(offsetof(GuestContext, sr) == 112);
static_assert(offsetof(GuestContext, ssr) == 116);
static_assert(offsetof(GuestContext, spc) == 120);
static_assert(offsetof(GuestContext, sgr) == 124);
static_assert(offsetof(GuestContext, dbr) == 128);
static_assert(offsetof(GuestContext, mach) == 132);
static_assert(offsetof(GuestContext, macl) == 136);
static_assert(offsetof(GuestContext, fpul) == 140);
static_assert(offsetof(GuestContext, fpscr) == 144);
static_assert(offsetof(GuestContext, t) == 148);
static_assert(offsetof(GuestContext, fr) == 152);
static_assert(offsetof(GuestContext, xf) == 216);
static_assert(offsetof(GuestContext, cycles) == 280);
static_assert(offsetof(GuestContext, deadline) == 288);
static_assert(sizeof(GuestContext) == 296);
static_assert(sizeof(float) == 4);

// The guest-visible SR: T lives in its own field.
inline uint32_t read_sr(const GuestContext& ctx) {
    return (ctx.sr & ~sr_t) | (ctx.t & 1);
}

// LDC Rm,SR and every other whole-SR write: bank exchange on an RB change, a forced budget
// check when BL or IMASK change, then the masked value and T.
inline void write_sr(GuestContext& ctx, uint32_t value) {
    uint32_t changed = ctx.sr ^ value;
    if (changed & sr_rb) {
        for (int i = 0; i < 8; ++i) {
            uint32_t v = ctx.r[i];
            ctx.r[i] = ctx.r_bank[i];
            ctx.r_bank[i] = v;
        }
    }
    if (changed & (sr_bl | sr_imask)) ctx.deadline = 0;
    ctx.sr = value & sr_mask;
    ctx.t = value & 1;
}

// LDS Rm,FPSCR: bank exchange on an FR change, the 22-bit value, then the host rounding and
// flush modes that match RM and DN.
void set_fpscr(GuestContext& ctx, uint32_t value);

// Sets this thread's host floating-point environment: a non-zero low byte selects round toward
// zero (else to nearest), bit 8 turns on both flush-to-zero and denormals-are-zero.
void set_host_rounding(uint32_t mode);

}  // namespace korvid::sh4

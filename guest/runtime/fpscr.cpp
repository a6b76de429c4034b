/*
 * Applies guest FPSCR writes: the banks swap while the old FR bit is still stored, then the host
 * modes follow the new value.
 */
#include "guest/runtime/context.h"
#include "guest/runtime/host_fpu.h"

namespace korvid::sh4 {

void set_fpscr(GuestContext& ctx, uint32_t value) {
    if ((value ^ ctx.fpscr) & fpscr_fr) {
        for (int i = 0; i < 16; ++i) {
            float v = ctx.fr[i];
            ctx.fr[i] = ctx.xf[i];
            ctx.xf[i] = v;
        }
    }
    ctx.fpscr = value & fpscr_mask;
    // DN is bit 18; shifting right by 10 moves it to bit 8, the flush flag.
    set_host_rounding(((value & fpscr_rm) != 0 ? 1u : 0u) | ((value >> 10) & 0x100));
}

void set_host_rounding(uint32_t mode) {
    host_fpu::set_round_toward_zero((mode & 0xFF) != 0);
    host_fpu::set_flush_denormals((mode & 0x100) != 0);
}

}  // namespace korvid::sh4

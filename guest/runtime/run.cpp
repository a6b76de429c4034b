#include "guest/runtime/runtime.h"
#include "guest/runtime/trace.h"

namespace korvid::sh4 {

void run_guest(GuestContext& ctx, Memory& mem, uint32_t entry) {
    const uint32_t pr0 = ctx.pr;
    bool started = false;
    uint32_t target = 0;
    for (;;) {
        try {
            if (!started) {
                started = true;
                call_guest(ctx, mem, entry);
                return;
            }
            // A resumed function that reaches RTS returns here, and the guest goes on at pr
            // until it arrives back where run_guest was entered.
            for (;;) {
                resume_guest(ctx, mem, target);
                if (ctx.pr == pr0) return;
                target = ctx.pr;
                if (trace::nonlocal_on()) trace::resumed_returned_line(ctx, target);
            }
        } catch (NonLocalReturn& nonlocal) {
            if (nonlocal.pc == pr0) return;
            target = nonlocal.pc;
        }
    }
}

}  // namespace korvid::sh4

// A console stand-in for runtime tests: records every callback and lets a test script the
// interesting ones.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "guest/runtime/runtime.h"

namespace korvid::testing {

class TestHooks : public sh4::Hooks {
public:
    struct Event {
        char kind;       // 'b' budget, 't' trapa, 'r' rte, 'c' untranslated call, 'u' resume
        uint32_t value;  // the immediate, target or pc; for 'b' the context's pc
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    uint64_t budget_step = ~uint64_t{0};  // the deadline moves this far after each budget call
    bool interrupt_running = false;
    std::function<void(sh4::GuestContext&, Memory&, uint32_t)> on_untranslated_call;

    TestHooks() { sh4::set_hooks(this); }
    ~TestHooks() override {
        if (sh4::get_hooks() == this) sh4::set_hooks(nullptr);
    }

    void budget_exhausted(sh4::GuestContext& ctx, Memory&) override {
        events.push_back({'b', ctx.pc});
        ctx.deadline = budget_step == ~uint64_t{0} ? budget_step : ctx.cycles + budget_step;
    }
    void trapa(sh4::GuestContext&, Memory&, uint32_t imm) override { events.push_back({'t', imm}); }
    void rte(sh4::GuestContext& ctx, Memory&) override {
        events.push_back({'r', ctx.spc});
        sh4::write_sr(ctx, ctx.ssr);
        ctx.pc = ctx.spc;
        interrupt_running = false;
    }
    void untranslated_call(sh4::GuestContext& ctx, Memory& mem, uint32_t target) override {
        events.push_back({'c', target});
        if (on_untranslated_call) on_untranslated_call(ctx, mem, target);
    }
    void untranslated_resume(sh4::GuestContext&, Memory&, uint32_t pc) override {
        events.push_back({'u', pc});
    }
    bool in_interrupt() override { return interrupt_running; }
};

}  // namespace korvid::testing

/*
 * Exercises the whole machine object: how a budget check or a device access runs the scheduler up
 * to ctx.cycles, and how interrupts and traps enter guest handlers and come back. Two registered
 * handlers at the interrupt and trap vectors call handler_body, which a test sets to act as the
 * guest code, and then do an RTE. An RTE to the interrupted place returns normally; one to another
 * place leaves by a NonLocalReturn exception. After either, and after a fault, nesting must be 0
 * and the saved_spc and saved_r15 stacks empty.
 */
#include "console/core/system.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "guest/runtime/registry.h"

namespace korvid {
namespace {

using sh4::GuestContext;

// The vectors lie 0x100 (traps) and 0x600 (interrupts) above this base, so the handlers sit at
// 0x8C700100 and 0x8C700600. open_interrupts must load the same base into VBR, or delivery would
// go to addresses without a registered handler.
constexpr std::uint32_t test_vbr = 0x8C700000;
constexpr std::uint32_t irq_vector = test_vbr + System::vector_interrupt;
constexpr std::uint32_t trap_vector = test_vbr + System::vector_general;

// What the translated handlers below do before their RTE; set per test.
std::function<void(GuestContext&, Memory&)> handler_body;

// Shaped like translated code: the body, then RTE, returning to the host when it ended an
// engine-delivered handler.
void translated_handler(GuestContext& ctx, Memory& mem) {
    if (handler_body) handler_body(ctx, mem);
    ctx.pc = ctx.vbr + 0x7FE;
    if (sh4::guest_rte(ctx, mem)) return;
    sh4::nonlocal_return(ctx, mem, ctx.pc);
}

const sh4::TranslatedFunction handlers[] = {
    {irq_vector, translated_handler, nullptr, 0, irq_vector + 2, nullptr},
    {trap_vector, translated_handler, nullptr, 0, trap_vector + 2, nullptr},
};

class SystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registration is process-wide, and the HandlerNesting suite inherits this function and
        // runs it again, so the flag keeps the table from being registered twice.
        static bool registered = false;
        if (!registered) sh4::register_translated(handlers, std::size(handlers));
        registered = true;
    }
    void SetUp() override {
        handler_body = nullptr;
        system.install();
    }
    // The bodies capture locals of their test by reference, and handler_body is a global that
    // outlives them.
    void TearDown() override { handler_body = nullptr; }

    // Unblocks interrupts at IMASK 0 with the banks of a user task (RB clear).
    void open_interrupts(std::uint32_t sr = 0x00000000) {
        // SR 0 leaves BL clear and IMASK at 0, so a level-6 interrupt gets in. The pc set below is
        // the interrupted address that later shows up in SPC.
        sh4::write_sr(system.ctx, sr);
        system.ctx.vbr = test_vbr;
        system.ctx.pc = 0x8C010000;
    }
    // Holly's VBlank-in on the level-6 line.
    void raise_vblank_in() {
        // Without this mask bit the raised event would not reach the SH-4 on level 6.
        system.holly_intc.iml6nrm = 1u << holly::irq::vblank_in;
        system.holly_intc.raise(holly::irq::vblank_in);
    }
    static void acknowledge_vblank_in(GuestContext&, Memory& mem) {
        // Writing a 1 clears the status bit. A handler that skips this is entered again once its
        // RTE unblocks interrupts.
        sh4::guest_write32(mem, 0xA05F6900, 1u << holly::irq::vblank_in);
    }

    System system;
};

TEST_F(SystemTest, StartsBlockedWithItsDevicesMapped) {
    GuestContext& ctx = system.ctx;
    EXPECT_EQ(ctx.sr, 0x700000F0u);
    EXPECT_EQ(ctx.fpscr, 0x00040001u);
    EXPECT_EQ(ctx.deadline, 0u);
    EXPECT_EQ(sh4::get_hooks(), &system);
    // Writes go through guest addresses and are checked in the device objects, so they prove the
    // mapping; the fault count at the end shows that none of them missed.
    system.memory.write16(0xFFD00004, 0x1230);
    EXPECT_EQ(system.intc.ipra, 0x1230);
    system.memory.write32(0xFFD80008, 77);
    EXPECT_EQ(system.tmu.channels[0].tcor, 77u);
    system.memory.write32(0xA05F6930, 5);
    EXPECT_EQ(system.holly_intc.iml6nrm, 5u);
    EXPECT_EQ(system.memory.read32(0xA05F80D8), 0x01060359u);
    EXPECT_EQ(system.memory.read32(0xA05F810C), 0u);
    EXPECT_EQ(system.memory.faults.total, 0u);
}

TEST_F(SystemTest, BudgetCheckWithBlSetRunsDevicesButDeliversNothing) {
    // SR still has its start value with BL set, so the raised interrupt waits, while the scheduler
    // moves to 1000 and the deadline becomes the first line event.
    raise_vblank_in();
    system.ctx.cycles = 1000;
    system.budget_exhausted(system.ctx, system.memory);
    EXPECT_EQ(system.scheduler.now, 1000u);
    EXPECT_EQ(system.interrupts, 0u);
    EXPECT_EQ(system.ctx.deadline, 12711u);
}

TEST_F(SystemTest, BudgetChecksFireExactlyWhatIsDueAndKeepTheNextDeadline) {
    struct Step {
        std::uint64_t cycles;
        std::uint64_t now;
        std::uint32_t line;
        std::uint64_t deadline;
    };
    // The first line event is due at 12711; a check below now moves nothing back.
    for (Step s : {Step{12710, 12710, 0, 12711}, Step{12711, 12711, 1, 25422},
                   Step{5, 12711, 1, 25422}, Step{25421, 25421, 1, 25422}}) {
        system.ctx.cycles = s.cycles;
        system.budget_exhausted(system.ctx, system.memory);
        EXPECT_EQ(system.scheduler.now, s.now) << s.cycles;
        EXPECT_EQ(system.spg.line, s.line) << s.cycles;
        EXPECT_EQ(system.ctx.deadline, s.deadline) << s.cycles;
    }
}

// The deadline has to be taken after delivery: the handler starts a timer due at 256, long before
// the line event at 12711, and a value taken earlier would make the timer late.
TEST_F(SystemTest, AnEventArmedByAHandlerSetsTheDeadline) {
    open_interrupts();
    raise_vblank_in();
    handler_body = [](GuestContext& c, Memory& mem) {
        acknowledge_vblank_in(c, mem);
        sh4::guest_write32(mem, 0xFFD8000C, 9);  // TCNT0
        sh4::guest_write32(mem, 0xFFD80004, 1);  // TSTR: start channel 0
    };
    system.ctx.cycles = 100;
    system.budget_exhausted(system.ctx, system.memory);
    EXPECT_EQ(system.interrupts, 1u);
    // Ten counts of 16 cycles from cycle 100, the first of them 4 cycles into its period.
    EXPECT_EQ(system.ctx.deadline, 256u);
}
TEST_F(SystemTest, HandlerRunsWithBanksExchangedAndRteRestoresThem) {
    GuestContext& ctx = system.ctx;
    open_interrupts(0x00000030);  // IMASK 3, RB clear
    for (std::uint32_t i = 0; i < 8; ++i) {
        ctx.r[i] = i + 1;
        ctx.r_bank[i] = 101 + i;
    }
    ctx.t = 1;
    ctx.r[15] = 0x8C00F000;
    raise_vblank_in();
    std::uint32_t sr_inside = 0, r0_inside = 0, ssr = 0, spc = 0, intevt = 0, nesting = 0;
    handler_body = [&](GuestContext& c, Memory& mem) {
        sr_inside = sh4::read_sr(c);
        r0_inside = c.r[0];
        ssr = c.ssr;
        spc = c.spc;
        intevt = sh4::guest_read32(mem, 0xFF000028);
        nesting = system.nesting;
        acknowledge_vblank_in(c, mem);
    };
    system.budget_exhausted(ctx, system.memory);
    // Entry sets MD, RB and BL (0x70000000) and keeps IMASK 3 and T, which make up 0x31. T was set
    // through ctx.t, so this also shows that read_sr and SSR fold it in.
    EXPECT_EQ(sr_inside, 0x70000031u);
    // RB swaps r0 to r7 with the other bank, so the handler sees 101 where the task had 1.
    EXPECT_EQ(r0_inside, 101u);
    EXPECT_EQ(ssr, 0x00000031u);
    EXPECT_EQ(spc, 0x8C010000u);
    EXPECT_EQ(intevt, 0x320u);
    EXPECT_EQ(nesting, 1u);
    EXPECT_EQ(ctx.r[0], 1u);
    EXPECT_EQ(ctx.r_bank[0], 101u);
    EXPECT_EQ(sh4::read_sr(ctx), 0x00000031u);
    EXPECT_EQ(ctx.pc, 0x8C010000u);
    EXPECT_EQ(system.interrupts, 1u);
    EXPECT_EQ(system.max_nesting, 1u);
    EXPECT_EQ(system.nesting, 0u);
    EXPECT_TRUE(system.saved_spc.empty());
    EXPECT_EQ(ctx.deadline, system.scheduler.next_deadline());
}

TEST_F(SystemTest, RteThatDropsBlForcesTheNextBudgetCheck) {
    open_interrupts();
    raise_vblank_in();
    std::uint64_t deadline_after_rte = 1;
    handler_body = [&](GuestContext& c, Memory& mem) {
        acknowledge_vblank_in(c, mem);
        // A marker value: the deadline starts at 0, so without it the test could not tell that rte
        // wrote the 0. The check is forced because an interrupt held back by BL may now be
        // deliverable.
        c.deadline = 12345;
        system.rte(c, mem);
        deadline_after_rte = c.deadline;
        // Re-enter the handler state so the translated RTE below ends it as usual.
        sh4::write_sr(c, sh4::read_sr(c) | 0x70000000);
    };
    system.budget_exhausted(system.ctx, system.memory);
    EXPECT_EQ(deadline_after_rte, 0u);
}

TEST_F(SystemTest, TaskSwitchingRteUnwindsToTheNewTask) {
    GuestContext& ctx = system.ctx;
    open_interrupts();
    ctx.r[15] = 0x8C00F000;
    raise_vblank_in();
    handler_body = [](GuestContext& c, Memory& mem) {
        acknowledge_vblank_in(c, mem);
        // The handler switches tasks by changing the address and stack that RTE returns to. The
        // host call stack still belongs to the old task, so budget_exhausted cannot return to its
        // caller and throws with the new pc instead.
        c.spc = 0x8C020000;
        c.r[15] = 0x8C00E000;
    };
    try {
        system.budget_exhausted(ctx, system.memory);
        FAIL() << "no non-local return";
    } catch (const sh4::NonLocalReturn& n) {
        EXPECT_EQ(n.pc, 0x8C020000u);
    }
    EXPECT_EQ(ctx.pc, 0x8C020000u);
    EXPECT_EQ(system.task_switches, 1u);
    ASSERT_EQ(system.task_switch_log.size(), 1u);
    const System::TaskSwitch& s = system.task_switch_log[0];
    EXPECT_EQ(s.entry_spc, 0x8C010000u);
    EXPECT_EQ(s.entry_r15, 0x8C00F000u);
    EXPECT_EQ(s.new_spc, 0x8C020000u);
    EXPECT_EQ(s.new_r15, 0x8C00E000u);
    EXPECT_EQ(system.nesting, 0u);
    EXPECT_TRUE(system.saved_spc.empty());
    EXPECT_TRUE(system.saved_r15.empty());
}

TEST_F(SystemTest, TaskSwitchLogKeepsTheFirstEight) {
    open_interrupts();
    raise_vblank_in();
    handler_body = [](GuestContext& c, Memory& mem) {
        acknowledge_vblank_in(c, mem);
        c.spc += 2;
    };
    for (int i = 0; i < 10; ++i) {
        // The handler acknowledged the previous interrupt, so it must be raised again for each
        // round.
        system.holly_intc.raise(holly::irq::vblank_in);
        sh4::write_sr(system.ctx, 0);
        EXPECT_THROW(system.budget_exhausted(system.ctx, system.memory), sh4::NonLocalReturn);
    }
    EXPECT_EQ(system.task_switches, 10u);
    EXPECT_EQ(system.task_switch_log.size(), 8u);
}

TEST_F(SystemTest, TrapaSetsTraAndExpevtAndEntersAtVbrPlus0x100) {
    open_interrupts(0x000000F0);
    std::uint32_t tra = 0, expevt = 0, pc = 0;
    handler_body = [&](GuestContext& c, Memory& mem) {
        tra = sh4::guest_read32(mem, 0xFF000020);
        expevt = sh4::guest_read32(mem, 0xFF000024);
        pc = c.spc;
    };
    system.ctx.pc = 0x8C010100;
    system.trapa(system.ctx, system.memory, 0x21);
    // TRA holds the immediate times four: 0x21 * 4 = 0x84.
    EXPECT_EQ(tra, 0x84u);
    EXPECT_EQ(expevt, 0x160u);
    // trapa saves ctx.pc unchanged, so the caller must set it to the resume address before the
    // call.
    EXPECT_EQ(pc, 0x8C010100u);
    EXPECT_EQ(system.traps, 1u);
    EXPECT_EQ(system.interrupts, 0u);
    EXPECT_EQ(sh4::read_sr(system.ctx), 0x000000F0u);
    EXPECT_EQ(system.ctx.deadline, system.scheduler.next_deadline());
}

TEST_F(SystemTest, AStuckSourceIsDelivered65TimesThenTheDeadlineIsNow) {
    open_interrupts();
    raise_vblank_in();
    int entries = 0;
    // Nothing is acknowledged, so each RTE opens the way for the same interrupt again. A limit of
    // 65 deliveries ends the loop, and a deadline equal to cycles makes the next budget check due
    // at once. The runs follow one another, hence a nesting of 1.
    handler_body = [&](GuestContext&, Memory&) { ++entries; };
    system.ctx.cycles = 500;
    system.budget_exhausted(system.ctx, system.memory);
    EXPECT_EQ(entries, 65);
    EXPECT_EQ(system.interrupts, 65u);
    EXPECT_EQ(system.ctx.deadline, 500u);
    EXPECT_EQ(system.max_nesting, 1u);
}

TEST_F(SystemTest, AnExceptionFromAHandlerRestoresTheBookkeeping) {
    open_interrupts();
    raise_vblank_in();
    // The throw skips the handler's RTE, so the saved state has to be dropped while the exception
    // unwinds.
    handler_body = [](GuestContext&, Memory&) { throw std::runtime_error("fault"); };
    EXPECT_THROW(system.budget_exhausted(system.ctx, system.memory), std::runtime_error);
    EXPECT_EQ(system.nesting, 0u);
    EXPECT_TRUE(system.saved_spc.empty());
    EXPECT_TRUE(system.saved_r15.empty());
}

// Handlers that unblock interrupts and enter themselves again (an unacknowledged source, a
// TRAPA inside its own handler) end the run with a fault at the nesting limit, not by
// exhausting the host stack.
struct NestingCase {
    const char* name;
    bool trap;
    // The whole message is compared, so a change to its wording or number format breaks the test.
    std::string fault;
};

void PrintTo(const NestingCase& c, std::ostream* out) {
    *out << c.name;
}

class HandlerNesting : public SystemTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(HandlerNesting, PastTheLimitTheRunEndsWithAFaultNamingTheSource) {
    const bool trap = GetParam().trap;
    open_interrupts();
    handler_body = [trap](GuestContext& c, Memory& mem) {
        if (trap) {
            // The handler's own address becomes the interrupted pc of the next entry, and that is
            // the pc the fault has to name.
            c.pc = trap_vector;
            sh4::get_hooks()->trapa(c, mem, 0x21);
        } else {
            sh4::write_sr(c, 0);  // unblocked, VBlank-in still raised
            c.pc = irq_vector;
            sh4::budget_exhausted(c, mem);
        }
    };
    try {
        if (trap) {
            system.trapa(system.ctx, system.memory, 0x21);
        } else {
            raise_vblank_in();
            system.budget_exhausted(system.ctx, system.memory);
        }
        // Not FAIL, which would return before the bookkeeping checks below.
        ADD_FAILURE() << "no fault";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().fault);
    }
    EXPECT_EQ(system.max_nesting, System::max_handler_nesting);
    // 64 entries succeed, and the 65th faults without being counted in either total.
    EXPECT_EQ(system.interrupts + system.traps, System::max_handler_nesting);
    EXPECT_EQ(system.nesting, 0u);
    EXPECT_TRUE(system.saved_spc.empty());
    EXPECT_TRUE(system.saved_r15.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HandlerNesting,
    ::testing::Values(
        NestingCase{"UnacknowledgedInterrupt", false,
                    "interrupt 0x320 (IRL level 6) at pc 0x8c700600 nested deeper than 64 "
                    "handlers"},
        NestingCase{"TrapaInItsOwnHandler", true,
                    "exception 0x160 (TRAPA #0x21) at pc 0x8c700100 nested deeper than 64 "
                    "handlers"}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

TEST_F(SystemTest, RteWithoutARunningHandlerIsAPlainRte) {
    GuestContext& ctx = system.ctx;
    ctx.ssr = 0x00000001;
    ctx.spc = 0x8C030000;
    // With nesting at 0 there is no entry state to compare with, so the new pc is not counted as a
    // task switch.
    system.rte(ctx, system.memory);
    EXPECT_EQ(ctx.pc, 0x8C030000u);
    EXPECT_EQ(sh4::read_sr(ctx), 1u);
    EXPECT_EQ(system.task_switches, 0u);
}

TEST_F(SystemTest, UntranslatedCallsRunInTheInterpreterAndAreLogged) {
    GuestContext& ctx = system.ctx;
    sh4::guest_write16(system.memory, 0x8C0F0000, 0x000B);  // rts
    sh4::guest_write16(system.memory, 0x8C0F0002, 0xE07B);  // mov #123,r0 (delay slot)
    for (int i = 0; i < 3; ++i) {
        ctx.pc = 0x8C010200;
        ctx.pr = 0x8C010204;
        ctx.deadline = ~0ull;
        system.untranslated_call(ctx, system.memory, 0x8C0F0000);
    }
    EXPECT_EQ(ctx.r[0], 123u);
    ASSERT_EQ(system.untranslated_calls.size(), 3u);
    EXPECT_EQ(system.untranslated_calls[0].target, 0x8C0F0000u);
    EXPECT_EQ(system.untranslated_calls[0].pc, 0x8C010200u);
    // Three calls to one target: the log has an entry per call, while untranslated_targets folds
    // them into one line with a count. Each call runs two instructions, rts and its delay slot,
    // which gives 6.
    EXPECT_EQ(system.untranslated_targets.total, 3u);
    EXPECT_EQ(system.untranslated_targets.report(), "0x8c0f0000 r4 x3\n");
    EXPECT_EQ(system.interp_stats.calls, 3u);
    EXPECT_EQ(system.interp_stats.instructions, 6u);
}

TEST_F(SystemTest, UntranslatedCallLogKeepsTheFirst32) {
    sh4::guest_write16(system.memory, 0x8C0F0000, 0x000B);
    sh4::guest_write16(system.memory, 0x8C0F0002, 0x0009);
    for (int i = 0; i < 40; ++i) {
        system.ctx.pr = 0x8C010204;
        system.ctx.deadline = ~0ull;
        system.untranslated_call(system.ctx, system.memory, 0x8C0F0000);
    }
    EXPECT_EQ(system.untranslated_calls.size(), 32u);
    EXPECT_EQ(system.untranslated_targets.total, 40u);
}

TEST_F(SystemTest, DeviceAccessCatchesTheScheduleUpFirst) {
    system.memory.write32(0xFFD80008, 9);  // TCOR0
    system.memory.write32(0xFFD8000C, 9);  // TCNT0
    system.memory.write16(0xFFD80010, 0x20);
    system.memory.write8(0xFFD80004, 1);
    // One count takes 16 cycles: 80 cycles bring 9 down to 4, and at 160 the tenth count
    // underflows and sets bit 8 of the control register.
    system.ctx.cycles = 16 * 5;
    EXPECT_EQ(system.memory.read32(0xFFD8000C), 4u);
    EXPECT_EQ(system.scheduler.now, 80u);
    system.ctx.cycles = 160;
    EXPECT_EQ(system.memory.read16(0xFFD80010) & 0x100, 0x100u);
}

// Before the next event a register access only moves the devices' clock on; at the event's
// cycle it runs the event first.
TEST_F(SystemTest, ADeviceAccessRunsAnEventFromTheCycleItIsDue) {
    int fired = 0;
    std::int32_t due =
        system.scheduler.add("due", [&](std::uint64_t, std::uint64_t) { ++fired; });
    system.scheduler.schedule(due, 500);
    ASSERT_EQ(system.scheduler.next_deadline(), 500u);
    system.ctx.cycles = 499;
    system.memory.read32(0xFFD00000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(system.scheduler.now, 499u);
    system.ctx.cycles = 500;
    system.memory.write8(0xFFE8000C, 'x');  // unmapped here: no handler, no catch-up
    EXPECT_EQ(fired, 0);
    system.memory.write8(0xFFD80004, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(system.scheduler.now, 500u);
}

TEST_F(SystemTest, CatchUpIsNeverReEntered) {
    bool late_fired = false;
    std::int32_t late =
        system.scheduler.add("late", [&](std::uint64_t, std::uint64_t) { late_fired = true; });
    bool nested_sync_seen = false;
    std::int32_t early = system.scheduler.add("early", [&](std::uint64_t, std::uint64_t) {
        nested_sync_seen = system.in_sync;
        // If the nested read started its own catch-up, it would run to 300 and fire late at 150.
        // in_sync stops that, and the outer run keeps its target of 100.
        system.ctx.cycles = 300;
        system.memory.read32(0xFFD80004);  // a device access inside a device event
    });
    system.scheduler.schedule(early, 50);
    system.scheduler.schedule(late, 150);
    system.ctx.cycles = 100;
    system.memory.read32(0xFFD00000);
    EXPECT_TRUE(nested_sync_seen);
    EXPECT_FALSE(late_fired);
    EXPECT_FALSE(system.in_sync);
    EXPECT_EQ(system.scheduler.now, 100u);
}

TEST_F(SystemTest, ACatchUpThatThrowsClearsTheGuard) {
    std::int32_t boom = system.scheduler.add(
        "boom", [](std::uint64_t, std::uint64_t) { throw std::runtime_error("stop"); });
    system.scheduler.schedule(boom, 10);
    system.ctx.cycles = 20;
    EXPECT_THROW(system.memory.read32(0xFFD00000), std::runtime_error);
    // Were the flag left set, later device accesses would skip their catch-up and see stale device
    // time.
    EXPECT_FALSE(system.in_sync);
}

// Uses no fixture, since that would install a System of its own. b is never installed, so its
// destructor must leave the hooks pointing at a.
TEST(SystemLifetime, DestructorUninstallsOnlyItself) {
    {
        System a;
        a.install();
        {
            System b;
            EXPECT_EQ(sh4::get_hooks(), &a);
        }
        EXPECT_EQ(sh4::get_hooks(), &a);
    }
    EXPECT_EQ(sh4::get_hooks(), nullptr);
}

}  // namespace
}  // namespace korvid

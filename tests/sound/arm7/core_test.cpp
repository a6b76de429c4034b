// The core around the instructions: reset and the enable line, mode banks and saved status
// words, exception entries, the FIQ latch, the cycle-debt run loop and the bus routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/arm7/support/test_bus.h"

namespace korvid::aica {
namespace {

using testing::BusAccess;
using testing::CoreOnTestBus;
using testing::TestBus;

constexpr std::uint32_t nop = 0xE1A00000;         // mov r0, r0
constexpr std::uint32_t halt = 0xEAFFFFFE;        // b .
constexpr std::uint32_t clear_f = 0xE321F013;     // msr cpsr_c, #0x13 (SVC, I and F clear)
constexpr std::uint32_t fiq_return = 0xE25EF004;  // subs pc, lr, #4

TEST(Arm7Core, StartsHeldInSvcWithFiqsMasked) {
    TestBus bus;
    Arm7 core(bus);
    EXPECT_EQ(core.bus, &bus);
    EXPECT_FALSE(core.running);
    EXPECT_EQ(core.mode, Arm7::mode_svc);
    EXPECT_TRUE(core.irq_enabled);
    EXPECT_FALSE(core.fiq_enabled);
    EXPECT_EQ(core.cycles, 0);
    EXPECT_EQ(core.pc, 0u);
    for (std::uint32_t reg : core.r) EXPECT_EQ(reg, 0u);
    EXPECT_FALSE(core.fiq_latched);
}

TEST(Arm7Core, ResetRestoresTheStartStateButKeepsTheCounters) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    core.instructions = 5;
    core.fiqs = 6;
    core.switch_mode(Arm7::mode_usr, false);
    core.r[3] = 9;
    core.pc = 0x4000;
    core.cycles = 40;
    core.set_fiq(1, 2);
    core.reset();
    EXPECT_FALSE(core.running);
    EXPECT_EQ(core.mode, Arm7::mode_svc);
    EXPECT_EQ(core.pc, 0u);
    EXPECT_EQ(core.r[3], 0u);
    EXPECT_EQ(core.r[13], 0x03007F00u);
    EXPECT_EQ(core.irq_bank.r13, 0x03007FA0u);
    EXPECT_EQ(core.cpsr, 0x53u);
    EXPECT_EQ(core.pack_cpsr(), 0x53u);
    EXPECT_EQ(core.cycles, 0);
    EXPECT_FALSE(core.fiq_latched);
    EXPECT_EQ(core.fiq_pending, 0u);
    EXPECT_EQ(core.instructions, 5u);
    EXPECT_EQ(core.fiqs, 6u);
}

TEST(Arm7Core, ReleasingTheLineResetsOnlyAHeldCore) {
    CoreOnTestBus f;  // released once already
    Arm7& core = f.core;
    core.r[0] = 0x1234;
    core.pc = 0x800;
    core.set_enabled(true);  // already running: nothing changes
    EXPECT_EQ(core.r[0], 0x1234u);
    EXPECT_EQ(core.pc, 0x800u);
    core.set_enabled(false);  // held: frozen with its state
    EXPECT_FALSE(core.running);
    EXPECT_EQ(core.r[0], 0x1234u);
    core.set_enabled(true);  // released again: restarts from reset
    EXPECT_TRUE(core.running);
    EXPECT_EQ(core.r[0], 0u);
    EXPECT_EQ(core.pc, 0u);
    EXPECT_EQ(core.mode, Arm7::mode_svc);
    EXPECT_EQ(core.r[13], 0x03007F00u);
}

TEST(Arm7Core, EachModeKeepsItsBankedRegisters) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    const std::uint32_t modes[] = {Arm7::mode_usr, Arm7::mode_fiq, Arm7::mode_irq,
                                   Arm7::mode_svc, Arm7::mode_abt, Arm7::mode_und};
    for (std::uint32_t m : modes) {
        core.switch_mode(m, false);
        for (int i = 8; i < 15; ++i) core.r[i] = (m << 8) | static_cast<std::uint32_t>(i);
    }
    // r8-r12 are shared by all but FIQ, so the last non-FIQ mode (UND) wrote them.
    core.switch_mode(Arm7::mode_sys, false);  // shares r13 and r14 with USR
    EXPECT_EQ(core.r[13], (Arm7::mode_usr << 8) | 13);
    EXPECT_EQ(core.r[14], (Arm7::mode_usr << 8) | 14);
    for (std::uint32_t m : modes) {
        core.switch_mode(m, false);
        for (int i = 8; i < 15; ++i) {
            const std::uint32_t owner = i >= 13 || m == Arm7::mode_fiq ? m : Arm7::mode_und;
            EXPECT_EQ(core.r[i], (owner << 8) | static_cast<std::uint32_t>(i))
                << "mode " << std::hex << m << " r" << std::dec << i;
        }
    }
}

TEST(Arm7Core, UserModesKeepALeftoverSavedStatusWord) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    core.spsr = 0x200000D1;
    core.switch_mode(Arm7::mode_usr, false);
    EXPECT_EQ(core.spsr, 0x200000D1u);  // SVC's word stays visible
    EXPECT_EQ(core.svc_bank.spsr, 0x200000D1u);
    core.n = true;
    const std::uint32_t user_word = core.pack_cpsr();
    core.switch_mode(Arm7::mode_usr, false);  // as an MSR that keeps the mode does
    EXPECT_EQ(core.spsr, user_word);
    core.switch_mode(Arm7::mode_svc, false);
    EXPECT_EQ(core.spsr, 0x200000D1u);
}

TEST(Arm7Core, ASwitchToAnInvalidModeStopsTheCore) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    core.r[13] = 0x77;
    core.switch_mode(0x14, false);
    EXPECT_FALSE(core.running);
    EXPECT_EQ(core.mode, 0x14u);
    EXPECT_EQ(core.r[13], 0x77u);
}

// Exceptions taken from several modes keep the condition flags in force.
struct EntryCase {
    const char* name;
    std::uint32_t from_mode;
    std::uint32_t instruction;
    std::uint32_t to_mode;
    std::uint32_t vector;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class Arm7Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Arm7Entry, KeepsTheFlagsAndSavesTheStatusWord) {
    const EntryCase& t = GetParam();
    CoreOnTestBus f;
    Arm7& core = f.core;
    core.switch_mode(t.from_mode, false);
    core.n = core.v = true;
    core.z = core.c = false;
    core.fiq_enabled = true;
    const std::uint32_t before = core.pack_cpsr();
    f.bus.put32(0x1000, t.instruction);
    f.step_at(0x1000);
    EXPECT_EQ(core.mode, t.to_mode);
    EXPECT_EQ(core.pc, t.vector);
    EXPECT_EQ(core.r[14], 0x1004u);
    EXPECT_EQ(core.spsr, before);
    EXPECT_TRUE(core.n && core.v && !core.z && !core.c);
    EXPECT_FALSE(core.irq_enabled);
    EXPECT_TRUE(core.fiq_enabled);  // neither entry masks FIQs
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Arm7Entry,
    ::testing::Values(
        EntryCase{"undefined_from_svc", Arm7::mode_svc, 0xE12FFF1E, Arm7::mode_und, 0x04},
        EntryCase{"undefined_from_irq", Arm7::mode_irq, 0xE12FFF1E, Arm7::mode_und, 0x04},
        EntryCase{"undefined_from_fiq", Arm7::mode_fiq, 0xE12FFF1E, Arm7::mode_und, 0x04},
        EntryCase{"swi_from_svc", Arm7::mode_svc, 0xEF000000, Arm7::mode_svc, 0x08},
        EntryCase{"swi_from_irq", Arm7::mode_irq, 0xEF000000, Arm7::mode_svc, 0x08},
        EntryCase{"swi_from_fiq", Arm7::mode_fiq, 0xEF000000, Arm7::mode_svc, 0x08}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Arm7Fiq, LatchesUntilAcknowledgedAndRelatchesWhileRaised) {
    CoreOnTestBus f;
    Arm7& core = f.core;  // F set after reset
    core.set_fiq(0x20, 3);
    EXPECT_TRUE(core.fiq_latched);
    EXPECT_EQ(core.fiq_pending, 0u);  // masked
    EXPECT_EQ(core.fiq_level, 3u);
    core.set_fiq(0x20, 5);  // already latched: only the line's level follows
    EXPECT_EQ(core.fiq_level, 3u);
    EXPECT_EQ(core.fiq_line_level, 5u);
    core.cpsr = core.pack_cpsr() & ~Arm7::psr_f;
    core.unpack_cpsr();  // F cleared: pending now
    EXPECT_EQ(core.fiq_pending, 1u);
    core.acknowledge_fiq();  // the line is still raised: latched again at its level
    EXPECT_TRUE(core.fiq_latched);
    EXPECT_EQ(core.fiq_level, 5u);
    EXPECT_EQ(core.fiq_pending, 1u);
    core.set_fiq(0, 0);  // lowering the line releases nothing
    EXPECT_FALSE(core.fiq_line);
    EXPECT_TRUE(core.fiq_latched);
    EXPECT_EQ(core.fiq_pending, 1u);
    core.acknowledge_fiq();
    EXPECT_FALSE(core.fiq_latched);
    EXPECT_EQ(core.fiq_pending, 0u);
    EXPECT_EQ(core.fiq_level, 5u);
}

TEST(Arm7Fiq, EntryChargesNoCyclesAndSavesTheReturnAddress) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.put32(Arm7::vector_fiq, halt);
    core.pc = 0x1000;
    core.fiq_enabled = true;
    core.c = true;
    const std::uint32_t before = core.pack_cpsr();
    core.set_fiq(1, 0);
    core.run(1);
    EXPECT_EQ(core.fiqs, 1u);
    EXPECT_EQ(core.mode, Arm7::mode_fiq);
    EXPECT_EQ(core.r[14], 0x1004u);
    EXPECT_EQ(core.spsr, before);
    EXPECT_FALSE(core.irq_enabled);
    EXPECT_FALSE(core.fiq_enabled);
    EXPECT_EQ(core.fiq_pending, 0u);
    EXPECT_TRUE(core.fiq_latched);
    EXPECT_EQ(core.pc, Arm7::vector_fiq);  // the halt ran once: 9 cycles against a budget of 1
    EXPECT_EQ(core.cycles, 9 - 1);
    EXPECT_EQ(core.instructions, 1u);
}

TEST(Arm7Fiq, ClearingTheMaskTakesAWaitingFiqBeforeTheNextInstruction) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.load(0, {nop, clear_f, nop, nop});
    f.bus.put32(Arm7::vector_fiq, halt);
    core.set_fiq(1, 2);
    core.run(12);  // the nop and the MSR
    EXPECT_EQ(core.fiqs, 0u);
    EXPECT_EQ(core.fiq_pending, 1u);
    core.run(1);
    EXPECT_EQ(core.fiqs, 1u);
    EXPECT_EQ(core.r[14], 0x8u + 4);  // the nop after the MSR was next
}

TEST(Arm7Fiq, AHandlerThatAcknowledgesReturnsToTheInterruptedCode) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.load(0, {clear_f, nop, nop, halt});
    f.bus.load(Arm7::vector_fiq, {
                                     0xE3A08502,  // mov r8, #0x800000
                                     0xE3888C2D,  // orr r8, r8, #0x2D00
                                     0xE3A09001,  // mov r9, #1
                                     0xE5889004,  // str r9, [r8, #4]   acknowledge
                                     fiq_return,
                                 });
    f.bus.on_write = [&](std::uint32_t address, std::uint32_t value) {
        if (address == 0x2D04 && (value & 1)) core.acknowledge_fiq();
    };
    core.r[8] = 0xAAAA;
    core.run(6);  // the MSR
    core.set_fiq(1, 4);
    core.set_fiq(0, 0);  // a pulse: latched, then the line drops
    core.run(200);
    EXPECT_EQ(core.fiqs, 1u);
    EXPECT_EQ(core.mode, Arm7::mode_svc);
    EXPECT_TRUE(core.fiq_enabled);
    EXPECT_EQ(core.pc, 0xCu);       // parked on the halt
    EXPECT_EQ(core.r[8], 0xAAAAu);  // the handler used FIQ's own r8 and r9
    EXPECT_EQ(core.fiq_bank.r8_12[0], 0x802D00u);
    ASSERT_EQ(f.bus.accesses.size(), 1u);
    EXPECT_EQ(f.bus.accesses[0], (BusAccess{true, 0x2D04, 1, 4}));
}

TEST(Arm7Fiq, AHandlerThatReturnsWithoutAcknowledgingIsEnteredAgain) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.load(0, {clear_f, nop, nop, halt});
    f.bus.put32(Arm7::vector_fiq, fiq_return);
    core.run(6);
    core.set_fiq(1, 1);
    core.run(60);  // each entry runs just the return, 7 cycles: 9 of them pay 63
    EXPECT_EQ(core.fiqs, 9u);
    EXPECT_EQ(core.instructions, 10u);
    EXPECT_EQ(core.mode, Arm7::mode_svc);
    EXPECT_EQ(core.pc, 4u);  // back at the interrupted nop, with the FIQ waiting again
    EXPECT_EQ(core.fiq_pending, 1u);
}

TEST(Arm7Run, AHeldCoreDoesNothing) {
    TestBus bus;
    Arm7 core(bus);
    core.reset();
    core.set_enabled(false);
    core.run(512);
    EXPECT_EQ(core.cycles, 0);
    EXPECT_EQ(core.instructions, 0u);
    EXPECT_EQ(core.pc, 0u);
}

TEST(Arm7Run, CarriesTheOvershootIntoTheNextCall) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.put32(0x7FC, halt);  // RAM is nops (zero words are andeq r0, r0, r0) up to here
    core.run(512);             // 86 instructions of 6 cycles pay 516
    EXPECT_EQ(core.instructions, 86u);
    EXPECT_EQ(core.cycles, 4);
    core.run(512);  // owes 508: 85 more pay 510
    EXPECT_EQ(core.instructions, 171u);
    EXPECT_EQ(core.cycles, 2);
    core.cycles = 100;
    core.run(50);  // still ahead: nothing runs
    EXPECT_EQ(core.instructions, 171u);
    EXPECT_EQ(core.cycles, 50);
}

TEST(Arm7Run, AnInstructionThatStopsTheCoreLeavesTheRestOfTheDebt) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.put32(0, 0xE321F014);  // msr cpsr_c, #0x14
    core.run(512);
    EXPECT_FALSE(core.running);
    EXPECT_EQ(core.instructions, 1u);
    EXPECT_EQ(core.cycles, 6 - 512);
    core.run(512);  // stopped: not charged
    EXPECT_EQ(core.cycles, 6 - 512);
    core.set_enabled(true);
    EXPECT_EQ(core.cycles, 0);
    EXPECT_EQ(core.mode, Arm7::mode_svc);
}

TEST(Arm7Run, FetchesFromRamWhateverBit23Says) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.put32(0x1000, 0xE3A00005);  // mov r0, #5
    f.step_at(0x00801000);
    EXPECT_EQ(core.r[0], 5u);
    EXPECT_TRUE(f.bus.accesses.empty());
}

// Addresses with bit 23 reach the registers with their low 15 bits; the rest mirror the RAM.
TEST(Arm7Bus, RoutesEachAccessByAddressBit23) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    TestBus& bus = f.bus;
    bus.put32(0x1000, 0x44332211);
    bus.put32(0x100004, 0xCAFEF00D);
    bus.read_value = 0xA1B2C3D4;

    EXPECT_EQ(core.read32(0x1001), 0x11443322u);  // rotated: the lowest byte comes out highest
    EXPECT_EQ(core.read32(0x1003), 0x33221144u);
    EXPECT_EQ(core.read8(0x1002), 0x33u);
    EXPECT_EQ(core.read16(0x1003), 0x4433u);          // bit 0 ignored
    EXPECT_EQ(core.read32(0x00300004), 0xCAFEF00Du);  // above 2 MB mirrors
    EXPECT_EQ(core.read32(0xFF201000), 0x44332211u);  // bits 24-31 ignored
    EXPECT_TRUE(bus.accesses.empty());

    core.write32(0x1005, 0x01020304);  // aligned down, not rotated
    EXPECT_EQ(bus.get32(0x1004), 0x01020304u);
    core.write8(0x201006, 0x1FF);
    EXPECT_EQ(bus.ram[0x1006], 0xFFu);
    EXPECT_TRUE(bus.accesses.empty());

    EXPECT_EQ(core.read8(0x00802D00), 0xD4u);
    EXPECT_EQ(core.read16(0x00802D00), 0xC3D4u);
    EXPECT_EQ(core.read32(0x00802D01), 0xA1B2C3D4u);  // register reads are not rotated
    core.write8(0x0080AD04, 0x301);
    core.write32(0xFF812345, 7);
    const std::vector<BusAccess> expected = {
        {false, 0x2D00, 0, 1},   {false, 0x2D00, 0, 2}, {false, 0x2D01, 0, 4},
        {true, 0x2D04, 0x01, 1}, {true, 0x2345, 7, 4},
    };
    EXPECT_EQ(bus.accesses, expected);
}

TEST(Arm7Bus, LoadsFromTheRegistersTakeTheLowBitsOfTheBusValue) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    f.bus.read_value = 0x123487F5;
    f.bus.load(0x1000, {
                           0xE1D100F2,  // ldrsh r0, [r1, #2]
                           0xE1D120D0,  // ldrsb r2, [r1]
                           0xE5913001,  // ldr r3, [r1, #1]
                           0xE5D14000,  // ldrb r4, [r1]
                       });
    core.r[1] = 0x00802D00;
    for (std::uint32_t at = 0x1000; at < 0x1010; at += 4) f.step_at(at);
    EXPECT_EQ(core.r[0], 0xFFFF87F5u);
    EXPECT_EQ(core.r[2], 0xFFFFFFF5u);
    EXPECT_EQ(core.r[3], 0x123487F5u);  // not rotated
    EXPECT_EQ(core.r[4], 0xF5u);
    const std::vector<BusAccess> expected = {
        {false, 0x2D02, 0, 2}, {false, 0x2D00, 0, 1}, {false, 0x2D01, 0, 4}, {false, 0x2D00, 0, 1}};
    EXPECT_EQ(f.bus.accesses, expected);
}

}  // namespace
}  // namespace korvid::aica

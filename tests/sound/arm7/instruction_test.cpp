// Single instructions at 0x1000 on a core over a test bus: the results, r15 values, cycle
// costs and fixed outcomes that a reference CPU cannot show, one table row each.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/sound/arm7/support/test_bus.h"

namespace korvid::aica {
namespace {

using testing::CoreOnTestBus;

// Executes single ARM instructions on a newly built core over a test bus and compares the state
// they leave with fixed expectations. A step table covers results, program counter, cycles and
// mode; a sweep over multipliers covers the cost and result of the multiplies; a list of encodings
// covers the undefined-instruction exception. In each test the data takes the same path: registers
// and RAM are seeded, the instruction word is put at A, step_at(A) runs it, and the core's fields
// and RAM are read back. Tests share no core or bus, so their order does not matter, but the order
// of seeding inside a test does.
constexpr std::uint32_t A = 0x1000;  // where every instruction sits
// These are masks at the flags' places in the status word, so a row can OR them with a mode number
// to form a whole saved word, as in N | Arm7::mode_usr.
constexpr std::uint32_t N = Arm7::psr_n, Z = Arm7::psr_z, C = Arm7::psr_c, V = Arm7::psr_v;

// Serves both as a seed and as an expectation. Index 15 means the r[15] slot, which is separate
// from core.pc: mul pc, r1, r2 with 3 and 4 leaves 12 in the slot while pc simply moves on to A +
// 4.
struct Reg {
    int index;
    std::uint32_t value;
};
// Memory is seeded and compared as whole little-endian words even for byte instructions. The swpb
// row stores 0xDD at 0x2001, so the word 0x44332211 at 0x2000 must become 0x4433DD11, which also
// shows that the neighbouring bytes survive.
struct Word {
    std::uint32_t address;
    std::uint32_t value;
};

// Rows use designated initialisers, which C++ requires in declaration order, so moving a field
// here means reordering the rows. A field left out keeps its default: an instruction run in SVC
// that costs 6 cycles and falls through to the next one.
struct StepCase {
    const char* name;
    std::uint32_t instruction;
    // Entered before the registers are seeded, so regs describes the registers this mode sees.
    std::uint32_t mode = Arm7::mode_svc;
    std::uint32_t flags = 0;  // N, Z, C and V before, as in the status word
    std::uint32_t spsr = 0;
    // Registers not listed keep what reset and the mode switch left in them.
    std::vector<Reg> regs = {};
    std::vector<Word> memory = {};
    std::uint32_t pc = A + 4;  // the next instruction
    // 6 is the plain cost, which an instruction whose condition fails also pays.
    std::int32_t cycles = 6;
    // Read through the mode in force after the step. After ldmia sp!, {r0, pc}^ returns to USR,
    // r13 is the user's 0x9000, and the written-back SVC value 0x2008 has to be looked up in
    // svc_bank by the check.
    std::vector<Reg> expect_regs = {};
    std::vector<Word> expect_memory = {};
    // Wider than the status word and signed, so that -1 cannot collide with a real expectation: N
    // is bit 31 and would already be negative in 32 bits, and 0 must remain usable for "all four
    // clear".
    std::int64_t expect_flags = -1;  // -1: not checked
    // 0 can stand for "unchanged" because ARM mode numbers start at 0x10.
    std::uint32_t expect_mode = 0;   // 0: the mode it started in
    // Runs after the lists have been applied, for state they cannot reach, such as the banked
    // registers of a mode the core is not in.
    std::function<void(Arm7&)> setup = nullptr;
    // Runs after the table's own comparisons, for results outside the live registers and flags:
    // banks, interrupt masks, counters and the saved status word.
    std::function<void(const Arm7&)> check = nullptr;
};

// Leaves out the mask and mode bits, so a row's expect_flags needs only the four condition flags.
std::uint32_t flags_of(const Arm7& core) {
    return (core.n ? N : 0) | (core.z ? Z : 0) | (core.c ? C : 0) | (core.v ? V : 0);
}

// Expected addresses are written relative to A, so the r15 rules can be read off. With a
// register-specified shift r15 reads as A + 12, so add r0, pc, r1, lsl r2 with 1 and 2 gives
// 0x100C + 4 = 0x1010. As the shift amount it reads as A + 8, of which the low byte counts: 0x1008
// gives 8, and 1 << 8 is 256.
std::vector<StepCase> cases() {
    // The block-transfer rows follow 8 + 2 cycles per register: 8 for an empty list, 12 for two,
    // 16 for four and 22 for seven. Loading r15 costs extra: 13 instead of 12 for {r0, pc}^, and
    // 12 instead of 10 for a single ldr.
    return {
        // r15 as an operand
        {.name = "add_reads_pc_as_a_plus_12_with_a_register_shift",
         .instruction = 0xE08F0211,  // add r0, pc, r1, lsl r2
         .regs = {{1, 1}, {2, 2}},
         .cycles = 7,
         .expect_regs = {{0, A + 12 + 4}}},
        {.name = "shift_amount_from_pc_is_a_plus_8",
         .instruction = 0xE0810F12,  // add r0, r1, r2, lsl pc
         .regs = {{1, 0}, {2, 1}},
         .cycles = 7,
         .expect_regs = {{0, 1u << ((A + 8) & 0xFF)}}},
        {.name = "add_reads_pc_as_a_plus_8_with_an_immediate",
         .instruction = 0xE28F0000,  // add r0, pc, #0
         .expect_regs = {{0, A + 8}}},
        {.name = "str_pc_stores_a_plus_8",
         .instruction = 0xE580F000,  // str pc, [r0]
         .regs = {{0, 0x2000}},
         .cycles = 9,
         .expect_memory = {{0x2000, A + 8}}},
        {.name = "stm_pc_stores_a_plus_12",
         .instruction = 0xE8808001,  // stmia r0, {r0, pc}
         .regs = {{0, 0x2000}},
         .cycles = 12,
         .expect_memory = {{0x2000, 0x2000}, {0x2004, A + 12}}},

        // data processing into r15
        {.name = "mov_pc_without_s_jumps_at_the_plain_cost",
         .instruction = 0xE1A0F001,  // mov pc, r1
         .regs = {{1, 0x3003}},
         .pc = 0x3000},
        {.name = "movs_pc_lr_in_irq_restores_the_status_word",
         .instruction = 0xE1B0F00E,  // movs pc, lr
         .mode = Arm7::mode_irq,
         .spsr = N | Arm7::mode_usr,
         .regs = {{14, 0x2003}},
         .pc = 0x2000,
         .cycles = 7,
         .expect_regs = {{13, 0x5555}},
         .expect_flags = N,
         .expect_mode = Arm7::mode_usr,
         .setup = [](Arm7& s) { s.usr_bank.r13 = 0x5555; }},
        {.name = "movs_pc_with_a_register_shift_costs_8",
         .instruction = 0xE1B0F211,  // movs pc, r1, lsl r2
         .mode = Arm7::mode_irq,
         .spsr = Arm7::mode_sys,
         .regs = {{1, 0x800}, {2, 2}},
         .pc = 0x2000,
         .cycles = 8,
         .expect_mode = Arm7::mode_sys},
        {.name = "movs_pc_from_an_spsr_in_fiq_mode_takes_its_masks",
         .instruction = 0xE1B0F00E,  // movs pc, lr
         .spsr = N | Z | C | V | Arm7::psr_i | Arm7::psr_f | Arm7::mode_fiq,
         .regs = {{8, 0x88}, {14, 0x2000}},
         .pc = 0x2000,
         .cycles = 7,
         .expect_regs = {{8, 0xF8}},
         .expect_flags = N | Z | C | V,
         .expect_mode = Arm7::mode_fiq,
         .setup = [](Arm7& s) { s.fiq_bank.r8_12[0] = 0xF8; },
         .check =
             [](const Arm7& s) {
                 EXPECT_FALSE(s.irq_enabled);
                 EXPECT_FALSE(s.fiq_enabled);
                 // The bank field holds whichever r8-r12 set is not live. The row starts in SVC
                 // with 0x88 in r8 and 0xF8 in the bank; entering FIQ mode swaps them, so the
                 // shared value is now found here.
                 EXPECT_EQ(s.fiq_bank.r8_12[0], 0x88u);
             }},
        {.name = "cmp_into_pc_sets_flags_restores_and_skips",
         .instruction = 0xE351F001,  // cmp r1, #1 with Rd = 15
         .spsr = N | V | Arm7::mode_sys,
         .regs = {{1, 1}},
         .pc = A + 8,
         .cycles = 7,
         .expect_flags = N | V,
         .expect_mode = Arm7::mode_sys},
        {.name = "cmp_into_pc_in_usr_keeps_its_flags_and_takes_the_leftover_mode",
         .instruction = 0xE351F001,
         .mode = Arm7::mode_usr,
         .regs = {{1, 1}},
         .pc = A + 8,
         .cycles = 7,
         .expect_flags = Z | C,
         .expect_mode = Arm7::mode_sys,
         .setup = [](Arm7& s) { s.spsr = N | V | Arm7::mode_sys; }},

        // shifter edge cases
        {.name = "adds_with_rrx_takes_the_old_carry",
         .instruction = 0xE0910062,  // adds r0, r1, r2, rrx
         .flags = C,
         .regs = {{1, 0}, {2, 1}},
         .expect_regs = {{0, 0x80000000}},
         .expect_flags = N},
        {.name = "movs_lsr_32_clears_and_carries_bit_31",
         .instruction = 0xE1B00021,  // movs r0, r1, lsr #32
         .regs = {{1, 0x80000000}},
         .expect_regs = {{0, 0}},
         .expect_flags = Z | C},

        // status transfers
        {.name = "mrs_spsr_in_usr_reads_the_leftover_word",
         .instruction = 0xE14F0000,  // mrs r0, spsr
         .mode = Arm7::mode_usr,
         .expect_regs = {{0, 0x600000D3}},
         .setup = [](Arm7& s) { s.spsr = 0x600000D3; }},
        {.name = "mrs_cpsr_packs_flags_masks_and_mode",
         .instruction = 0xE10F0000,  // mrs r0, cpsr
         .flags = N | C,
         .expect_regs = {{0, N | C | Arm7::psr_f | Arm7::mode_svc}}},
        {.name = "msr_spsr_in_usr_changes_nothing",
         .instruction = 0xE16FF001,  // msr spsr_fsxc, r1
         .mode = Arm7::mode_usr,
         .regs = {{1, 0xFFFFFFFF}},
         .setup = [](Arm7& s) { s.spsr = 0x13; },
         .check = [](const Arm7& s) { EXPECT_EQ(s.spsr, 0x13u); }},
        {.name = "msr_spsr_in_svc_takes_all_eight_bits_of_each_byte",
         .instruction = 0xE16FF001,
         .regs = {{1, 0xFFFFFFFF}},
         .check = [](const Arm7& s) { EXPECT_EQ(s.spsr, 0xFFFFFFFFu); }},
        {.name = "msr_cpsr_c_0_in_svc_enters_usr",
         .instruction = 0xE321F000,  // msr cpsr_c, #0
         .expect_mode = Arm7::mode_usr,
         .check =
             [](const Arm7& s) {
                 EXPECT_TRUE(s.irq_enabled);
                 EXPECT_TRUE(s.fiq_enabled);
                 EXPECT_TRUE(s.running);
             }},
        {.name = "msr_cpsr_c_0x14_stops_the_core",
         .instruction = 0xE321F014,  // msr cpsr_c, #0x14
         .expect_mode = 0x14,
         .check = [](const Arm7& s) { EXPECT_FALSE(s.running); }},
        {.name = "msr_cpsr_fc_in_usr_changes_only_the_flags",
         .instruction = 0xE129F001,  // msr cpsr_fc, r1
         .mode = Arm7::mode_usr,
         .regs = {{1, 0xF00000D3}},
         .expect_flags = N | Z | C | V,
         .check =
             [](const Arm7& s) {
                 // The operand's low byte 0xD3 asks for I, F and SVC. User mode may write only the
                 // flags, so neither mask may appear and the mode must stay USR.
                 EXPECT_TRUE(s.irq_enabled);
                 EXPECT_TRUE(s.fiq_enabled);
             }},

        // multiplies
        {.name = "muls_with_a_small_negative_rs_costs_8_and_keeps_c_and_v",
         .instruction = 0xE0100291,  // muls r0, r1, r2
         .flags = C | V,
         .regs = {{1, 3}, {2, 0xFFFFFF00}},
         .cycles = 8,
         .expect_regs = {{0, 0xFFFFFD00}},
         .expect_flags = N | C | V},
        {.name = "umull_counts_rs_unsigned",
         .instruction = 0xE0810392,  // umull r0, r1, r2, r3
         .regs = {{2, 2}, {3, 0xFFFFFF00}},
         .cycles = 11,
         .expect_regs = {{0, 0xFFFFFE00}, {1, 1}}},
        {.name = "mla_with_a_three_byte_rs_costs_11",
         .instruction = 0xE0203291,  // mla r0, r1, r2, r3
         .regs = {{1, 2}, {2, 0x10000}, {3, 5}},
         .cycles = 11,
         .expect_regs = {{0, 0x20005}}},
        {.name = "smlals_sets_z_from_all_64_bits",
         .instruction = 0xE0F10392,  // smlals r0, r1, r2, r3
         .flags = N,
         .regs = {{0, 6}, {1, 0}, {2, 0xFFFFFFFE}, {3, 3}},
         .cycles = 9,
         .expect_regs = {{0, 0}, {1, 0}},
         .expect_flags = Z},
        {.name = "umlal_into_one_register_keeps_the_high_word",
         .instruction = 0xE0A00392,  // umlal r0, r0, r2, r3
         .regs = {{0, 1}, {2, 0x10000}, {3, 0x10000}},
         .cycles = 11,
         .expect_regs = {{0, 2}}},
        {.name = "mul_into_pc_fills_only_the_r15_slot",
         .instruction = 0xE00F0291,  // mul pc, r1, r2
         .regs = {{1, 3}, {2, 4}},
         .cycles = 8,
         .expect_regs = {{15, 12}}},

        // single transfers
        {.name = "ldr_unaligned_rotates_the_word",
         .instruction = 0xE5910000,  // ldr r0, [r1]
         .regs = {{1, 0x2002}},
         .memory = {{0x2000, 0x44332211}},
         .cycles = 10,
         .expect_regs = {{0, 0x22114433}}},
        {.name = "ldr_pc_jumps_and_costs_12",
         .instruction = 0xE591F000,  // ldr pc, [r1]
         .regs = {{1, 0x2000}},
         .memory = {{0x2000, 0x3007}},
         .pc = 0x3004,
         .cycles = 12},
        {.name = "ldrb_pc_fills_only_the_r15_slot",
         .instruction = 0xE5D1F000,  // ldrb pc, [r1]
         .regs = {{1, 0x2000}},
         .memory = {{0x2000, 0xF7}},
         .cycles = 10,
         .expect_regs = {{15, 0xF7}}},
        {.name = "ldrsh_pc_fills_only_the_r15_slot",
         .instruction = 0xE1D1F0F0,  // ldrsh pc, [r1]
         .regs = {{1, 0x2000}},
         .memory = {{0x2000, 0x8001}},
         .cycles = 10,
         .expect_regs = {{15, 0xFFFF8001}}},
        {.name = "ldrt_pc_with_an_immediate_offset_fills_only_the_r15_slot",
         .instruction = 0xE4B1F004,  // ldrt pc, [r1], #4
         .regs = {{1, 0x2000}},
         .memory = {{0x2000, 0x3000}},
         .cycles = 10,
         .expect_regs = {{15, 0x3000}, {1, 0x2004}}},
        {.name = "ldrt_pc_with_a_register_offset_jumps",
         .instruction = 0xE6B1F002,  // ldrt pc, [r1], r2
         .regs = {{1, 0x2000}, {2, 8}},
         .memory = {{0x2000, 0x3000}},
         .pc = 0x3000,
         .cycles = 12,
         .expect_regs = {{1, 0x2008}}},
        {.name = "str_pre_indexed_with_write_back_stores_the_new_base",
         .instruction = 0xE5A11004,  // str r1, [r1, #4]!
         .regs = {{1, 0x2000}},
         .cycles = 9,
         .expect_regs = {{1, 0x2004}},
         .expect_memory = {{0x2004, 0x2004}}},
        {.name = "str_post_indexed_stores_the_old_base",
         .instruction = 0xE4811004,  // str r1, [r1], #4
         .regs = {{1, 0x2000}},
         .cycles = 9,
         .expect_regs = {{1, 0x2004}},
         .expect_memory = {{0x2000, 0x2000}}},
        {.name = "ldr_load_into_the_base_wins_over_write_back",
         .instruction = 0xE5B11004,  // ldr r1, [r1, #4]!
         .regs = {{1, 0x2000}},
         .memory = {{0x2004, 0xABCD}},
         .cycles = 10,
         .expect_regs = {{1, 0xABCD}}},
        {.name = "ldrb_post_indexed_asr_32_of_a_negative_offset",
         .instruction = 0xE6510042,  // ldrb r0, [r1], -r2, asr #32
         .regs = {{1, 0x2000}, {2, 0x80000000}},
         .memory = {{0x2000, 0x99}},
         .cycles = 10,
         .expect_regs = {{0, 0x99}, {1, 0x2001}}},
        {.name = "ldrsb_pre_indexed_with_write_back",
         .instruction = 0xE17100D1,  // ldrsb r0, [r1, #-1]!
         .regs = {{1, 0x2001}},
         .memory = {{0x2000, 0x80}},
         .cycles = 10,
         .expect_regs = {{0, 0xFFFFFF80}, {1, 0x2000}}},
        {.name = "ldrsh_clears_address_bit_0_and_always_writes_back_post_indexed",
         .instruction = 0xE09100F2,  // ldrsh r0, [r1], r2
         .regs = {{1, 0x2003}, {2, 0x10}},
         .memory = {{0x2000, 0x7FFF1234}},
         .cycles = 10,
         .expect_regs = {{0, 0x7FFF}, {1, 0x2013}}},
        {.name = "swp_reads_rotated_and_writes_aligned",
         .instruction = 0xE1020091,  // swp r0, r1, [r2]
         .regs = {{1, 0xAABBCCDD}, {2, 0x2001}},
         .memory = {{0x2000, 0x44332211}},
         .expect_regs = {{0, 0x11443322}},
         .expect_memory = {{0x2000, 0xAABBCCDD}}},
        {.name = "swpb_swaps_one_byte",
         .instruction = 0xE1420091,  // swpb r0, r1, [r2]
         .regs = {{1, 0xAABBCCDD}, {2, 0x2001}},
         .memory = {{0x2000, 0x44332211}},
         .expect_regs = {{0, 0x22}},
         .expect_memory = {{0x2000, 0x4433DD11}}},

        // block transfers
        {.name = "ldmia_with_the_base_in_the_list_keeps_the_loaded_value",
         .instruction = 0xE8B10003,  // ldmia r1!, {r0, r1}
         .regs = {{1, 0x2000}},
         .memory = {{0x2000, 0xA}, {0x2004, 0xB}},
         .cycles = 12,
         .expect_regs = {{0, 0xA}, {1, 0xB}}},
        {.name = "stmia_stores_the_new_base_when_it_is_not_lowest",
         .instruction = 0xE8A10003,  // stmia r1!, {r0, r1}
         .regs = {{0, 0xA}, {1, 0x2000}},
         .cycles = 12,
         .expect_regs = {{1, 0x2008}},
         .expect_memory = {{0x2000, 0xA}, {0x2004, 0x2008}}},
        {.name = "stmia_stores_the_old_base_when_it_is_lowest",
         .instruction = 0xE8A10006,  // stmia r1!, {r1, r2}
         .regs = {{1, 0x2000}, {2, 0xB}},
         .cycles = 12,
         .expect_regs = {{1, 0x2008}},
         .expect_memory = {{0x2000, 0x2000}, {0x2004, 0xB}}},
        {.name = "ldm_with_an_empty_list_costs_8",
         .instruction = 0xE8910000,  // ldmia r1, {}
         .regs = {{1, 0x2000}},
         .cycles = 8,
         .expect_regs = {{1, 0x2000}}},
        {.name = "stm_with_an_empty_list_stores_nothing_and_keeps_the_base",
         .instruction = 0xE8A10000,  // stmia r1!, {}
         .regs = {{1, 0x2000}},
         .memory = {{0x2000, 0x1234}},
         .cycles = 8,
         .expect_regs = {{1, 0x2000}},
         .expect_memory = {{0x2000, 0x1234}}},
        {.name = "ldmia_sp_pc_caret_writes_back_then_restores",
         .instruction = 0xE8FD8001,  // ldmia sp!, {r0, pc}^
         .spsr = C | Arm7::mode_usr,
         .regs = {{13, 0x2000}},
         .memory = {{0x2000, 0x77}, {0x2004, 0x3003}},
         .pc = 0x3000,
         .cycles = 13,
         .expect_regs = {{0, 0x77}, {13, 0x9000}},
         .expect_flags = C,
         .expect_mode = Arm7::mode_usr,
         .setup = [](Arm7& s) { s.usr_bank.r13 = 0x9000; },
         .check = [](const Arm7& s) { EXPECT_EQ(s.svc_bank.r13, 0x2008u); }},
        {.name = "stm_caret_stores_the_user_r13_and_r14",
         .instruction = 0xE8C06000,  // stmia r0, {sp, lr}^
         .regs = {{0, 0x2000}, {13, 0x1111}, {14, 0x2222}},
         .cycles = 12,
         .expect_memory = {{0x2000, 0x3333}, {0x2004, 0x4444}},
         .setup =
             [](Arm7& s) {
                 // The initialisers are r13, then r14. While the core is in SVC this bank holds
                 // the user's pair, and the ^ form must store these two values rather than the
                 // live 0x1111 and 0x2222.
                 s.usr_bank = {0x3333, 0x4444};
             }},
        {.name = "ldm_caret_in_fiq_loads_the_user_registers",
         .instruction = 0xE8D07F00,  // ldmia r0, {r8-r14}^
         .mode = Arm7::mode_fiq,
         .regs = {{0, 0x2000}, {8, 0xF8}, {13, 0xFD}, {14, 0xFE}},
         .memory = {{0x2000, 8},
                    {0x2004, 9},
                    {0x2008, 10},
                    {0x200C, 11},
                    {0x2010, 12},
                    {0x2014, 13},
                    {0x2018, 14}},
         .cycles = 22,
         .expect_regs = {{8, 0xF8}, {13, 0xFD}, {14, 0xFE}},
         .check =
             [](const Arm7& s) {
                 // In FIQ mode the user's r8-r12 are parked in fiq_bank, so the ^ load must land
                 // there, slot 0 taking the word for r8. The live FIQ registers are covered by
                 // expect_regs, which wants them unchanged.
                 for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(s.fiq_bank.r8_12[i], 8 + i);
                 // r13 and r14 are banked per mode, so the user's pair sits in usr_bank instead of
                 // beside r8-r12.
                 EXPECT_EQ(s.usr_bank.r13, 13u);
                 EXPECT_EQ(s.usr_bank.r14, 14u);
             }},
        {.name = "stmdb_with_write_back_pushes",
         .instruction = 0xE92D000F,  // stmdb sp!, {r0-r3}
         .regs = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {13, 0x2010}},
         .cycles = 16,
         .expect_regs = {{13, 0x2000}},
         .expect_memory = {{0x2000, 10}, {0x2004, 11}, {0x2008, 12}, {0x200C, 13}}},
        {.name = "ldmib_starts_above_the_aligned_base_and_writes_back_from_the_raw_one",
         .instruction = 0xE9B00006,  // ldmib r0!, {r1, r2}
         .regs = {{0, 0x2002}},
         .memory = {{0x2004, 4}, {0x2008, 8}},
         .cycles = 12,
         .expect_regs = {{0, 0x200A}, {1, 4}, {2, 8}}},
        {.name = "ldmda_ends_at_the_base",
         .instruction = 0xE8100006,  // ldmda r0, {r1, r2}
         .regs = {{0, 0x2008}},
         .memory = {{0x2004, 4}, {0x2008, 8}},
         .cycles = 12,
         .expect_regs = {{0, 0x2008}, {1, 4}, {2, 8}}},

        // branches, exceptions and conditions
        {.name = "b_to_itself_loops", .instruction = 0xEAFFFFFE, .pc = A, .cycles = 9},
        {.name = "bl_sets_lr_to_a_plus_4",
         .instruction = 0xEB000010,  // bl A + 8 + 0x40
         .pc = A + 8 + 0x40,
         .cycles = 9,
         .expect_regs = {{14, A + 4}}},
        {.name = "swi_enters_svc_from_usr",
         .instruction = 0xEF000012,  // swi #0x12
         .mode = Arm7::mode_usr,
         .flags = N | Z,
         .pc = Arm7::vector_swi,
         .cycles = 9,
         .expect_regs = {{14, A + 4}},
         .expect_flags = N | Z,
         .expect_mode = Arm7::mode_svc,
         .check =
             [](const Arm7& s) {
                 // The saved word carries no F bit although reset leaves F set: a core in USR runs
                 // with both interrupts unmasked.
                 EXPECT_EQ(s.spsr, N | Z | Arm7::mode_usr);
                 EXPECT_FALSE(s.irq_enabled);
                 EXPECT_EQ(s.swis, 1u);
             }},
        {.name = "condition_15_never_executes",
         .instruction = 0xF3A00001,  // mov r0, #1 with condition 15
         .regs = {{0, 7}},
         .expect_regs = {{0, 7}}},
        {.name = "failed_condition_costs_6",
         .instruction = 0x05910000,  // ldreq r0, [r1]
         .regs = {{0, 7}},
         .expect_regs = {{0, 7}}},
    };
}

// googletest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class ArmStep : public ::testing::TestWithParam<StepCase> {};

// Seeding goes from mode to status word, flags, registers, memory and setup, because each later
// step writes into the state chosen by the earlier ones. Expectations are then read from the mode
// the instruction left the core in.
TEST_P(ArmStep, MatchesTheTable) {
    const StepCase& t = GetParam();
    CoreOnTestBus f;
    Arm7& core = f.core;
    // Must come before the registers are written, since a switch exchanges the banked ones. SVC
    // rows skip it and keep the state from reset, including the set F bit that the mrs cpsr row
    // expects to read.
    if (t.mode != core.mode) core.switch_mode(t.mode, false);
    // Written after the switch, which saves the old mode's word and may load another. Set earlier,
    // the value would end up in SVC's bank.
    core.spsr = t.spsr;
    core.n = t.flags & N;
    core.z = t.flags & Z;
    core.c = t.flags & C;
    core.v = t.flags & V;
    for (const Reg& reg : t.regs) core.r[reg.index] = reg.value;
    for (const Word& w : t.memory) f.bus.put32(w.address, w.value);
    // Comes after the lists so that it can override what they set.
    if (t.setup) t.setup(core);
    // Stored last, so no memory entry of the row can replace the instruction under test.
    f.bus.put32(A, t.instruction);

    f.step_at(A);

    // This is the address of the next instruction, with low bits already dropped: ldr pc with
    // 0x3007 in memory must give 0x3004.
    EXPECT_EQ(core.pc, t.pc);
    // The core is new and its counter starts at 0, so the total is the cost of this one
    // instruction.
    EXPECT_EQ(core.cycles, t.cycles);
    for (const Reg& reg : t.expect_regs)
        EXPECT_EQ(core.r[reg.index], reg.value) << "r" << reg.index;
    // Reads the test RAM directly, bypassing the core's own load path and its rotation of
    // unaligned words.
    for (const Word& w : t.expect_memory)
        EXPECT_EQ(f.bus.get32(w.address), w.value) << std::hex << "at 0x" << w.address;
    if (t.expect_flags >= 0) {
        EXPECT_EQ(flags_of(core), static_cast<std::uint32_t>(t.expect_flags));
    }
    EXPECT_EQ(core.mode, t.expect_mode ? t.expect_mode : t.mode);
    if (t.check) t.check(core);
    // The bus logs register accesses but not RAM ones. All addresses in the table lie in RAM, so
    // an entry here would mean a misrouted access.
    EXPECT_TRUE(f.bus.accesses.empty());
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ArmStep, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The early-terminating multiplier: the signed multiplies (MUL, MLA, SMULL, SMLAL) count the
// bytes of Rs that are more than copies of its sign, the unsigned long ones (UMULL, UMLAL) the
// bytes below its leading zero bytes; each long multiply also gives its 64-bit result.
TEST(ArmMultiply, CyclesFollowTheSignificantBytesOfRs) {
    // Gives the multiplier's variable cycles for a signed Rs. For 0xFFFF7FFF the bits from 8 up
    // are 0xFFFF7F, not all ones, but those from 16 up are 0xFFFF, so the answer is 2. Bit 7 is
    // not consulted: 0x80 and 0xFFFFFF00 both count as 1.
    const auto signed_bytes = [](std::uint32_t rs) {
        const auto all_sign = [rs](int from) {
            // The shift is unsigned and brings in zeros, so a negative value is compared with all
            // ones shifted by the same amount, for instance 0xFF when from is 24.
            const std::uint32_t top = rs >> from;
            return top == 0 || top == (0xFFFFFFFFu >> from);
        };
        // Tested from the shortest length up, because a value that passes at 8 also passes at 16
        // and 24.
        return all_sign(8) ? 1 : all_sign(16) ? 2 : all_sign(24) ? 3 : 4;
    };
    // Leading ones count as significant here: 0xFFFFFF00 needs 4 bytes, against 1 in the signed
    // count. That is why umull with this Rs costs 11 in the table and muls only 8.
    const auto unsigned_bytes = [](std::uint32_t rs) {
        return rs <= 0xFF ? 1 : rs <= 0xFFFF ? 2 : rs <= 0xFFFFFF ? 3 : 4;
    };
    struct Op {
        const char* name;
        // For MLA the addend is therefore acc_hi, the value seeded into r1.
        std::uint32_t instruction;  // Rm = r2, Rs = r3; RdLo r0, RdHi r1 (MUL, MLA: Rd r0, Rn r1)
        bool is_signed;
        bool is_long;
        bool accumulate;
    };
    // The long forms name RdHi in bits 16-19 and RdLo in bits 12-15, while MLA has Rd and Rn in
    // those places. This is why smull reads 0xE0C10392 and mla 0xE0201392.
    const Op ops[] = {
        {"smull", 0xE0C10392, true, true, false},  {"smlal", 0xE0E10392, true, true, true},
        {"umull", 0xE0810392, false, true, false}, {"umlal", 0xE0A10392, false, true, true},
        {"mul", 0xE0000392, true, false, false},   {"mla", 0xE0201392, true, false, true},
    };
    // The values lie on both sides of the byte boundaries for each sign, where the two counts
    // change or differ: 0xFFFF8000 takes 2 signed bytes but 4 unsigned ones.
    const std::uint32_t multipliers[] = {0xFFFFFFFF, 0xFFFFFF80, 0xFFFFFF00, 0xFFFF8000,
                                         0xFFFF7FFF, 0xFF800000, 0xFF7FFFFF, 0xFEFFFFFF,
                                         0x80000000, 0x7F,       0x80,       0xFFFF,
                                         0x10000,    0x00FFFFFF, 0x01000000};
    // A negative Rm separates signed from unsigned products in the high word. Times 0x7F, both
    // give the low word 0xFFFFFE83, but the high word is 0xFFFFFFFF signed and 0x7E unsigned.
    const std::uint32_t rm = 0xFFFFFFFD;  // -3
    const std::uint32_t acc_lo = 0x89ABCDEF, acc_hi = 0x01234567;
    for (const Op& op : ops) {
        for (const std::uint32_t rs : multipliers) {
            // A new core for each pair, because the result overwrites the seeded r0 and r1 and the
            // cycle counter accumulates.
            CoreOnTestBus f;
            Arm7& core = f.core;
            // Seeded for the plain multiplies too, so one that wrongly added the old contents
            // would give a different result.
            core.r[0] = acc_lo;
            core.r[1] = acc_hi;
            core.r[2] = rm;
            core.r[3] = rs;
            f.bus.put32(A, op.instruction);
            f.step_at(A);
            const int m = op.is_signed ? signed_bytes(rs) : unsigned_bytes(rs);
            // Accumulating adds one cycle and a 64-bit result adds none: with a full four-byte Rs,
            // mul and smull cost 11, mla and smlal 12.
            EXPECT_EQ(core.cycles, (op.accumulate ? 8 : 7) + m)
                << op.name << " with Rs 0x" << std::hex << rs;
            if (op.is_long) {
                // The signed operands are widened with their sign before multiplying. The product
                // is then held unsigned, so adding the accumulator below wraps modulo 2^64 as the
                // register pair does, instead of overflowing a signed type.
                std::uint64_t product = op.is_signed
                                            ? std::uint64_t(std::int64_t(std::int32_t(rm)) *
                                                            std::int64_t(std::int32_t(rs)))
                                            : std::uint64_t(rm) * rs;
                if (op.accumulate) product += std::uint64_t(acc_hi) << 32 | acc_lo;
                EXPECT_EQ(core.r[0], std::uint32_t(product)) << op.name << std::hex << " " << rs;
                EXPECT_EQ(core.r[1], std::uint32_t(product >> 32))
                    << op.name << std::hex << " " << rs;
            } else {
                // One unsigned formula is enough here, since the low 32 bits of a product are the
                // same for signed and unsigned operands.
                const std::uint32_t product = rm * rs + (op.accumulate ? acc_hi : 0);
                EXPECT_EQ(core.r[0], product) << op.name << std::hex << " " << rs;
            }
        }
    }
    // The expected costs above come from this helper, so it is pinned to literal answers, one for
    // each possible byte count.
    EXPECT_EQ(signed_bytes(0xFFFFFF80), 1);
    EXPECT_EQ(signed_bytes(0xFFFF7FFF), 2);
    EXPECT_EQ(signed_bytes(0xFF7FFFFF), 3);
    EXPECT_EQ(signed_bytes(0xFEFFFFFF), 4);
}

// Every encoding outside the implemented subset takes the undefined-instruction exception.
struct UndefinedCase {
    const char* name;
    std::uint32_t instruction;
};

// Lets a failure show the encoding's name in place of the struct's bytes.
void PrintTo(const UndefinedCase& c, std::ostream* os) {
    *os << c.name;
}

class ArmUndefined : public ::testing::TestWithParam<UndefinedCase> {};

// An encoding the core does not implement must have no effect of its own: the step amounts to the
// exception entry alone, at the plain cost of 6 cycles, where a SWI costs 9.
TEST_P(ArmUndefined, TakesTheException) {
    CoreOnTestBus f;
    Arm7& core = f.core;
    // Setting two flags and leaving Z and V clear makes a lost, swapped or invented flag visible.
    core.n = core.c = true;
    // Packed after the flags are set and before the step, so it is the exact word the entry has to
    // save, SVC mode and F bit included.
    const std::uint32_t before = core.pack_cpsr();
    // Several of the encodings name r0 as their destination, so an unchanged value at the end
    // shows that no part of them was carried out.
    const std::uint32_t r0 = core.r[0] = 0x1234;
    f.bus.put32(A, GetParam().instruction);
    f.step_at(A);
    EXPECT_EQ(core.mode, Arm7::mode_und);
    EXPECT_EQ(core.pc, Arm7::vector_undefined);
    // The link register holds the address after the undefined instruction, so a handler returning
    // through it skips that instruction.
    EXPECT_EQ(core.r[14], A + 4);
    EXPECT_EQ(core.spsr, before);
    EXPECT_TRUE(core.n && core.c && !core.z && !core.v);
    EXPECT_FALSE(core.irq_enabled);
    EXPECT_FALSE(core.fiq_enabled);  // F stays as it was (set after reset)
    EXPECT_EQ(core.cycles, 6);
    EXPECT_EQ(core.undefined_count, 1u);
    EXPECT_EQ(core.r[0], r0);
}

// Many of these differ from an implemented instruction in only a few bits, so they guard the
// decoder's edges. 0xE3000000, for example, has the TST opcode with the S bit clear, and must not
// run as a compare.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ArmUndefined,
    ::testing::Values(UndefinedCase{"ldrh", 0xE1D100B0},         // ldrh r0, [r1]
                      UndefinedCase{"strh", 0xE1C100B0},         // strh r0, [r1]
                      UndefinedCase{"strsb_space", 0xE1C100D0},  // ldrd r0, [r1] on v5E
                      UndefinedCase{"bx", 0xE12FFF1E},           // bx lr
                      UndefinedCase{"clz", 0xE16F0F11},          // clz r0, r1
                      UndefinedCase{"smlabb", 0xE1000281},       // v5E multiply
                      UndefinedCase{"immediate_tst_without_s", 0xE3000000},
                      UndefinedCase{"ldrex_space", 0xE1910F9F},  // 0001 1001 / 1001
                      UndefinedCase{"register_offset_with_bit_4", 0xE7910012},
                      UndefinedCase{"mcr", 0xEE010F10},   // mcr p15, 0, r0, c1, c0
                      UndefinedCase{"ldc", 0xED910100}),  // ldc p1, c0, [r1]
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvid::aica

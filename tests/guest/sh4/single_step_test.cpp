// Runs the single-step SH-4 suite: every file of a folder (the first command-line argument, else
// KORVID_SH4_SINGLE_STEP, else $KORVID_TESTDATA/sh4-single-step, else the shared folder
// beside the repository), one line per file and a
// closing "N passed, M failed" line. Mismatches outside the documented divergences fail; a
// divergence excuses a case only when every difference lies in the state it names and holds
// the value its rule gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"
#include "guest/sh4/interpreter.h"

namespace korvid::sh4 {
namespace {

// Replays recorded instruction cases through the interpreter and compares the outcome with the
// recording. Each record is parsed into a Case, loaded into a GuestContext and run against a
// ReplayMemory that answers from the recorded cycles; final state and writes are then compared. A
// case that differs is offered to a table of rules and counts as unexpected when none explains it.
// The host rounding mode is shared state: it is set while loading and must be put back to 0 after
// the run, before ordinary code computes anything.
std::string folder_argument;

// One more than s_fpul, the last index: 56 register words and 13 single words.
constexpr int state_words = 69;
// The sum of the sections parse walks through: 12 + 276 for the initial state, 8 + 276 for the
// final state, 156 for the cycles and 28 for the opcodes.
constexpr std::size_t record_bytes = 756;

// Positions in the recorded state arrays. The values from s_pc on must stay in step with the names
// in state_name, and load and store rely on the same layout.
enum StateIndex {
    s_r = 0,
    s_bank = 16,
    s_fp0 = 24,
    s_fp1 = 40,
    s_pc = 56,
    s_gbr,
    s_sr,
    s_ssr,
    s_spc,
    s_vbr,
    s_sgr,
    s_dbr,
    s_macl,
    s_mach,
    s_pr,
    s_fpscr,
    s_fpul,
};

const char* state_name(int i) {
    static const char* names[] = {"pc",  "gbr",  "sr",   "ssr", "spc",   "vbr", "sgr",
                                  "dbr", "macl", "mach", "pr",  "fpscr", "fpul"};
    // The buffer is shared between calls, so a returned register name lasts only until the next
    // one is built; run_state formats it into its own buffer at once.
    static char buf[16];
    if (i < s_bank)
        std::snprintf(buf, sizeof buf, "r%d", i);
    else if (i < s_fp0)
        std::snprintf(buf, sizeof buf, "r%d_bank", i - s_bank);
    else if (i < s_fp1)
        std::snprintf(buf, sizeof buf, "fp0_%d", i - s_fp0);
    else if (i < s_pc)
        std::snprintf(buf, sizeof buf, "fp1_%d", i - s_fp1);
    else
        return names[i - s_pc];
    return buf;
}

// One recorded step. In the file it takes 36 bytes with read_value at byte 28, which is no
// multiple of 8, so parse fills the members one by one instead of copying the struct whole.
struct Cycle {
    std::uint32_t actions;  // bit 0 data read, bit 1 data write, bit 2 fetch
    std::uint32_t fetch_addr, fetch_value, write_addr;
    std::uint64_t write_value;
    std::uint32_t read_addr;
    std::uint64_t read_value;
};

// The rules and the report take opcodes[1] as the instruction under test, and cycles[1] as its
// step. opcodes[4] is what ReplayMemory returns for a fetch the recording does not match.
struct Case {
    std::uint32_t initial[state_words];
    std::uint32_t final[state_words];
    Cycle cycles[4];
    std::uint16_t opcodes[5];
};

std::uint32_t word(const unsigned char* p) {
    std::uint32_t v;
    // Copying the bytes works at any alignment, and reads the value in the host's byte order.
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t dword(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Needs 756 readable bytes at p. Each section opens with its own size and a tag, and a mismatch
// returns false with c possibly half filled. The sizes follow from the layout: 284 is 8 + 4 * 69,
// 156 is 12 + 4 * 36 and 28 is 8 + 4 * 5.
bool parse(const unsigned char* p, Case& c) {
    if (word(p) != record_bytes || word(p + 4) != 284 || word(p + 8) != 1) return false;
    for (int i = 0; i < state_words; ++i) c.initial[i] = word(p + 12 + 4 * i);
    const unsigned char* f = p + 12 + 4 * state_words;
    if (word(f) != 284 || word(f + 4) != 2) return false;
    for (int i = 0; i < state_words; ++i) c.final[i] = word(f + 8 + 4 * i);
    const unsigned char* y = f + 8 + 4 * state_words;
    if (word(y) != 156 || word(y + 4) != 3 || word(y + 8) != 4) return false;
    for (int k = 0; k < 4; ++k) {
        const unsigned char* r = y + 12 + 36 * k;
        // The order must match the declaration of Cycle, since the values are assigned by
        // position.
        c.cycles[k] = {word(r),       word(r + 4),  word(r + 8),  word(r + 12),
                       dword(r + 16), word(r + 24), dword(r + 28)};
    }
    const unsigned char* o = y + 12 + 36 * 4;
    if (word(o) != 28 || word(o + 4) != 4) return false;
    for (int k = 0; k < 5; ++k) c.opcodes[k] = static_cast<std::uint16_t>(word(o + 8 + 4 * k));
    return true;
}

// Memory that serves the recorded fetches and data reads and records every write. Only 16-bit
// reads can be fetches; one is a data read while the current instruction's recorded read is
// still unconsumed at that address.
class ReplayMemory : public Memory {
public:
    // Keeps a reference, so the case must outlive this object.
    explicit ReplayMemory(const Case& c) : case_(c) {}

    std::vector<std::string> errors;
    struct Write {
        std::uint32_t addr;
        int size;
        std::uint64_t value;
    };
    std::vector<Write> writes;
    // The addresses in fetch order; run_state checks them against the recording after the run.
    std::vector<std::uint32_t> fetches;

    std::uint32_t read8(std::uint32_t a) override { return static_cast<std::uint32_t>(data(a, 1)); }
    std::uint32_t read16(std::uint32_t a) override {
        // The data test comes first because fetches and 16-bit data reads arrive through the same
        // call; once the recorded read is used up, the same address counts as a fetch again.
        if (data_pending(a)) return static_cast<std::uint32_t>(data(a, 2));
        return fetch(a);
    }
    std::uint32_t read32(std::uint32_t a) override {
        return static_cast<std::uint32_t>(data(a, 4));
    }
    std::uint64_t read64(std::uint32_t a) override { return data(a, 8); }
    // Narrow writes are cut to their width because run_state compares the whole 64-bit value with
    // the recorded one.
    void write8(std::uint32_t a, std::uint32_t v) override { record(a, 1, v & 0xFF); }
    void write16(std::uint32_t a, std::uint32_t v) override { record(a, 2, v & 0xFFFF); }
    void write32(std::uint32_t a, std::uint32_t v) override { record(a, 4, v); }
    void write64(std::uint32_t a, std::uint64_t v) override { record(a, 8, v); }
    void sq_write(std::uint32_t a, std::uint32_t v) override { record(a, 4, v); }
    void prefetch(std::uint32_t) override {}

    bool read_consumed(int k) const { return consumed_[k] > 0; }

private:
    const Case& case_;
    // The step whose fetch came last, or -1 before the first; data reads are looked up in this
    // step.
    int current_ = -1;
    int consumed_[4] = {};

    bool data_pending(std::uint32_t a) const {
        if (current_ < 0 || current_ > 3) return false;
        const Cycle& y = case_.cycles[current_];
        // The subtraction is unsigned, so one comparison checks both ends: with read_addr 0x1000,
        // address 0x1004 gives 4 and passes, while 0x0FFF wraps to 0xFFFFFFFF and fails.
        return (y.actions & 1) && consumed_[current_] == 0 && a - y.read_addr < 8;
    }

    // Each fetch moves on to the next step, whatever its address. A wrong address is not reported
    // here: the filler opcode is returned and run_state finds the mismatch in fetches.
    std::uint32_t fetch(std::uint32_t a) {
        const int k = static_cast<int>(fetches.size());
        fetches.push_back(a);
        current_ = k;
        if (k < 4 && (case_.cycles[k].actions & 4) && case_.cycles[k].fetch_addr == a)
            return case_.cycles[k].fetch_value & 0xFFFF;
        return case_.opcodes[4];
    }

    std::uint64_t data(std::uint32_t a, int size) {
        if (current_ >= 0 && current_ <= 3) {
            const Cycle& y = case_.cycles[current_];
            // The access must lie wholly inside the 8 recorded bytes, so a 4-byte read at offset 4
            // fits and one at offset 6 does not.
            if ((y.actions & 1) && a - y.read_addr < 8 && a - y.read_addr + size <= 8) {
                ++consumed_[current_];
                // The lowest address holds the lowest byte: from 0x1122334455667788, a 4-byte read
                // at offset 4 shifts by 32 and gives 0x11223344.
                const unsigned shift = (a - y.read_addr) * 8;
                std::uint64_t v = shift < 64 ? y.read_value >> shift : 0;
                // A size of 8 skips the mask, since shifting a 64-bit one by 64 is undefined.
                if (size < 8) v &= (std::uint64_t{1} << (size * 8)) - 1;
                return v;
            }
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, "unrecorded %d-byte read at %08x", size, a);
        // The run goes on with a zero; the stored message later becomes the case's fault.
        errors.push_back(buf);
        return 0;
    }

    void record(std::uint32_t a, int size, std::uint64_t v) {
        // Two 32-bit halves of a 64-bit transfer count as one write, low address first.
        if (!writes.empty() && writes.back().size == 4 && size == 4 &&
            writes.back().addr + 4 == a) {
            // Writing 0x11111111 at 0x1000 and then 0x22222222 at 0x1004 leaves one write of
            // 0x2222222211111111. Its size is now 8, so a third word does not join it.
            writes.back().size = 8;
            writes.back().value |= v << 32;
            return;
        }
        writes.push_back({a, size, v});
    }
};

// What one case did, beside the reference.
struct Outcome {
    std::string fault;  // a throw, an unrecorded read, a missing fetch or read: never excused
    // Filled only when fault is empty, because run_state returns before store otherwise.
    std::uint32_t got[state_words];
    std::vector<int> words;  // state words unlike the reference's
    std::vector<ReplayMemory::Write> writes;
    bool writes_differ = false;
    // Also the verdict: an empty string means the case matched.
    std::string first;  // the first difference, for the report
};

bool is_single_nan(std::uint32_t v) {
    // An exponent of all ones with a nonzero fraction: 0x7FC00000 is a NaN, while 0x7F800000 is
    // infinity and is not.
    return (v & 0x7F800000u) == 0x7F800000u && (v & 0x7FFFFF);
}

bool is_double_nan(std::uint32_t hi, std::uint32_t lo) {
    // The fraction spans both words, so a nonzero low word is enough even when the upper 20 bits
    // are zero.
    return (hi & 0x7FF00000u) == 0x7FF00000u && ((hi & 0xFFFFF) || lo);
}

// True when every differing state word lies in [first, first + count).
bool words_within(const Outcome& o, int first, int count) {
    // An empty list passes as well, so a rule that needs a differing word must test for that
    // itself or compare the values.
    for (int w : o.words)
        if (w < first || w >= first + count) return false;
    return true;
}

float initial_fr(const Case& c, int i) {
    return std::bit_cast<float>(c.initial[s_fp0 + i]);
}

float initial_xf(const Case& c, int i) {
    return std::bit_cast<float>(c.initial[s_fp1 + i]);
}

double initial_dr(const Case& c, int i) {
    // The even register holds the upper half. It is widened to 64 bits before the shift, which
    // would otherwise push it out of a 32-bit word.
    return std::bit_cast<double>(std::uint64_t{c.initial[s_fp0 + i]} << 32 |
                                 c.initial[s_fp0 + i + 1]);
}

// Runs a computation under the host rounding and flush modes of the case's initial FPSCR, as
// the interpreter runs the instruction. The compiler knows nothing of the modes, so the result
// is pinned in memory before they are reset: it could otherwise compute it after the reset.
template <typename F>
auto with_guest_rounding(const Case& c, F compute) {
    const std::uint32_t fpscr = c.initial[s_fpscr];
    // Bit 0 is set for any nonzero RM, and the shift by 10 brings DN from bit 18 to bit 8: an
    // FPSCR of 0x00040001 gives 0x101. The same expression stands in load, and the two must agree
    // for the rules to reproduce the interpreter's results.
    set_host_rounding(((fpscr & 3) != 0) | ((fpscr >> 10) & 0x100));
    auto result = compute();
    asm volatile("" : "+m"(result));
    set_host_rounding(0);
    return result;
}

// Declared early because the SR.RB rule below runs the case a second time.
Outcome run_state(const Case& c, const std::uint32_t* initial);

// The decisions of this interpreter that the reference data (another emulator's) does not
// share. Each names the state it explains; a case is excused only when every difference lies
// there and, where the rule can be restated, each of those words holds what the rule gives.
struct Divergence {
    const char* reason;
    const char* explains_what;
    // Called only for outcomes without a fault, so got holds the final state.
    bool (*explains)(const Case& c, const Outcome& o);
};

int field_n(const Case& c) {
    return (c.opcodes[1] >> 8) & 15;
}

// The rules are tried in this order and the first that accepts gets the case in the tally. Each
// must reject opcodes and differences that are not its own, or it would hide a real mismatch.
const Divergence divergences[] = {
    {"NaN results are the host's NaNs, not canonicalised to 0x7FC00000 / 0x7FF80000",
     "FR and XF registers holding a NaN in both results",
     [](const Case& c, const Outcome& o) {
         if (o.writes_differ || o.words.empty() || !words_within(o, s_fp0, 32)) return false;
         const bool pr = c.initial[s_fpscr] & fpscr_pr;
         for (int w : o.words) {
             // Rounds down to the even register of the pair: w = 29 is register 5, so base is 28
             // and the pair is registers 4 and 5.
             const int base = s_fp0 + ((w - s_fp0) & ~1);
             // With PR set, a differing word may be just one half of a double, so both halves are
             // judged together, in the result and in the reference.
             const bool nan = pr ? is_double_nan(o.got[base], o.got[base + 1]) &&
                                       is_double_nan(c.final[base], c.final[base + 1])
                                 : is_single_nan(o.got[w]) && is_single_nan(c.final[w]);
             if (!nan) return false;
         }
         return true;
     }},
    {"MOV Rm,@-Rn with Rm == Rn stores the decremented register, as the manual's description "
     "does (the reference stores the value before the decrement)",
     "the stored value: Rn - size",
     [](const Case& c, const Outcome& o) {
         const std::uint16_t op = c.opcodes[1];
         const int n = field_n(c);
         // The low two bits give the size as 1, 2 or 4 bytes; the value 3 is not one of these
         // stores and is turned away.
         if ((op & 0xF00C) != 0x2004 || (op & 3) == 3 || n != ((op >> 4) & 15)) return false;
         // The final registers must agree completely, so the difference can only be in the one
         // stored value.
         if (!o.words.empty() || o.writes.size() != 1) return false;
         const int size = 1 << (op & 3);
         const std::uint32_t address = c.initial[s_r + n] - std::uint32_t(size);
         const std::uint64_t mask = (std::uint64_t{1} << (8 * size)) - 1;
         // With Rn = 0x1000, a long store must put 0xFFC at 0xFFC, and a byte store must put 0xFF
         // at 0xFFF.
         return o.writes[0].addr == address && o.writes[0].value == (address & mask);
     }},
    {"SR.RB selects the register bank also with MD clear (the reference clears RB in user mode "
     "and exchanges the banks accordingly)",
     "SR.RB, R0-R7 and R0_BANK-R7_BANK: the run again from the other initial RB matches the "
     "reference but for SR.RB",
     [](const Case& c, const Outcome& o) {
         const std::uint16_t op = c.opcodes[1];
         std::uint32_t new_sr;
         if (op == 0x002B) {
             new_sr = c.initial[s_ssr];  // RTE
         } else if ((op & 0xF0FF) == 0x400E) {
             new_sr = c.initial[s_r + field_n(c)];  // LDC Rm,SR
         } else {
             return false;
         }
         // Applies only when the value loaded into SR sets RB and leaves MD clear.
         if (!(new_sr & sr_rb) || (new_sr & sr_md) || o.writes_differ) return false;
         for (int w : o.words)
             if (w >= 8 && !(w >= s_bank && w < s_fp0) && w != s_sr) return false;
         // The reference exchanges the banks exactly when the old RB is set, this interpreter
         // when it is clear: from the other old RB it exchanges them as the reference does.
         std::uint32_t flipped[state_words];
         std::copy(std::begin(c.initial), std::end(c.initial), flipped);
         // Only the RB bit changes; the register words keep their places, so the second run starts
         // from the same values with the other old bank selection.
         flipped[s_sr] ^= sr_rb;
         const Outcome again = run_state(c, flipped);
         // The second run must leave SR as the single difference, and that word must be the
         // reference's with RB added. run_state does not consult the rules, so this cannot
         // recurse.
         return again.fault.empty() && !again.writes_differ && again.words.size() == 1 &&
                again.words[0] == s_sr && again.got[s_sr] == (c.final[s_sr] | sr_rb);
     }},
    {"FPSCR keeps 22 bits (the reference keeps bits 22-31 too)",
     "FPSCR: the reference's value in 22 bits",
     [](const Case& c, const Outcome& o) {
         const std::uint16_t op = c.opcodes[1];
         std::uint32_t new_fpscr;
         if ((op & 0xF0FF) == 0x406A) {
             new_fpscr = c.initial[s_r + field_n(c)];  // LDS Rm,FPSCR
         } else if ((op & 0xF0FF) == 0x4066) {
             // LDS.L takes its value from memory, so it is read from the recorded data of the
             // tested step.
             new_fpscr = static_cast<std::uint32_t>(c.cycles[1].read_value);  // LDS.L
         } else {
             return false;
         }
         // The new value must have a bit beyond the mask; otherwise the two would have no reason
         // to differ and the mismatch stands.
         return (new_fpscr & ~fpscr_mask) && !o.writes_differ && words_within(o, s_fpscr, 1) &&
                o.got[s_fpscr] == (c.final[s_fpscr] & fpscr_mask);
     }},
    {"FCNVDS and FCNVSD convert whatever PR says (the reference does nothing with PR clear)",
     "FPUL (FCNVDS) or DRn (FCNVSD): the conversion",
     [](const Case& c, const Outcome& o) {
         const std::uint16_t op = c.opcodes[1];
         // Clearing the low bit gives the even register that starts the double pair.
         const int n = field_n(c) & 14;
         if ((c.initial[s_fpscr] & fpscr_pr) || o.writes_differ) return false;
         if ((op & 0xF1FF) == 0xF0BD) {
             const float single =
                 with_guest_rounding(c, [&] { return static_cast<float>(initial_dr(c, n)); });
             return words_within(o, s_fpul, 1) &&
                    o.got[s_fpul] == std::bit_cast<std::uint32_t>(single);
         }
         if ((op & 0xF1FF) == 0xF0AD) {
             const double wide = with_guest_rounding(
                 c, [&] { return static_cast<double>(std::bit_cast<float>(c.initial[s_fpul])); });
             const auto bits = std::bit_cast<std::uint64_t>(wide);
             // Both halves are checked even when just one of them differed from the reference.
             return words_within(o, s_fp0 + n, 2) &&
                    o.got[s_fp0 + n] == static_cast<std::uint32_t>(bits >> 32) &&
                    o.got[s_fp0 + n + 1] == static_cast<std::uint32_t>(bits);
         }
         return false;
     }},
    {"FIPR and FTRV form products and sums in double precision and round once (the reference "
     "rounds differently)",
     "FR(n+3) (FIPR) or FVn (FTRV): the sums left to right in double, rounded once",
     [](const Case& c, const Outcome& o) {
         const std::uint16_t op = c.opcodes[1];
         // Each two-bit field picks a vector of four registers: opcode 0xF6ED gives n = 4 and m =
         // 8, so the FIPR result belongs in FR7.
         const int n = ((op >> 10) & 3) * 4, m = ((op >> 8) & 3) * 4;
         if (o.writes_differ) return false;
         auto sum4 = [&](auto a, auto b) {
             return with_guest_rounding(c, [&] {
                 // The cast makes the product a double, so no rounding to float happens until the
                 // final conversion. The order of the additions matters, as each may round.
                 double sum = static_cast<double>(a(0)) * b(0);
                 for (int i = 1; i < 4; ++i) sum = sum + static_cast<double>(a(i)) * b(i);
                 return std::bit_cast<std::uint32_t>(static_cast<float>(sum));
             });
         };
         auto fr = [&](int base) { return [&c, base](int i) { return initial_fr(c, base + i); }; };
         if ((op & 0xF0FF) == 0xF0ED) {
             return words_within(o, s_fp0 + n + 3, 1) && o.got[s_fp0 + n + 3] == sum4(fr(m), fr(n));
         }
         if ((op & 0xF3FF) == 0xF1FD) {
             if (!words_within(o, s_fp0 + n, 4)) return false;
             for (int i = 0; i < 4; ++i) {
                 // The matrix lies in XF by columns: row 1 is made of XF1, XF5, XF9 and XF13.
                 auto row = [&c, i](int j) { return initial_xf(c, i + 4 * j); };
                 // Every element has to match the rule, including those that already agreed with
                 // the reference.
                 if (o.got[s_fp0 + n + i] != sum4(row, fr(n))) return false;
             }
             return true;
         }
         return false;
     }},
};

// The divergence that explains every difference of the case, or null.
const Divergence* documented_divergence(const Case& c, const Outcome& o) {
    for (const Divergence& d : divergences)
        if (d.explains(c, o)) return &d;
    return nullptr;
}

void load(GuestContext& ctx, const std::uint32_t* s) {
    // Starts from a fresh context, so nothing carries over from the previous case.
    ctx = GuestContext{};
    for (int i = 0; i < 16; ++i) ctx.r[i] = s[s_r + i];
    for (int i = 0; i < 8; ++i) ctx.r_bank[i] = s[s_bank + i];
    // The recorded "bank 0" is the bank FPSCR.FR currently selects.
    for (int i = 0; i < 16; ++i) {
        // Copies bits instead of converting, which keeps NaN payloads intact.
        std::memcpy(&ctx.fr[i], &s[s_fp0 + i], 4);
        std::memcpy(&ctx.xf[i], &s[s_fp1 + i], 4);
    }
    ctx.pc = s[s_pc];
    ctx.gbr = s[s_gbr];
    ctx.sr = s[s_sr] & sr_mask;
    // T has its own member beside sr, so it is taken from bit 0 here, and store asks read_sr for
    // the combined word.
    ctx.t = s[s_sr] & 1;
    ctx.ssr = s[s_ssr];
    ctx.spc = s[s_spc];
    ctx.vbr = s[s_vbr];
    ctx.sgr = s[s_sgr];
    ctx.dbr = s[s_dbr];
    ctx.macl = s[s_macl];
    ctx.mach = s[s_mach];
    ctx.pr = s[s_pr];
    ctx.fpscr = s[s_fpscr] & fpscr_mask;
    ctx.fpul = s[s_fpul];
    ctx.deadline = ~std::uint64_t{0};
    // Stays in force until run_state resets it after interpret.
    set_host_rounding(((ctx.fpscr & 3) != 0) | ((ctx.fpscr >> 10) & 0x100));
}

void store(const GuestContext& ctx, std::uint32_t* s) {
    for (int i = 0; i < 16; ++i) s[s_r + i] = ctx.r[i];
    for (int i = 0; i < 8; ++i) s[s_bank + i] = ctx.r_bank[i];
    for (int i = 0; i < 16; ++i) {
        std::memcpy(&s[s_fp0 + i], &ctx.fr[i], 4);
        std::memcpy(&s[s_fp1 + i], &ctx.xf[i], 4);
    }
    s[s_pc] = ctx.pc;
    s[s_gbr] = ctx.gbr;
    s[s_sr] = read_sr(ctx);
    s[s_ssr] = ctx.ssr;
    s[s_spc] = ctx.spc;
    s[s_vbr] = ctx.vbr;
    s[s_sgr] = ctx.sgr;
    s[s_dbr] = ctx.dbr;
    s[s_macl] = ctx.macl;
    s[s_mach] = ctx.mach;
    s[s_pr] = ctx.pr;
    s[s_fpscr] = ctx.fpscr;
    s[s_fpul] = ctx.fpul;
}

// Runs one case from the given initial state and records how it differs from the reference.
Outcome run_state(const Case& c, const std::uint32_t* initial) {
    Outcome o;
    GuestContext ctx;
    load(ctx, initial);
    ReplayMemory mem(c);
    InterpretLimits limits;
    // One instruction for each of the four recorded cycles.
    limits.max_instructions = 4;
    InterpretStats stats;
    try {
        interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    } catch (const std::exception& e) {
        o.fault = std::string("threw: ") + e.what();
    }
    // Placed after the catch so that the mode is reset for a throwing case too.
    set_host_rounding(0);
    // A throw takes precedence; otherwise the first unrecorded read becomes the fault.
    if (o.fault.empty() && !mem.errors.empty()) o.fault = mem.errors.front();
    for (int k = 0; k < 4 && o.fault.empty(); ++k) {
        const Cycle& y = c.cycles[k];
        char buf[64];
        // A recorded fetch must have happened at the same position and address; fetches beyond the
        // recorded ones are not an error in this loop.
        if ((y.actions & 4) &&
            (k >= static_cast<int>(mem.fetches.size()) || mem.fetches[k] != y.fetch_addr)) {
            std::snprintf(buf, sizeof buf, "fetch %d not at %08x", k, y.fetch_addr);
            o.fault = buf;
        } else if ((y.actions & 1) && !mem.read_consumed(k)) {
            std::snprintf(buf, sizeof buf, "no read at %08x", y.read_addr);
            o.fault = buf;
        }
    }
    // Leaves got, words and writes unfilled, which is why a fault is never offered to the rules.
    if (!o.fault.empty()) {
        o.first = o.fault;
        return o;
    }

    store(ctx, o.got);
    for (int i = 0; i < state_words; ++i) {
        if (o.got[i] == c.final[i]) continue;
        o.words.push_back(i);
        // Keeps the first difference for the report, while words collects them all.
        if (o.first.empty()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s is %08x, expected %08x", state_name(i), o.got[i],
                          c.final[i]);
            o.first = buf;
        }
    }
    o.writes = mem.writes;
    std::vector<Cycle> expected_writes;
    // Taken in cycle order, which is the order the run's writes are compared in.
    for (const Cycle& y : c.cycles)
        if (y.actions & 2) expected_writes.push_back(y);
    std::string write_difference;
    if (expected_writes.size() != mem.writes.size()) {
        write_difference = "wrote " + std::to_string(mem.writes.size()) + " times, expected " +
                           std::to_string(expected_writes.size());
    }
    // Skipped when the counts differ, which also keeps k inside expected_writes.
    for (std::size_t k = 0; k < mem.writes.size() && write_difference.empty(); ++k) {
        const auto& w = mem.writes[k];
        if (w.addr != expected_writes[k].write_addr || w.value != expected_writes[k].write_value) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "wrote %016llx at %08x, expected %016llx at %08x",
                          static_cast<unsigned long long>(w.value), w.addr,
                          static_cast<unsigned long long>(expected_writes[k].write_value),
                          expected_writes[k].write_addr);
            write_difference = buf;
        }
    }
    o.writes_differ = !write_difference.empty();
    // A write difference is the reported one only if the state matched; writes_differ is set in
    // either case.
    if (o.first.empty()) o.first = write_difference;
    return o;
}

std::filesystem::path suite_folder() {
    if (!folder_argument.empty()) return folder_argument;
    if (const char* v = std::getenv("KORVID_SH4_SINGLE_STEP")) return v;
    if (const char* v = std::getenv("KORVID_TESTDATA"))
        return std::filesystem::path(v) / "sh4-single-step";
    return std::filesystem::path(KORVID_SOURCE_DIR) / ".." / "shared" / "testdata" /
           "sh4-single-step";
}

TEST(Sh4SingleStep, SuiteMatchesExceptDocumentedDivergences) {
    const std::filesystem::path dir = suite_folder();
    // Absent data skips the test, while a folder that exists but has no .bin file fails at the
    // assertion below.
    if (dir.empty() || !std::filesystem::is_directory(dir))
        GTEST_SKIP() << "single-step data not found (" << dir << ")";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".bin") files.push_back(e.path());
    // Directory iteration has no defined order, so sorting makes the output repeatable.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    long passed = 0, failed = 0, expected = 0;
    std::map<std::string, long> by_reason;
    std::vector<std::string> unexpected;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        long file_pass = 0, file_fail = 0, file_expected = 0;
        for (std::size_t off = 0; off + record_bytes <= bytes.size(); off += record_bytes) {
            Case c;
            if (!parse(bytes.data() + off, c)) {
                // A malformed record counts as one failure and ends this file, since the records
                // after it are located by the same fixed size.
                ++file_fail;
                unexpected.push_back(path.filename().string() + ": malformed record");
                break;
            }
            const Outcome o = run_state(c, c.initial);
            if (o.first.empty()) {
                ++file_pass;
                continue;
            }
            // Explained cases are counted here as well, so the printed failures include them and
            // the final check subtracts them.
            ++file_fail;
            const Divergence* d = o.fault.empty() ? documented_divergence(c, o) : nullptr;
            if (d) {
                ++file_expected;
                // Cases are grouped by reason and explained state, giving one summary line per
                // rule that was used.
                ++by_reason[std::string(d->reason) + " [" + d->explains_what + "]"];
            } else if (unexpected.size() < 200) {
                char buf[48];
                std::snprintf(buf, sizeof buf, " test %zu op %04x: ", off / record_bytes,
                              c.opcodes[1]);
                unexpected.push_back(path.filename().string() + buf + o.first);
            }
        }
        std::printf("%s: %ld passed, %ld failed", path.filename().string().c_str(), file_pass,
                    file_fail);
        if (file_expected) std::printf(" (%ld expected divergences)", file_expected);
        std::printf("\n");
        passed += file_pass;
        failed += file_fail;
        expected += file_expected;
    }
    for (const auto& [reason, count] : by_reason)
        std::printf("expected divergence, %ld tests: %s\n", count, reason.c_str());
    for (const auto& u : unexpected) std::printf("UNEXPECTED %s\n", u.c_str());
    std::printf("%ld passed, %ld failed\n", passed, failed);
    // With 12 failures of which 12 were explained the difference is 0 and the test passes; one
    // unexplained case makes it 1.
    EXPECT_EQ(failed - expected, 0) << "mismatches outside the documented divergences";
}

}  // namespace
}  // namespace korvid::sh4

int main(int argc, char** argv) {
    // Must come before argv[1] is read: GoogleTest removes the flags it recognises from argv, so
    // what remains first is the folder.
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) korvid::sh4::folder_argument = argv[1];
    return RUN_ALL_TESTS();
}

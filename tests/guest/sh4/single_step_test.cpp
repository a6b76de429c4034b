// Runs the single-step SH-4 suite: every file of a folder (the first command-line argument, else
// KORVID_SH4_SINGLE_STEP, else $KORVID_TESTDATA/sh4-single-step, else the shared folder
// beside the repository), one line per file and a
// closing "N passed, M failed" line. Mismatches outside the documented divergences fail.
#include <gtest/gtest.h>

#include <algorithm>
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

std::string folder_argument;

constexpr int state_words = 69;
constexpr std::size_t record_bytes = 756;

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

struct Cycle {
    std::uint32_t actions;  // bit 0 data read, bit 1 data write, bit 2 fetch
    std::uint32_t fetch_addr, fetch_value, write_addr;
    std::uint64_t write_value;
    std::uint32_t read_addr;
    std::uint64_t read_value;
};

struct Case {
    std::uint32_t initial[state_words];
    std::uint32_t final[state_words];
    Cycle cycles[4];
    std::uint16_t opcodes[5];
};

std::uint32_t word(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t dword(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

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
    explicit ReplayMemory(const Case& c) : case_(c) {}

    std::vector<std::string> errors;
    struct Write {
        std::uint32_t addr;
        int size;
        std::uint64_t value;
    };
    std::vector<Write> writes;
    std::vector<std::uint32_t> fetches;

    std::uint32_t read8(std::uint32_t a) override { return static_cast<std::uint32_t>(data(a, 1)); }
    std::uint32_t read16(std::uint32_t a) override {
        if (data_pending(a)) return static_cast<std::uint32_t>(data(a, 2));
        return fetch(a);
    }
    std::uint32_t read32(std::uint32_t a) override {
        return static_cast<std::uint32_t>(data(a, 4));
    }
    std::uint64_t read64(std::uint32_t a) override { return data(a, 8); }
    void write8(std::uint32_t a, std::uint32_t v) override { record(a, 1, v & 0xFF); }
    void write16(std::uint32_t a, std::uint32_t v) override { record(a, 2, v & 0xFFFF); }
    void write32(std::uint32_t a, std::uint32_t v) override { record(a, 4, v); }
    void write64(std::uint32_t a, std::uint64_t v) override { record(a, 8, v); }
    void sq_write(std::uint32_t a, std::uint32_t v) override { record(a, 4, v); }
    void prefetch(std::uint32_t) override {}

    bool read_consumed(int k) const { return consumed_[k] > 0; }

private:
    const Case& case_;
    int current_ = -1;
    int consumed_[4] = {};

    bool data_pending(std::uint32_t a) const {
        if (current_ < 0 || current_ > 3) return false;
        const Cycle& y = case_.cycles[current_];
        return (y.actions & 1) && consumed_[current_] == 0 && a - y.read_addr < 8;
    }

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
            if ((y.actions & 1) && a - y.read_addr < 8 && a - y.read_addr + size <= 8) {
                ++consumed_[current_];
                const unsigned shift = (a - y.read_addr) * 8;
                std::uint64_t v = shift < 64 ? y.read_value >> shift : 0;
                if (size < 8) v &= (std::uint64_t{1} << (size * 8)) - 1;
                return v;
            }
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, "unrecorded %d-byte read at %08x", size, a);
        errors.push_back(buf);
        return 0;
    }

    void record(std::uint32_t a, int size, std::uint64_t v) {
        // Two 32-bit halves of a 64-bit transfer count as one write, low address first.
        if (!writes.empty() && writes.back().size == 4 && size == 4 &&
            writes.back().addr + 4 == a) {
            writes.back().size = 8;
            writes.back().value |= v << 32;
            return;
        }
        writes.push_back({a, size, v});
    }
};

bool is_single_nan(std::uint32_t v) {
    return (v & 0x7F800000u) == 0x7F800000u && (v & 0x7FFFFF);
}

bool is_double_nan(std::uint32_t hi, std::uint32_t lo) {
    return (hi & 0x7FF00000u) == 0x7FF00000u && ((hi & 0xFFFFF) || lo);
}

// True when every differing state word is a floating-point register that holds a NaN both in
// the result and in the reference (as a single, or as a double pair when PR is set).
bool only_nans_differ(const Case& c, const std::uint32_t* got) {
    bool any = false;
    const bool pr = c.initial[s_fpscr] & fpscr_pr;
    for (int i = 0; i < state_words; ++i) {
        if (got[i] == c.final[i]) continue;
        if (i < s_fp0 || i >= s_pc) return false;
        const int base = s_fp0 + ((i - s_fp0) & ~1);
        const bool nan = pr ? is_double_nan(got[base], got[base + 1]) &&
                                  is_double_nan(c.final[base], c.final[base + 1])
                            : is_single_nan(got[i]) && is_single_nan(c.final[i]);
        if (!nan) return false;
        any = true;
    }
    return any;
}

// True when the state words outside [first, first + count) all match the reference.
bool differs_only_in(const Case& c, const std::uint32_t* got, int first, int count) {
    for (int k = 0; k < state_words; ++k)
        if ((k < first || k >= first + count) && got[k] != c.final[k]) return false;
    return true;
}

// The decisions of this interpreter that the reference data (another emulator's) does not share.
// Each returns its reason when it explains a mismatch of case c.
const char* documented_divergence(const Case& c, const std::uint32_t* got) {
    const std::uint16_t op = c.opcodes[1];
    const int n = (op >> 8) & 15, m = (op >> 4) & 15;
    const std::uint32_t* in = c.initial;
    if (only_nans_differ(c, got))
        return "NaN results are the host's NaNs, not canonicalised to 0x7FC00000 / 0x7FF80000";
    if ((op & 0xF00C) == 0x2004 && (op & 3) != 3 && n == m)
        return "MOV Rm,@-Rn with Rm == Rn stores the decremented register, as the manual's "
               "description does (the reference stores the value before the decrement)";
    // The new SR: from SSR for RTE, from Rm for LDC Rm,SR.
    std::uint32_t new_sr = 0;
    bool sr_write = false;
    if (op == 0x002B) new_sr = in[s_ssr], sr_write = true;
    if ((op & 0xF0FF) == 0x400E) new_sr = in[s_r + n], sr_write = true;
    if (sr_write && (new_sr & sr_rb) && !(new_sr & sr_md))
        return "SR.RB selects the register bank also with MD clear (the reference clears RB in "
               "user mode and exchanges the banks accordingly)";
    // The new FPSCR: from Rm, or the recorded memory word for LDS.L.
    std::uint32_t new_fpscr = 0;
    bool fpscr_write = false;
    if ((op & 0xF0FF) == 0x406A) new_fpscr = in[s_r + n], fpscr_write = true;
    if ((op & 0xF0FF) == 0x4066)
        new_fpscr = static_cast<std::uint32_t>(c.cycles[1].read_value), fpscr_write = true;
    if (fpscr_write && (new_fpscr & ~fpscr_mask) && differs_only_in(c, got, s_fpscr, 1))
        return "FPSCR keeps 22 bits (the reference keeps bits 22-31 too)";
    const bool pr_clear = !(in[s_fpscr] & fpscr_pr);
    if (((op & 0xF1FF) == 0xF0BD && pr_clear && differs_only_in(c, got, s_fpul, 1)) ||
        ((op & 0xF1FF) == 0xF0AD && pr_clear && differs_only_in(c, got, s_fp0 + (n & 14), 2)))
        return "FCNVDS and FCNVSD convert whatever PR says (the reference does nothing with PR "
               "clear)";
    const int vector = ((op >> 10) & 3) * 4;
    if (((op & 0xF0FF) == 0xF0ED && differs_only_in(c, got, s_fp0 + vector + 3, 1)) ||
        ((op & 0xF3FF) == 0xF1FD && differs_only_in(c, got, s_fp0 + vector, 4)))
        return "FIPR and FTRV form products and sums in double precision and round once (the "
               "reference rounds differently)";
    return nullptr;
}

void load(GuestContext& ctx, const std::uint32_t* s) {
    ctx = GuestContext{};
    for (int i = 0; i < 16; ++i) ctx.r[i] = s[s_r + i];
    for (int i = 0; i < 8; ++i) ctx.r_bank[i] = s[s_bank + i];
    // The recorded "bank 0" is the bank FPSCR.FR currently selects.
    for (int i = 0; i < 16; ++i) {
        std::memcpy(&ctx.fr[i], &s[s_fp0 + i], 4);
        std::memcpy(&ctx.xf[i], &s[s_fp1 + i], 4);
    }
    ctx.pc = s[s_pc];
    ctx.gbr = s[s_gbr];
    ctx.sr = s[s_sr] & sr_mask;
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

// Runs one case; returns the first difference, or an empty text when it matches.
std::string run_case(const Case& c, const char*& reason) {
    reason = nullptr;
    GuestContext ctx;
    load(ctx, c.initial);
    ReplayMemory mem(c);
    InterpretLimits limits;
    limits.max_instructions = 4;
    InterpretStats stats;
    std::string error;
    try {
        interpret(ctx, mem, 0xFFFFFFFF, limits, &stats);
    } catch (const std::exception& e) {
        error = std::string("threw: ") + e.what();
    }
    set_host_rounding(0);
    if (!error.empty()) return error;
    if (!mem.errors.empty()) return mem.errors.front();

    std::uint32_t got[state_words];
    store(ctx, got);
    reason = documented_divergence(c, got);
    for (int i = 0; i < state_words; ++i) {
        if (got[i] != c.final[i]) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s is %08x, expected %08x", state_name(i), got[i],
                          c.final[i]);
            return buf;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const Cycle& y = c.cycles[k];
        if ((y.actions & 4) &&
            (k >= static_cast<int>(mem.fetches.size()) || mem.fetches[k] != y.fetch_addr)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "fetch %d not at %08x", k, y.fetch_addr);
            return buf;
        }
        if ((y.actions & 1) && !mem.read_consumed(k)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "no read at %08x", y.read_addr);
            return buf;
        }
    }
    std::vector<Cycle> expected_writes;
    for (const Cycle& y : c.cycles)
        if (y.actions & 2) expected_writes.push_back(y);
    if (expected_writes.size() != mem.writes.size()) {
        return "wrote " + std::to_string(mem.writes.size()) + " times, expected " +
               std::to_string(expected_writes.size());
    }
    for (std::size_t k = 0; k < mem.writes.size(); ++k) {
        const auto& w = mem.writes[k];
        if (w.addr != expected_writes[k].write_addr || w.value != expected_writes[k].write_value) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "wrote %016llx at %08x, expected %016llx at %08x",
                          static_cast<unsigned long long>(w.value), w.addr,
                          static_cast<unsigned long long>(expected_writes[k].write_value),
                          expected_writes[k].write_addr);
            return buf;
        }
    }
    return {};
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
    if (dir.empty() || !std::filesystem::is_directory(dir))
        GTEST_SKIP() << "single-step data not found (" << dir << ")";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".bin") files.push_back(e.path());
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
                ++file_fail;
                unexpected.push_back(path.filename().string() + ": malformed record");
                break;
            }
            const char* reason = nullptr;
            const std::string diff = run_case(c, reason);
            if (diff.empty()) {
                ++file_pass;
                continue;
            }
            ++file_fail;
            if (reason) {
                ++file_expected;
                ++by_reason[reason];
            } else if (unexpected.size() < 200) {
                char buf[48];
                std::snprintf(buf, sizeof buf, " test %zu op %04x: ", off / record_bytes,
                              c.opcodes[1]);
                unexpected.push_back(path.filename().string() + buf + diff);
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
    EXPECT_EQ(failed - expected, 0) << "mismatches outside the documented divergences";
}

}  // namespace
}  // namespace korvid::sh4

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) korvid::sh4::folder_argument = argv[1];
    return RUN_ALL_TESTS();
}

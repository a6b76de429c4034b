// The instruction helpers against the processor: a freestanding SH-4 program runs the same
// instructions over the same inputs under qemu-sh4 (an SH7750R), and every result must agree,
// apart from the places where qemu departs from the published SH-4 definition (listed below).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "guest/runtime/helpers.h"
#include "sh4/helper_cases.h"

namespace korvid::sh4 {
namespace {

using Lines = std::map<std::string, std::vector<uint32_t>>;

// popen is the only POSIX call here, and this test only runs where qemu-user exists.
bool run(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    return pclose(pipe) == 0;
}

Lines parse(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, index, word;
        if (!(words >> name >> index)) continue;
        std::vector<uint32_t> values;
        while (words >> word) values.push_back(uint32_t(std::stoul(word, nullptr, 16)));
        lines[name + " " + index] = values;
    }
    return lines;
}

std::string key(const char* name, unsigned index) {
    return std::string(name) + " " + std::to_string(index);
}

Lines host_lines() {
    Lines lines;
    for (unsigned i = 0; i < PAIR_CASES; ++i) {
        uint32_t a = pair_cases[i][0], b = pair_cases[i][1];
        lines[key("shad", i)] = {op_shad(a, b)};
        lines[key("shld", i)] = {op_shld(a, b)};
        lines[key("cmpstr", i)] = {op_cmp_str(a, b)};
        for (uint32_t t : {0u, 1u}) {
            GuestContext ctx{};
            ctx.t = t;
            uint32_t r = op_negc(ctx, a);
            lines[key(t ? "negc1" : "negc0", i)] = {r, ctx.t};
        }
        GuestContext ctx{};
        uint32_t rn = b;
        op_div0s(ctx, rn, a);
        std::vector<uint32_t> steps = {ctx.t};
        for (int s = 0; s < DIV_STEPS; ++s) {
            rn = op_div1(ctx, rn, a);
            steps.push_back(rn);
            steps.push_back(ctx.t);
        }
        lines[key("div", i)] = steps;
    }
    for (unsigned i = 0; i < MAC_CASES; ++i) {
        const unsigned* c = mac_cases[i];
        for (bool saturate : {false, true}) {
            GuestContext ctx{};
            ctx.sr = saturate ? sr_s : 0;
            ctx.mach = c[0];
            ctx.macl = c[1];
            op_mac_l(ctx, c[2], c[3]);
            lines[key(saturate ? "macls" : "macl", i)] = {ctx.mach, ctx.macl};
            ctx.mach = c[0];
            ctx.macl = c[1];
            op_mac_w(ctx, c[2], c[3]);
            lines[key(saturate ? "macws" : "macw", i)] = {ctx.mach, ctx.macl};
        }
    }
    return lines;
}

int64_t sign_extend48(uint64_t v) {
    return static_cast<int64_t>(v << 16) >> 16;
}

// Where qemu-sh4 (7.2) departs from the published SH-4 definition, the published definition
// holds and the result is not compared:
// - DIV1 subtracting a zero divisor: qemu takes the carry from a 64-bit negation of Rm, which is
//   wrong for 0, so its Q and T differ from the processor's;
// - MAC.L with S set: qemu only clears or sets the upper half of MACH instead of saturating, so
//   it differs whenever the sum saturates or the accumulator was not a 48-bit value;
// - MAC.W with S set: qemu compares the sum with an unsigned constant and saturates every result.
bool known_qemu_departure(const std::string& k) {
    std::string name = k.substr(0, k.find(' '));
    unsigned index = unsigned(std::stoul(k.substr(k.find(' ') + 1)));
    if (name == "div") return pair_cases[index][0] == 0;
    if (name == "macws") return true;
    if (name != "macls") return false;
    const unsigned* c = mac_cases[index];
    uint64_t acc = (uint64_t{c[0]} << 32) | c[1];
    int64_t sum = sign_extend48(acc) + int64_t{int32_t(c[2])} * int32_t(c[3]);
    bool saturates = sum < -(int64_t{1} << 47) || sum >= (int64_t{1} << 47);
    return saturates || static_cast<uint64_t>(sign_extend48(acc)) != acc;
}

TEST(HelpersOnSh4, AgreeWithQemu) {
    const std::string program = std::string(KORVID_GUEST_DIR) + "/runtime_helpers.elf";
    if (std::system("qemu-sh4 -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no qemu-sh4";
    std::string output;
    ASSERT_TRUE(run("qemu-sh4 -cpu sh7750r " + program, output)) << output;
    Lines guest = parse(output);
    Lines host = host_lines();
    ASSERT_NE(output.find("done\n"), std::string::npos) << output;
    ASSERT_EQ(guest.size(), host.size());
    int departures = 0;
    for (const auto& [k, expected] : host) {
        auto it = guest.find(k);
        ASSERT_NE(it, guest.end()) << k;
        if (it->second == expected) continue;
        if (known_qemu_departure(k)) {
            ++departures;
            continue;
        }
        std::ostringstream msg;
        msg << k << ": qemu";
        for (uint32_t v : it->second) msg << ' ' << std::hex << v;
        msg << ", helpers";
        for (uint32_t v : expected) msg << ' ' << std::hex << v;
        ADD_FAILURE() << msg.str();
    }
    std::printf("%d results where qemu departs from the published definition\n", departures);
}

}  // namespace
}  // namespace korvid::sh4

// The replay harness record: what a replay check covers and the counts the run reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace korvid::sh4 {

class ReplayHarness {
public:
    // One translated call whose result differed from the reference.
    struct Disagreement {
        std::uint32_t function;
        std::string text;
    };

    ReplayHarness(GuestContext& ctx, Memory& mem);
    ~ReplayHarness();
    ReplayHarness(const ReplayHarness&) = delete;
    ReplayHarness& operator=(const ReplayHarness&) = delete;

    const std::uint64_t* interrupts = nullptr;  // the console's count of delivered interrupts
    std::vector<std::uint32_t> only;            // functions to check; empty means every one
    bool self_check = false;                    // check translated code against itself
    std::uint64_t compared = 0;
    std::uint64_t skipped_device_writes = 0;
    std::uint64_t skipped_interrupts = 0;
    std::uint64_t skipped_nonlocal = 0;
    std::uint64_t skipped_too_long = 0;
    std::uint64_t fp_mode_calls = 0;  // calls entered in a floating-point mode not compiled for
    std::vector<std::uint32_t> fp_mode_functions;
    GuestContext& ctx;
    Memory& mem;
    std::vector<Disagreement> disagreements;

    // Working state of a comparison; nothing in this program performs one.
    struct Working {
        bool idle = true;
        std::uint32_t depth = 0;
        std::uint32_t current = 0;
        std::unordered_map<std::uint32_t, std::uint32_t> seen;
        std::uint64_t writes = 0;
        std::array<std::uint32_t, 16> scratch{};
    } working;
};

// The process-wide record, installed by the run harness; null when none.
void set_replay_harness(ReplayHarness* harness);
ReplayHarness* replay_harness();

}  // namespace korvid::sh4

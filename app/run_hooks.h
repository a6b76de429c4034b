#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/output_file.h"
#include "app/stop_run.h"

namespace korvid {
class System;
}

// One scripted press: the buttons are held for 8 frames from frame.
struct PressStep {
    uint64_t frame = 0;
    uint16_t buttons = 0;
};

// Reads "B@F[,B@F...]"; unknown button names and items without "@" are skipped.
std::vector<PressStep> parse_press(const std::string& text);

// The buttons held at frame.
uint16_t press_mask(const std::vector<PressStep>& schedule, uint64_t frame);

// Where the vertical-blank hook delivers the scripted buttons and the Maple bus's vblank DMA.
struct VblankTargets {
    uint16_t* buttons = nullptr;  // port A's active-low button word
    std::function<void()> maple_on_vblank;
};

void stop_on_first_ta_write(bool& ta_seen);

void vblank_tick(korvid::System& system, const std::vector<PressStep>& schedule,
                 VblankTargets& targets);

// The vibration packs' forwarding to the window's gamepads; empty in a headless run.
using RumbleSink = std::function<void(uint32_t port, float strength, uint32_t duration)>;
void forward_rumble(const RumbleSink& sink, uint32_t port, float strength, uint32_t duration);

void rtc_tick(uint32_t& seconds, korvid::System& system, int32_t event);

// What the scan-line watchdog keeps between ticks.
struct WatchdogState {
    OutputFile* hash_file = nullptr;  // open while --write-hash names a file
    uint64_t last_hashed_frame = ~uint64_t{0};
    bool* unmapped_reported = nullptr;
    bool stop_on_unmapped = false;
    uint64_t max_frames = 0;
    uint64_t max_seconds = 0;
    int32_t event = -1;
    uint64_t period = 0;
};

void watchdog_tick(WatchdogState& state, korvid::System& system, uint64_t now);

void report_unmapped_access(bool& unmapped_reported, korvid::System& system, uint32_t address,
                            uint32_t size, bool write);

#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/boot.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/run_hooks.h"
#include "app/sound_capture.h"
#include "app/ta_capture.h"
#include "app/trace_hooks.h"
#include "console/bios/bios.h"
#include "console/core/dmac.h"
#include "console/core/register_stubs.h"
#include "console/core/serial_capture.h"
#include "console/core/system.h"
#include "console/holly/g2_dma.h"
#include "console/holly/sys_block.h"
#include "console/maple/bus.h"
#include "console/maple/controller.h"
#include "console/maple/memory_card.h"
#include "console/maple/vibration_pack.h"
#include "console/pvr/core.h"
#include "guest/runtime/registry.h"
#include "guest/sh4/replay.h"
#include "sound/aica/aica.h"
#include "sound/output/audio_output.h"
#include "sound/rtc/rtc.h"

// The assembled console and the run state its hooks share, destroyed in reverse order.
struct Console {
    Console() = default;
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    std::unique_ptr<korvid::System> system;
    std::unique_ptr<korvid::hle::Bios> bios;
    std::vector<uint8_t> ip_bin;  // RAM 0x8000-0xFFFF right after the BIOS boot
    std::unique_ptr<korvid::pvr::Core> pvr;
    std::unique_ptr<korvid::sh4::Dmac> dmac;
    std::unique_ptr<korvid::holly::SysBlock> sys_block;
    std::unique_ptr<korvid::holly::G2Dma> g2_dma;
    std::vector<std::unique_ptr<korvid::mem::RegisterFile>> register_files;
    std::unique_ptr<korvid::mem::NullRegion> null_region;
    std::unique_ptr<korvid::mem::SerialCapture> serial;
    std::unique_ptr<korvid::maple::Bus> maple;
    korvid::maple::Controller* controller = nullptr;  // owned by the bus
    korvid::maple::MemoryCard* card = nullptr;        // owned by the bus; null without --vmu
    std::vector<PressStep> press;
    VblankTargets vblank;
    RumbleSink rumble_sink;
    std::unique_ptr<korvid::aica::Aica> aica;
    korvid::audio::AudioOutput audio;
    std::unique_ptr<korvid::aica::Rtc> rtc;
    int32_t rtc_event = -1;
    bool ta_seen = false;
    bool unmapped_reported = false;
    bool stop_on_unmapped = false;
    bool soft_clip = false;
    int volume = 100;
    OutputFile write_hash;  // open while --write-hash names a file
    OutputFile write_log;   // open while --write-log names a file
    WatchdogState watchdog;
    TaCapture ta_capture;
    SoundCapture sound;
    std::vector<CpuSample> samples;
    CpuSampler sampler;
    std::unique_ptr<korvid::sh4::ReplayHarness> replay;
    bool replay_installed = false;
    korvid::sh4::EntryFn entry = nullptr;
    const char* stop_reason = "returned from the entry function";
    int exit_code = 0;
};

// A vibration pack whose rumble goes to the console's rumble sink for that port.
std::unique_ptr<korvid::maple::VibrationPack> make_vibration_pack(const RumbleSink& sink,
                                                                  uint32_t port);

// Builds the console in its fixed order, installs the hooks and finds the entry function.
// Returns -1 to go on with the run, or the exit code after printing the failure.
int assemble_console(const RunSettings& settings, BootStage& boot, Console& console);

/*
 * Turns the state a finished run leaves in the console into printed summaries and files.
 * detach_run_hooks silences the hooks and timed events first, so that what write_after_run_output
 * reads cannot set them off. The output function then works in a fixed order: profile, replay and
 * audio counters, the write hash and write log, the window, the dumps, the report with its
 * suggestions, and the CPU samples. Most sections are gated by a setting or by a flag or open file
 * that assemble_console left behind. The small helpers in the unnamed namespace each finish one
 * such section.
 */
#include "app/after_run.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/dumps.h"
#include "app/output_file.h"
#include "app/report/report.h"
#include "app/report/suggestions.h"
#include "app/sound_capture.h"
#include "app/ta_capture.h"
#include "app/trace_hooks.h"
#include "app/window_run.h"
#include "guest/runtime/host_fpu.h"
#include "window/live/live.h"

namespace {

constexpr double kNsPerSecond = 1e9;

// One row of the host profile. name is borrowed, from a scheduler event's string or from a
// literal, so the rows must not outlive the scheduler's event list.
struct ProfileEntry {
    const char* name;
    double seconds;
    unsigned long long calls;
};

// Every percentage divides by wall_seconds, so it must be above zero; the caller checks that.
// Scheduler events with no calls get no row.
void print_host_profile(const korvid::sched::Scheduler& scheduler, bool windowed,
                        double wall_seconds) {
    std::vector<ProfileEntry> entries;
    for (const korvid::sched::Scheduler::Event& e : scheduler.events) {
        if (e.calls == 0) continue;
        entries.push_back({e.name.c_str(), static_cast<double>(e.host_ns) / kNsPerSecond,
                           static_cast<unsigned long long>(e.calls)});
    }
    const RenderHookTotals& renders = render_hook_totals();
    // Render time comes from the trace hook's own totals and not from a scheduler event, so it is
    // added as a row by hand, and only for a windowed run that rendered something.
    if (windowed && renders.renders != 0) {
        entries.push_back({"pvr render (TA list -> GPU)", double(renders.ns) / kNsPerSecond,
                           static_cast<unsigned long long>(renders.renders)});
    }
    // Longest first; the stable sort keeps rows with equal times in scheduler order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    std::printf("host profile (%.2f s):\n", wall_seconds);
    double listed = 0;
    for (const ProfileEntry& e : entries) {
        std::printf("  %6.1f%%  %8.3f s  %10llu calls  %s\n", e.seconds * 100 / wall_seconds,
                    e.seconds, e.calls, e.name);
        listed += e.seconds;
    }
    // What no row accounts for is shown as one last line. With 10 s of wall time and rows of 2.5 s
    // and 1.5 s, the rest is 6 s, printed as 60.0%.
    const double rest = wall_seconds - listed;
    std::printf("  %6.1f%%  %8.3f s  %10s        guest code, interrupts, HLE (the rest)\n",
                rest * 100 / wall_seconds, rest, "");
}

// The skipped total is the sum of the four reasons printed beside it: 3, 2, 1 and 0 give 6. Calls
// entered in another floating-point mode are counted apart and are not in that sum.
void print_replay_summary(const korvid::sh4::ReplayHarness& r) {
    const unsigned long long skipped =
        r.skipped_device_writes + r.skipped_interrupts + r.skipped_nonlocal + r.skipped_too_long;
    std::printf(
        "replay: %llu calls compared, %llu skipped (device writes %llu, interrupts %llu, "
        "non-local returns %llu, too long %llu), %zu disagreements\n",
        static_cast<unsigned long long>(r.compared), skipped,
        static_cast<unsigned long long>(r.skipped_device_writes),
        static_cast<unsigned long long>(r.skipped_interrupts),
        static_cast<unsigned long long>(r.skipped_nonlocal),
        static_cast<unsigned long long>(r.skipped_too_long), r.disagreements.size());
    std::printf(
        "replay: %llu calls entered in a floating-point mode the emitter did not compile for, "
        "in %zu functions\n",
        static_cast<unsigned long long>(r.fp_mode_calls), r.fp_mode_functions.size());
    for (uint32_t f : r.fp_mode_functions) std::printf("  fn_%08x\n", f);
    for (const auto& d : r.disagreements)
        std::printf("  fn_%08x: %s\n", d.function, d.text.c_str());
}

void print_audio_summary(korvid::audio::AudioOutput& audio) {
    // The flush comes before the counters are read, so the line describes the stream after it.
    audio.flush();
    std::printf(
        "audio: %llu samples played in %llu blocks, %llu dropped, %llu underruns, %u still "
        "queued, playback ratio %.4f\n",
        static_cast<unsigned long long>(audio.frames_pushed),
        static_cast<unsigned long long>(audio.blocks_queued),
        static_cast<unsigned long long>(audio.frames_dropped),
        static_cast<unsigned long long>(audio.underruns), audio.queued_frames(),
        static_cast<double>(audio.ratio));
}

// Adds the closing line in the column order of the header that assemble_console wrote: frame,
// cycles, hash, writes. The totals are read here, at the end of the run, so the last line covers
// every tracked write up to now.
void close_write_hash(const RunSettings& settings, Console& c) {
    const korvid::System& system = *c.system;
    const korvid::mem::DcMemory& memory = system.memory;
    c.write_hash.print("%llu %llu %016llx %llu\n",
                       static_cast<unsigned long long>(system.spg.frame_count),
                       static_cast<unsigned long long>(system.ctx.cycles),
                       static_cast<unsigned long long>(memory.write_hash),
                       static_cast<unsigned long long>(memory.write_count));
    // The watchdog holds a plain pointer to this file; it is cleared before the commit so that
    // nothing can print to the file afterwards.
    c.watchdog.hash_file = nullptr;
    if (!c.write_hash.commit()) {
        std::fprintf(stderr, "%s\n", c.write_hash.error().c_str());
        return;
    }
    std::printf("wrote %s: %llu writes hashed\n", settings.write_hash.c_str(),
                static_cast<unsigned long long>(memory.write_count));
}

void close_write_log(const RunSettings& settings, Console& c) {
    // The hook keeps a reference to write_log, so it goes before the commit; a later memory write
    // must not reach a finished file.
    c.system->memory.write_log_hook = nullptr;
    if (!c.write_log.commit()) {
        std::fprintf(stderr, "%s\n", c.write_log.error().c_str());
        return;
    }
    std::printf("wrote %s\n", settings.write_log.c_str());
}

// Success leaves through the inner return. A failed open and a failed commit both fall through to
// the same message, since the file object carries the error text.
void write_sample_list(const std::string& path, const std::vector<CpuSample>& samples) {
    OutputFile file;
    if (file.open(path)) {
        write_sample_file(file, samples);
        if (file.commit()) return;
    }
    std::fprintf(stderr, "%s\n", file.error().c_str());
}

}  // namespace

// The write log's hook is not among these; close_write_log removes it together with its file.
void detach_run_hooks(Console& c) {
    korvid::System& system = *c.system;
    korvid::mem::DcMemory& memory = system.memory;
    memory.unmapped_hook = nullptr;
    memory.watch_hook = nullptr;
    c.pvr->first_ta_hook = nullptr;
    c.pvr->render_hook = nullptr;
    system.spg.vblank_hook = nullptr;
    // A negative id means the event was not registered: rtc_event, for one, is -1 until
    // assemble_console adds it. Registered events are moved to the scheduler's never time and keep
    // their ids.
    for (const int32_t event : {c.rtc_event, c.watchdog.event, c.sampler.event}) {
        if (event >= 0) system.scheduler.schedule(event, korvid::sched::Scheduler::never);
    }
}

// Expects a console that assemble_console completed: the BIOS, PVR, bus, DMA and serial objects
// are dereferenced without a check. Only the card may be null by design, when no --vmu was given.
void write_after_run_output(const RunSettings& settings, const char* program, BootStage& boot,
                            Console& c, double wall_seconds) {
    korvid::System& system = *c.system;
    korvid::mem::DcMemory& memory = system.memory;
    const GameConfig& config = boot.config;
    // The guest's modes may still be set on this thread; printed times must round normally.
    const korvid::host_fpu::NearestRounding rounding;

    if (system.scheduler.profile && wall_seconds > 0) {
        print_host_profile(system.scheduler, c.live != nullptr, wall_seconds);
    }
    if (c.replay_installed) {
        // The harness is unhooked before its counters are printed. Clearing the flag tells the
        // Console destructor that there is nothing left to remove.
        korvid::sh4::set_replay_harness(nullptr);
        c.replay_installed = false;
        print_replay_summary(*c.replay);
    }
    if (c.audio.stream) print_audio_summary(c.audio);
    if (c.write_hash.is_open()) close_write_hash(settings, c);
    if (c.write_log.is_open()) close_write_log(settings, c);
    close_window_host(c);

    // One setting yields two files: a path of "v.bin" gives the video memory in "v.bin" and the
    // PVR registers in "v.bin.regs".
    if (!settings.dump_vram.empty()) {
        const std::string& path = settings.dump_vram;
        if (write_vram_files(path, path + ".regs", memory.vram, c.pvr->regs.data())) {
            std::printf("wrote %s: %u bytes of video memory\n", path.c_str(),
                        korvid::mem::vram_size);
        }
    }
    if (!settings.dump_aram.empty()) {
        write_output_file(settings.dump_aram, memory.sound_ram, korvid::mem::sound_ram_size);
    }
    print_arm7_histogram(c.sound.histogram, stdout);
    c.sound.wav.finish(stdout, stderr);

    // Built once and kept, because the same text is printed here and written to the --report file
    // at the end.
    const std::string report = build_report(
        system, *c.bios, *c.pvr, c.stop_reason, wall_seconds, boot.boot_image, config.link_address,
        *c.maple, *c.controller, c.card, c.aica.get(), *c.g2_dma, *c.sys_block, *c.dmac);
    std::fputs(report.c_str(), stdout);

    // Main RAM is passed as the run left it, while ip_bin is the copy taken right after the BIOS
    // boot.
    const std::string relocations =
        suggest_relocations(memory.main_ram, boot.boot_image, config.link_address,
                            config.load_address, c.ip_bin, config.relocations);
    const std::string call_targets =
        suggest_call_targets(system, config.link_address, boot.boot_image.size(), config.extra);
    write_suggestions(program, c.stop_reason, settings.suggest_config, relocations, call_targets);

    if (!settings.dump_flash.empty()) {
        write_output_file(settings.dump_flash, memory.flash, korvid::mem::flash_size);
    }
    if (!settings.dump.empty()) print_memory_dump(settings.dump, memory, stdout, stderr);
    if (!c.serial->text.empty()) {
        std::printf("serial output (%zu bytes):\n%s\n", c.serial->text.size(),
                    c.serial->text.c_str());
    }
    // Samples go either to the file or to standard output, not to both.
    if (!settings.sample_file.empty()) {
        write_sample_list(settings.sample_file, c.samples);
    } else {
        print_samples(stdout, c.samples);
    }
    if (!settings.report.empty()) write_output_file(settings.report, report.data(), report.size());
}

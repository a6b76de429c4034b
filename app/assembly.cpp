/*
 * Builds a runnable console out of the settings and the boot stage. The system and BIOS come first
 * and the BIOS boots, then the boot image is copied into RAM, and the devices are created and
 * mapped into the address space. Hooks, timed events and diagnostics follow, and the entry
 * function is looked up near the end. The lambdas installed on the way hold references into the
 * Console, which is why it cannot be copied and must outlive the run. An early return leaves the
 * console partly built, and its destructor cleans that up.
 */
#include "app/assembly.h"

#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "app/window_run.h"
#include "console/flash/flash.h"
#include "console/host/extension.h"
#include "guest/runtime/env.h"
#include "guest/runtime/host_fpu.h"
#include "window/live/live.h"

namespace {

// Guest clock rate; the RTC event uses it as the length of one guest second.
constexpr uint64_t kCyclesPerSecond = 200000000;
constexpr uint32_t kFlashBytes = 131072;
constexpr uint32_t kIpBinOffset = 0x8000;
constexpr uint32_t kIpBinBytes = 0x8000;

// Seconds from 1 January 1950, the console clock's epoch, to 1 January 1970.
constexpr uint32_t kRtcEpochOffset = 631152000;

constexpr int kAudioRate = 44100;

// The whole file, or nothing when it is not a regular file that reads completely.
std::vector<uint8_t> read_whole(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The result can be ignored: read_whole_file assigns its output only on success, so bytes
    // stays empty on failure.
    read_whole_file(path, bytes);
    return bytes;
}

// "lo:hi,lo:hi,..." read until an item does not begin with a number; a lone address stands for
// the two-byte instruction at it.
std::vector<std::pair<uint32_t, uint32_t>> parse_ranges(const char* text, size_t& items) {
    // "100:200,300" yields the pairs (100, 200) and (300, 302) and sets items to 2. Values are cut
    // to 32 bits.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    items = 0;
    const char* p = text;
    while (*p) {
        const char* end = nullptr;
        const uint64_t lo = korvid::parse_number(p, &end);
        // No progress means no number was found. The ranges read so far are kept and the rest of
        // the text is dropped.
        if (end == p) break;
        uint64_t hi = lo + 2;
        p = end;
        if (*p == ':') {
            hi = korvid::parse_number(p + 1, &end);
            p = end;
        }
        ranges.emplace_back(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
        ++items;
        while (*p && *p != ',') ++p;
        // Whatever follows a number up to the next comma has been skipped by now; stepping over
        // the comma starts the next item.
        if (*p == ',') ++p;
    }
    return ranges;
}

// The returned pointer does not own the file. It stays valid as the vector grows, because the
// vector moves the unique_ptrs and not the register files they point to.
korvid::mem::RegisterFile* add_register_file(Console& c, uint32_t base, uint32_t size) {
    c.register_files.push_back(std::make_unique<korvid::mem::RegisterFile>(base, size));
    return c.register_files.back().get();
}

// Opens or creates the --vmu card; returns -1 to go on, or the exit code after the message.
int open_memory_card(const RunSettings& settings,
                     std::unique_ptr<korvid::maple::MemoryCard>& card) {
    using korvid::maple::MemoryCard;
    const char* path = settings.vmu.c_str();
    card = std::make_unique<MemoryCard>();
    switch (card->load(settings.vmu)) {
        case MemoryCard::load_ok:
            // An unformatted card is accepted and left as it is; only a missing one is formatted,
            // below.
            std::printf("memory card %s: %s\n", path,
                        card->is_formatted() ? "formatted" : "present but not formatted");
            return -1;
        case MemoryCard::load_missing:
            if (settings.no_create_vmu) {
                std::fprintf(stderr, "no memory card at %s (drop --no-create-vmu to make one)\n",
                             path);
                return 2;
            }
            // A new card is formatted in memory and saved at once, so a path that cannot be
            // written ends the start here and not during play.
            card->format();
            if (!card->save_as(settings.vmu)) {
                std::fprintf(stderr, "cannot create a memory card at %s\n", path);
                return 2;
            }
            std::printf("memory card %s: created, formatted and empty\n", path);
            return -1;
        case MemoryCard::load_wrong_size:
            std::fprintf(
                stderr,
                "%s is not a memory card image: a card is exactly %zu bytes.\nRefusing to "
                "touch it. Point --vmu at a card, or at a path that does not exist yet and "
                "one will be made.\n",
                path, static_cast<size_t>(MemoryCard::image_bytes));
            return 2;
        default:
            std::fprintf(stderr, "cannot read the memory card image %s\n", path);
            return 2;
    }
}

}  // namespace

std::unique_ptr<korvid::maple::VibrationPack> make_vibration_pack(const RumbleSink& sink,
                                                                  uint32_t port) {
    auto pack = std::make_unique<korvid::maple::VibrationPack>();
    // The callback copies port but only refers to sink, so the sink must still exist whenever the
    // pack rumbles.
    pack->rumble = [&sink, port](float strength, uint32_t duration) {
        forward_rumble(sink, port, strength, duration);
    };
    return pack;
}

Console::Console() = default;

// The replay harness is registered outside this object as a plain pointer. The destructor body
// runs before the members are destroyed, so the pointer is withdrawn before the harness is freed.
// This also covers an assembly that fails after installing it.
Console::~Console() {
    if (replay_installed) korvid::sh4::set_replay_harness(nullptr);
}

int assemble_console(const RunSettings& settings, BootStage& boot, Console& c) {
    const GameConfig& config = boot.config;
    c.system = std::make_unique<korvid::System>();
    korvid::System& system = *c.system;
    korvid::mem::DcMemory& memory = system.memory;
    c.bios = std::make_unique<korvid::hle::Bios>(system);
    c.bios->disc = boot.disc.get();

    // The flash image is put in place before the system is installed and the BIOS boots, so both
    // start with its contents.
    if (!settings.flash.empty()) {
        const std::vector<uint8_t> flash = read_whole(settings.flash);
        // The size must match exactly. A file that could not be read arrives here empty and is
        // reported as "got 0".
        if (flash.size() != kFlashBytes) {
            std::fprintf(stderr, "--flash %s: expected %u bytes, got %zu\n", settings.flash.c_str(),
                         kFlashBytes, flash.size());
            return 2;
        }
        std::memcpy(memory.flash, flash.data(), kFlashBytes);
        std::printf("flash: loaded %s\n", settings.flash.c_str());
    }

    // Language, region and broadcast are set ahead of boot() so that they are in place when it
    // runs. Broadcast is 1 for region 2 and 0 for any other.
    c.bios->language = 1;
    c.bios->region = korvid::flash::region_from_name(config.region);
    c.bios->broadcast = c.bios->region == 2 ? 1 : 0;

    system.install();
    c.bios->boot(config.entry);
    // The boot left the guest's floating-point modes on this thread for a run here; what
    // follows (window, Vulkan device, audio, extensions) is host code.
    const korvid::host_fpu::NearestRounding rounding;

    // Copied now, before the boot image is laid into RAM and before the guest can overwrite this
    // area. The relocation suggestions after the run use the copy.
    c.ip_bin.assign(memory.main_ram + kIpBinOffset, memory.main_ram + kIpBinOffset + kIpBinBytes);

    // A boot image that would run past the end of RAM cannot be the game's; it is refused.
    const uint32_t load_offset = config.load_address & 0xFFFFFF;
    // The mask keeps the low 24 bits, the offset within RAM: a load address of 0x8C010000 gives
    // 0x010000, so the image may use the RAM size less 0x10000 bytes.
    const size_t room = korvid::mem::main_ram_size - load_offset;
    if (boot.boot_image.size() > room) {
        std::fprintf(stderr, "boot file: %zu bytes do not fit in RAM at 0x%08x\n",
                     boot.boot_image.size(), config.load_address);
        return 2;
    }
    if (!boot.boot_image.empty()) {
        std::memcpy(memory.main_ram + load_offset, boot.boot_image.data(), boot.boot_image.size());
    }

    // Created before the system block, which takes a reference to it. The same object answers in
    // both address ranges mapped below.
    c.pvr = std::make_unique<korvid::pvr::Core>(system.scheduler, system.holly_intc, system.spg,
                                                memory);
    memory.map(0x005F8000, 0x005FA000, c.pvr.get());
    memory.map(0x10000000, 0x12000000, c.pvr.get());
    if (settings.stop_on_ta) c.pvr->first_ta_hook = [&c] { stop_on_first_ta_write(c.ta_seen); };
    // Either a dump path or a frame number turns the capture on. The render hook refers to the
    // capture state inside the console, so the state lives as long as the console does.
    if (!settings.dump_ta.empty() || settings.dump_ta_at_frame != 0) {
        TaCapture& t = c.ta_capture;
        t.frame = settings.dump_ta_frame;
        t.at_frame = settings.dump_ta_at_frame;
        t.count = settings.dump_ta_count;
        t.path = settings.dump_ta;
        // Shares the --dump-vram path, which write_after_run_output also writes to when the run is
        // over.
        t.vram_path = settings.dump_vram;
        t.system = &system;
        t.pvr = c.pvr.get();
        c.pvr->render_hook = [&t](const std::vector<uint32_t>& words) {
            capture_ta_list(t, words);
        };
    }

    c.dmac = std::make_unique<korvid::sh4::Dmac>(memory);
    memory.map_p4(0xFFA00000, 0xFFA00044, c.dmac.get());
    c.sys_block =
        std::make_unique<korvid::holly::SysBlock>(*c.dmac, system.holly_intc, memory, *c.pvr);
    memory.map(0x005F6800, 0x005F6900, c.sys_block.get());
    // The upper bound of a mapping is exclusive: 0x005F6960 less 0x005F6940 is 0x20, the 32 bytes
    // given to the register file. Keep the two in step when changing a range.
    memory.map(0x005F6940, 0x005F6960, add_register_file(c, 0x005F6940, 32));
    korvid::mem::RegisterFile* g1_stub = add_register_file(c, 0x005F7400, 256);
    // The stub is created in either case, but the environment variable keeps it off the memory
    // map.
    if (!korvid::env_present("KORVID_NO_G1_STUB")) memory.map(0x005F7400, 0x005F7500, g1_stub);
    c.g2_dma = std::make_unique<korvid::holly::G2Dma>(system.scheduler, system.holly_intc, memory);
    memory.map(0x005F7800, 0x005F7900, c.g2_dma.get());
    memory.map(0x005F7C00, 0x005F7D00, add_register_file(c, 0x005F7C00, 256));
    c.null_region = std::make_unique<korvid::mem::NullRegion>();
    memory.map_p4(0xF0000000, 0xF8000000, c.null_region.get());
    memory.map_p4(0xFF800000, 0xFF800050, add_register_file(c, 0xFF800000, 80));
    memory.map_p4(0xFF200000, 0xFF200024, add_register_file(c, 0xFF200000, 36));
    memory.map_p4(0xFFC00000, 0xFFC00010, add_register_file(c, 0xFFC00000, 16));
    memory.map_p4(0xFFC80000, 0xFFC80040, add_register_file(c, 0xFFC80000, 64));
    // Gathers the text the guest sends to the serial port; it is printed after the run.
    c.serial = std::make_unique<korvid::mem::SerialCapture>();
    memory.map_p4(0xFFE80000, 0xFFE80028, c.serial.get());

    c.maple = std::make_unique<korvid::maple::Bus>(system.scheduler, system.holly_intc, memory);
    auto controller = std::make_unique<korvid::maple::Controller>();
    // The plain pointer is taken before ownership moves to the bus below. It is valid for as long
    // as the bus keeps the controller.
    c.controller = controller.get();
    if (!settings.vmu.empty()) {
        std::unique_ptr<korvid::maple::MemoryCard> card;
        // -1 means go on, so only a code of zero or more ends the assembly; the window host below
        // follows the same convention.
        if (const int code = open_memory_card(settings, card); code >= 0) return code;
        c.card = card.get();
        c.maple->attach_sub_unit(0, 0, std::move(card));
    }
    // Port 0 carries the controller, with the memory card on sub-unit 0, if there is one, and the
    // vibration pack on sub-unit 1.
    c.maple->attach(0, std::move(controller));
    c.maple->attach_sub_unit(0, 1, make_vibration_pack(c.rumble_sink, 0));
    memory.map(0x005F6C00, 0x005F6D00, c.maple.get());

    c.press = parse_press(settings.press);
    // Points straight into the controller's condition, so scripted presses applied at vblank
    // change what the controller holds. The pointer depends on the controller staying with the
    // bus.
    c.vblank.buttons = &c.controller->condition.buttons;
    c.vblank.maple_on_vblank = [&c] { c.maple->on_vblank(); };
    system.spg.vblank_hook = [&c, &system] { vblank_tick(system, c.press, c.vblank); };

    if (settings.window) {
        if (const int code = open_window_host(settings, config, c); code >= 0) return code;
    }

    // Copied into the console because the sound generator and the sound capture are given the
    // addresses of these two fields, which must stay valid throughout the run.
    c.soft_clip = settings.soft_clip;
    c.volume = settings.volume;
    c.aica = std::make_unique<korvid::aica::Aica>(system.scheduler, system.holly_intc, memory);
    c.aica->generator.soft_clip = &c.soft_clip;
    memory.map(0x00700000, 0x00708000, c.aica.get());
    prepare_sound_capture(c.sound, settings.wav, &c.volume);

    korvid::audio::AudioOutput& audio = c.audio;
    // The limits are set before the device is opened. If they count frames, as queued_frames()
    // does, then at 44100 a second the target of 3072 is about 70 ms of sound and the maximum of
    // 8192 about 186 ms.
    audio.max_queued = 8192;
    audio.target_queued = 3072;
    audio.rate_limit = 0.005f;
    audio.rate_control = true;
    audio.ratio = 1.0f;
    audio.rate = kAudioRate;
    // --no-audio wins over both a window and --audio.
    if ((settings.window || settings.audio) && !settings.no_audio) {
        if (audio.open(kAudioRate)) {
            std::printf("audio: playing through the default device\n");
            c.sound.push = [&audio](int16_t left, int16_t right) { audio.push(left, right); };
        } else {
            // A device that does not open is reported but does not stop the run; push is simply
            // not set here.
            std::fprintf(stderr, "audio: %s\n", audio.last_error.c_str());
        }
    }
    korvid::aica::Aica& aica = *c.aica;
    // Installed with or without a playback device. The ARM program counter is read at each sample
    // and handed on with it.
    aica.sample_sink = [&c, &aica](int16_t left, int16_t right) {
        audio_sample_sink(c.sound, aica.arm.pc, left, right);
    };

    // A nonzero seed makes the guest's clock start at the same time in every run; zero means the
    // host's current time.
    const uint64_t seed =
        settings.rtc_seed != 0 ? settings.rtc_seed : static_cast<uint64_t>(std::time(nullptr));
    // Moves Unix time to the console's epoch: 946684800, the start of 2000, becomes 1577836800.
    // The sum is 32-bit and wraps.
    c.rtc = std::make_unique<korvid::aica::Rtc>(static_cast<uint32_t>(seed) + kRtcEpochOffset, 0);
    memory.map(0x00710000, 0x00710100, c.rtc.get());
    // The callback reads rtc_event through c when it fires, since the id is not known until add()
    // has returned and been stored.
    c.rtc_event = system.scheduler.add("rtc", [&c, &system](uint64_t, uint64_t) {
        rtc_tick(c.rtc->seconds, system, c.rtc_event);
    });
    system.scheduler.schedule(c.rtc_event, kCyclesPerSecond);

    const uint64_t period = system.spg.line_period;

    if (korvid::env_present("KORVID_STOP_ON_UNMAPPED")) {
        // Copied into the watchdog further down, so this block has to stay ahead of that.
        c.stop_on_unmapped = true;
        memory.unmapped_hook = [&c, &system](uint32_t address, uint32_t size, bool write) {
            report_unmapped_access(c.unmapped_reported, system, address, size, write);
        };
    }

    if (!settings.write_hash.empty()) {
        if (!c.write_hash.open(settings.write_hash)) {
            std::fprintf(stderr, "cannot write %s\n", settings.write_hash.c_str());
            return 2;
        }
        // The hash and the log switch on the same tracking with the same mask, so they can be used
        // together in either order.
        memory.track_writes = true;
        memory.mask_segment = settings.mask_segment;
        c.write_hash.print("# frame cycles hash writes\n");
    }
    if (!settings.write_log.empty()) {
        if (!c.write_log.open(settings.write_log)) {
            std::fprintf(stderr, "cannot write %s\n", settings.write_log.c_str());
            return 2;
        }
        memory.track_writes = true;
        memory.mask_segment = settings.mask_segment;
        // A count of zero means one million. With a first index of 500 and no count, log_end
        // becomes 1000500.
        const uint64_t count = settings.write_log_count ? settings.write_log_count : 1000000;
        memory.log_first = settings.write_log_first;
        memory.log_end = settings.write_log_first + count;
        // The hook keeps this reference to the console's file; close_write_log removes the hook
        // before committing.
        OutputFile& log = c.write_log;
        memory.write_log_hook = [&log, &system](uint64_t index, uint32_t address, uint64_t value,
                                                uint32_t size) {
            log_write(log, system, index, address, value, size);
        };
    }

    // Set after the hash file has had its chance to open; null tells the watchdog that there is
    // none. The reported flag is shared by pointer with the unmapped-access hook, while the stop
    // setting is a plain copy.
    c.watchdog.hash_file = c.write_hash.is_open() ? &c.write_hash : nullptr;
    c.watchdog.unmapped_reported = &c.unmapped_reported;
    c.watchdog.stop_on_unmapped = c.stop_on_unmapped;
    c.watchdog.max_frames = settings.max_frames;
    c.watchdog.max_seconds = settings.max_seconds;
    c.watchdog.period = period;
    c.watchdog.event = system.scheduler.add("watchdog", [&c, &system](uint64_t now, uint64_t) {
        watchdog_tick(c.watchdog, system, now);
    });
    system.scheduler.schedule(c.watchdog.event, period);

    // A period of zero means no sampling, and then no event is registered.
    if (settings.sample != 0) {
        c.sampler.samples = &c.samples;
        c.sampler.period = settings.sample;
        c.sampler.event = system.scheduler.add("sampler", [&c, &system](uint64_t now, uint64_t) {
            sample_cpu(c.sampler, system, now);
        });
        system.scheduler.schedule(c.sampler.event, settings.sample);
    }

    if (const char* range = korvid::env_text("KORVID_INTERP_RANGE")) {
        // Without a colon the variable is ignored and no range is set.
        if (const char* colon = std::strchr(range, ':')) {
            korvid::sh4::set_interpret_range(
                static_cast<uint32_t>(korvid::parse_number(range)),
                static_cast<uint32_t>(korvid::parse_number(colon + 1)));
        }
    }
    if (const char* funcs = korvid::env_text("KORVID_INTERP_FUNCS")) {
        size_t items = 0;
        const auto ranges = parse_ranges(funcs, items);
        // Text that holds no readable range leaves the interpreter's settings untouched.
        if (items != 0) {
            korvid::sh4::set_interpret_functions(ranges);
            std::printf("interpreting %zu named functions\n", items);
        }
    }
    if (const char* watch = korvid::env_text("KORVID_WATCH_WRITE")) {
        parse_watch_range(watch, memory.watch_lo, memory.watch_hi);
        memory.watch_hook = [&system](uint32_t address, uint32_t value, uint32_t size) {
            report_watched_write(system, address, value, size);
        };
    }

    // Created for every run but installed only when one of the three replay settings asks for it;
    // replay_installed records the difference.
    c.replay = std::make_unique<korvid::sh4::ReplayHarness>(system.ctx, memory);
    if (settings.replay || settings.replay_self_check || !settings.replay_only.empty()) {
        const char* p = settings.replay_only.c_str();
        while (*p) {
            const char* end = nullptr;
            const uint64_t v = korvid::parse_number(p, &end);
            // Stricter than parse_ranges: anything but a comma after a number ends the list.
            // "100,200;300" keeps 100 and 200. An empty list means every function is compared.
            if (end == p) break;
            c.replay->only.push_back(static_cast<uint32_t>(v));
            p = end;
            if (*p != ',') break;
            ++p;
        }
        c.replay->interrupts = &system.interrupts;
        c.replay->self_check = settings.replay_self_check;
        korvid::sh4::set_replay_harness(c.replay.get());
        // Tells write_after_run_output and the destructor that the registered pointer has to be
        // taken back.
        c.replay_installed = true;
        std::printf("replay: comparing %s against %s\n",
                    c.replay->only.empty() ? "every function" : "the named functions",
                    settings.replay_self_check ? "the translated code again (self-check)"
                                               : "the interpreter");
    }

    // Without a translated function at the entry address there is nothing to run, so the assembly
    // fails even though everything else is in place.
    c.entry = korvid::sh4::find_entry(config.entry, nullptr);
    if (!c.entry) {
        std::fprintf(stderr, "no translated function at entry 0x%08x\n", config.entry);
        return 2;
    }

    c.stop_reason = "returned from the entry function";
    c.exit_code = 0;
    // Called after the last mapping, memory hook and tracking flag has been set, so it sees the
    // final setup. Add new ones above this line.
    memory.select_fast_paths();
    if (korvid::env_switch("KORVID_PROFILE")) system.scheduler.profile = true;

    // Extensions start last and so receive a complete system; a failed assembly does not reach
    // them.
    for (korvid::host::Extension* e : korvid::host::extensions()) e->on_start(system);
    return -1;
}

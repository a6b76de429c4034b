/*
 * Answers the guest's boot ROM calls with host code and builds the machine state a boot program
 * expects. A guest call follows a vector in RAM to an entry address, where a registered host
 * function forwards it to the installed instance. That instance is process-wide state, so install
 * must come before the first call; boot runs install itself, after filling low RAM and before
 * setting registers. Disc sectors read at boot enter guest memory through deliver.
 */
#include "console/bios/bios.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "console/core/system.h"
#include "console/disc/disc.h"
#include "console/flash/flash.h"
#include "guest/runtime/registry.h"

namespace korvid::hle {
namespace {

Bios* active_bios = nullptr;

// Entry points receive only the context and memory, so they find their instance here. A call
// before install, or after the active instance is destroyed, throws.
Bios& require_active() {
    if (!active_bios) throw std::runtime_error("BIOS service called without an installed BIOS");
    return *active_bios;
}

void call_sysinfo(sh4::GuestContext& ctx, Memory& mem) {
    require_active().sysinfo(ctx, mem);
}
void call_font(sh4::GuestContext& ctx, Memory& mem) {
    require_active().font(ctx, mem);
}
void call_flashrom(sh4::GuestContext& ctx, Memory& mem) {
    require_active().flashrom(ctx, mem);
}
void call_gdrom(sh4::GuestContext& ctx, Memory& mem) {
    require_active().gdrom_call(ctx, mem);
}
void call_sysmisc(sh4::GuestContext& ctx, Memory& mem) {
    require_active().sysmisc(ctx, mem);
}

// Host functions at exact starts: no guard, no end, no resumption.
const sh4::TranslatedFunction entry_points[] = {
    {bios_entry::sysinfo, &call_sysinfo, nullptr, 0, 0, nullptr},
    {bios_entry::font, &call_font, nullptr, 0, 0, nullptr},
    {bios_entry::flashrom, &call_flashrom, nullptr, 0, 0, nullptr},
    {bios_entry::gdrom, &call_gdrom, nullptr, 0, 0, nullptr},
    {bios_entry::sysmisc, &call_sysmisc, nullptr, 0, 0, nullptr},
    {bios_entry::gdrom2, &call_gdrom, nullptr, 0, 0, nullptr},
};

struct Vector {
    std::uint32_t address;
    std::uint32_t entry;
};
constexpr Vector vectors[] = {
    {bios_vector::sysinfo, bios_entry::sysinfo},   {bios_vector::font, bios_entry::font},
    {bios_vector::flashrom, bios_entry::flashrom}, {bios_vector::gdrom, bios_entry::gdrom},
    {bios_vector::sysmisc, bios_entry::sysmisc},   {bios_vector::gdrom2, bios_entry::gdrom2},
};

// The registers the boot ROM hands to the boot program.
constexpr std::uint32_t boot_r[8] = {0xAC0005D8, 0x00000009, 0xAC00940C, 0,
                                     0xAC008300, 0xF4000000, 0xF4002000, 0x00000070};
constexpr std::uint32_t boot_r15 = 0x8C00F400;
constexpr std::uint32_t boot_pr = 0xAC00043C;
constexpr std::uint32_t boot_gbr = 0x8C000000;
constexpr std::uint32_t boot_vbr = 0x8C000000;
constexpr std::uint32_t boot_ssr = 0x40000001;
constexpr std::uint32_t boot_spc = 0x8C000776;
constexpr std::uint32_t boot_sgr = 0x8D000000;
constexpr std::uint32_t boot_dbr = 0x8C000010;
constexpr std::uint32_t boot_sr = 0x400000F1;  // privileged, bank 0, IMASK 15, T set
constexpr std::uint32_t boot_fpscr = 0x00040001;
constexpr std::uint32_t low_ram_fill_bytes = 0x10000;

}  // namespace

Bios::Bios(System& sys) : system(sys), flash(sys.memory.flash) {
    gdrom_event = system.scheduler.add(
        "gdrom-hle", [this](std::uint64_t, std::uint64_t) { transfer_sectors(); });
    reset_gdrom();
}

Bios::~Bios() {
    // Another instance may have been installed since; its pointer must survive this destructor.
    if (active_bios == this) active_bios = nullptr;
}

Bios* Bios::active() {
    return active_bios;
}

void Bios::install() {
    active_bios = this;
    static std::once_flag registered;
    std::call_once(registered, [] {
        sh4::register_translated(entry_points, sizeof entry_points / sizeof entry_points[0]);
    });
    // An image that already has the marker is kept, so guest writes to flash survive a second
    // install. Otherwise language, region and broadcast are used now and must be set beforehand.
    if (std::memcmp(flash + flash::system_text_offset + 5, flash::system_marker.data(),
                    flash::system_marker.size()) != 0) {
        flash::build_flash(flash, language, region, broadcast, flash::default_system_text);
    }
    for (const Vector& v : vectors) sh4::guest_write32(system.memory, v.address, v.entry);
    reset_gdrom();
}

void Bios::boot(std::uint32_t entry) {
    // Must come first: the fill covers 0x8C000000 to 0x8C00FFFF, which includes the vectors, the
    // system identifier and the 32 KB at 0x8C008000 for IP.BIN.
    std::memset(system.memory.main_ram, 0xFF, low_ram_fill_bytes);
    install();

    sh4::GuestContext& ctx = system.ctx;
    sh4::GuestContext fresh{};
    std::memcpy(fresh.r, boot_r, sizeof boot_r);
    fresh.r[15] = boot_r15;
    fresh.pc = entry;
    fresh.pr = boot_pr;
    fresh.gbr = boot_gbr;
    fresh.vbr = boot_vbr;
    fresh.ssr = boot_ssr;
    fresh.spc = boot_spc;
    fresh.sgr = boot_sgr;
    fresh.dbr = boot_dbr;
    // The new SR is applied against the one in force, so its RB change moves the banks.
    fresh.sr = ctx.sr;
    ctx = fresh;
    sh4::write_sr(ctx, boot_sr);
    sh4::set_fpscr(ctx, boot_fpscr);
    ctx.deadline = 0;

    // sysinfo changes r0 and the cycle count, so it runs on a copy. Code 0 in r7 writes the
    // identifier to RAM while the boot registers stay as set.
    sh4::GuestContext scratch = ctx;
    scratch.r[7] = 0;
    sysinfo(scratch, system.memory);

    if (!disc) return;
    const gdrom::DiscTrack* track = gdrom::data_track(*disc);
    if (!track) return;
    std::uint8_t sector[gdrom::user_sector_bytes];
    for (std::uint32_t i = 0; i < ip_bin_sectors; ++i) {
        // A failed read ends the copy: sectors already delivered stay, and the rest of the area
        // keeps its 0xFF fill.
        if (!gdrom::read_user_sector(*disc, track->start + i, sector)) break;
        deliver(ip_bin_address + i * gdrom::user_sector_bytes, sector, sizeof sector);
    }
}

void Bios::catch_up(const sh4::GuestContext& ctx) {
    if (ctx.cycles > system.scheduler.now) system.scheduler.run_until(ctx.cycles);
}

// A hook with an empty range, watch_lo equal to watch_hi, observes nothing and leaves the block
// copy allowed.
bool Bios::writes_observed() const {
    const mem::DcMemory& m = system.memory;
    return m.track_writes || (m.watch_hook && m.watch_lo < m.watch_hi);
}

void Bios::deliver(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t size) {
    std::uint32_t offset = sh4::memory_detail::ram_offset(address);
    // A 2048-byte sector at offset 0xFFF800 ends exactly at 16 MB and is still copied whole; at
    // 0xFFFC00 it takes the word loop.
    if (!writes_observed() && sh4::memory_detail::in_ram(address) &&
        offset + size <= mem::main_ram_size) {
        std::memcpy(system.memory.main_ram + offset, bytes, size);
        return;
    }
    // Ordinary guest writes: tracking sees them and a copy past the end of RAM follows the
    // mirrors instead of leaving the array.
    for (std::uint32_t i = 0; i + 4 <= size; i += 4) {
        // Sizes must be multiples of 4, as a shorter tail is not copied.
        std::uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        sh4::guest_write32(system.memory, address + i, word);
    }
}

}  // namespace korvid::hle

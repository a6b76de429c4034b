#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/gdrom/gdrom_state.h"
#include "guest/runtime/context.h"
#include "guest/runtime/memory.h"

namespace korvid {
class System;
}
namespace korvid::gdrom {
class Disc;
}

namespace korvid::hle {

// The six host entry points and the system-call vectors that lead to them.
namespace bios_entry {
inline constexpr std::uint32_t sysinfo = 0x8C001000;
inline constexpr std::uint32_t font = 0x8C001002;
inline constexpr std::uint32_t flashrom = 0x8C001004;
inline constexpr std::uint32_t gdrom = 0x8C001006;
inline constexpr std::uint32_t sysmisc = 0x8C001008;
inline constexpr std::uint32_t gdrom2 = 0x8C00100A;
inline constexpr std::uint32_t end = 0x8C00100C;
}  // namespace bios_entry
namespace bios_vector {
inline constexpr std::uint32_t sysinfo = 0x8C0000B0;
inline constexpr std::uint32_t font = 0x8C0000B4;
inline constexpr std::uint32_t flashrom = 0x8C0000B8;
inline constexpr std::uint32_t gdrom = 0x8C0000BC;
inline constexpr std::uint32_t sysmisc = 0x8C0000E0;
inline constexpr std::uint32_t gdrom2 = 0x8C0000C0;
}  // namespace bios_vector

inline constexpr std::uint32_t ip_bin_address = 0x8C008000;  // 16 sectors of the data track
inline constexpr std::uint32_t ip_bin_sectors = 16;
inline constexpr std::uint32_t system_id_address = 0x8C000068;  // sysinfo's 24 bytes
inline constexpr std::uint32_t font_address = 0xA0100020;
inline constexpr std::uint32_t service_cycles = 100;  // added by sysinfo, font, flashrom, sysmisc
inline constexpr std::uint32_t gdrom_call_cycles = 300;

// The boot ROM's services in host code: vectors, boot state, sysinfo, font, flashrom, sysmisc
// and the GD-ROM command interface. The entry points reach the one installed instance.
class Bios {
public:
    explicit Bios(System& system);
    ~Bios();
    Bios(const Bios&) = delete;
    Bios& operator=(const Bios&) = delete;

    // Becomes the active instance, registers the entry points once per process, synthesises
    // the flash unless it holds the system text, writes the vectors and resets the GD-ROM.
    void install();

    // The state the boot ROM leaves: low RAM, vectors, registers, sysinfo, IP.BIN.
    void boot(std::uint32_t entry);

    // The instance the entry points call, or null.
    static Bios* active();

    void sysinfo(sh4::GuestContext& ctx, Memory& mem);
    void font(sh4::GuestContext& ctx, Memory& mem);
    void flashrom(sh4::GuestContext& ctx, Memory& mem);
    void sysmisc(sh4::GuestContext& ctx, Memory& mem);

    // The GD-ROM system call behind both GD-ROM vectors.
    void gdrom_call(sh4::GuestContext& ctx, Memory& mem);
    void send_command(sh4::GuestContext& ctx, Memory& mem);
    void process_command(Memory& mem);
    void start_read();
    // The "gdrom-hle" event: up to five sectors into guest memory.
    void transfer_sectors();
    void reset_gdrom();
    void trace_gdrom_call(Memory& mem, std::uint32_t fn, std::uint32_t r4, std::uint32_t r5,
                          std::uint32_t r0);

    // Calls per service name, and the calls with a function code the service does not know.
    std::map<std::string, std::uint64_t> counters;
    std::uint64_t gdrom_sectors_read = 0;

    std::uint8_t language = 1;
    std::uint8_t region = 1;
    std::uint8_t broadcast = 0;

    GdromState gdrom;

    System& system;
    std::uint8_t* flash;
    gdrom::Disc* disc = nullptr;  // not owned; null without a disc
    std::int32_t gdrom_event = -1;

private:
    void count(const char* name) { ++counters[name]; }
    // Runs the scheduler up to the guest's cycle count.
    void catch_up(const sh4::GuestContext& ctx);
    // 2048 bytes at a guest address: straight into RAM when that is safe and unobserved.
    void deliver(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t size);
    bool writes_observed() const;
};

}  // namespace korvid::hle

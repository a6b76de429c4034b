/*
 * Carries out the system information, font, flash and miscellaneous calls on the guest's
 * registers. Each method charges a fixed cycle cost, counts the call, picks a function by a code
 * in a register and leaves its result in r0, with -1 for failure. The code arrives in r7 for
 * sysinfo and flashrom, r1 for font and r4 for sysmisc. Flash contents are shared: sysinfo builds
 * its identifier from the same array that flashrom reads, writes and erases.
 */
#include <algorithm>
#include <cstdint>

#include "console/bios/bios.h"
#include "console/flash/flash.h"

namespace korvid::hle {
namespace {

constexpr std::uint32_t fail = 0xFFFFFFFF;  // -1 in r0

// sysinfo (r7).
constexpr std::uint32_t sysinfo_init = 0;  // writes the system identifier
constexpr std::uint32_t sysinfo_icon = 2;  // icon size for r4 below 10
constexpr std::uint32_t sysinfo_id = 3;    // address of the system identifier
constexpr std::uint32_t sysinfo_icon_bytes = 704;
constexpr std::uint32_t sysinfo_icons = 10;
// Brings the identifier to 24 bytes after the 13 taken from flash.
constexpr std::uint32_t system_id_padding = 11;

// font (r1).
constexpr std::uint32_t font_address_fn = 0;
constexpr std::uint32_t font_lock = 1;
constexpr std::uint32_t font_unlock = 2;

// flashrom (r7).
constexpr std::uint32_t flashrom_info = 0;  // partition offset and size
constexpr std::uint32_t flashrom_read = 1;
constexpr std::uint32_t flashrom_write = 2;   // can only clear bits
constexpr std::uint32_t flashrom_delete = 3;  // erases a whole partition

// sysmisc (r4).
constexpr std::uint32_t sysmisc_init = 0;
constexpr std::uint32_t sysmisc_disc = 2;
constexpr std::uint32_t sysmisc_init_value = 0x00C0BEBC;

std::uint32_t flash_offset(std::uint32_t offset) {
    return offset % flash::image_size;
}

// A transfer of length bytes from flash offset `at` ends at the end of the flash.
std::uint32_t flash_span(std::uint32_t at, std::uint32_t length) {
    // Needs at below the image size, or the subtraction wraps; flash_offset ensures that. In a
    // 0x20000-byte image, at 0x1FFF0 with length 0x40 gives 0x10.
    return std::min(length, flash::image_size - at);
}

}  // namespace

void Bios::sysinfo(sh4::GuestContext& ctx, Memory& mem) {
    ctx.cycles += service_cycles;
    count("sysinfo");
    switch (ctx.r[7]) {
        case sysinfo_init: {
            std::uint32_t at = system_id_address;
            for (std::uint32_t i = 0; i < flash::console_id_size; ++i) {
                sh4::guest_write8(mem, at++, flash[flash::console_id_offset + i]);
            }
            // The bound is inclusive, so the broadcast digit itself is copied.
            for (std::uint32_t i = 0; i <= flash::broadcast_digit; ++i) {
                sh4::guest_write8(mem, at++, flash[flash::system_text_offset + i]);
            }
            for (std::uint32_t i = 0; i < system_id_padding; ++i) sh4::guest_write8(mem, at++, 0);
            ctx.r[0] = 0;
            break;
        }
        case sysinfo_icon:
            ctx.r[0] = ctx.r[4] < sysinfo_icons ? sysinfo_icon_bytes : fail;
            break;
        case sysinfo_id:
            // The bytes there are valid only after code 0 has run, which boot sees to.
            ctx.r[0] = system_id_address;
            break;
        default:
            count("sysinfo.unknown");
            ctx.r[0] = fail;
            break;
    }
}

void Bios::font(sh4::GuestContext& ctx, Memory&) {
    ctx.cycles += service_cycles;
    count("font");
    switch (ctx.r[1]) {
        case font_address_fn:
            ctx.r[0] = font_address;
            break;
        case font_lock:
        case font_unlock:
            // No lock state is kept: both calls simply succeed.
            ctx.r[0] = 0;
            break;
        default:
            ctx.r[0] = fail;
            break;
    }
}

void Bios::flashrom(sh4::GuestContext& ctx, Memory& mem) {
    ctx.cycles += service_cycles;
    count("flashrom");
    // r4 is a partition number for info and a flash offset for the other codes; r5 is the guest
    // buffer, and r6 the byte count for read and write.
    std::uint32_t r4 = ctx.r[4], r5 = ctx.r[5], r6 = ctx.r[6];
    switch (ctx.r[7]) {
        case flashrom_info: {
            std::uint32_t offset = 0, size = 0;
            if (!flash::flash_partition(r4, offset, size)) {
                ctx.r[0] = fail;
                break;
            }
            sh4::guest_write32(mem, r5, offset);
            sh4::guest_write32(mem, r5 + 4, size);
            ctx.r[0] = 0;
            break;
        }
        case flashrom_read: {
            const std::uint32_t at = flash_offset(r4);
            const std::uint32_t n = flash_span(at, r6);
            for (std::uint32_t i = 0; i < n; ++i) sh4::guest_write8(mem, r5 + i, flash[at + i]);
            ctx.r[0] = 0;
            break;
        }
        case flashrom_write: {
            const std::uint32_t at = flash_offset(r4);
            const std::uint32_t n = flash_span(at, r6);
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint8_t& cell = flash[at + i];
                // A cell holding 0xF0 given 0x3C becomes 0x30; bits already 0 stay 0 until the
                // partition is erased.
                cell = static_cast<std::uint8_t>(cell & sh4::guest_read8(mem, r5 + i));
            }
            ctx.r[0] = n;  // the bytes written
            break;
        }
        case flashrom_delete: {
            // Stands unless a partition contains r4, which is not wrapped here as it is for read
            // and write.
            ctx.r[0] = fail;
            for (std::uint32_t number = 0; number < flash::partition_count; ++number) {
                std::uint32_t offset = 0, size = 0;
                flash::flash_partition(number, offset, size);
                // The first test keeps the subtraction from wrapping. With offset 0x100 and size
                // 0x80, r4 from 0x100 to 0x17F matches.
                if (r4 >= offset && r4 - offset < size) {
                    flash::erase_flash_partition(flash, number);
                    ctx.r[0] = 0;
                    break;
                }
            }
            break;
        }
        default:
            count("flashrom.unknown");
            ctx.r[0] = fail;
            break;
    }
}

void Bios::sysmisc(sh4::GuestContext& ctx, Memory&) {
    ctx.cycles += service_cycles;
    count("sysmisc");
    switch (ctx.r[4]) {
        case sysmisc_init:
            ctx.r[0] = sysmisc_init_value;
            break;
        case sysmisc_disc:
            ctx.r[0] = disc ? 0 : fail;
            break;
        default:
            // Codes without a case succeed here, while the other three services return -1.
            ctx.r[0] = 0;
            break;
    }
}

}  // namespace korvid::hle

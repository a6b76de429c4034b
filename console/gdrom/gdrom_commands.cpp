/*
 * Carries out the GD-ROM command that send_command recorded. Commands other than reads finish
 * inside process_command, which writes their answer to guest memory and sets the state to done or
 * error. A read is only set up there by start_read; transfer_sectors then moves it in steps,
 * scheduling the next event while sectors remain and raising the end interrupt after the last one.
 * Progress is left in gdrom.status, where check_command picks it up.
 */
#include <algorithm>
#include <cstring>

#include "console/bios/bios.h"
#include "console/core/system.h"
#include "console/disc/disc.h"
#include "console/disc/toc.h"

namespace korvid::hle {
namespace {

// The drive's version text, its sixteenth character replaced by 2.
constexpr char version_text[] = "GDC Version 1.10 1999-03-31 ";
constexpr std::uint32_t version_bytes = 16;
constexpr std::uint8_t version_last_byte = 2;

constexpr std::uint32_t session_disc_end = 0;      // selector: the whole disc
constexpr std::uint32_t session_high_density = 2;  // selector: the third track

// Depends on all the sectors left, not on the size of the next step: 5 left cost five times the
// sector time, 6 or more a fixed delay.
std::uint64_t step_delay(std::uint32_t remaining) {
    return remaining < 6 ? gdrom_cycles_per_sector * remaining : gdrom_long_step_cycles;
}

}  // namespace

// The sectors-read counter lives outside the state and is never reset.
void Bios::reset_gdrom() {
    gdrom = GdromState{};
}

void Bios::process_command(Memory& mem) {
    const std::array<std::uint32_t, 4>& p = gdrom.params;
    // Third status word, the number of bytes transferred; send_command has zeroed it, so commands
    // that do not set it report 0.
    std::uint32_t& bytes = gdrom.status[2];
    switch (gdrom.command) {
        case gdrom_cmd::pio_read:
        case gdrom_cmd::dma_read:
            // main_loop can come here repeatedly while a read is busy. Once started, total is
            // nonzero, so the read is not set up again.
            if (gdrom.remaining == 0 && gdrom.total == 0) start_read();
            return;
        case gdrom_cmd::get_toc: {
            std::uint32_t toc[gdrom::toc_words];
            if (disc) {
                gdrom::build_gd_toc(*disc, p[0], toc);
            } else {
                // Without a disc the guest gets the same all-ones table as for an area that does
                // not exist.
                std::fill(std::begin(toc), std::end(toc), 0xFFFFFFFFu);
            }
            for (int i = 0; i < gdrom::toc_words; ++i)
                sh4::guest_write32(mem, p[1] + 4 * i, toc[i]);
            bytes = gdrom_toc_bytes;
            break;
        }
        case gdrom_cmd::cdda_play:
        case gdrom_cmd::cdda_play + 1:
        case gdrom_cmd::cdda_play + 2:
        case gdrom_cmd::cdda_last:
        case gdrom_cmd::cdda_seek:
        case gdrom_cmd::cdda_scan:
        case gdrom_cmd::cdda_stop:
            // Audio commands are counted and reported as done, but nothing is played.
            count("gdrom.cdda");
            break;
        case gdrom_cmd::init:
            gdrom.remaining = 0;
            break;
        case gdrom_cmd::req_mode:
            for (std::uint32_t i = 0; i < 4; ++i)
                sh4::guest_write32(mem, p[0] + 4 * i, gdrom.mode[i]);
            bytes = gdrom_mode_bytes;
            break;
        case gdrom_cmd::set_mode:
            gdrom.mode = p;
            bytes = gdrom_mode_bytes;
            break;
        case gdrom_cmd::get_scd: {
            // The requested length is capped, and the status reports the capped count.
            std::uint32_t n = std::min(p[1], gdrom_subcode_max);
            for (std::uint32_t i = 0; i < n; ++i) sh4::guest_write8(mem, p[2] + i, 0);
            // Follows the zero fill, which would otherwise wipe it, and is skipped when the
            // guest's buffer has no second byte.
            if (p[1] >= 2) sh4::guest_write8(mem, p[2] + 1, 1);
            bytes = n;
            break;
        }
        case gdrom_cmd::get_session: {
            // These values remain for other selectors, without a disc, or when the third track is
            // asked for and there are fewer than three.
            std::uint32_t tracks = 1, frame = gdrom_lba_offset;
            if (p[0] == session_high_density && disc && disc->tracks.size() >= 3) {
                tracks = 3;
                frame = disc->tracks[2].start + gdrom_lba_offset;
            } else if (p[0] == session_disc_end && disc) {
                tracks = static_cast<std::uint32_t>(disc->tracks.size()) & 0xFF;
                frame = gdrom::end_lba(*disc) + gdrom_lba_offset;
            }
            // The frame is stored high byte first, so 0x00B05E becomes 00 B0 5E.
            const std::uint8_t session[gdrom_session_bytes] = {
                1,
                0,
                static_cast<std::uint8_t>(tracks),
                static_cast<std::uint8_t>(frame >> 16),
                static_cast<std::uint8_t>(frame >> 8),
                static_cast<std::uint8_t>(frame),
            };
            for (std::uint32_t i = 0; i < gdrom_session_bytes; ++i) {
                sh4::guest_write8(mem, p[1] + i, session[i]);
            }
            bytes = gdrom_session_bytes;
            break;
        }
        case gdrom_cmd::get_version:
            for (std::uint32_t i = 0; i + 1 < version_bytes; ++i) {
                sh4::guest_write8(mem, p[0] + i, static_cast<std::uint8_t>(version_text[i]));
            }
            sh4::guest_write8(mem, p[0] + version_bytes - 1, version_last_byte);
            break;
        default:
            count("gdrom.unknown_cmd");
            gdrom.status[0] = gdrom_error_unknown_command;
            gdrom.state = gdrom_status::error;
            // Returns early, as the line after the switch would turn the error into done.
            return;
    }
    gdrom.state = gdrom_status::done;
}

void Bios::start_read() {
    const std::array<std::uint32_t, 4>& p = gdrom.params;
    // The low 24 bits are a drive address that counts the lead-in, which the disc's LBAs do not.
    gdrom.lba = (p[0] & 0x00FFFFFF) - gdrom_lba_offset;
    gdrom.remaining = gdrom.total = p[1];
    gdrom.destination = p[2];
    gdrom.status[2] = gdrom.status[3] = 0;
    if (gdrom.total == 0) {
        // Nothing to transfer: complete now, or the game would wait for an interrupt forever.
        gdrom.state = gdrom_status::done;
        system.holly_intc.raise(holly::irq::gdrom_dma_end);
        return;
    }
    system.scheduler.schedule(gdrom_event, step_delay(gdrom.total));
}

void Bios::transfer_sectors() {
    // An event can arrive after the command was aborted or reset; it must not move data then.
    if (gdrom.state != gdrom_status::busy || gdrom.remaining == 0) return;
    std::uint32_t k = std::min(gdrom.remaining, gdrom_sectors_per_step);
    std::uint8_t sector[gdrom::user_sector_bytes];
    // A sector that lands on a start register queues that start until this copy has returned.
    mem::DmaBus::Copy copy(system.dma_bus, 0);
    for (std::uint32_t i = 0; i < k; ++i) {
        if (disc && gdrom::read_user_sector(*disc, gdrom.lba, sector)) {
            deliver(gdrom.destination, sector, sizeof sector);
        } else {
            // The guest memory for a missing sector is left as it was. Address and counters still
            // advance, so the read ends normally and later sectors land in their right places.
            count("gdrom.read_miss");
        }
        ++gdrom.lba;
        gdrom.destination += gdrom::user_sector_bytes;
        ++gdrom_sectors_read;
    }
    gdrom.remaining -= k;
    // Updated at each step, so a check during the read sees it grow: with 10 sectors in total and
    // 4 left, it is 6 sectors' worth of bytes.
    gdrom.status[2] = (gdrom.total - gdrom.remaining) * gdrom::user_sector_bytes;
    if (gdrom.remaining == 0) {
        // The state is set before the interrupt is raised, so it already reads done when the guest
        // is told.
        gdrom.state = gdrom_status::done;
        system.holly_intc.raise(holly::irq::gdrom_dma_end);
        return;
    }
    system.scheduler.schedule(gdrom_event, step_delay(gdrom.remaining));
}

}  // namespace korvid::hle

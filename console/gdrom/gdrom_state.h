#pragma once

#include <array>
#include <cstdint>

namespace korvid::hle {

// The GD-ROM system call: one command at a time, answered in host code.
namespace gdrom_cmd {
inline constexpr std::uint32_t pio_read = 16;   // sector read, PIO
inline constexpr std::uint32_t dma_read = 17;   // sector read, DMA
inline constexpr std::uint32_t get_toc = 19;    // table of contents of one area
inline constexpr std::uint32_t cdda_play = 20;  // CD audio group, 20-23
inline constexpr std::uint32_t cdda_last = 23;
inline constexpr std::uint32_t init = 24;       // drive init
inline constexpr std::uint32_t cdda_seek = 27;  // CD audio group
inline constexpr std::uint32_t req_mode = 30;   // mode request
inline constexpr std::uint32_t set_mode = 31;   // mode set
inline constexpr std::uint32_t cdda_scan = 32;  // CD audio group, 32-33
inline constexpr std::uint32_t cdda_stop = 33;
inline constexpr std::uint32_t get_scd = 34;      // subcode
inline constexpr std::uint32_t get_session = 35;  // session information
inline constexpr std::uint32_t get_version = 40;  // drive version text
}  // namespace gdrom_cmd

// Functions of the call, in r7.
namespace gdrom_fn {
inline constexpr std::uint32_t send_command = 0;
inline constexpr std::uint32_t check_command = 1;
inline constexpr std::uint32_t main_loop = 2;
inline constexpr std::uint32_t init = 3;
inline constexpr std::uint32_t drive_status = 4;
inline constexpr std::uint32_t dma_end = 5;  // clears the GD-ROM interrupt
inline constexpr std::uint32_t abort_command = 8;
inline constexpr std::uint32_t reset = 9;
inline constexpr std::uint32_t read_parameters = 10;
inline constexpr std::uint32_t set_parameters = 11;
inline constexpr std::uint32_t last = 13;
}  // namespace gdrom_fn

namespace gdrom_status {
inline constexpr std::int32_t idle = 0;
inline constexpr std::int32_t busy = 1;
inline constexpr std::int32_t done = 2;
inline constexpr std::int32_t error = -1;
}  // namespace gdrom_status

inline constexpr std::uint32_t gdrom_error_unknown_command = 5;  // status word 0
inline constexpr std::uint32_t gdrom_lba_offset = 150;           // frame address of LBA 0
inline constexpr std::uint32_t gdrom_sectors_per_step = 5;
inline constexpr std::uint64_t gdrom_cycles_per_sector = 4096;    // short reads
inline constexpr std::uint64_t gdrom_long_step_cycles = 1000000;  // while 6 or more remain
inline constexpr std::uint32_t gdrom_toc_bytes = 408;
inline constexpr std::uint32_t gdrom_mode_bytes = 10;
inline constexpr std::uint32_t gdrom_subcode_max = 100;
inline constexpr std::uint32_t gdrom_session_bytes = 6;

// The command state kept by the BIOS between calls.
struct GdromState {
    static constexpr std::array<std::uint32_t, 4> default_mode = {0x00000000, 0x00000E10,
                                                                  0x00000019, 0x00000008};

    std::int32_t state = gdrom_status::idle;
    std::uint32_t command = 0;
    std::array<std::uint32_t, 4> params{};
    // Error code, 0, bytes transferred, 0.
    std::array<std::uint32_t, 4> status{};
    std::int32_t request_id = 0;
    std::int32_t next_request_id = 1;
    // Read progress.
    std::uint32_t lba = 0;
    std::uint32_t remaining = 0;
    std::uint32_t total = 0;
    std::uint32_t destination = 0;
    std::array<std::uint32_t, 4> mode = default_mode;
    // Words the game hands to functions 5, 11 and 10; the drive does not use them.
    std::array<std::uint32_t, 2> recorded{};
    std::array<std::uint32_t, 4> recorded_parameters{};
};

}  // namespace korvid::hle

#pragma once

#include <cstdint>
#include <vector>

namespace korvid::maple {

// Maple command and reply codes.
namespace cmd {
inline constexpr std::uint8_t device_request = 1;      // device information
inline constexpr std::uint8_t all_status_request = 2;  // device information and version text
inline constexpr std::uint8_t reset = 3;
inline constexpr std::uint8_t shutdown = 4;
inline constexpr std::uint8_t device_status = 5;      // reply: device information
inline constexpr std::uint8_t device_all_status = 6;  // reply: extended device information
inline constexpr std::uint8_t acknowledge = 7;        // reply: done, no data
inline constexpr std::uint8_t data_transfer = 8;      // reply: data follows
inline constexpr std::uint8_t get_condition = 9;
inline constexpr std::uint8_t get_media_info = 10;
inline constexpr std::uint8_t block_read = 11;
inline constexpr std::uint8_t block_write = 12;
inline constexpr std::uint8_t get_last_error = 13;
inline constexpr std::uint8_t set_condition = 14;
inline constexpr std::uint8_t refused = 251;          // reply: short payload, range or file failure
inline constexpr std::uint8_t unknown_command = 253;  // reply: command not handled
inline constexpr std::uint8_t function_unsupported = 254;  // reply: function code not supported
}  // namespace cmd

// Function codes.
inline constexpr std::uint32_t function_controller = 0x01000000;
inline constexpr std::uint32_t function_storage = 0x02000000;
inline constexpr std::uint32_t function_screen = 0x04000000;
inline constexpr std::uint32_t function_vibration = 0x00010000;

// A Maple peripheral: answers one frame at a time during the bus's descriptor walk.
class Device {
public:
    virtual ~Device() = default;

    virtual std::uint32_t function_code() const = 0;

    // Appends the reply payload to reply (empty on entry) and returns the reply command code.
    virtual std::uint8_t handle(std::uint8_t command, const std::uint32_t* payload,
                                std::uint32_t count, std::vector<std::uint8_t>& reply) = 0;
};

// Little-endian appends to a reply payload.
inline void put_u8(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u8(out, v);
    put_u8(out, v >> 8);
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, v);
    put_u16(out, v >> 16);
}

}  // namespace korvid::maple

#pragma once

#include <cstdint>
#include <vector>

namespace korvid::maple {

// What a peripheral reports for the device-information commands.
struct DeviceInfo {
    std::uint32_t function_code;
    std::uint32_t function_data[3];
    const char* name;  // padded with spaces to 30 characters
    std::uint16_t standby_power;
    std::uint16_t max_power;
    const char* version;  // padded with spaces to 80 characters
};

// The 112-byte device-information block, followed by the version text when extended.
void append_device_info(std::vector<std::uint8_t>& out, const DeviceInfo& info, bool extended);

}  // namespace korvid::maple

/*
 * Serialises a device's description into the reply layout shared by both information commands.
 * Texts have fixed widths, so the size does not depend on them: with three function-data words the
 * plain form is 112 bytes and the extended form 192.
 */
#include "console/maple/device_info.h"

#include <algorithm>
#include <cstring>

#include "console/maple/device.h"

namespace korvid::maple {

namespace {

constexpr std::size_t name_bytes = 30;
constexpr std::size_t license_bytes = 60;
constexpr std::size_t version_bytes = 80;
constexpr const char* license = "Produced By or Under License From SEGA ENTERPRISES,LTD.";

void put_padded(std::vector<std::uint8_t>& out, const char* text, std::size_t width) {
    // Longer text is cut at the width and no terminating zero is written; the 20 characters of
    // "Dreamcast Controller" are followed by 10 spaces.
    std::size_t n = std::min(std::strlen(text), width);
    out.insert(out.end(), text, text + n);
    out.insert(out.end(), width - n, ' ');
}

}  // namespace

void append_device_info(std::vector<std::uint8_t>& out, const DeviceInfo& info, bool extended) {
    put_u32(out, info.function_code);
    for (std::uint32_t word : info.function_data) put_u32(out, word);
    put_u8(out, 0xFF);  // region: all
    put_u8(out, 0);     // connector direction
    put_padded(out, info.name, name_bytes);
    put_padded(out, license, license_bytes);
    put_u16(out, info.standby_power);
    put_u16(out, info.max_power);
    if (!extended) return;
    put_padded(out, info.version, version_bytes);
    while (out.size() % 4) out.push_back(0);
}

}  // namespace korvid::maple

#include "console/core/serial_capture.h"

namespace korvid::mem {

std::uint32_t SerialCapture::read(std::uint32_t address, std::uint32_t) {
    return (address & 0xFF) == reg_scfsr2 ? scfsr2_empty : 0;
}

void SerialCapture::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    if ((address & 0xFF) != reg_scftdr2) return;
    const char c = static_cast<char>(value & 0xFF);
    if (text.size() == text.capacity()) [[unlikely]]
        return append_growing(c);
    // With room left the append is a store and a length, with no growth path that would have
    // registers saved on every byte.
    if (text.size() >= text.capacity()) __builtin_unreachable();
    text.push_back(c);
}

void SerialCapture::append_growing(char c) {
    text.push_back(c);
}

}  // namespace korvid::mem

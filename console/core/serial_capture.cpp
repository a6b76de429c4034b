#include "console/core/serial_capture.h"

namespace korvid::mem {

std::uint32_t SerialCapture::read(std::uint32_t address, std::uint32_t) {
    return (address & 0xFF) == reg_scfsr2 ? scfsr2_empty : 0;
}

void SerialCapture::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    if ((address & 0xFF) == reg_scftdr2) text.push_back(static_cast<char>(value & 0xFF));
}

}  // namespace korvid::mem

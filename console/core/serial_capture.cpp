/*
 * Answers status reads with a constant and appends the low byte of each data write to a buffer,
 * decoding registers by the low address byte alone.
 */
#include "console/core/serial_capture.h"

namespace korvid::mem {

std::uint32_t SerialCapture::read(std::uint32_t address, std::uint32_t) {
    return (address & 0xFF) == reg_scfsr2 ? scfsr2_empty : 0;
}

void SerialCapture::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    if ((address & 0xFF) != reg_scftdr2) return;
    const char c = static_cast<char>(value & 0xFF);
    if (size_ == buffer_.size()) [[unlikely]]
        return append_growing(c);
    buffer_[size_++] = c;
}

void SerialCapture::append_growing(char c) {
    // The added 256 lets an empty buffer grow too: 0, 256, 768, 1792.
    buffer_.resize(buffer_.size() * 2 + 256);
    buffer_[size_++] = c;
}

}  // namespace korvid::mem

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/core/mmio.h"

namespace korvid::mem {

// Stands in for the SCIF: the transmitter is always empty and every byte sent is kept.
class SerialCapture : public MmioHandler {
public:
    static constexpr std::uint32_t reg_scftdr2 = 0x0C;   // SCFTDR2: transmit data (low byte)
    static constexpr std::uint32_t reg_scfsr2 = 0x10;    // SCFSR2: status
    static constexpr std::uint32_t scfsr2_empty = 0x60;  // TEND | TDFE

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    // The bytes sent so far.
    std::string_view text() const { return {buffer_.data(), size_}; }
    void clear() { size_ = 0; }

private:
    [[gnu::noinline]] void append_growing(char c);

    // The bytes sent, then room for more: a byte is stored without a string's growth path.
    std::string buffer_;
    std::size_t size_ = 0;
};

}  // namespace korvid::mem

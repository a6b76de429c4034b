#pragma once

#include <cstdint>
#include <vector>

#include "console/core/mmio.h"

namespace korvid::mem {

// A block of plain 32-bit registers that the guest only stores and polls.
class RegisterFile : public MmioHandler {
public:
    RegisterFile(std::uint32_t base, std::uint32_t size);

    // The whole word for every size; 0 outside the block.
    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    // Size 4 the word, 1 a byte lane, 2 a 16-bit lane (bits past bit 31 are lost).
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::uint32_t base;
    std::vector<std::uint32_t> words;
};

// Reads 0 and ignores writes.
class NullRegion : public MmioHandler {
public:
    std::uint32_t read(std::uint32_t, std::uint32_t) override { return 0; }
    void write(std::uint32_t, std::uint32_t, std::uint32_t) override {}
};

}  // namespace korvid::mem

#pragma once

#include <cstdint>

namespace korvid::mem {

// A device register block; the memory map hands it every access inside its regions.
class MmioHandler {
public:
    virtual ~MmioHandler() = default;

    // Size is 1, 2 or 4; blocks that ignore it return their whole 32-bit register.
    virtual std::uint32_t read(std::uint32_t address, std::uint32_t size) = 0;
    virtual void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) = 0;

    // A 32-byte store-queue or DMA block; blocks that take whole blocks override this.
    virtual void write_block(std::uint32_t address, const std::uint32_t* words) {
        for (std::uint32_t i = 0; i < 8; ++i) write(address + 4 * i, words[i], 4);
    }
};

// Covers lo <= address < hi; a null handler makes the range unmapped.
struct MmioRegion {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    MmioHandler* handler = nullptr;
};

}  // namespace korvid::mem

/*
 * Keeps registers as an array of 32-bit words indexed by distance from the base; narrow writes
 * merge into the stored word.
 */
#include "console/core/register_stubs.h"

namespace korvid::mem {

RegisterFile::RegisterFile(std::uint32_t base, std::uint32_t size) : base(base), words(size / 4) {}

std::uint32_t RegisterFile::read(std::uint32_t address, std::uint32_t) {
    if (address < base) return 0;
    std::uint32_t index = (address - base) / 4;
    return index < words.size() ? words[index] : 0;
}

void RegisterFile::write(std::uint32_t address, std::uint32_t value, std::uint32_t size) {
    if (address < base) return;
    std::uint32_t index = (address - base) / 4;
    if (index >= words.size()) return;
    std::uint32_t& word = words[index];
    if (size == 4) {
        word = value;
        return;
    }
    // The low address bits pick the lane: writing byte 0xAB at an address ending in 2 shifts by 16
    // and replaces bits 16-23 only.
    std::uint32_t shift = (address & 3) * 8;
    std::uint32_t lane = size == 1 ? 0xFFu : 0xFFFFu;
    word = (word & ~(lane << shift)) | ((value & lane) << shift);
}

}  // namespace korvid::mem

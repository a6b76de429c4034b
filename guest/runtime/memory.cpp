/*
 * Forwards 16-bit and 32-bit accesses to the virtual Memory methods when the inline helpers cannot
 * use RAM or the store queues directly.
 */
#include "guest/runtime/memory.h"

namespace korvid::sh4::memory_detail {

uint32_t read16_thunk(Memory& mem, uint32_t addr) {
    return mem.read16(addr);
}

uint32_t read32_thunk(Memory& mem, uint32_t addr) {
    return mem.read32(addr);
}

void write16_thunk(Memory& mem, uint32_t addr, uint32_t value) {
    mem.write16(addr, value);
}

void write32_thunk(Memory& mem, uint32_t addr, uint32_t value) {
    mem.write32(addr, value);
}

}  // namespace korvid::sh4::memory_detail

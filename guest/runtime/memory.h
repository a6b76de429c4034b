// Guest memory as translated code, the runtime, the interpreter and the devices reach it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "guest data is accessed in host order");

namespace korvid {

// The console's memory map. The three public members let callers bypass the virtual calls for
// plain RAM and the store queues; the implementation changes them whenever it must see every
// access, and the helper functions read them again on every access.
class Memory {
public:
    uint8_t* ram = nullptr;            // 16 MB main RAM, or null when every access is virtual
    bool fast_writes = false;          // direct RAM writes allowed (only while ram is set)
    uint32_t* store_queues = nullptr;  // the two 32-byte store queues as 16 words, or null

    virtual ~Memory() = default;
    virtual uint32_t read8(uint32_t addr) = 0;
    virtual uint32_t read16(uint32_t addr) = 0;
    virtual uint32_t read32(uint32_t addr) = 0;
    // Word at addr in the low half, word at addr + 4 in the high half.
    virtual uint64_t read64(uint32_t addr) = 0;
    virtual void write8(uint32_t addr, uint32_t value) = 0;
    virtual void write16(uint32_t addr, uint32_t value) = 0;
    virtual void write32(uint32_t addr, uint32_t value) = 0;
    // Low half at addr, high half at addr + 4.
    virtual void write64(uint32_t addr, uint64_t value) = 0;
    // Stores value into store-queue word (addr >> 2) & 15.
    virtual void sq_write(uint32_t addr, uint32_t value) = 0;
    // PREF on the store-queue area: writes out the queue that bit 5 of addr selects.
    virtual void prefetch(uint32_t addr) = 0;
};

}  // namespace korvid

namespace korvid::sh4 {

namespace memory_detail {

// Area 3 (bits 26-28 equal 3) below P4 is main RAM, mirrored every 16 MB.
inline bool in_ram(uint32_t addr) {
    return (addr & 0x1C000000) == 0x0C000000 && addr < 0xE0000000;
}
inline uint32_t ram_offset(uint32_t addr) {
    return addr & 0xFFFFFF;
}
// 0xE0000000-0xE3FFFFFF: the store queues.
inline bool in_store_queues(uint32_t addr) {
    return (addr & 0xFC000000) == 0xE0000000;
}
inline uint32_t store_queue_word(uint32_t addr) {
    return (addr & 0x3C) >> 2;
}

// Out-of-line slow paths keep the inline helpers small at every guest access.
uint32_t read16_thunk(Memory& mem, uint32_t addr);
uint32_t read32_thunk(Memory& mem, uint32_t addr);
void write16_thunk(Memory& mem, uint32_t addr, uint32_t value);
void write32_thunk(Memory& mem, uint32_t addr, uint32_t value);

}  // namespace memory_detail

inline uint32_t guest_read8(Memory& mem, uint32_t addr) {
    if (mem.ram && memory_detail::in_ram(addr)) return mem.ram[memory_detail::ram_offset(addr)];
    return mem.read8(addr);
}

inline uint32_t guest_read16(Memory& mem, uint32_t addr) {
    uint32_t offset = memory_detail::ram_offset(addr);
    if (mem.ram && memory_detail::in_ram(addr) && offset != 0xFFFFFF) {
        uint16_t v;
        std::memcpy(&v, mem.ram + offset, 2);
        return v;
    }
    return memory_detail::read16_thunk(mem, addr);
}

inline uint32_t guest_read32(Memory& mem, uint32_t addr) {
    uint32_t offset = memory_detail::ram_offset(addr);
    if (mem.ram && memory_detail::in_ram(addr) && offset < 0xFFFFFD) {
        uint32_t v;
        std::memcpy(&v, mem.ram + offset, 4);
        return v;
    }
    return memory_detail::read32_thunk(mem, addr);
}

// 64-bit FMOV load: the word at addr is the HIGH half, so fr[2k] = result >> 32.
inline uint64_t guest_read64(Memory& mem, uint32_t addr) {
    uint64_t hi = guest_read32(mem, addr);
    uint64_t lo = guest_read32(mem, addr + 4);
    return (hi << 32) | lo;
}

inline void guest_write8(Memory& mem, uint32_t addr, uint32_t value) {
    if (mem.fast_writes && memory_detail::in_ram(addr)) {
        mem.ram[memory_detail::ram_offset(addr)] = static_cast<uint8_t>(value);
        return;
    }
    mem.write8(addr, value);
}

inline void guest_write16(Memory& mem, uint32_t addr, uint32_t value) {
    uint32_t offset = memory_detail::ram_offset(addr);
    if (mem.fast_writes && memory_detail::in_ram(addr) && offset != 0xFFFFFF) {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(mem.ram + offset, &v, 2);
        return;
    }
    memory_detail::write16_thunk(mem, addr, value);
}

inline void guest_write32(Memory& mem, uint32_t addr, uint32_t value) {
    uint32_t offset = memory_detail::ram_offset(addr);
    if (mem.fast_writes && memory_detail::in_ram(addr) && offset < 0xFFFFFD) {
        std::memcpy(mem.ram + offset, &value, 4);
        return;
    }
    if (mem.store_queues && memory_detail::in_store_queues(addr)) {
        mem.store_queues[memory_detail::store_queue_word(addr)] = value;
        return;
    }
    memory_detail::write32_thunk(mem, addr, value);
}

// 64-bit FMOV store: the high half goes to addr, the low half to addr + 4, each by its own path.
inline void guest_write64(Memory& mem, uint32_t addr, uint64_t value) {
    guest_write32(mem, addr, static_cast<uint32_t>(value >> 32));
    guest_write32(mem, addr + 4, static_cast<uint32_t>(value));
}

}  // namespace korvid::sh4

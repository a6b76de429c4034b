// A small stand-in for the console's memory: 16 MB of RAM behind both the direct paths and the
// virtual operations, store queues, and a log of every virtual call.
#pragma once

#include <cstdint>
#include <vector>

#include "guest/runtime/memory.h"

namespace korvid::testing {

// Tests can look at an access from two sides: the RAM contents through peek32, and the order, size
// and address of virtual calls through `calls`. Accesses made straight through the `ram` pointer
// leave no entry in the log.
class FakeMemory : public Memory {
public:
    struct Call {
        char op;        // 'r' read, 'w' write, 'q' store-queue write, 'p' prefetch
        unsigned size;  // bytes
        uint32_t addr;
        // The data written; reads and prefetches record 0 here, not the value read.
        uint64_t value;
        bool operator==(const Call&) const = default;
    };

    // `ram` points into this vector, so resizing it after construction would leave that pointer
    // dangling.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16u << 20);
    uint32_t queues[16] = {};
    std::vector<Call> calls;

    FakeMemory() {
        ram = bytes.data();
        fast_writes = true;
        store_queues = queues;
    }

    // Raw RAM contents, never logged.
    uint32_t peek32(uint32_t addr) const { return get(addr, 4); }
    void poke16(uint32_t addr, uint16_t v) { put(addr, v, 2); }
    void poke32(uint32_t addr, uint32_t v) { put(addr, v, 4); }

    uint32_t read8(uint32_t addr) override { return logged_read(addr, 1); }
    uint32_t read16(uint32_t addr) override { return logged_read(addr, 2); }
    uint32_t read32(uint32_t addr) override { return logged_read(addr, 4); }
    // One 8-byte log entry, with the word at the lower address as the low half. get is called
    // twice because it assembles at most 32 bits.
    uint64_t read64(uint32_t addr) override {
        calls.push_back({'r', 8, addr, 0});
        return get(addr, 4) | (uint64_t{get(addr + 4, 4)} << 32);
    }
    void write8(uint32_t addr, uint32_t value) override { logged_write(addr, value, 1); }
    void write16(uint32_t addr, uint32_t value) override { logged_write(addr, value, 2); }
    void write32(uint32_t addr, uint32_t value) override { logged_write(addr, value, 4); }
    void write64(uint32_t addr, uint64_t value) override {
        calls.push_back({'w', 8, addr, value});
        put(addr, static_cast<uint32_t>(value), 4);
        put(addr + 4, static_cast<uint32_t>(value >> 32), 4);
    }
    void sq_write(uint32_t addr, uint32_t value) override {
        calls.push_back({'q', 4, addr, value});
        // Address bits 2 to 5 pick one of 16 words, so 0xE0000024 goes to queues[9]. RAM is not
        // touched, and prefetch does not copy the queues there either.
        queues[(addr >> 2) & 15] = value;
    }
    void prefetch(uint32_t addr) override { calls.push_back({'p', 0, addr, 0}); }

private:
    // Ignores the top three address bits, so 0x0C, 0x8C and 0xAC addresses all reach the same RAM.
    // The second test keeps out addresses such as 0xEC000000, which would pass the mask.
    static bool mapped(uint32_t addr) {
        return (addr & 0x1C000000) == 0x0C000000 && addr < 0xE0000000;
    }
    uint32_t get(uint32_t addr, unsigned size) const {
        if (!mapped(addr)) return 0;
        uint32_t v = 0;
        // Little-endian, with the offset wrapped for each byte: four bytes at 0x0CFFFFFE end with
        // offsets 0 and 1.
        for (unsigned i = 0; i < size; ++i) v |= uint32_t{bytes[(addr + i) & 0xFFFFFF]} << (8 * i);
        return v;
    }
    void put(uint32_t addr, uint32_t v, unsigned size) {
        if (!mapped(addr)) return;
        for (unsigned i = 0; i < size; ++i) bytes[(addr + i) & 0xFFFFFF] = uint8_t(v >> (8 * i));
    }
    uint32_t logged_read(uint32_t addr, unsigned size) {
        // Logged before the range check in get, so an access outside RAM still appears.
        calls.push_back({'r', size, addr, 0});
        return get(addr, size);
    }
    void logged_write(uint32_t addr, uint32_t value, unsigned size) {
        calls.push_back({'w', size, addr, value});
        put(addr, value, size);
    }
};

}  // namespace korvid::testing

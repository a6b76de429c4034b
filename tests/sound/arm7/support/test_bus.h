// A bus for single-instruction tests: plain sound RAM and a register region that records
// every access and answers reads with a set value.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "sound/arm7/arm7.h"

namespace korvid::aica::testing {

struct BusAccess {
    bool write = false;
    std::uint32_t address = 0;
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    bool operator==(const BusAccess&) const = default;
};

inline void PrintTo(const BusAccess& a, std::ostream* os) {
    *os << (a.write ? "write" : "read") << std::hex << " at 0x" << a.address << " value 0x"
        << a.value << std::dec << " size " << a.size;
}

class TestBus : public ArmBus {
public:
    TestBus() : ram(Arm7::sound_ram_size) {}

    std::uint8_t* sound_ram() override { return ram.data(); }
    std::uint32_t arm_read(std::uint32_t address, std::uint32_t size) override {
        accesses.push_back({false, address, 0, size});
        return read_value;
    }
    void arm_write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override {
        accesses.push_back({true, address, value, size});
        if (on_write) on_write(address, value);
    }

    void put32(std::uint32_t at, std::uint32_t word) {
        for (int i = 0; i < 4; ++i) ram[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    std::uint32_t get32(std::uint32_t at) const {
        return ram[at] | (ram[at + 1] << 8) | (ram[at + 2] << 16) |
               (static_cast<std::uint32_t>(ram[at + 3]) << 24);
    }
    void load(std::uint32_t at, std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) put32(at, w), at += 4;
    }

    std::vector<std::uint8_t> ram;
    std::vector<BusAccess> accesses;
    std::uint32_t read_value = 0;
    std::function<void(std::uint32_t address, std::uint32_t value)> on_write;
};

// A core over a TestBus, out of reset and running in SVC mode at address 0.
struct CoreOnTestBus {
    CoreOnTestBus() {
        core.reset();
        core.set_enabled(true);
    }

    // Runs the instruction at address as the run loop would, without a budget.
    void step_at(std::uint32_t address) {
        core.pc = address;
        core.r[15] = address + 8;
        core.step();
    }

    TestBus bus;
    Arm7 core{bus};
};

}  // namespace korvid::aica::testing

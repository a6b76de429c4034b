/*
 * Gives each test built on it a new console and BIOS, with short ways to set argument registers
 * and look at guest memory.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/bios/bios.h"
#include "console/core/system.h"

namespace korvid::hle::test {

inline constexpr std::uint32_t fail = 0xFFFFFFFF;

// A fresh console with its BIOS installed.
class BiosTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.install();
        bios.install();
    }

    std::uint8_t* ram(std::uint32_t address) {
        // The mask drops the address region: 0x8C100000 becomes offset 0x100000.
        return system.memory.main_ram + (address & 0xFFFFFF);
    }
    std::uint32_t word(std::uint32_t address) { return system.memory.read32(address); }
    std::vector<std::uint8_t> bytes(std::uint32_t address, std::uint32_t size) {
        return std::vector<std::uint8_t>(ram(address), ram(address) + size);
    }
    void set_regs(std::uint32_t r4, std::uint32_t r5, std::uint32_t r6, std::uint32_t r7) {
        system.ctx.r[4] = r4;
        system.ctx.r[5] = r5;
        system.ctx.r[6] = r6;
        system.ctx.r[7] = r7;
    }

    // `bios` refers to `system`, so it is declared after it and destroyed before it.
    System system;
    Bios bios{system};
};

}  // namespace korvid::hle::test

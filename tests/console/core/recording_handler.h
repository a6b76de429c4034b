/*
 * A test double for the MMIO interface: single reads and writes land in one log in call order, so
 * a test can compare what reached the handler, and in which order, with a list of expected
 * accesses.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "console/core/mmio.h"

namespace korvid::test {

// A register block that records every call and answers reads with a fixed value.
class RecordingHandler : public mem::MmioHandler {
public:
    struct Access {
        std::uint32_t address;
        std::uint32_t value;
        std::uint32_t size;
        bool write;
        bool operator==(const Access&) const = default;
    };

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override {
        log.push_back({address, 0, size, false});
        return read_value;
    }
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override {
        log.push_back({address, value, size, true});
    }
    void write_block(std::uint32_t address, const std::uint32_t* words) override {
        // The base class decides what becomes of a block by default. With take_blocks set, eight
        // words are copied out, replacing the previous block, and log gets no entry.
        if (!take_blocks) return MmioHandler::write_block(address, words);
        block_address = address;
        block.assign(words, words + 8);
    }

    std::uint32_t read_value = 0xA1B2C3D4;
    bool take_blocks = false;
    std::vector<Access> log;
    std::uint32_t block_address = 0;
    std::vector<std::uint32_t> block;
};

}  // namespace korvid::test

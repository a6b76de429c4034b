#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/core/dc_memory.h"
#include "console/core/holly_intc.h"
#include "console/core/scheduler.h"
#include "console/core/sh4_intc.h"
#include "console/core/spg.h"
#include "console/pvr/core.h"

namespace korvid::pvr::test {

// A PowerVR core on its own console memory, clock and interrupt controllers.
class PvrTest : public ::testing::Test {
protected:
    void write_reg(std::uint32_t offset, std::uint32_t value) {
        core.write(reg::base + offset, value, 4);
    }
    std::uint32_t read_reg(std::uint32_t offset) { return core.read(reg::base + offset, 4); }

    void block(std::uint32_t w0, std::uint32_t fill = 0) {
        std::uint32_t words[8] = {w0, fill, fill, fill, fill, fill, fill, fill};
        core.write_block(reg::ta_fifo_lo, words);
    }

    // Holly normal-interrupt bits raised so far, as ISTNRM holds them.
    std::uint32_t raised() const { return holly.istnrm; }

    mem::DcMemory mem;
    sched::Scheduler scheduler;
    sh4::Intc sh4;
    holly::Intc holly{sh4};
    Spg spg{scheduler, holly};
    Core core{scheduler, holly, spg, mem};
};

// Parameter control words: type in bits 29-31, list type in bits 24-26.
constexpr std::uint32_t pcw(std::uint32_t type, std::uint32_t list, std::uint32_t flags = 0) {
    return type << 29 | list << 24 | flags;
}
constexpr std::uint32_t end_of_list = 0;
constexpr std::uint32_t polygon = 4;
constexpr std::uint32_t sprite = 5;
constexpr std::uint32_t vertex = 7;

}  // namespace korvid::pvr::test

#include <bit>
#include <mutex>

#include "guest/runtime/helpers.h"

namespace korvid::sh4 {

namespace {

// The second half turn is the first with the sign flipped, so angle 0x8000 has sine -0.0.
uint32_t sine_bits(uint32_t angle) {
    uint32_t bits = fsca_half_turn[angle & 0x7FFF];
    return angle & 0x8000 ? bits ^ 0x80000000u : bits;
}

FscaTable table;

}  // namespace

const FscaTable* fsca_table() {
    static std::once_flag built;
    std::call_once(built, [] {
        for (uint32_t i = 0; i < 65536; ++i) {
            table.entry[i].sine = std::bit_cast<float>(sine_bits(i));
            table.entry[i].cosine = std::bit_cast<float>(sine_bits((i + 16384) & 0xFFFF));
        }
    });
    return &table;
}

}  // namespace korvid::sh4

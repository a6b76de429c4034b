#pragma once

#include <cstdint>
#include <cstdlib>

// PNG filter types of filter method 0.
enum PngFilter : unsigned {
    kFilterNone = 0,
    kFilterSub = 1,
    kFilterUp = 2,
    kFilterAverage = 3,
    kFilterPaeth = 4,
};

// The neighbour nearest to left + up - upper_left, ties preferring left, then up.
inline uint8_t paeth_predictor(int left, int up, int upper_left) {
    int pa = std::abs(up - upper_left);
    int pb = std::abs(left - upper_left);
    int pc = std::abs(left + up - 2 * upper_left);
    if (pa <= pb && pa <= pc) return uint8_t(left);
    if (pb <= pc) return uint8_t(up);
    return uint8_t(upper_left);
}

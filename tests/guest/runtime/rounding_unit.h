// The guest address of the rounding example unit's function.
#pragma once

#include <cstdint>

namespace rounding_unit {
constexpr uint32_t divide_start = 0x0C030000;
}  // namespace rounding_unit

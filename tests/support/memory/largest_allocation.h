// The largest single allocation a test program makes: linking largest_allocation.cpp into the
// program replaces its global operator new to watch them.
#pragma once

#include <cstddef>

namespace korvid::test {

std::size_t largest_allocation();
void reset_largest_allocation();

}  // namespace korvid::test

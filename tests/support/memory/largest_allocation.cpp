/*
 * Replaces the program's global operator new and delete with malloc and free, keeping the largest
 * size requested since the last reset in one atomic.
 */
#include "tests/support/memory/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::size_t> g_largest{0};
}  // namespace

void* operator new(std::size_t size) {
    std::size_t seen = g_largest.load();
    // A failed exchange reloads `seen`, so the loop ends once an equal or larger size is stored.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace korvid::test {

std::size_t largest_allocation() {
    return g_largest.load();
}

void reset_largest_allocation() {
    g_largest = 0;
}

}  // namespace korvid::test

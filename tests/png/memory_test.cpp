#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "png/png.h"
#include "tests/png/png_files.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Records the largest single allocation of this test program.
static std::atomic<size_t> g_largest{0};

void* operator new(size_t size) {
    size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

TEST(PngMemory, TinyFileDeclaringAHugeImageFailsWithoutReservingIt) {
    // 16384 x 16384 RGBA would need a gigabyte; the file holds a few hundred bytes of it.
    const std::vector<uint8_t> rows(300, 0);
    const auto file = pngtest::PngFile().ihdr(16384, 16384, 8, 6).idat(rows).iend().bytes();
    ASSERT_LT(file.size(), 80u);
    g_largest = 0;
    PngImage image;
    std::string error;
    EXPECT_FALSE(png_decode_rgba(file.data(), file.size(), image, &error));
    EXPECT_EQ(error, "png: image data is the wrong size");
    EXPECT_LT(g_largest.load(), size_t(1) << 20);
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "png/zlib_stream.h"

// The first two bytes choose the output cap, so capped and uncapped decoding both run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t expected = size_t(data[0]) << 8 | data[1];
    std::vector<uint8_t> out;
    std::string error;
    if (zlib_decompress(data + 2, size - 2, out, expected, &error)) {
        if (expected > 0 && out.size() > expected) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace korvid::gdrom::detail {

// 64-bit seeks differ between the C libraries; everything else is standard C.
inline bool seek_to(std::FILE* f, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

inline std::FILE* open_binary(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

// Reads exactly size bytes at offset.
inline bool read_at(std::FILE* f, uint64_t offset, void* out, size_t size) {
    return seek_to(f, offset) && std::fread(out, 1, size, f) == size;
}

}  // namespace korvid::gdrom::detail

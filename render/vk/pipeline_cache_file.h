#pragma once

// "pipeline_cache.bin": the keys of the geometry pipelines made in earlier runs and the driver's
// pipeline-cache data, little-endian without padding:
//   "KVPC", uint32 version 1, uint32 N, N uint32 keys, uint32 B, B bytes of driver data.
// Bytes after the data are ignored.

#include <cstdint>
#include <span>
#include <vector>

namespace korvid::render::vk {

struct PipelineCacheFile {
    std::vector<std::uint32_t> keys;
    std::vector<std::uint8_t> data;
};

// A file without the magic, version 1 or room for its N keys gives nothing; keys without their
// complete data give the keys alone. Sizes are reckoned in 64 bits, so a damaged count cannot
// wrap a size check.
PipelineCacheFile parse_pipeline_cache_file(std::span<const std::uint8_t> bytes);

// The file's bytes; every key is cut to its 14 used bits.
std::vector<std::uint8_t> build_pipeline_cache_file(std::span<const std::uint32_t> keys,
                                                    std::span<const std::uint8_t> data);

}  // namespace korvid::render::vk

#pragma once

// "pipeline_cache.bin": the keys of the geometry pipelines made in earlier runs and the driver's
// pipeline-cache data, little-endian without padding:
//   "KVPC", uint32 version 1, uint32 N, N uint32 keys, uint32 B, B bytes of driver data.
// Bytes after the data are ignored.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvid::render::vk {

// More pipelines than any run makes (the test disc makes 6, the renderer's fixtures at most 7):
// a file listing more is refused, as preparing each would cost start-up time and memory.
inline constexpr std::uint32_t max_pipeline_cache_keys = 512;

struct PipelineCacheFile {
    std::vector<std::uint32_t> keys;
    std::vector<std::uint8_t> data;
    // Why a whole file was refused (more keys than max_pipeline_cache_keys, or a key listed
    // twice); empty when it was taken or was merely short, foreign or of another version.
    std::string refusal;
};

// A file without the magic, version 1 or room for its N keys gives nothing; keys without their
// complete data give the keys alone. A file listing more than max_pipeline_cache_keys keys, or
// one of them twice, gives nothing and says why. Sizes are reckoned in 64 bits, so a damaged
// count cannot wrap a size check.
PipelineCacheFile parse_pipeline_cache_file(std::span<const std::uint8_t> bytes);

// The file's bytes; every key is cut to its 14 used bits.
std::vector<std::uint8_t> build_pipeline_cache_file(std::span<const std::uint32_t> keys,
                                                    std::span<const std::uint8_t> data);

}  // namespace korvid::render::vk

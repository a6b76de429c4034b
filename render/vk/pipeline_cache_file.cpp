/*
 * Converts between the bytes of the pipeline cache file and its list of keys plus driver data. The
 * parser checks sizes before each read, and the builder writes the same layout.
 */
#include "render/vk/pipeline_cache_file.h"

#include <bitset>
#include <cstdio>
#include <cstring>

#include "render/vk/pipeline_key.h"

namespace korvid::render::vk {

namespace {

constexpr std::uint8_t magic[4] = {'K', 'V', 'P', 'C'};
constexpr std::uint32_t version = 1;

// The caller must have checked that at + 3 lies inside bytes.
std::uint32_t read32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

}  // namespace

PipelineCacheFile parse_pipeline_cache_file(std::span<const std::uint8_t> bytes) {
    PipelineCacheFile file;
    const std::uint64_t size = bytes.size();
    if (size < 12 || std::memcmp(bytes.data(), magic, 4) != 0 || read32(bytes, 4) != version)
        return file;
    const std::uint64_t count = read32(bytes, 8);
    const std::uint64_t keys_end = 12 + 4 * count;
    // The four extra bytes are the data length: with 2 keys keys_end is 20, so at least 24 bytes
    // are needed. This check comes before the loop reads any key.
    if (size < keys_end + 4) return file;
    if (count > max_pipeline_cache_keys) {
        file.refusal = "lists " + std::to_string(count) + " pipelines, more than the " +
                       std::to_string(max_pipeline_cache_keys) + " a run makes";
        return file;
    }
    std::bitset<pipeline_key_mask + 1> listed;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t key = read32(bytes, 12 + 4 * i);
        // Keys are compared by their used bits alone, so with 14 of them 0x4001 repeats 0x0001.
        if (listed.test(key & pipeline_key_mask)) {
            char text[48];
            std::snprintf(text, sizeof text, "lists pipeline 0x%04x twice",
                          key & pipeline_key_mask);
            file.refusal = text;
            // Drops the keys gathered before the repeat, so a refused file yields none.
            file.keys.clear();
            return file;
        }
        listed.set(key & pipeline_key_mask);
        file.keys.push_back(key);
    }
    const std::uint64_t data_size = read32(bytes, keys_end);
    if (size >= keys_end + 4 + data_size)
        file.data.assign(bytes.begin() + std::ptrdiff_t(keys_end + 4),
                         bytes.begin() + std::ptrdiff_t(keys_end + 4 + data_size));
    return file;
}

// Does not check the keys: more than the maximum, or two equal after masking, would make the
// parser refuse the file.
std::vector<std::uint8_t> build_pipeline_cache_file(std::span<const std::uint32_t> keys,
                                                    std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(magic, magic + 4);
    // The 16 bytes are the magic, version and two lengths.
    out.reserve(16 + 4 * keys.size() + data.size());
    put32(out, version);
    put32(out, std::uint32_t(keys.size()));
    for (std::uint32_t key : keys) put32(out, key & pipeline_key_mask);
    put32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace korvid::render::vk

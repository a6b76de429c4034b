#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "png/png.h"
#include "render/texture/texture.h"

namespace korvid::render {

// The XXH64 (seed 0) of a texture's "DCTX" blob: its decoded parameters, its top-level texel
// bytes and, for palette textures, the colours those texels use.
using TextureKey = std::uint64_t;

// The blob a key is hashed from; empty when the texture has no key (no video memory, the
// reserved format, data past the end of video memory, a palette texture without a palette).
// `palette` is the converted 1024-entry palette.
std::vector<std::uint8_t> texture_key_blob(const TextureInfo& info, const std::uint8_t* vram,
                                           std::uint64_t vram_size, const std::uint32_t* palette);

// Stores the key and returns true when the texture has one; otherwise leaves `key` alone.
bool texture_key(const TextureInfo& info, const std::uint8_t* vram, std::uint64_t vram_size,
                 const std::uint32_t* palette, std::uint64_t& key);

// "565", "vq1555mm", "pal8mm": the format part of dump file names.
std::string texture_format_name(const TextureInfo& info);

// "<width>x<height>_<format>_<16 hex digits>.png".
std::string dump_file_name(const TextureInfo& info, std::uint64_t key);

// A pack file name ends in "_" + 16 hex digits + ".png" (any letter case); true with the key
// stored when `name` (without directory) does.
bool parse_pack_file_name(const std::string& name, std::uint64_t& key);

// A replacement image loaded from a pack, or the memory that its file failed to load.
struct CachedImage {
    bool failed = false;
    PngImage image;
};

// Texture packs and texture dumps: one record holds both halves. scan() indexes a pack folder;
// load_replacement() serves its images by key; open() and write() (the dump half, also reached
// as TextureDumper) write each texture seen once as PNG under its dump name.
class TexturePack {
public:
    std::uint32_t replaced = 0;  // textures created from a pack image (counted by the cache)
    std::uint32_t failed = 0;    // pack files that failed to load
    std::uint32_t dumped = 0;    // dump files written
    double key_ms = 0;           // time computing keys (added by the cache)
    double load_ms = 0;          // time loading pack files, failed loads included
    double dump_ms = 0;          // time writing dump files
    std::uint64_t hashed = 0;    // textures that got a key (counted by the cache)
    std::uint64_t cache_budget = 0x40000000;  // most pixel bytes image_cache may hold
    // Most pixels of one replacement (4096 x 4096, 64 MiB decoded); a larger file is skipped.
    static constexpr std::uint64_t max_replacement_pixels = 4096 * 4096;

    std::unordered_map<std::uint64_t, std::filesystem::path> pack_files;
    std::unordered_map<std::uint64_t, std::unique_ptr<CachedImage>> image_cache;
    std::uint64_t cached_bytes = 0;
    PngImage spill;  // the last replacement that did not fit the budget

    std::filesystem::path dump_dir;  // empty while dumping is off
    std::unordered_set<std::uint64_t> dumped_keys;

    // Indexes every "..._<key>.png" file below `dir`; the first file met keeps a key. False with
    // a message in `error` when `dir` is not a directory or cannot be read.
    bool scan(const std::filesystem::path& dir, std::string* error);

    // The pack's image for the key, or null when the pack has none, or its file failed to load
    // or holds more than max_replacement_pixels (said in one line, before anything is decoded).
    // The image lives as long as the pack, except `spill`, which the next call may replace.
    const PngImage* load_replacement(const TextureInfo& info, std::uint64_t key);

    // Dump half: creates the dump folder and notes the dumps already in it. False with a message
    // in `error` when the folder cannot be created; dumping then stays off.
    bool open(const std::filesystem::path& dir, std::string* error);

    // Writes the texture once under its dump name (width x height pixels of `pixels`).
    void write(const TextureInfo& info, std::uint64_t key, const std::vector<std::uint32_t>& pixels);
};

// The dump half of the same record.
using TextureDumper = TexturePack;

}  // namespace korvid::render

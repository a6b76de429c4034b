/*
 * Turns a texture's parameters and its bytes in video memory into a 64-bit key, and carries that
 * key to and from PNG file names. texture_key hashes what texture_key_blob builds; dump_file_name
 * puts the key in the last 16 hex digits, and parse_pack_file_name reads it back from there, so a
 * dumped file's name already fits a pack. Changing the order or content of the blob changes the
 * keys, and files named by the old ones no longer match.
 */
#include <array>
#include <cstdio>

#include <xxhash.h>

#include "render/texture_pack/texture_pack.h"

namespace korvid::render {

namespace {

// Shifting out single bytes gives the same blob on hosts of either byte order: 0x01020304 is
// stored as 04 03 02 01.
void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<std::uint8_t> texture_key_blob(const TextureInfo& info, const std::uint8_t* vram,
                                           std::uint64_t vram_size, const std::uint32_t* palette) {
    std::vector<std::uint8_t> blob;
    if (!vram || info.format == texture_reserved) return blob;
    const bool paletted = info.format == texture_pal4 || info.format == texture_pal8;

    // Where the top level's bytes lie.
    const std::uint64_t skip = mip_level_offset(info);
    const std::uint64_t area = std::uint64_t(info.width) * info.height;
    std::uint64_t start = 0, length = 0, codebook = 0;
    if (info.vq) {
        if (std::uint64_t(info.address) + vq_codebook_bytes > vram_size) return blob;
        codebook = vq_codebook_bytes;
        start = std::uint64_t(info.address) + vq_codebook_bytes + skip;
        // One byte stands for each 2x2 block, so a 256x256 texture has 128 * 128 = 16384 bytes
        // after its codebook.
        length = std::uint64_t(info.width / 2) * (info.height / 2);
    } else {
        if (paletted && !palette) return blob;
        start = std::uint64_t(info.address) + skip;
        // A 64x64 texture takes 2048 bytes as pal4, 4096 as pal8 and 8192 in the 16-bit formats.
        length = info.format == texture_pal4 ? area / 2 : info.format == texture_pal8 ? area : area * 2;
    }
    if (start + length > vram_size) return blob;

    blob.reserve(20 + codebook + length + (paletted && !info.vq ? 4 * 256 : 0));
    for (char c : {'D', 'C', 'T', 'X'}) blob.push_back(static_cast<std::uint8_t>(c));
    put_le32(blob, 1);
    put_le32(blob, info.width);
    put_le32(blob, info.height);
    // Format in bits 0 to 2, one flag in each of bits 3 to 6: format 1, twiddled and mipmapped,
    // gives 1 + 8 + 32 = 41.
    put_le32(blob, (info.format & 7) | (info.twiddled ? 1u << 3 : 0) | (info.vq ? 1u << 4 : 0) |
                       (info.mipmapped ? 1u << 5 : 0) | (info.stride_select ? 1u << 6 : 0));
    if (info.vq) blob.insert(blob.end(), vram + info.address, vram + info.address + codebook);
    const std::uint8_t* texels = vram + start;
    blob.insert(blob.end(), texels, texels + length);
    // A VQ blob ends here even for a palette format, which is why a missing palette is refused
    // only in the other branch.
    if (info.vq || !paletted) return blob;

    // Only the colours the texels use take part, so palette changes elsewhere keep the key.
    std::array<bool, 256> used{};
    for (std::uint64_t i = 0; i < length; ++i) {
        if (info.format == texture_pal4) {
            // Each byte holds two texels: 0x3A marks colours 10 and 3.
            used[texels[i] & 15] = true;
            used[texels[i] >> 4] = true;
        } else {
            used[texels[i]] = true;
        }
    }
    // Going by ascending index makes the colour order independent of where the texels use them. An
    // entry beyond the palette adds 0 instead of being read.
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (!used[i]) continue;
        const std::uint64_t entry = std::uint64_t(info.palette_base) + i;
        put_le32(blob, entry < palette_size ? palette[entry] : 0);
    }
    return blob;
}

bool texture_key(const TextureInfo& info, const std::uint8_t* vram, std::uint64_t vram_size,
                 const std::uint32_t* palette, std::uint64_t& key) {
    const std::vector<std::uint8_t> blob = texture_key_blob(info, vram, vram_size, palette);
    // A texture with a key has at least the 20 header bytes, so an empty blob can only mean that
    // there is none.
    if (blob.empty()) return false;
    key = XXH64(blob.data(), blob.size(), 0);
    return true;
}

std::string texture_format_name(const TextureInfo& info) {
    std::string name = info.vq ? "vq" : "";
    name += pixel_format_name(info.format);
    if (info.mipmapped) name += "mm";
    return name;
}

std::string dump_file_name(const TextureInfo& info, std::uint64_t key) {
    char name[96];
    std::snprintf(name, sizeof name, "%ux%u_%s_%016llx.png", info.width, info.height,
                  texture_format_name(info).c_str(), static_cast<unsigned long long>(key));
    return name;
}

bool parse_pack_file_name(const std::string& name, std::uint64_t& key) {
    // "<anything>_" + 16 hex digits + ".png"
    const std::size_t n = name.size();
    if (n < 21) return false;
    const char* ext = name.c_str() + n - 4;
    if (ext[0] != '.' || lower(ext[1]) != 'p' || lower(ext[2]) != 'n' || lower(ext[3]) != 'g') {
        return false;
    }
    if (name[n - 21] != '_') return false;
    std::uint64_t value = 0;
    for (std::size_t i = n - 20; i < n - 4; ++i) {
        const int digit = hex_digit(name[i]);
        if (digit < 0) return false;
        // Sixteen digits of 4 bits fill the 64-bit value exactly. It reaches `key` only after the
        // last digit has passed, so a refused name leaves `key` alone.
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    key = value;
    return true;
}

}  // namespace korvid::render

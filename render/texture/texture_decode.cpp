/*
 * Turns texture data in video memory into RGBA pixels. decode_texture checks size and data range,
 * then fills one offset table by column and one by row; their sum is a texel's place in storage,
 * so the same loops read twiddled and linear data. The 1555, 565 and 4444 formats convert through
 * byte tables built at compile time, while yuv422 and bump are gathered into row order and passed
 * to convert_texels. Paletted texels index a palette the caller has already put through
 * convert_palette. Offset tables and gathered texels live in per-thread scratch storage that the
 * thread's next decode overwrites.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "render/texture/texture.h"

namespace korvid::render {

namespace {

// Repeats the top bits in the empty low ones, so 0 stays 0 and the largest input reaches 255: 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
constexpr std::uint32_t widen5(std::uint32_t c) { return (c << 3) | (c >> 2); }
constexpr std::uint32_t widen6(std::uint32_t c) { return (c << 2) | (c >> 4); }
// Nothing is masked here: a channel above 255 would spill into the next one, so callers pass
// values that already fit a byte.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

constexpr std::uint32_t from_1555(std::uint32_t t) {
    return rgba(widen5((t >> 10) & 31), widen5((t >> 5) & 31), widen5(t & 31),
                (t & 0x8000) ? 255 : 0);
}
constexpr std::uint32_t from_565(std::uint32_t t) {
    return rgba(widen5((t >> 11) & 31), widen6((t >> 5) & 63), widen5(t & 31), 255);
}
constexpr std::uint32_t from_4444(std::uint32_t t) {
    // Times 17 repeats the nibble (n << 4 | n), which keeps this a pure copy of bits as the byte
    // tables require: 15 gives 255, 8 gives 136.
    return rgba(((t >> 8) & 15) * 17, ((t >> 4) & 15) * 17, (t & 15) * 17, ((t >> 12) & 15) * 17);
}

// Every output bit of these conversions copies one texel bit or is constant, so a texel
// converts as the OR of its two bytes' conversions: two small lookups per texel.
struct ByteTables {
    std::array<std::uint32_t, 256> low{}, high{};
    // The texel must be below 0x10000, since the high index is not masked. A field may straddle
    // the two bytes: the green of 565 texel 0x07E0 gives 28 from the low byte and 227 from the
    // high byte, and their OR is 255.
    constexpr std::uint32_t operator()(std::uint32_t t) const { return low[t & 0xFF] | high[t >> 8]; }
};
template <typename Convert>
constexpr ByteTables byte_tables(Convert convert) {
    ByteTables t;
    for (std::uint32_t b = 0; b < 256; ++b) {
        t.low[b] = convert(b);
        t.high[b] = convert(b << 8);
    }
    return t;
}
constexpr ByteTables tables_1555 = byte_tables(from_1555);
constexpr ByteTables tables_565 = byte_tables(from_565);
constexpr ByteTables tables_4444 = byte_tables(from_4444);
// Splitting by bytes works only while the conversions copy bits. Arithmetic that carries, such as
// c * 255 / 31, would no longer equal the OR of its two halves.
static_assert(tables_1555(0xFFFF) == from_1555(0xFFFF) && tables_1555(0x7C1F) == from_1555(0x7C1F));
static_assert(tables_565(0x07E0) == from_565(0x07E0) && tables_565(0xF81F) == from_565(0xF81F));
static_assert(tables_4444(0x1234) == from_4444(0x1234));

// The converter of a 16-bit format with a per-texel conversion, or null.
const ByteTables* tables_for(std::uint32_t format) {
    switch (format) {
    case texture_1555: return &tables_1555;
    case texture_565: return &tables_565;
    case texture_4444: return &tables_4444;
    // yuv422 converts two texels together and bump does not look at its texels, so neither has a
    // table. decode_texture takes null as the cue to go through convert_texels.
    default: return nullptr;
    }
}

std::uint32_t clamp_byte(int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); }

// Reads the low byte first whatever the host's byte order, and needs no alignment.
inline std::uint16_t load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool is_power_of_two(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }
// Right for powers of two only, where the count of trailing zeros is the exponent.
unsigned log2_of(std::uint32_t n) { return static_cast<unsigned>(std::countr_zero(n)); }

// Twiddled order interleaves the coordinates' bits, y in the lower place of each pair, for as
// long as both have bits; the longer side's remaining bits follow in order.
void build_twiddle_tables(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t>& tx,
                          std::vector<std::uint32_t>& ty) {
    // For 16x8 the sides have 4 and 3 bits, so 3 are common. x = 5 (bits 0 and 2) goes to bits 1
    // and 5, giving 34; y = 3 (bits 0 and 1) goes to bits 0 and 2, giving 5; the texel is number
    // 39. Bit 3 of x has no partner and lands on bit 6. No bit is used by both tables, so adding
    // their entries never carries.
    const unsigned wb = log2_of(width), hb = log2_of(height);
    const unsigned common = std::min(wb, hb);
    auto spread = [common](std::uint32_t value, unsigned bits, unsigned pair_bit) {
        std::uint32_t out = 0;
        for (unsigned i = 0; i < bits; ++i) {
            if (!((value >> i) & 1)) continue;
            out |= i < common ? 1u << (2 * i + pair_bit) : 1u << (common + i);
        }
        return out;
    };
    tx.resize(width);
    ty.resize(height);
    for (std::uint32_t x = 0; x < width; ++x) tx[x] = spread(x, wb, 1);
    for (std::uint32_t y = 0; y < height; ++y) ty[y] = spread(y, hb, 0);
}

// Scratch storage reused across decodes on one thread.
struct DecodeScratch {
    std::vector<std::uint32_t> tx, ty;
    std::vector<std::uint16_t> texels;
};
// The vectors keep their capacity between calls, so repeated decodes seldom allocate. Old contents
// remain after a resize, so each user must write every element before reading it.
DecodeScratch& scratch() {
    thread_local DecodeScratch s;
    return s;
}

// An index past the palette's end gives transparent black instead of a read outside the array.
std::uint32_t palette_entry(const std::uint32_t* palette, std::uint32_t index) {
    return index < palette_size ? palette[index] : 0;
}

}  // namespace

void convert_palette(const std::uint32_t* palette_ram, std::uint32_t palette_format,
                     std::uint32_t* out) {
    for (std::uint32_t i = 0; i < palette_size; ++i) {
        const std::uint32_t e = palette_ram[i];
        switch (palette_format & 3) {
        case palette_1555: out[i] = from_1555(e & 0xFFFF); break;
        case palette_565: out[i] = from_565(e & 0xFFFF); break;
        case palette_4444: out[i] = from_4444(e & 0xFFFF); break;
        default:
            // The entry holds red in bits 23-16 and blue in bits 7-0, so these two swap while
            // alpha and green stay: 0x80112233 becomes 0x80332211.
            out[i] = (e & 0xFF00FF00u) | ((e >> 16) & 0xFF) | ((e & 0xFF) << 16);
            break;
        }
    }
}

void convert_texels(std::uint32_t format, const std::uint16_t* texels, std::uint32_t width,
                    std::uint32_t height, std::uint32_t* out) {
    const std::size_t n = std::size_t(width) * height;
    switch (format) {
    case texture_1555:
    case texture_565:
    case texture_4444: {
        const ByteTables& convert = *tables_for(format);
        for (std::size_t i = 0; i < n; ++i) out[i] = convert(texels[i]);
        break;
    }
    // The texels are not read: the whole level gets one colour, which in the usual normal map
    // encoding is a normal pointing straight out.
    case texture_bump: std::fill(out, out + n, rgba(128, 128, 255, 255)); break;
    case texture_yuv422:
        // The loop below writes whole pairs only, so with an odd width the last column keeps this
        // zero.
        std::fill(out, out + n, 0u);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint16_t* row = texels + std::size_t(y) * width;
            std::uint32_t* dst = out + std::size_t(y) * width;
            for (std::uint32_t x = 0; x + 1 < width; x += 2) {
                // Two neighbours share one colour: the first texel's low byte is U, the second's
                // is V, and each high byte is that texel's own brightness.
                const int u = (row[x] & 0xFF) - 128, y0 = row[x] >> 8;
                const int v = (row[x + 1] & 0xFF) - 128, y1 = row[x + 1] >> 8;
                // Integer forms of 1.375 V, 0.34 U + 0.69 V and 1.72 U. With U = 0, V = 100 and
                // brightness 200, dr is 137 and dg is 68, so red is 337, clamped to 255, and green
                // is 132.
                const int dr = 11 * v / 8;
                const int dg = (11 * u + 22 * v) / 32;
                const int db = 110 * u / 64;
                dst[x] = rgba(clamp_byte(y0 + dr), clamp_byte(y0 - dg), clamp_byte(y0 + db), 255);
                dst[x + 1] =
                    rgba(clamp_byte(y1 + dr), clamp_byte(y1 - dg), clamp_byte(y1 + db), 255);
            }
        }
        break;
    default: std::fill(out, out + n, 0u); break;
    }
}

// A size of zero or above 1024 empties `pixels`. Every later failure leaves the full-size zero
// image, because each range check comes before the first pixel is written.
bool decode_texture(const TextureInfo& info, const std::uint8_t* vram, std::uint64_t vram_size,
                    const std::uint32_t* palette, std::vector<std::uint32_t>& pixels) {
    const std::uint32_t width = info.width, height = info.height;
    if (width == 0 || height == 0 || width > max_texture_size || height > max_texture_size) {
        pixels.clear();
        return false;
    }
    const std::uint64_t count = std::uint64_t(width) * height;
    pixels.assign(count, 0);
    if (info.format == texture_reserved || !vram) return false;
    // The twiddle tables cover power-of-two sizes only.
    if (info.twiddled && !(is_power_of_two(width) && is_power_of_two(height))) return false;

    const bool paletted = info.format == texture_pal4 || info.format == texture_pal8;
    if (paletted && !palette) return false;

    DecodeScratch& s = scratch();
    if (info.twiddled) {
        build_twiddle_tables(width, height, s.tx, s.ty);
    } else {
        // Linear rows: the same gather loops with tables of plain row-major offsets (the
        // loops add the two tables, which for twiddled ones is the same as an OR).
        s.tx.resize(width);
        s.ty.resize(height);
        for (std::uint32_t x = 0; x < width; ++x) s.tx[x] = x;
        for (std::uint32_t y = 0; y < height; ++y) s.ty[y] = y * width;
    }
    const std::uint32_t* tx = s.tx.data();
    const std::uint32_t* ty = s.ty.data();
    const std::uint64_t offset = mip_level_offset(info);
    std::uint32_t* out = pixels.data();

    if (info.vq) {
        // 256 codebook entries of 8 bytes, then one index byte per 4, 8 or 16 texels.
        const unsigned shift = info.format == texture_pal4 ? 4 : info.format == texture_pal8 ? 3 : 2;
        // Held in 64 bits, so the sums below cannot wrap and slip past the range checks.
        const std::uint64_t codebook = info.address;
        const std::uint64_t indices = codebook + vq_codebook_bytes + offset;
        if (codebook + vq_codebook_bytes > vram_size) return false;
        // Rounded up so that a level smaller than one block still has its index byte.
        const std::uint64_t index_bytes = (count + (1u << shift) - 1) >> shift;
        if (indices + index_bytes > vram_size) return false;
        const std::uint8_t* book = vram + codebook;
        const std::uint8_t* index = vram + indices;
        if (info.format == texture_pal8 || info.format == texture_pal4) {
            const bool pal4 = info.format == texture_pal4;
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t m = tx[x] + ty[y];
                    // The upper bits of m choose the index byte, the lower ones the texel inside
                    // the 8-byte entry. For pal4, m = 39 reads index byte 2, then texel 7 of that
                    // entry: byte 3, high nibble.
                    const std::uint8_t* entry = book + index[m >> shift] * 8u;
                    std::uint32_t value;
                    if (pal4) {
                        const std::uint8_t byte = entry[(m & 15) >> 1];
                        value = (m & 1) ? byte >> 4 : byte & 15;
                    } else {
                        value = entry[m & 7];
                    }
                    *out++ = palette_entry(palette, info.palette_base + value);
                }
            }
            return true;
        }
        // An entry holds four 16-bit texels, themselves in twiddled order, so m & 3 picks one
        // directly.
        auto read = [&](std::uint32_t m) { return load16(book + index[m >> 2] * 8u + (m & 3) * 2); };
        if (const ByteTables* convert = tables_for(info.format)) {
            // Convert the 1024 codebook texels once; each texel is then one lookup.
            std::array<std::uint32_t, 1024> colours;
            for (std::uint32_t i = 0; i < 1024; ++i) colours[i] = (*convert)(load16(book + i * 2));
            for (std::uint32_t y = 0; y < height; ++y) {
                const std::uint32_t row = ty[y];
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t m = tx[x] + row;
                    *out++ = colours[index[m >> 2] * 4u + (m & 3)];
                }
            }
            return true;
        }
        // yuv422 pairs texels that are side by side in the picture, but in twiddled storage they
        // are not adjacent, so the level is put in row order before conversion.
        s.texels.resize(count);
        std::uint16_t* texel = s.texels.data();
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) *texel++ = read(tx[x] + ty[y]);
        }
        convert_texels(info.format, s.texels.data(), width, height, pixels.data());
        return true;
    }

    const std::uint64_t start = info.address + offset;
    if (info.format == texture_pal8) {
        if (start + count > vram_size) return false;
        const std::uint8_t* data = vram + start;
        const std::uint32_t* pal = palette + info.palette_base;
        // Tested once for the level: an 8-bit value then cannot leave the palette, and the loop
        // can skip the check for each texel.
        const bool in_range = info.palette_base + 256 <= palette_size;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t row = ty[y];
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t value = data[tx[x] + row];
                *out++ = in_range ? pal[value] : palette_entry(palette, info.palette_base + value);
            }
        }
        return true;
    }
    if (info.format == texture_pal4) {
        // Rounded up, since a 1x1 level still reads a whole byte.
        if (start + (count + 1) / 2 > vram_size) return false;
        const std::uint8_t* data = vram + start;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t row = ty[y];
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t m = tx[x] + row;
                const std::uint8_t byte = data[m >> 1];
                // The even texel of each pair is in the low nibble, the odd one in the high
                // nibble.
                const std::uint32_t value = (m & 1) ? byte >> 4 : byte & 15;
                *out++ = palette_entry(palette, info.palette_base + value);
            }
        }
        return true;
    }

    if (start + count * 2 > vram_size) return false;
    const std::uint8_t* data = vram + start;
    auto read = [data](std::uint32_t n) { return load16(data + n * 2u); };
    if (const ByteTables* tables = tables_for(info.format)) {
        const ByteTables& convert = *tables;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t row = ty[y];
            for (std::uint32_t x = 0; x < width; ++x) *out++ = convert(read(tx[x] + row));
        }
        return true;
    }
    // As with VQ, the texels must be in row order before convert_texels pairs them.
    s.texels.resize(count);
    std::uint16_t* texel = s.texels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t row = ty[y];
        for (std::uint32_t x = 0; x < width; ++x) *texel++ = read(tx[x] + row);
    }
    convert_texels(info.format, s.texels.data(), width, height, pixels.data());
    return true;
}

}  // namespace korvid::render

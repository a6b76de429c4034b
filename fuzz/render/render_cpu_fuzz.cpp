// Random TA words, registers and video memory through the display-list parser, the background
// plane, interpolation, texture decoding and keys, and the framebuffer readers and writer. The
// video memory is exactly the input's tail, so any read past its end is caught.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/pvr/registers.h"
#include "render/display_list/display_list.h"
#include "render/display_list/fog.h"
#include "render/framebuffer/framebuffer.h"
#include "render/interpolation/frame_interpolator.h"
#include "render/texture/texture.h"
#include "render/texture_pack/texture_pack.h"

namespace {

using namespace korvid;
using namespace korvid::render;

// The header takes 64 bytes: words 0-3 drive the texture call and words 4-15 fill the twelve
// registers in placed. Fog density and the palette reuse header words.
constexpr std::size_t header_words = 16;

void fuzz_display_list(const std::vector<std::uint32_t>& words,
                       const std::array<std::uint32_t, pvr::reg::words>& regs,
                       const std::vector<std::uint8_t>& vram) {
    DisplayList list;
    list.parse(words.data(), words.size());
    list.add_background(regs.data(), vram.data(), vram.size());
    FogParams fog;
    read_fog_registers(regs.data(), fog);
    for (const TaVertex& v : list.vertices) {
        const float f = fog_factor(fog, v.z);
        // Written as a negated range test so that a NaN factor, which fails both comparisons,
        // traps too.
        if (!(f >= 0.0f && f <= 1.0f)) __builtin_trap();
    }
    for (const auto& strips : list.lists) {
        for (const Strip& s : strips) (void)strip_uv_out_of_range(list, s);
    }

    // The list against itself and against a half-parsed copy of its stream.
    DisplayList half;
    // Halving the word count can cut the stream in the middle of a parameter or strip, so the two
    // lists may differ in length.
    half.parse(words.data(), words.size() / 2);
    FrameInterpolator interpolator;
    std::vector<StripPair> pairs;
    DisplayList blended;
    InterpolationStats stats;
    interpolator.interpolate(list, list, InterpolationParams{}, pairs, blended, stats);
    interpolator.interpolate(half, list, InterpolationParams{}, pairs, blended, stats);
    // The blended list must match the second argument's vertex count even when the first list is
    // shorter. Since pairs and blended are reused, this also catches a second call that appends to
    // the first call's output.
    if (blended.vertices.size() != list.vertices.size()) __builtin_trap();
}

void fuzz_texture(std::uint32_t tcw, std::uint32_t tsp, std::uint32_t stride,
                  std::uint32_t palette_format, const std::vector<std::uint8_t>& vram,
                  const std::array<std::uint32_t, pvr::reg::words>& regs) {
    std::array<std::uint32_t, palette_size> palette;
    // Register constants are byte offsets, so they are divided by 4 to index the word array.
    convert_palette(regs.data() + pvr::reg::palette_ram / 4, palette_format, palette.data());
    TextureInfo info;
    if (!decode_texture_words(tcw, tsp, stride, info)) return;
    (void)info.vram_size();
    std::vector<std::uint32_t> pixels;
    // Each pass halves both sides until one reaches 0: 64x16 decodes as 64x16, 32x8, 16x4, 8x2 and
    // 4x1, then stops because 1 / 2 is 0.
    for (TextureInfo level = info; level.width >= 1 && level.height >= 1;
         level.width /= 2, level.height /= 2) {
        const bool ok = decode_texture(level, vram.data(), vram.size(), palette.data(), pixels);
        // The size must be right even when decoding fails; a failed level must then be all zero
        // pixels, not stale data from the previous level.
        if (pixels.size() != std::size_t(level.width) * level.height) __builtin_trap();
        if (!ok) {
            for (std::uint32_t p : pixels) {
                if (p) __builtin_trap();
            }
        }
        if (!level.mipmapped) break;
    }
    std::uint64_t key = 0;
    texture_key(info, vram.data(), vram.size(), palette.data(), key);
}

void fuzz_framebuffer(const std::array<std::uint32_t, pvr::reg::words>& regs,
                      std::vector<std::uint8_t>& vram) {
    FramebufferInfo info;
    decode_display_framebuffer(regs.data(), info);
    std::vector<std::uint32_t> pixels;
    // The size is checked only after a successful read, because && skips the comparison otherwise.
    if (read_framebuffer(info, vram.data(), vram.size(), pixels) &&
        pixels.size() != std::size_t(info.width) * info.height) {
        __builtin_trap();
    }
    (void)describe_framebuffer(info);
    if (decode_writeback_framebuffer(regs.data(), 64, 48, info)) {
        const std::vector<std::uint32_t> picture(64 * 48, 0x80402010);
        write_framebuffer(info, picture.data(), 64, 48, vram.data(), vram.size());
        // The same target, decoded for 64x48, now gets a 7x3 picture, so source and target sizes
        // disagree. The picture buffer holds 3072 pixels, well over the 21 needed.
        write_framebuffer(info, picture.data(), 7, 3, vram.data(), vram.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_words * 4) return 0;
    std::uint32_t header[header_words];
    std::memcpy(header, data, sizeof header);

    std::array<std::uint32_t, pvr::reg::words> regs{};
    const std::uint32_t placed[] = {
        pvr::reg::fb_r_ctrl,     pvr::reg::fb_r_size,     pvr::reg::fb_r_sof1,
        pvr::reg::fb_w_ctrl,     pvr::reg::fb_w_linestride, pvr::reg::fb_x_clip,
        pvr::reg::fb_y_clip,     pvr::reg::fb_w_sof1,     pvr::reg::isp_backgnd_t,
        pvr::reg::param_base,    pvr::reg::isp_backgnd_d, pvr::reg::fpu_shad_scale,
    };
    // placed[0] takes header[4] and placed[11] takes header[15], so adding a register here also
    // needs a larger header_words.
    for (std::size_t i = 0; i < std::size(placed); ++i) regs[placed[i] / 4] = header[4 + i];
    regs[pvr::reg::fog_density / 4] = header[0] ^ header[1];
    for (std::uint32_t i = 0; i < pvr::reg::palette_entries; ++i) {
        // The multiplier makes entries sharing a header word differ: entries 0 and 16 both use
        // header[0], times 1 and times 17.
        regs[pvr::reg::palette_ram / 4 + i] = header[i % header_words] * (i + 1);
    }

    const std::uint8_t* tail = data + sizeof header;
    const std::size_t tail_size = size - sizeof header;
    std::vector<std::uint8_t> vram(tail, tail + tail_size);
    // The tail serves as both video memory and TA words; a 70-byte tail gives 17 words, and the
    // last 2 bytes appear only in vram.
    std::vector<std::uint32_t> words(tail_size / 4);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!words.empty()) std::memcpy(words.data(), tail, words.size() * 4);

    fuzz_display_list(words, regs, vram);
    // The masks keep the stride a multiple of 32 from 0 to 992 and the palette format within 0-3.
    fuzz_texture(header[0], header[1], (header[2] & 31) * 32, header[3] & 3, vram, regs);
    // This runs last because it writes into vram; the earlier calls need the input's own bytes.
    fuzz_framebuffer(regs, vram);
    return 0;
}

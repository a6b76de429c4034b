/*
 * Builds the background plane from PowerVR registers and video memory and puts it at the front of
 * the opaque list. The tag register locates three control words and the vertices behind them.
 * Three corners are read, widened to both sides for widescreen, and the fourth is derived from
 * them. The result is a four-vertex strip in the same form as parsed ones. Call it after clear(),
 * which would drop the plane, and not while a strip is half parsed, since a strip's vertices must
 * be contiguous.
 */
#include <bit>

#include "console/core/dc_memory.h"
#include "console/pvr/registers.h"
#include "render/display_list/display_list.h"

namespace korvid::render {

namespace {

// A word of the 32-bit video-memory view; 0 past the end of the memory.
std::uint32_t read_vram32(const std::uint8_t* vram, std::uint64_t size, std::uint32_t address) {
    const std::uint64_t offset = mem::vram32_offset(address);
    // The sum is taken in 64 bits, so a large offset cannot wrap round and pass the check.
    if (offset + 4 > size) return 0;
    const std::uint8_t* p = vram + offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// ISP/TSP instruction word bits that shape the background's vertices.
constexpr std::uint32_t isp_texture = 1u << 25;
constexpr std::uint32_t isp_offset = 1u << 24;
constexpr std::uint32_t isp_gouraud = 1u << 23;
constexpr std::uint32_t isp_uv16 = 1u << 22;
constexpr std::uint32_t isp_depth_always = 7u << 29;

// ISP_BACKGND_T fields.
constexpr std::uint32_t bgt_shadow = 1u << 27;

}  // namespace

bool DisplayList::add_background(const std::uint32_t* pvr_regs, const std::uint8_t* vram,
                                 std::uint64_t vram_size) {
    if (!pvr_regs || !vram || vram_size == 0) return false;
    // The register constants are byte offsets, while pvr_regs is indexed by 32-bit word.
    const std::uint32_t tag = pvr_regs[pvr::reg::isp_backgnd_t / 4];
    const std::uint32_t param_base = pvr_regs[pvr::reg::param_base / 4];
    const std::uint32_t shadow_scale = pvr_regs[pvr::reg::fpu_shad_scale / 4];

    const std::uint32_t tag_offset = tag & 7;
    const std::uint32_t tag_address = (tag >> 3) & 0x1FFFFF;
    const std::uint32_t skip = (tag >> 24) & 7;
    const bool shadow = (tag & bgt_shadow) != 0;

    // The tag counts words from a 1 MiB aligned base: param_base 0x400000 with tag_address 0x100
    // gives 0x400400. The mask keeps the result word-aligned and within 8 MiB.
    const std::uint32_t base = ((param_base & 0x700000) + tag_address * 4) & 0x7FFFFC;
    auto word = [&](std::uint32_t address) { return read_vram32(vram, vram_size, address); };
    const std::uint32_t isp = word(base);
    const std::uint32_t tsp = word(base + 4);
    const std::uint32_t tcw = word(base + 8);
    if (isp == 0 && tsp == 0 && tcw == 0) return false;

    const std::uint32_t stride = (shadow && (shadow_scale & 0x100)) ? 12 + 8 * skip : 12 + 4 * skip;
    const bool textured = (isp & isp_texture) != 0;

    float depth = std::bit_cast<float>(pvr_regs[pvr::reg::isp_backgnd_d / 4]) - 0.000001f;
    // Smaller z is farther away, so the nudge above moves the plane back slightly. The negated
    // test also catches NaN, which ends up at 1e-11 like zero and negative depths.
    if (!(depth > 1e-11f)) depth = 1e-11f;

    TaVertex corner[4];
    std::uint32_t address = base + 12 + tag_offset * stride;
    for (int i = 0; i < 3; ++i, address += stride) {
        TaVertex& v = corner[i];
        std::uint32_t at = address;
        auto next = [&] {
            const std::uint32_t w = word(at);
            at += 4;
            return w;
        };
        v.x = std::bit_cast<float>(next());
        v.y = std::bit_cast<float>(next());
        next();  // z: the plane lies at ISP_BACKGND_D
        v.z = depth;
        if (textured) {
            if (isp & isp_uv16) {
                const std::uint32_t uv = next();
                v.u = std::bit_cast<float>(uv & 0xFFFF0000u);
                v.v = std::bit_cast<float>(uv << 16);
            } else {
                v.u = std::bit_cast<float>(next());
                v.v = std::bit_cast<float>(next());
            }
        }
        v.base = next();
        if (isp & isp_offset) v.offset = next();
    }

    TaVertex& a = corner[0];
    TaVertex& b = corner[1];
    TaVertex& c = corner[2];
    TaVertex& d = corner[3];
    if (!textured) {
        // Wide enough for any widescreen view of the 640x480 picture.
        a.x = -256, a.y = 0;
        b.x = 896, b.y = 0;
        c.x = -256, c.y = 480;
        d = c;
        d.x = 896;
    } else {
        // The strip needs its third corner under the first. For (0,0), (640,0), (640,480) the
        // third becomes (0,480) and takes the first corner's u.
        if (b.x == c.x) {
            c.x = a.x;
            c.u = a.u;
        }
        // 256 extra pixels are 0.4 of a 640-pixel width, so the texture keeps its scale: u from 0
        // to 1 becomes -0.4 to 1.4.
        const float du = (b.u - a.u) * 0.4f;
        a.x -= 256;
        a.u -= du;
        b.x += 256;
        b.u += du;
        c.x -= 256;
        c.u -= du;
        d = c;
        d.x = b.x;
        d.u = b.u;
    }

    Strip plane;
    plane.first = static_cast<std::uint32_t>(vertices.size());
    plane.count = 4;
    // The colour type bits stay 0, meaning packed, which matches how the corner colours were read.
    plane.pcw = (shadow ? pcw::modvol_affected : 0) | (textured ? pcw::textured : 0) |
                ((isp & isp_offset) ? pcw::offset_colour : 0) |
                ((isp & isp_gouraud) ? pcw::gouraud : 0) | ((isp & isp_uv16) ? pcw::uv16 : 0);
    plane.isp = isp | isp_depth_always;
    plane.tsp = tsp;
    plane.tcw = tcw;
    for (const TaVertex& v : corner) vertices.push_back(v);
    // The vertices went to the end of the array, so the indices in existing strips still hold;
    // just the strip itself moves to the front.
    lists[list_opaque].insert(lists[list_opaque].begin(), plane);
    return true;
}

}  // namespace korvid::render

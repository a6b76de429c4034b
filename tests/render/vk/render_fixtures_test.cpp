// Pictures of small display lists, each compared with what the console's rules give for it:
// exact for flat colours and point-sampled textures shown one texel per pixel, within 2 per
// channel where colours are interpolated, blended, fogged or shadowed.

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

#include "console/core/dc_memory.h"
#include "console/pvr/registers.h"
#include "tests/render/vk/texels.h"

namespace korvid::render::vk::test {
namespace {

using Polygon = TaBuilder::Polygon;

struct Probe {
    std::uint32_t x, y;
    Rgba expected;
    int tolerance = 0;
};

// What one case sets up: the words, video memory, registers and the pixels to look at.
struct Scene {
    std::vector<std::uint8_t>& vram;
    std::array<std::uint32_t, 1024>& palette_ram;
    FrameParams& params;
    TaBuilder ta;
    std::vector<Probe> probes;
    const char* env = nullptr;  // an environment switch set while rendering
    std::uint32_t palette_format = 0;
    std::vector<std::uint32_t> regs;  // PowerVR registers: a background plane is added

    void put16(std::uint32_t address, std::uint32_t value) {
        korvid::test::put16(vram, address, std::uint16_t(value));
    }
    void put32(std::uint32_t address, std::uint32_t value) {
        korvid::test::put32(vram, address, value);
    }
    void expect(std::uint32_t x, std::uint32_t y, Rgba colour, int tolerance = 0) {
        probes.push_back({x, y, colour, tolerance});
    }
};

struct RenderCase {
    const char* name;
    std::function<void(Scene&)> build;
};
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba white{255, 255, 255, 255};
constexpr std::uint32_t always = 7;
const Polygon opaque{.isp = isp_word(always)};

int to_byte(float f) { return int(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

// A w x h texture of 16-bit texels from a seeded generator, drawn one texel per pixel at the
// origin; every texel is checked against `colour` of its value.
void texture16_case(Scene& s, Tcw tcw, std::uint32_t w, std::uint32_t h,
                    const std::function<Rgba(std::uint32_t)>& colour) {
    std::mt19937 rng(w * 31 + h + tcw.format);
    std::vector<std::uint16_t> texels(w * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            texels[y * w + x] = std::uint16_t(rng());
            s.expect(x, y, colour(texels[y * w + x]));
        }
    korvid::test::write_texels16(s.vram, tcw.address, w, h, !tcw.linear && !tcw.stride, texels);
}

void draw_texture(Scene& s, Tcw tcw, std::uint32_t w, std::uint32_t h, float u1 = 1,
                  std::uint32_t tsp_w = 0) {
    Polygon p = opaque;
    p.tcw = tcw.word();
    p.tsp = tsp_for(tsp_w ? tsp_w : w, h);
    textured_quad(s.ta, p, 0, 0, float(w), float(h), 0, 0, u1, 1);
    s.ta.end_of_list();
}

// Blending of a colour with alpha `a` over `dst` with SRC_ALPHA / ONE_MINUS_SRC_ALPHA.
std::array<float, 4> blend(std::array<float, 4> src, std::array<float, 4> dst) {
    const float a = src[3];
    return {src[0] * a + dst[0] * (1 - a), src[1] * a + dst[1] * (1 - a),
            src[2] * a + dst[2] * (1 - a), a * a + dst[3] * (1 - a)};
}

Rgba bytes(std::array<float, 4> c) {
    return {to_byte(c[0]), to_byte(c[1]), to_byte(c[2]), to_byte(c[3])};
}

const RenderCase cases[] = {
    {"EmptyList", [](Scene& s) {
         s.expect(0, 0, black);
         s.expect(639, 479, black);
     }},
    {"FlatStrip", [](Scene& s) {
         flat_quad(s.ta, opaque, 100, 100, 300, 200, 1, 0xFFFF0000);
         s.ta.end_of_list();
         s.expect(100, 100, {255, 0, 0, 255});
         s.expect(299, 199, {255, 0, 0, 255});
         s.expect(99, 150, black);
         s.expect(300, 150, black);
         s.expect(200, 99, black);
         s.expect(200, 200, black);
     }},
    {"GouraudTriangle", [](Scene& s) {
         s.ta.polygon(opaque);
         s.ta.strip({{.x = 0, .y = 0, .base = 0xFFFF0000},
                     {.x = 300, .y = 0, .base = 0xFF00FF00},
                     {.x = 0, .y = 300, .base = 0xFF0000FF}});
         s.ta.end_of_list();
         s.expect(100, 100, {85, 85, 85, 255}, 2);
         s.expect(2, 2, {255, 0, 0, 255}, 6);
     }},
    {"FloatColour", [](Scene& s) {
         Polygon p = opaque;
         p.colour_type = pcw::colour_float;
         s.ta.polygon(p);
         const korvid::test::FloatColour c{1.0f, 0.5f, 0.25f, 1.0f};
         s.ta.strip({{.x = 0, .y = 0, .base_float = c},
                     {.x = 64, .y = 0, .base_float = c},
                     {.x = 0, .y = 64, .base_float = c}});
         s.ta.end_of_list();
         s.expect(10, 10, {128, 64, 255, 255});
     }},
    {"IntensityFaceColour", [](Scene& s) {
         Polygon p = opaque;
         p.colour_type = pcw::colour_intensity;
         p.face_colour = {1.0f, 1.0f, 0.5f, 0.0f};
         s.ta.polygon(p);
         s.ta.strip({{.x = 0, .y = 0, .intensity = 0.5f},
                     {.x = 64, .y = 0, .intensity = 0.5f},
                     {.x = 0, .y = 64, .intensity = 0.5f}});
         // The next polygon keeps the face colour of the last intensity-1 polygon.
         p.colour_type = pcw::colour_intensity_prev;
         s.ta.polygon(p);
         s.ta.strip({{.x = 100, .y = 0, .intensity = 1.0f},
                     {.x = 164, .y = 0, .intensity = 1.0f},
                     {.x = 100, .y = 64, .intensity = 1.0f}});
         s.ta.end_of_list();
         s.expect(10, 10, {128, 64, 0, 255});
         s.expect(110, 10, {255, 128, 0, 255});
     }},
    {"Sprite", [](Scene& s) {
         s.ta.sprite_global({.isp = isp_word(always), .base = 0xFF00FF00});
         s.ta.sprite({.a = {200, 100, 1}, .b = {400, 100, 1}, .c = {400, 300, 1}, .d = {200, 300}});
         s.ta.end_of_list();
         s.expect(201, 101, {0, 255, 0, 255});
         s.expect(399, 299, {0, 255, 0, 255});
         s.expect(199, 200, black);
         s.expect(300, 300, black);
     }},
    {"Texture1555Twiddled", [](Scene& s) {
         const Tcw t{.address = 0x1000, .format = 0};
         texture16_case(s, t, 16, 8, rgba_1555);
         draw_texture(s, t, 16, 8);
     }},
    {"Texture565Twiddled", [](Scene& s) {
         const Tcw t{.address = 0x2000, .format = 1};
         texture16_case(s, t, 8, 16, rgba_565);
         draw_texture(s, t, 8, 16);
     }},
    {"Texture4444Twiddled", [](Scene& s) {
         const Tcw t{.address = 0x3000, .format = 2};
         texture16_case(s, t, 8, 8, rgba_4444);
         draw_texture(s, t, 8, 8);
     }},
    {"TextureBump", [](Scene& s) {
         const Tcw t{.address = 0x3000, .format = 4};
         texture16_case(s, t, 8, 8, [](std::uint32_t) { return Rgba{128, 128, 255, 255}; });
         draw_texture(s, t, 8, 8);
     }},
    {"Texture565Linear", [](Scene& s) {
         const Tcw t{.address = 0x4000, .format = 1, .linear = true};
         texture16_case(s, t, 16, 8, rgba_565);
         draw_texture(s, t, 16, 8);
     }},
    {"Texture4444Stride", [](Scene& s) {
         // Declared 64 wide, 32 texels per row in memory; its U coordinates reach 0.5.
         s.params.stride = 32;
         const Tcw t{.address = 0x5000, .format = 2, .stride = true};
         texture16_case(s, t, 32, 8, rgba_4444);
         draw_texture(s, t, 32, 8, 0.5f, 64);
     }},
    {"TextureYuv422Linear", [](Scene& s) {
         const Tcw t{.address = 0x6000, .format = 3, .linear = true};
         std::mt19937 rng(5);
         for (std::uint32_t y = 0; y < 8; ++y)
             for (std::uint32_t x = 0; x < 8; x += 2) {
                 const int u = int(rng() & 0xFF), y0 = int(rng() & 0xFF), v = int(rng() & 0xFF),
                           y1 = int(rng() & 0xFF);
                 s.put16(t.address + (y * 8 + x) * 2, std::uint32_t(y0 << 8 | u));
                 s.put16(t.address + (y * 8 + x + 1) * 2, std::uint32_t(y1 << 8 | v));
                 s.expect(x, y, rgba_yuv(y0, u, v));
                 s.expect(x + 1, y, rgba_yuv(y1, u, v));
             }
         draw_texture(s, t, 8, 8);
     }},
    {"TexturePal4Bank5", [](Scene& s) {
         s.palette_format = 3;
         const Tcw t{.address = 0x7000, .format = 5, .palette_selector = 5};
         std::mt19937 rng(9);
         for (std::uint32_t i = 0; i < 1024; ++i) s.palette_ram[i] = rng();
         std::vector<std::uint8_t> indices(64);
         for (std::uint32_t i = 0; i < 64; ++i) {
             indices[i] = std::uint8_t(rng() & 15);
             s.expect(i % 8, i / 8, rgba_palette(s.palette_ram[5 * 16 + indices[i]], 3));
         }
         korvid::test::write_pal4(s.vram, t.address, 8, 8, true, indices);
         draw_texture(s, t, 8, 8);
     }},
};

// The four palette entry formats on an 8-bit palette texture using bank 1 (entries 256-511).
void pal8_case(Scene& s, std::uint32_t palette_format) {
    s.palette_format = palette_format;
    const Tcw t{.address = 0x8000, .format = 6, .palette_selector = 1u << 4};
    std::mt19937 rng(palette_format + 17);
    for (std::uint32_t i = 0; i < 1024; ++i) s.palette_ram[i] = rng();
    std::vector<std::uint8_t> indices(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        indices[i] = std::uint8_t(rng());
        s.expect(i % 8, i / 8, rgba_palette(s.palette_ram[256 + indices[i]], palette_format));
    }
    korvid::test::write_pal8(s.vram, t.address, 8, 8, true, indices);
    draw_texture(s, t, 8, 8);
}

// A VQ texture: each 2x2 block of texels (four consecutive twiddled indices) is one codebook
// entry of four 16-bit texels.
void vq_case(Scene& s) {
    const Tcw t{.address = 0x10000, .format = 1, .vq = true};
    std::mt19937 rng(23);
    std::uint16_t codebook[256][4];
    for (auto& entry : codebook)
        for (auto& texel : entry) texel = std::uint16_t(rng());
    for (int e = 0; e < 256; ++e)
        for (int i = 0; i < 4; ++i) s.put16(t.address + e * 8 + i * 2, codebook[e][i]);
    std::uint8_t index[16];
    for (auto& i : index) i = std::uint8_t(rng());
    for (int b = 0; b < 16; ++b) s.vram[t.address + 2048 + b] = index[b];
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const std::uint32_t m = twiddled_index(x, y, 8, 8);
            s.expect(x, y, rgba_565(codebook[index[m >> 2]][m & 3]));
        }
    draw_texture(s, t, 8, 8);
}

// A 64x64 mipmapped 565 texture whose levels are flat red (64), green (32), blue (16) and white
// (8), drawn at those four sizes; without mipmaps every size shows the top level.
void mip_case(Scene& s, bool mipmaps) {
    const Tcw t{.address = 0x20000, .format = 1, .mipmapped = true};
    const std::uint32_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::uint32_t offset = 6;  // the 1x1 level comes first, three texels in
    for (std::uint32_t w = 1; w <= 64; w *= 2) {
        const std::uint32_t level = w == 64 ? 0 : w == 32 ? 1 : w == 16 ? 2 : w == 8 ? 3 : 4;
        for (std::uint32_t i = 0; i < w * w; ++i)
            s.put16(t.address + offset + i * 2, level < 4 ? colours[level] : 0);
        offset += w * w * 2;
    }
    Polygon p = opaque;
    p.tcw = t.word();
    p.tsp = tsp_for(64, 64);
    float x = 0;
    for (std::uint32_t size = 64, level = 0; size >= 8; size /= 2, ++level) {
        textured_quad(s.ta, p, x, 0, x + float(size), float(size));
        s.expect(std::uint32_t(x) + size / 2, size / 2,
                 rgba_565(colours[mipmaps ? level : 0]));
        x += float(size) + 10;
    }
    s.ta.end_of_list();
    if (!mipmaps) s.env = "KORVID_NO_MIPMAPS";
}

// The texture shading instructions with a 4444 texel (0.8, 0.4, 0.2, 0.6) and the base colour
// (1.0, 0.5, 0.25, 0.5) taken with its alpha.
void shading_case(Scene& s, std::uint32_t instruction) {
    const Tcw t{.address = 0x30000, .format = 2};
    for (int i = 0; i < 64; ++i) s.put16(t.address + i * 2, 0x9C63);  // a 9, r C, g 6, b 3
    const float tr = 12 * 17 / 255.0f, tg = 6 * 17 / 255.0f, tb = 3 * 17 / 255.0f,
                ta = 9 * 17 / 255.0f;
    const float br = 1.0f, bg = 128 / 255.0f, bb = 64 / 255.0f, ba = 128 / 255.0f;
    Polygon p = opaque;
    p.tcw = t.word();
    p.tsp = tsp_for(8, 8, tsp_shading(instruction) | tsp_use_alpha);
    textured_quad(s.ta, p, 0, 0, 8, 8, 0, 0, 1, 1, 1, 0x80FF8040);
    s.ta.end_of_list();
    std::array<float, 4> c;
    switch (instruction) {
        case 0: c = {tr, tg, tb, ta}; break;
        case 1: c = {tr * br, tg * bg, tb * bb, ta}; break;
        case 2:
            c = {br + (tr - br) * ta, bg + (tg - bg) * ta, bb + (tb - bb) * ta, ba};
            break;
        default: c = {tr * br, tg * bg, tb * bb, ta * ba}; break;
    }
    s.expect(4, 4, bytes(c), 2);
}

// Two half-transparent strips listed blue (z 0.5) before red (z 0.2): red, the farther, is
// drawn first.
void translucent_case(Scene& s) {
    Polygon p{.list = list_translucent, .isp = isp_word(always),
              .tsp = tsp_blend(4, 5) | tsp_use_alpha};
    flat_quad(s.ta, p, 100, 100, 300, 300, 0.5f, 0x800000FF);
    flat_quad(s.ta, p, 200, 200, 400, 400, 0.2f, 0x80FF0000);
    s.ta.end_of_list();
    const float a = 128 / 255.0f;
    const std::array<float, 4> clear{0, 0, 0, 1};
    const auto red = blend({1, 0, 0, a}, clear);
    const auto blue = blend({0, 0, 1, a}, clear);
    s.expect(250, 250, bytes(blend({0, 0, 1, a}, red)), 2);
    s.expect(150, 150, bytes(blue), 2);
    s.expect(350, 350, bytes(red), 2);
}

// Twenty translucent strips at one depth, strip k from x = 16k to the right edge in a colour of
// its own at full alpha, so that a pixel shows the last strip drawn over it: with list order
// kept, column k shows strip k and everything right of x = 320 the last of them. A farther strip
// listed after them lies under all of them; a nearer one listed first covers the right edge.
void translucent_equal_depth_case(Scene& s) {
    const Polygon p{.list = list_translucent, .isp = isp_word(always),
                    .tsp = tsp_blend(4, 5) | tsp_use_alpha};
    const auto colour = [](std::uint32_t k) {
        return 0xFF000000u | (k * 12 + 7) << 16 | (250 - k * 11) << 8 | (k * 37 + 3) % 256;
    };
    const auto rgba = [](std::uint32_t argb) {
        return Rgba{int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF), 255};
    };
    flat_quad(s.ta, p, 600, 0, 640, 40, 1.0f, 0xFFFFFFFF);
    for (std::uint32_t k = 0; k < 20; ++k)
        flat_quad(s.ta, p, float(16 * k), 0, 640, 40, 0.5f, colour(k));
    flat_quad(s.ta, p, 0, 0, 640, 80, 0.25f, 0xFF102030);
    s.ta.end_of_list();
    for (std::uint32_t k = 0; k < 20; ++k) s.expect(16 * k + 8, 20, rgba(colour(k)));
    s.expect(450, 20, rgba(colour(19)));
    s.expect(620, 20, white);
    s.expect(100, 60, {0x10, 0x20, 0x30, 255});
}

// Punch-through: texels with alpha 0 leave holes onto the green strip behind; base alphas 0.6
// and 0.4 against a reference of 128/255 pass and fail.
void punch_through_case(Scene& s) {
    s.params.alpha_ref = 128 / 255.0f;
    const Tcw t{.address = 0x40000, .format = 0};
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const bool solid = (x + y) % 2 == 0;
            s.put16(t.address + twiddled_index(x, y, 8, 8) * 2, solid ? 0xFC00 : 0x7C00);
            s.expect(x, y, solid ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255});
        }
    flat_quad(s.ta, opaque, 0, 0, 200, 100, 0.5f, 0xFF00FF00);
    s.ta.end_of_list();
    Polygon p{.list = list_punch_through, .isp = isp_word(always), .tsp = tsp_for(8, 8),
              .tcw = t.word()};
    textured_quad(s.ta, p, 0, 0, 8, 8);
    p.tsp = tsp_use_alpha;
    flat_quad(s.ta, p, 100, 0, 110, 10, 1, 0x99FF0000);
    flat_quad(s.ta, p, 120, 0, 130, 10, 1, 0x66FF0000);
    s.ta.end_of_list();
    s.expect(105, 5, {255, 0, 0, 255});
    s.expect(125, 5, {0, 255, 0, 255});
}

// A modifier volume over the top half, with a shadow scale of 0x80 / 256: only the left strip,
// the one affected by modifier volumes, is darkened there.
// With a translucent strip over the shadow, the volumes are drawn before it: the strip itself is
// not darkened.
void modifier_volume_case(Scene& s, std::uint32_t modvol_list, const char* env,
                          bool translucent = false) {
    s.params.shadow_scale = 0x80 / 256.0f;
    s.env = env;
    Polygon affected = opaque;
    affected.modvol_affected = true;
    flat_quad(s.ta, affected, 0, 0, 320, 480, 0.5f, 0xFFFFFFFF);
    flat_quad(s.ta, opaque, 320, 0, 640, 480, 0.5f, 0xFFFFFFFF);
    s.ta.end_of_list();
    s.ta.modvol_global(modvol_list, 1u << 29);  // the last polygon of an inside volume
    s.ta.modvol_triangle({.a = {0, 0, 1}, .b = {640, 0, 1}, .c = {0, 240, 1}});
    s.ta.modvol_triangle({.a = {640, 0, 1}, .b = {640, 240, 1}, .c = {0, 240, 1}}, true);
    s.ta.end_of_list();
    const float a = 128 / 255.0f;
    if (translucent) {
        flat_quad(s.ta, {.list = list_translucent, .isp = isp_word(always),
                         .tsp = tsp_blend(4, 5) | tsp_use_alpha},
                  20, 20, 80, 80, 2, 0x800000FF);
        s.ta.end_of_list();
    }
    const bool shadowed = modvol_list == list_opaque_modvol && !env;
    const float k = 1 - s.params.shadow_scale;
    const auto shadow = blend({0, 0, 0, k}, {1, 1, 1, 1});
    s.expect(160, 120, shadowed ? bytes(shadow) : white, 2);
    if (translucent) s.expect(50, 50, bytes(blend({0, 0, 1, a}, shadow)), 2);
    s.expect(480, 120, white);
    s.expect(160, 360, white);
}

// Fog over white strips at z 1, 2, 4 and 8 (table entries 0, 16, 32 and 48), a table ramp of
// 2 per entry and a blue table colour.
void fog_case(Scene& s, std::uint32_t mode, const char* env) {
    s.env = env;
    FogParams& fog = s.params.fog;
    for (int i = 0; i < 128; ++i) fog.table_hi[i] = fog.table_lo[i] = std::uint8_t(2 * i);
    fog.colour_table = 0xFFFF0000;   // blue, R8G8B8A8
    fog.colour_vertex = 0xFF00FF00;  // green
    const float depths[4] = {1, 2, 4, 8};
    const bool fogged = !env;
    for (int i = 0; i < 4; ++i) {
        const float x = float(i) * 50;
        Polygon p{.isp = isp_word(always), .tsp = tsp_fog(mode)};
        if (mode == 1) {
            // Per-vertex fog comes with the offset colour of a textured polygon.
            const Tcw t{.address = 0x50000, .format = 2};
            for (int j = 0; j < 64; ++j) s.put16(t.address + j * 2, 0xFFFF);
            p.tcw = t.word();
            p.tsp |= tsp_for(8, 8) | tsp_shading(1);
            p.offset = true;
            textured_quad(s.ta, p, x, 0, x + 40, 40, 0, 0, 1, 1, depths[i], 0xFFFFFFFF,
                          0x40000000);
        } else {
            flat_quad(s.ta, p, x, 0, x + 40, 40, depths[i], 0xFFFFFFFF);
        }
        const float f = float(32 * i) / 255.0f;
        std::array<float, 4> c{1, 1, 1, 1};
        if (fogged && mode == 0) c = {1 - f, 1 - f, 1, 1};
        if (fogged && mode == 1) c = {1 - 64 / 255.0f, 1, 1 - 64 / 255.0f, 1};
        if (fogged && mode == 3) c = {0, 0, 1, f};
        s.expect(std::uint32_t(x) + 20, 20, bytes(c), 2);
    }
    s.ta.end_of_list();
}

// A full-screen red strip clipped to the tiles (1, 1)-(3, 2), i.e. pixels (32, 32)-(128, 96).
void user_clip_case(Scene& s, std::uint32_t mode, const char* env) {
    s.env = env;
    s.ta.user_clip(1, 1, 3, 2);
    Polygon p = opaque;
    p.clip_mode = mode;
    flat_quad(s.ta, p, 0, 0, 640, 480, 1, 0xFFFF0000);
    s.ta.end_of_list();
    const Rgba red{255, 0, 0, 255};
    const bool clipped = !env;
    const Rgba inside = clipped && mode == 3 ? black : red;
    const Rgba outside = clipped && mode == 2 ? black : red;
    s.expect(32, 32, inside);
    s.expect(127, 95, inside);
    s.expect(31, 40, outside);
    s.expect(128, 40, outside);
    s.expect(40, 96, outside);
    s.expect(400, 300, outside);
}

// The background plane from ISP_BACKGND_T, filling the screen behind a strip.
void background_case(Scene& s) {
    s.regs.assign(2048, 0);
    const std::uint32_t tag_address = 0x1000;  // in words
    s.regs[pvr::reg::isp_backgnd_t / 4] = 1u << 24 | tag_address << 3;  // one word per vertex past x, y, z
    s.regs[pvr::reg::isp_backgnd_d / 4] = std::bit_cast<std::uint32_t>(0.1f);
    const std::uint32_t base = tag_address * 4;
    auto put = [&](std::uint32_t address, std::uint32_t value) {
        s.put32(mem::vram32_offset(address), value);
    };
    put(base, always << 29);  // ISP/TSP word: untextured
    put(base + 4, 0);
    put(base + 8, 0);
    for (int v = 0; v < 3; ++v) {
        const std::uint32_t at = base + 12 + std::uint32_t(v) * 16;
        put(at, std::bit_cast<std::uint32_t>(float(v * 100)));
        put(at + 4, std::bit_cast<std::uint32_t>(float(v * 50)));
        put(at + 8, std::bit_cast<std::uint32_t>(1.0f));
        put(at + 12, 0xFF204060);
    }
    flat_quad(s.ta, {.isp = isp_word(4)}, 200, 200, 300, 300, 1, 0xFFFF0000);
    s.ta.end_of_list();
    s.expect(5, 5, {0x20, 0x40, 0x60, 255});
    s.expect(635, 475, {0x20, 0x40, 0x60, 255});
    s.expect(250, 250, {255, 0, 0, 255});
}

// Red strips, then green strips at a farther, the same and a nearer depth with compare mode m.
void depth_case(Scene& s, std::uint32_t mode) {
    const float z[3] = {0.25f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
        flat_quad(s.ta, opaque, float(i) * 100, 0, float(i) * 100 + 80, 80, 0.5f, 0xFFFF0000);
    for (int i = 0; i < 3; ++i)
        flat_quad(s.ta, {.isp = isp_word(mode)}, float(i) * 100, 0, float(i) * 100 + 80, 80,
                  z[i], 0xFF00FF00);
    s.ta.end_of_list();
    const bool pass[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 3; ++i)
        s.expect(std::uint32_t(i) * 100 + 40, 40,
                 pass[mode][i] ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255});
}

// Two quads wound either way under culling mode m: mode 2 culls front faces (counter-clockwise
// in the framebuffer), 3 back faces; 0 and 1 cull nothing.
void culling_case(Scene& s, std::uint32_t mode) {
    s.ta.polygon({.isp = isp_word(always, mode)});
    const std::uint32_t c = 0xFF00FFFF;
    s.ta.strip({{.x = 0, .y = 0, .base = c}, {.x = 0, .y = 50, .base = c},
                {.x = 50, .y = 0, .base = c}, {.x = 50, .y = 50, .base = c}});
    s.ta.strip({{.x = 100, .y = 0, .base = c}, {.x = 150, .y = 0, .base = c},
                {.x = 100, .y = 50, .base = c}, {.x = 150, .y = 50, .base = c}});
    s.ta.end_of_list();
    const Rgba cyan{0, 255, 255, 255};
    s.expect(25, 25, mode == 2 ? black : cyan);
    s.expect(125, 25, mode == 3 ? black : cyan);
}

std::vector<RenderCase> all_cases() {
    std::vector<RenderCase> all(std::begin(cases), std::end(cases));
    const char* pal8_names[4] = {"TexturePal8Palette1555", "TexturePal8Palette565",
                                 "TexturePal8Palette4444", "TexturePal8Palette8888"};
    for (std::uint32_t f = 0; f < 4; ++f)
        all.push_back({pal8_names[f], [f](Scene& s) { pal8_case(s, f); }});
    all.push_back({"TextureVq", vq_case});
    all.push_back({"MipmapLevelsBySize", [](Scene& s) { mip_case(s, true); }});
    all.push_back({"MipmapsSwitchedOff", [](Scene& s) { mip_case(s, false); }});
    const char* shading_names[4] = {"ShadingDecal", "ShadingModulate", "ShadingDecalAlpha",
                                    "ShadingModulateAlpha"};
    for (std::uint32_t i = 0; i < 4; ++i)
        all.push_back({shading_names[i], [i](Scene& s) { shading_case(s, i); }});
    all.push_back({"TranslucentSortedBackToFront", translucent_case});
    all.push_back({"TranslucentEqualDepthsKeepListOrder", translucent_equal_depth_case});
    all.push_back({"PunchThroughHoles", punch_through_case});
    all.push_back({"ModifierVolumeShadowsAffectedStrip",
                   [](Scene& s) { modifier_volume_case(s, list_opaque_modvol, nullptr); }});
    all.push_back({"TranslucentModifierVolumeHasNoEffect",
                   [](Scene& s) { modifier_volume_case(s, list_translucent_modvol, nullptr); }});
    all.push_back({"ModifierVolumesBeforeTranslucentStrips", [](Scene& s) {
                       modifier_volume_case(s, list_opaque_modvol, nullptr, true);
                   }});
    all.push_back({"ModifierVolumesSwitchedOff", [](Scene& s) {
                       modifier_volume_case(s, list_opaque_modvol, "KORVID_NO_MODVOL");
                   }});
    const char* fog_names[4] = {"FogTable", "FogPerVertex", "FogNone", "FogTableMode2"};
    for (std::uint32_t m = 0; m < 4; ++m)
        all.push_back({fog_names[m], [m](Scene& s) { fog_case(s, m, nullptr); }});
    all.push_back({"FogSwitchedOff", [](Scene& s) { fog_case(s, 0, "KORVID_NO_FOG"); }});
    all.push_back({"UserClipInside", [](Scene& s) { user_clip_case(s, 2, nullptr); }});
    all.push_back({"UserClipOutside", [](Scene& s) { user_clip_case(s, 3, nullptr); }});
    all.push_back({"TileClipSwitchedOff",
                   [](Scene& s) { user_clip_case(s, 2, "KORVID_NO_TILE_CLIP"); }});
    all.push_back({"BackgroundPlane", background_case});
    const char* depth_names[8] = {"DepthNever",   "DepthLess",     "DepthEqual",
                                  "DepthLessOrEqual", "DepthGreater", "DepthNotEqual",
                                  "DepthGreaterOrEqual", "DepthAlways"};
    for (std::uint32_t m = 0; m < 8; ++m)
        all.push_back({depth_names[m], [m](Scene& s) { depth_case(s, m); }});
    const char* culling_names[4] = {"CullingNone", "CullingSmall", "CullingFront", "CullingBack"};
    for (std::uint32_t m = 0; m < 4; ++m)
        all.push_back({culling_names[m], [m](Scene& s) { culling_case(s, m); }});
    return all;
}

class RenderFixture : public VkTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderFixture, MatchesTheConsolesRules) {
    Scene scene{vram, palette_ram, params};
    GetParam().build(scene);
    ASSERT_TRUE(start());
    renderer.set_memory(vram.data(), vram.size(), palette_ram.data(), scene.palette_format);
    list.clear();
    list.parse(scene.ta.words.data(), scene.ta.words.size());
    if (!scene.regs.empty()) {
        ASSERT_TRUE(list.add_background(scene.regs.data(), vram.data(), vram.size()));
    }
    if (scene.env) setenv(scene.env, "0", 1);
    const bool rendered = render_list();
    if (scene.env) unsetenv(scene.env);
    ASSERT_TRUE(rendered) << target.error;
    for (const Probe& p : scene.probes)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.expected, p.tolerance)) << "at (" << p.x << ", " << p.y << ")";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderFixture, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<RenderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvid::render::vk::test

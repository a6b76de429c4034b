// Modifier volumes beyond a single inside volume: toggling faces, faces behind the surface,
// overlapping volumes, outside volumes and the instructions that do not close a volume. Each
// probe's shadow comes from a model of the console's stencil passes written out here, run on
// the same volumes: whether each face lies in front of the surface, which pass its group takes,
// and what closing an inside or an outside volume does to the two low stencil bits.

#include <cmath>
#include <vector>

#include "tests/render/vk/texels.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::render::vk::test {
namespace {

// An axis-aligned quad of a volume, sent as two triangles, at depth z (1/w).
struct Face {
    float x0, y0, x1, y1, z;
    bool covers(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The triangles of one modifier-volume global parameter.
struct Group {
    std::uint32_t instruction;  // 0 none, 1 closes an inside volume, 2 an outside one
    bool volume_flag;
    std::vector<Face> faces;
};

struct Probe {
    std::uint32_t x, y;
};

struct VolumeCase {
    const char* name;
    std::vector<Group> groups;
    bool shadows_some = true;  // the model darkens at least one probe
};

void PrintTo(const VolumeCase& row, std::ostream* os) {
    *os << row.name;
}

// Both halves of the screen are white strips at this depth; only the left one is affected by
// modifier volumes.
constexpr float kSurface = 0.5f;
constexpr float kAffectedRight = 320;

// A face closing a volume that marks nothing itself: it lies behind the surface, in a corner.
const Face kBehindInCorner{0, 460, 10, 470, 0.25f};

// Whether the pixel at (x, y) ends up darkened.
bool shadowed(const VolumeCase& c, std::uint32_t px, std::uint32_t py) {
    const float x = float(px) + 0.5f, y = float(py) + 0.5f;
    std::uint32_t stencil = x < kAffectedRight ? 0x80 : 0;
    std::size_t start = 0;
    bool new_volume = true;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
        const Group& group = c.groups[g];
        if (new_volume) {
            start = g;
            new_volume = false;
        }
        // Faces in front of the surface toggle bit 1, or set it for a group with an
        // instruction and no volume flag.
        const bool sets = group.instruction != 0 && !group.volume_flag;
        for (const Face& f : group.faces) {
            if (!f.covers(x, y) || !(f.z > kSurface)) continue;
            stencil = sets ? stencil | 2 : stencil ^ 2;
        }
        if (group.instruction != 1 && group.instruction != 2) continue;
        // Closing, over every face of the volume whatever its depth: an inside volume makes the
        // low bits 01 where either was set and 00 elsewhere; an outside volume keeps 01 only
        // where they were exactly 01.
        for (std::size_t v = start; v <= g; ++v) {
            for (const Face& f : c.groups[v].faces) {
                if (!f.covers(x, y)) continue;
                const std::uint32_t low = stencil & 3;
                const bool keep = group.instruction == 1 ? low != 0 : low == 1;
                stencil = (stencil & ~3u) | (keep ? 1u : 0u);
            }
        }
        new_volume = true;
    }
    return (stencil & 0x81) == 0x81;
}

// Pixel centres 10 or more away from every face's edge, over both halves of the screen.
const std::vector<Probe> kGrid = [] {
    std::vector<Probe> probes;
    for (std::uint32_t y = 30; y < 420; y += 20)
        for (std::uint32_t x = 30; x < 420; x += 20) probes.push_back({x, y});
    return probes;
}();

class ModifierVolumes : public VkTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(ModifierVolumes, ShadowWhereTheStencilPassesLeaveIt) {
    const VolumeCase& c = GetParam();
    ASSERT_TRUE(start());
    params.shadow_scale = 0x80 / 256.0f;
    TaBuilder ta;
    TaBuilder::Polygon affected{.isp = isp_word(7)};
    affected.modvol_affected = true;
    flat_quad(ta, affected, 0, 0, kAffectedRight, 480, kSurface, 0xFFFFFFFF);
    flat_quad(ta, {.isp = isp_word(7)}, kAffectedRight, 0, 640, 480, kSurface, 0xFFFFFFFF);
    ta.end_of_list();
    for (const Group& g : c.groups) {
        ta.modvol_global(list_opaque_modvol, g.instruction << 29, g.volume_flag);
        for (std::size_t i = 0; i < g.faces.size(); ++i) {
            const Face& f = g.faces[i];
            ta.modvol_triangle(
                {.a = {f.x0, f.y0, f.z}, .b = {f.x1, f.y0, f.z}, .c = {f.x0, f.y1, f.z}});
            ta.modvol_triangle(
                {.a = {f.x1, f.y0, f.z}, .b = {f.x1, f.y1, f.z}, .c = {f.x0, f.y1, f.z}},
                i + 1 == g.faces.size());
        }
    }
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;

    // The shadow quad blends black at alpha 1 - shadow scale over the white surface.
    const float a = 1.0f - params.shadow_scale;
    const int dark = int(std::lround((1.0f - a) * 255.0f));
    const Rgba shadow{dark, dark, dark, int(std::lround((a * a + (1.0f - a)) * 255.0f))};
    bool any_shadowed = false, any_lit = false;
    for (const Probe& p : kGrid) {
        const bool dark_here = shadowed(c, p.x, p.y);
        (dark_here ? any_shadowed : any_lit) = true;
        const Rgba expected = dark_here ? shadow : Rgba{255, 255, 255, 255};
        EXPECT_TRUE(near(pixel(p.x, p.y), expected, 1))
            << "at (" << p.x << ", " << p.y << "), " << (dark_here ? "shadowed" : "lit");
    }
    EXPECT_TRUE(any_lit);
    EXPECT_EQ(any_shadowed, c.shadows_some);
}

const VolumeCase kCases[] = {
    {
        "two front faces of one volume cancel",
        {{0, false, {{40, 40, 200, 200, 1}}},
         {0, false, {{120, 120, 400, 280, 1}}},
         {1, false, {kBehindInCorner}}},
    },
    {
        "a volume around the surface shadows it and one in front of it does not",
        {{0, false, {{40, 40, 140, 140, 1}, {160, 40, 260, 140, 1}}},
         {0, false, {{40, 40, 140, 140, 0.25f}, {160, 40, 260, 140, 0.75f}}},
         {1, false, {kBehindInCorner}}},
    },
    {
        "overlapping inside volumes add up",
        {{0, false, {{40, 40, 200, 200, 1}}},
         {1, false, {kBehindInCorner}},
         {0, false, {{120, 120, 280, 280, 1}, {100, 100, 240, 240, 1}}},
         {1, false, {kBehindInCorner}}},
    },
    {
        "an outside volume clears the shadow inside it",
        {{0, false, {{40, 40, 300, 300, 1}}},
         {1, false, {kBehindInCorner}},
         {0, false, {{160, 40, 400, 300, 1}}},
         {0, false, {{200, 100, 260, 200, 1}}},
         {2, false, {kBehindInCorner}}},
    },
    {"an outside volume alone",
     {{0, false, {{40, 40, 200, 200, 1}}}, {2, false, {kBehindInCorner}}},
     false},
    {
        "a closing group without the volume flag sets",
        {{1, false, {{40, 40, 200, 200, 1}, {120, 120, 280, 280, 1}}}},
    },
    {
        "a closing group with the volume flag toggles",
        {{1, true, {{40, 40, 200, 200, 1}, {120, 120, 280, 280, 1}}}},
    },
    {
        "instruction 3 does not close its volume",
        {{3, false, {{40, 40, 200, 200, 1}}},
         {0, false, {{40, 40, 200, 200, 1}, {120, 120, 280, 280, 1}}},
         {1, false, {kBehindInCorner}}},
    },
};

INSTANTIATE_TEST_SUITE_P(Volumes, ModifierVolumes, ::testing::ValuesIn(kCases),
                         korvid::test::RowName());

}  // namespace
}  // namespace korvid::render::vk::test

#pragma once

// Display lists for the framework's render passes, built from the TA words a game would send.

#include <cstdint>
#include <initializer_list>

#include "render/display_list/display_list.h"
#include "tests/support/render/ta_builder.h"

namespace lanterix::test {

using korvid::render::DisplayList;
using korvid::test::TaBuilder;

// Everything goes to the translucent list, where games draw their 2D.
class Scene {
public:
    // An axis-aligned sprite at one depth; textured when tcw is not 0.
    Scene& sprite(float x0, float y0, float x1, float y1, float z, std::uint32_t tcw = 0,
                  std::uint32_t tsp = 0, std::array<float, 4> uv = {0, 0, 0, 0}) {
        TaBuilder::Sprite s;
        s.list = korvid::render::list_translucent;
        s.textured = tcw != 0;
        s.tcw = tcw;
        s.tsp = tsp;
        TaBuilder::Quad q;
        q.a = {x0, y0, z};
        q.b = {x1, y0, z};
        q.c = {x1, y1, z};
        q.d = {x0, y1};
        q.uv_a = {uv[0], uv[1]};
        q.uv_b = {uv[2], uv[1]};
        q.uv_c = {uv[2], uv[3]};
        builder_.sprite_global(s).sprite(q);
        return *this;
    }

    // A triangle strip with one global parameter.
    Scene& polygon(const TaBuilder::Polygon& p, std::initializer_list<TaBuilder::Vertex> vertices) {
        TaBuilder::Polygon translucent = p;
        translucent.list = korvid::render::list_translucent;
        builder_.polygon(translucent).strip(vertices);
        return *this;
    }

    DisplayList list() const {
        TaBuilder b = builder_;
        b.end_of_list();
        DisplayList out;
        out.parse(b.words.data(), b.words.size());
        return out;
    }

private:
    TaBuilder builder_;
};

// The horizontal extent of a strip's vertices.
inline std::pair<float, float> x_extent(const DisplayList& list, std::size_t strip) {
    const korvid::render::Strip& s = list.lists[korvid::render::list_translucent].at(strip);
    float lo = list.vertices[s.first].x, hi = lo;
    for (std::uint32_t i = 1; i < s.count; ++i) {
        lo = std::min(lo, list.vertices[s.first + i].x);
        hi = std::max(hi, list.vertices[s.first + i].x);
    }
    return {lo, hi};
}

}  // namespace lanterix::test

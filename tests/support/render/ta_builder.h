/*
 * Appends TA parameters to a growing list of words, in units of eight words that pass through
 * unit(), and returns the builder so that calls can be chained. polygon() also keeps a copy of its
 * parameter, and vertex() chooses its layout from that copy, so a polygon has to be sent before
 * its vertices. Sprites and modifier volumes have fixed layouts and neither read nor change the
 * stored polygon. Parameters land in the stream in the order of the calls.
 */
#pragma once

// Builds TA parameter streams for tests: global parameters, vertices in the layout the current
// global parameter asks for, sprites, modifier volumes, user clips and ends of list, as the
// words a game would send to the TA FIFO.

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "render/display_list/display_list.h"

namespace korvid::test {

inline std::uint32_t float_word(float value) { return std::bit_cast<std::uint32_t>(value); }

// A 16-bit UV word: the upper halves of the two floats.
inline std::uint32_t uv16_word(float u, float v) {
    // Each half keeps the sign, the exponent and the top seven mantissa bits, and the rest is cut
    // off without rounding. For u = 0.5 (0x3F000000) and v = 1 (0x3F800000) the word is
    // 0x3F003F80.
    return (float_word(u) & 0xFFFF0000u) | (float_word(v) >> 16);
}

// Floating colour as the TA takes it: alpha, red, green, blue.
using FloatColour = std::array<float, 4>;

class TaBuilder {
public:
    using Unit = std::array<std::uint32_t, 8>;

    // A polygon global parameter (parameter type 4).
    struct Polygon {
        std::uint32_t list = render::list_opaque;
        std::uint32_t colour_type = render::pcw::colour_packed;
        bool textured = false;
        bool offset = false;
        bool gouraud = true;
        bool uv16 = false;
        bool two_volumes = false;
        bool modvol_affected = false;
        std::uint32_t clip_mode = 0;
        std::uint32_t isp = 0;
        std::uint32_t tsp = 0;
        std::uint32_t tcw = 0;
        std::uint32_t tsp1 = 0;  // volume 1, with two volumes
        std::uint32_t tcw1 = 0;
        // Face colours of intensity mode 1; the offset goes out only in the 64-byte form.
        FloatColour face_colour{1, 1, 1, 1};
        FloatColour face_offset{0, 0, 0, 0};

        std::uint32_t pcw() const {
            namespace p = render::pcw;
            // Shifts bind tighter than |, so each field is placed before it is merged. The masks
            // keep an oversized list, clip mode or colour type from spilling into neighbouring
            // fields.
            return p::type_polygon << p::type_shift | (list & 7) << p::list_shift |
                   (clip_mode & 3) << p::clip_shift | (modvol_affected ? p::modvol_affected : 0) |
                   (two_volumes ? p::two_volumes : 0) | (colour_type & 3) << p::colour_shift |
                   (textured ? p::textured : 0) | (offset ? p::offset_colour : 0) |
                   (gouraud ? p::gouraud : 0) | (uv16 ? p::uv16 : 0);
        }
    };

    // One polygon vertex; which fields go out depends on the polygon in force.
    struct Vertex {
        float x = 0;
        float y = 0;
        float z = 1;
        float u = 0;
        float v = 0;
        std::uint32_t base = 0xFFFFFFFF;  // packed colours
        std::uint32_t offset = 0;
        FloatColour base_float{1, 1, 1, 1};  // floating colours
        FloatColour offset_float{0, 0, 0, 0};
        float intensity = 1;  // intensity modes
        float offset_intensity = 0;
        bool end_of_strip = false;
    };

    // A sprite global parameter (parameter type 5).
    struct Sprite {
        std::uint32_t list = render::list_opaque;
        bool textured = false;
        bool offset = false;
        std::uint32_t clip_mode = 0;
        std::uint32_t isp = 0;
        std::uint32_t tsp = 0;
        std::uint32_t tcw = 0;
        std::uint32_t base = 0xFFFFFFFF;
        std::uint32_t offset_colour = 0;

        std::uint32_t pcw() const {
            namespace p = render::pcw;
            // The 16-bit UV flag is set whatever the fields say, because sprite() packs its
            // texture coordinates in that form only.
            return p::type_sprite << p::type_shift | (list & 7) << p::list_shift |
                   (clip_mode & 3) << p::clip_shift | (textured ? p::textured : 0) |
                   (offset ? p::offset_colour : 0) | p::uv16;
        }
    };

    // A sprite's corners: A, B and C with texture coordinates, D without.
    struct Quad {
        std::array<float, 3> a{}, b{}, c{};
        std::array<float, 2> d{};
        std::array<float, 2> uv_a{}, uv_b{}, uv_c{};
    };

    struct Triangle {
        std::array<float, 3> a{}, b{}, c{};
    };

    std::vector<std::uint32_t> words;

    // Appending whole units keeps the stream a multiple of eight words, so the next parameter
    // starts on a 32-byte boundary of the stream.
    TaBuilder& unit(const Unit& u) {
        words.insert(words.end(), u.begin(), u.end());
        return *this;
    }

    // Parameter type 0 is the end of list, so an all-zero unit is enough.
    TaBuilder& end_of_list() { return unit({0, 0, 0, 0, 0, 0, 0, 0}); }

    // A user tile clip in 32-pixel tiles: columns x0..x1 and rows y0..y1 inclusive.
    TaBuilder& user_clip(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        // The bounds fill the last four words. A full 640x480 screen is 20 by 15 tiles, given as
        // 0, 0, 19, 14.
        return unit({render::pcw::type_user_clip << render::pcw::type_shift, 0, 0, 0, x0, y0, x1,
                     y1});
    }

    TaBuilder& object_list_set() {
        return unit({render::pcw::type_object_list_set << render::pcw::type_shift, 0, 0, 0, 0, 0,
                     0, 0});
    }

    TaBuilder& polygon(const Polygon& p) {
        // Stays in force for later vertex() calls until the next polygon(). Before the first one,
        // vertex() works from the defaults of Polygon.
        polygon_ = p;
        Unit first{p.pcw(), p.isp, p.tsp, p.tcw, 0, 0, 0, 0};
        if (p.two_volumes) {
            first[4] = p.tsp1;
            first[5] = p.tcw1;
        }
        // Only this mode sends face colours. The mode that reuses the previous ones sends none
        // here, though vertex() writes intensities for both.
        const bool intensity = p.colour_type == render::pcw::colour_intensity;
        // Decides where the face colours go. With texture and offset, or with two volumes, they
        // move to a second unit, making 16 words; two volumes already use words 4 and 5 of the
        // first. An untextured intensity polygon stays at 8 words even with offset set, and its
        // face_offset is not sent.
        const bool long_form = (p.textured && p.offset) || p.two_volumes;
        if (intensity && !long_form) {
            for (int i = 0; i < 4; ++i) first[4 + i] = float_word(p.face_colour[i]);
        }
        unit(first);
        if (intensity && long_form) {
            Unit second{};
            for (int i = 0; i < 4; ++i) {
                second[i] = float_word(p.face_colour[i]);
                second[4 + i] = float_word(p.face_offset[i]);
            }
            unit(second);
        }
        return *this;
    }

    TaBuilder& vertex(const Vertex& v) {
        namespace pc = render::pcw;
        const Polygon& p = polygon_;
        Unit first{vertex_pcw(v.end_of_strip), float_word(v.x), float_word(v.y), float_word(v.z),
                   0, 0, 0, 0};
        Unit second{};
        // A vertex takes 16 words only when it is textured and has either floating colours or two
        // volumes; otherwise it takes 8.
        bool two_units = false;
        const bool intensity = p.colour_type == pc::colour_intensity ||
                               p.colour_type == pc::colour_intensity_prev;
        if (p.textured) {
            if (p.uv16) {
                // Both coordinates share word 4 and word 5 stays zero, so the colours remain in
                // words 6 and 7 in either UV form.
                first[4] = uv16_word(v.u, v.v);
            } else {
                first[4] = float_word(v.u);
                first[5] = float_word(v.v);
            }
            // Two floating colours need eight words, more than the two left after the coordinates,
            // so they fill the second unit and words 6 and 7 stay zero.
            if (p.colour_type == pc::colour_float && !p.two_volumes) {
                two_units = true;
                for (int i = 0; i < 4; ++i) {
                    second[i] = float_word(v.base_float[i]);
                    second[4 + i] = float_word(v.offset_float[i]);
                }
            } else if (intensity) {
                first[6] = float_word(v.intensity);
                first[7] = float_word(v.offset_intensity);
            } else {
                first[6] = v.base;
                first[7] = v.offset;
            }
            if (p.two_volumes) two_units = true;  // volume 1 in the second unit, left zero
        } else if (p.colour_type == pc::colour_float) {
            // Without texture coordinates the four components fit in words 4 to 7. No room is left
            // for offset_float, which is not sent.
            for (int i = 0; i < 4; ++i) first[4 + i] = float_word(v.base_float[i]);
        } else if (p.two_volumes) {
            // Words 4 and 5 are the colours of volumes 0 and 1. Both get the same value, so the
            // vertex looks alike inside and outside the volume as far as its own colour goes.
            first[4] = intensity ? float_word(v.intensity) : v.base;
            first[5] = intensity ? float_word(v.intensity) : v.base;
        } else if (intensity) {
            first[6] = float_word(v.intensity);
            first[7] = float_word(v.offset_intensity);
        } else {
            first[6] = v.base;
            first[7] = v.offset;
        }
        unit(first);
        if (two_units) unit(second);
        return *this;
    }

    // Vertices of one strip; the last one ends it.
    TaBuilder& strip(std::initializer_list<Vertex> vertices) {
        std::size_t i = 0;
        // Each vertex is taken by copy so its flag can be set here, overriding what the caller
        // gave. With three vertices i reaches 3 only on the last; an empty list appends nothing.
        for (Vertex v : vertices) {
            v.end_of_strip = ++i == vertices.size();
            vertex(v);
        }
        return *this;
    }

    TaBuilder& sprite_global(const Sprite& s) {
        // The colours travel in the global parameter because the sprite's vertex data has no place
        // for them.
        return unit({s.pcw(), s.isp, s.tsp, s.tcw, s.base, s.offset_colour, 0, 0});
    }

    TaBuilder& sprite(const Quad& q) {
        // Each quad is a strip of its own, so the end flag is always set. The corners run on
        // across the unit boundary: C's x is the last word here, and its y and z open the next
        // unit.
        unit({vertex_pcw(true), float_word(q.a[0]), float_word(q.a[1]), float_word(q.a[2]),
              float_word(q.b[0]), float_word(q.b[1]), float_word(q.b[2]), float_word(q.c[0])});
        return unit({float_word(q.c[1]), float_word(q.c[2]), float_word(q.d[0]),
                     float_word(q.d[1]), 0, uv16_word(q.uv_a[0], q.uv_a[1]),
                     uv16_word(q.uv_b[0], q.uv_b[1]), uv16_word(q.uv_c[0], q.uv_c[1])});
    }

    // A modifier-volume global parameter in list 1 (opaque) or 3 (translucent).
    TaBuilder& modvol_global(std::uint32_t list, std::uint32_t isp, bool volume_flag = false) {
        namespace pc = render::pcw;
        // The list number is what makes this polygon parameter a modifier volume. volume_flag sets
        // the same control bit that two_volumes sets for an ordinary polygon.
        return unit({pc::type_polygon << pc::type_shift | (list & 7) << pc::list_shift |
                         (volume_flag ? pc::two_volumes : 0),
                     isp, 0, 0, 0, 0, 0, 0});
    }

    TaBuilder& modvol_triangle(const Triangle& t, bool last = false) {
        // Nine coordinates follow the control word, so C is split across the two units as in
        // sprite(), and six zero words pad the second.
        unit({vertex_pcw(last), float_word(t.a[0]), float_word(t.a[1]), float_word(t.a[2]),
              float_word(t.b[0]), float_word(t.b[1]), float_word(t.b[2]), float_word(t.c[0])});
        return unit({float_word(t.c[1]), float_word(t.c[2]), 0, 0, 0, 0, 0, 0});
    }

private:
    static std::uint32_t vertex_pcw(bool end_of_strip) {
        return render::pcw::type_vertex << render::pcw::type_shift |
               (end_of_strip ? render::pcw::end_of_strip : 0);
    }

    Polygon polygon_;
};

}  // namespace korvid::test

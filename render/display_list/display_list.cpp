/*
 * Turns the tile accelerator's stream of 32-byte units into strips, vertices with resolved
 * colours, and modifier-volume triangles. A unit either completes a parameter whose first half is
 * waiting or is dispatched by its type. Global parameters load `strip` and the colour state, which
 * the vertex units after them draw on. Vertices go into one shared array, and strips refer to them
 * by index. State carries over between parse() calls, so units must arrive in stream order, with
 * clear() before a new render.
 */
#include "render/display_list/display_list.h"

#include <algorithm>
#include <bit>

namespace korvid::render {

namespace {

float as_float(std::uint32_t word) { return std::bit_cast<float>(word); }

// A 16-bit UV word: U in the upper half, V in the lower, each the upper half of a float.
float uv16_u(std::uint32_t word) { return as_float(word & 0xFFFF0000u); }
float uv16_v(std::uint32_t word) { return as_float(word << 16); }

// trunc(value + 0.5) clamped to 0..255, decided in float so NaN and huge values stay defined.
std::uint32_t to_byte(float value) {
    const float rounded = value + 0.5f;
    // Written as a negation so that NaN, which fails the comparison, gives 0. An input of 127.5
    // becomes 128.
    if (!(rounded >= 1.0f)) return 0;
    if (rounded >= 255.0f) return 255;
    return static_cast<std::uint32_t>(rounded);
}

std::uint32_t pack_words(const std::uint32_t* argb) {
    return pack_float_colour(as_float(argb[0]), as_float(argb[1]), as_float(argb[2]),
                             as_float(argb[3]));
}

// Corners A, B and C of a 64-byte sprite or modifier-volume triangle: A and B in the first
// unit's words 1-6, C split across the two units.
void read_corners(const std::uint32_t* first, const std::uint32_t* second, float (&x)[3],
                  float (&y)[3], float (&z)[3]) {
    const std::uint32_t words[9] = {first[1], first[2], first[3],  first[4], first[5],
                                    first[6], first[7], second[0], second[1]};
    for (int i = 0; i < 3; ++i) {
        x[i] = as_float(words[3 * i]);
        y[i] = as_float(words[3 * i + 1]);
        z[i] = as_float(words[3 * i + 2]);
    }
}

std::uint32_t param_type(std::uint32_t word) { return word >> pcw::type_shift; }
std::uint32_t colour_type(std::uint32_t word) { return (word >> pcw::colour_shift) & 3; }

}  // namespace

// For example, alpha 1, red 0.5 and no green or blue give 0xFF800000.
std::uint32_t pack_float_colour(float a, float r, float g, float b) {
    return to_byte(a * 255.0f) << 24 | to_byte(r * 255.0f) << 16 | to_byte(g * 255.0f) << 8 |
           to_byte(b * 255.0f);
}

// An intensity of 0.5 turns 0xFF804020 into 0xFF402010; one above 1 saturates each colour channel
// at 255 through to_byte.
std::uint32_t scale_colour(std::uint32_t argb, float intensity) {
    auto channel = [&](unsigned shift) {
        const float c = static_cast<float>((argb >> shift) & 0xFF);
        return to_byte(c / 255.0f * intensity * 255.0f) << shift;
    };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// The parser members are not in the initialiser list, so a copy starts with their defaults,
// including a volume_count of 0.
DisplayList::DisplayList(const DisplayList& other)
    : vertices(other.vertices), lists(other.lists), modvols(other.modvols) {}

DisplayList& DisplayList::operator=(const DisplayList& other) {
    if (this != &other) {
        vertices = other.vertices;
        for (std::uint32_t i = 0; i < list_type_count; ++i) lists[i] = other.lists[i];
        modvols = other.modvols;
    }
    return *this;
}

void DisplayList::clear() {
    vertices.clear();
    for (auto& list : lists) list.clear();
    modvols.clear();
    reset_parser();
}

void DisplayList::reset_parser() {
    current_list = no_list;
    strip = Strip{};
    polygon_open = false;
    user_clip_x0 = 0;
    user_clip_y0 = 0;
    user_clip_x1 = 1280;
    user_clip_y1 = 480;
    // Forgets a half-received parameter, so that the next unit is read as the start of a new one.
    pending = pending_none;
    first_half = {};
    face_colour = 0xFFFFFFFF;
    face_offset = 0;
    sprite_base = 0xFFFFFFFF;
    sprite_offset = 0;
    sprite_open = false;
}

void DisplayList::parse(const std::uint32_t* words, std::size_t count) {
    for (std::size_t i = 0; i + 8 <= count; i += 8) parse_unit(words + i);
}

// Fewer than three vertices make no triangle, so such a strip is dropped, though its vertices stay
// in the array unused. The control words in `strip` are kept on purpose: the next vertex may start
// another strip under the same global parameter.
void DisplayList::close_strip() {
    if (strip.count >= 3 && current_list < list_type_count) lists[current_list].push_back(strip);
    strip.count = 0;
    strip.first = static_cast<std::uint32_t>(vertices.size());
}

void DisplayList::parse_unit(const std::uint32_t* unit) {
    // This must come before the type dispatch: a second half has no control word, and its first
    // word is plain data that could look like any type.
    if (pending != pending_none) {
        const std::uint32_t kind = pending;
        pending = pending_none;
        switch (kind) {
        case pending_face_colours:
            face_colour = pack_words(unit);
            // With two volumes the last four words are not an offset colour, so none is taken from
            // them.
            face_offset = (strip.pcw & pcw::two_volumes) ? 0 : pack_words(unit + 4);
            break;
        case pending_vertex: add_vertex(first_half.data(), true, unit); break;
        case pending_sprite: add_sprite(first_half.data(), unit); break;
        case pending_modvol: add_modvol_triangle(first_half.data(), unit); break;
        }
        return;
    }

    switch (param_type(unit[0])) {
    case pcw::type_end_of_list:
        // A strip left without its end bit is still kept here if it has three vertices. Clearing
        // current_list lets the next global parameter choose a new list.
        close_strip();
        sprite_open = false;
        polygon_open = false;
        current_list = no_list;
        break;
    case pcw::type_user_clip:
        // The rectangle comes in 32-pixel tiles with inclusive last tiles, hence the added 32:
        // tiles 19 and 14 give 640 and 480. It affects polygons begun later, because begin_polygon
        // copies it into the strip.
        user_clip_x0 = static_cast<std::uint16_t>((unit[4] & 0x3F) * 32);
        user_clip_y0 = static_cast<std::uint16_t>((unit[5] & 0x1F) * 32);
        user_clip_x1 = static_cast<std::uint16_t>((unit[6] & 0x3F) * 32 + 32);
        user_clip_y1 = static_cast<std::uint16_t>((unit[7] & 0x1F) * 32 + 32);
        break;
    case pcw::type_polygon:
    case pcw::type_sprite: begin_polygon(unit); break;
    case pcw::type_vertex: {
        // Without an accepted global parameter there is nothing to draw with, so the vertex is
        // ignored.
        if (!polygon_open && !sprite_open) break;
        const std::uint32_t flags = strip.pcw;
        std::uint32_t wait = pending_none;
        // The list is tested first because in a modifier-volume list the texture and colour bits
        // have no say in the vertex size. Otherwise sprites, and textured vertices with two
        // volumes or float colours, take 64 bytes.
        if (current_list == list_opaque_modvol || current_list == list_translucent_modvol) {
            wait = pending_modvol;
        } else if (sprite_open) {
            wait = pending_sprite;
        } else if ((flags & pcw::textured) &&
                   ((flags & pcw::two_volumes) || colour_type(flags) == pcw::colour_float)) {
            wait = pending_vertex;
        }
        if (wait == pending_none) {
            add_vertex(unit, false, nullptr);
        } else {
            // Copied rather than pointed to, since the second half may arrive in a later parse()
            // call from another buffer.
            for (int i = 0; i < 8; ++i) first_half[i] = unit[i];
            pending = wait;
        }
        break;
    }
    default: break;  // object list sets and reserved types
    }
}

void DisplayList::begin_polygon(const std::uint32_t* unit) {
    // The old strip must be filed before its control words are overwritten below.
    close_strip();
    polygon_open = false;

    const std::uint32_t word0 = unit[0];
    // Just the first global parameter after an end of list picks the list; the list bits of later
    // ones are ignored. For an invalid type nothing is left open, so the vertices that follow are
    // skipped.
    if (current_list == no_list) {
        const std::uint32_t type = (word0 >> pcw::list_shift) & 7;
        if (type >= list_type_count) return;
        current_list = type;
    }

    strip = Strip{};
    strip.pcw = word0;
    strip.isp = unit[1];
    strip.tsp = unit[2];
    strip.tcw = unit[3];
    strip.clip_mode = (word0 >> pcw::clip_shift) & 3;
    strip.clip_x0 = user_clip_x0;
    strip.clip_y0 = user_clip_y0;
    strip.clip_x1 = user_clip_x1;
    strip.clip_y1 = user_clip_y1;
    strip.first = static_cast<std::uint32_t>(vertices.size());

    if (param_type(word0) == pcw::type_sprite) {
        // The corners go out as D, C, A, B, which turns the quad over: the culling modes swap.
        strip.isp ^= 1u << 27;
        // Sprite vertices carry no colours of their own, so these two serve each sprite until the
        // next sprite parameter.
        sprite_base = unit[4];
        sprite_offset = unit[5];
        sprite_open = true;
        return;
    }

    sprite_open = false;
    if (current_list == list_opaque_modvol || current_list == list_translucent_modvol) {
        polygon_open = true;
        // Triangles are stamped with this number, which tells the volumes apart once they share
        // one array.
        ++volume_count;
        volume_flag = static_cast<std::uint8_t>((word0 >> 6) & 1);
        volume_translucent = current_list == list_translucent_modvol ? 1 : 0;
        return;
    }

    if (word0 & pcw::two_volumes) {
        strip.tsp1 = unit[4];
        strip.tcw1 = unit[5];
    }
    // Colour type 3 skips this block and so reuses the face colours of an earlier polygon. In the
    // long form they fill the next unit; in the short form the base colour sits in words 4 to 7
    // and there is no offset colour.
    if (colour_type(word0) == pcw::colour_intensity) {
        const bool long_form = ((word0 & pcw::textured) && (word0 & pcw::offset_colour)) ||
                               (word0 & pcw::two_volumes);
        if (long_form) {
            pending = pending_face_colours;
        } else {
            face_colour = pack_words(unit + 4);
            face_offset = 0;
        }
    }
    polygon_open = true;
}

void DisplayList::add_vertex(const std::uint32_t* first, bool has_second,
                             const std::uint32_t* second) {
    const std::uint32_t flags = strip.pcw;
    TaVertex vertex;
    vertex.x = as_float(first[1]);
    vertex.y = as_float(first[2]);
    vertex.z = as_float(first[3]);

    // The base colour or intensity is word 6, after the texture coordinates. Untextured two-volume
    // vertices have it in word 4 instead.
    std::uint32_t index = 6;
    bool take_offset = false;
    if (flags & pcw::textured) {
        if (flags & pcw::uv16) {
            vertex.u = uv16_u(first[4]);
            vertex.v = uv16_v(first[4]);
        } else {
            vertex.u = as_float(first[4]);
            vertex.v = as_float(first[5]);
        }
        take_offset = (flags & pcw::offset_colour) != 0;
    } else {
        if (flags & pcw::two_volumes) index = 4;
        take_offset = (flags & pcw::offset_colour) && !(flags & pcw::two_volumes);
    }

    switch (colour_type(flags)) {
    case pcw::colour_packed:
        vertex.base = first[index];
        vertex.offset = take_offset ? first[7] : 0;
        break;
    case pcw::colour_float:
        // Float colours take four words each. Textured vertices hold them in the second unit;
        // untextured ones have room for the base colour alone, in words 4 to 7.
        if (has_second && second) {
            vertex.base = pack_words(second);
            vertex.offset = (flags & pcw::offset_colour) ? pack_words(second + 4) : 0;
        } else {
            vertex.base = pack_words(first + 4);
            vertex.offset = 0;
        }
        break;
    // Both intensity types land here and scale whichever face colours were set last.
    default:
        vertex.base = scale_colour(face_colour, as_float(first[index]));
        vertex.offset = take_offset ? scale_colour(face_offset, as_float(first[index + 1])) : 0;
        break;
    }

    vertices.push_back(vertex);
    ++strip.count;
    // Further vertices may follow without a new global parameter; they start a fresh strip with
    // the same control words.
    if (first[0] & pcw::end_of_strip) close_strip();
}

// The stream gives D's x and y but not its depth or texture coordinates, which are worked out from
// the other three corners. One call emits a whole four-vertex strip, without waiting for an end
// bit.
void DisplayList::add_sprite(const std::uint32_t* first, const std::uint32_t* second) {
    const bool textured = (strip.pcw & pcw::textured) != 0;
    float x[3], y[3], z[3];
    read_corners(first, second, x, y, z);
    TaVertex a, b, c, d;
    a.x = x[0], a.y = y[0], a.z = z[0];
    b.x = x[1], b.y = y[1], b.z = z[1];
    c.x = x[2], c.y = y[2], c.z = z[2];
    d.x = as_float(second[2]);
    d.y = as_float(second[3]);

    for (TaVertex* corner : {&a, &b, &c, &d}) {
        corner->base = sprite_base;
        corner->offset = textured ? sprite_offset : 0;
    }
    if (textured) {
        a.u = uv16_u(second[5]);
        a.v = uv16_v(second[5]);
        b.u = uv16_u(second[6]);
        b.v = uv16_v(second[6]);
        c.u = uv16_u(second[7]);
        c.v = uv16_v(second[7]);
    }

    // D lies on the plane through A, B and C: D = A + (B - A) s + (C - A) t.
    const float e1x = b.x - a.x, e1y = b.y - a.y;
    const float e2x = c.x - a.x, e2y = c.y - a.y;
    const float dx = d.x - a.x, dy = d.y - a.y;
    const float det = e2x * e1y - e2y * e1x;
    // A, B and C lie on one line on screen and define no plane, so D takes A's depth and its u and
    // v stay 0.
    if (det == 0.0f) {
        d.z = a.z;
    } else {
        // Cross products with B - A eliminate s. For A (0,0), B (10,0), C (10,20), D (0,20), det
        // is -200, t is 1 and s is -1, so D's depth is A + C - B.
        const float t = (dx * e1y - dy * e1x) / det;
        float s = 0.0f;
        // s is solved along an axis where B - A is not zero, to avoid dividing by 0. A nonzero det
        // means that at least one of the two differs from 0.
        if (e1x != 0.0f) {
            s = (dx - e2x * t) / e1x;
        } else if (e1y != 0.0f) {
            s = (dy - e2y * t) / e1y;
        }
        d.z = a.z + (b.z - a.z) * s + (c.z - a.z) * t;
        d.u = a.u + (b.u - a.u) * s + (c.u - a.u) * t;
        d.v = a.v + (b.v - a.v) * s + (c.v - a.v) * t;
    }

    strip.first = static_cast<std::uint32_t>(vertices.size());
    strip.count = 4;
    // The corners run round the quad, but a strip must zigzag: D, C, A, B gives triangles DCA and
    // CAB, which share the edge CA.
    vertices.push_back(d);
    vertices.push_back(c);
    vertices.push_back(a);
    vertices.push_back(b);
    if (current_list < list_type_count) lists[current_list].push_back(strip);
    // The strip is already filed, so a zero count keeps close_strip from adding it again, while
    // its control words remain for the next sprite.
    strip.count = 0;
}

// Triangles go to modvols and strip.count stays 0, so close_strip files nothing for a modifier
// volume.
void DisplayList::add_modvol_triangle(const std::uint32_t* first, const std::uint32_t* second) {
    ModVolTriangle triangle;
    read_corners(first, second, triangle.x, triangle.y, triangle.z);
    triangle.isp = strip.isp;
    triangle.volume = volume_count;
    triangle.volume_flag = volume_flag;
    triangle.translucent = volume_translucent;
    modvols.push_back(triangle);
}

bool strip_uv_out_of_range(const DisplayList& list, const Strip& strip) {
    // Allows 1/64 of slack at both ends, so 1.01 still counts as inside and 1.02 does not.
    constexpr float low = -1.0f / 64.0f;
    constexpr float high = 65.0f / 64.0f;
    const std::uint64_t size = list.vertices.size();
    const std::uint64_t begin = strip.first;
    // Added in 64 bits so that first + count cannot wrap. If first is already past the array, the
    // loop does not run and the answer is false.
    const std::uint64_t end = std::min<std::uint64_t>(begin + strip.count, size);
    for (std::uint64_t i = begin; i < end; ++i) {
        const TaVertex& v = list.vertices[i];
        if (v.u < low || v.u > high || v.v < low || v.v > high) return true;
    }
    return false;
}

}  // namespace korvid::render

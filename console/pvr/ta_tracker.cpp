/*
 * Follows the stream of 32-byte TA blocks closely enough to tell parameter headers from the second
 * halves of 64-byte items. ta_block first saves the raw words, then uses ta_state to decide
 * whether the block starts with a control word. Headers open a list and choose the vertex size,
 * vertices move between whole and half states, and an end-of-list block closes the list and calls
 * end_of_list. State carries over from block to block, so blocks must arrive in order, and
 * ta_reset returns the tracker to idle.
 */
#include "console/pvr/core.h"

namespace korvid::pvr {

namespace {

// Parameter control word fields.
constexpr std::uint32_t pcw_type_shift = 29;    // bits 29-31: parameter type
constexpr std::uint32_t pcw_list_shift = 24;    // bits 24-26: list type
constexpr std::uint32_t pcw_offset = 1u << 2;   // offset colour present
constexpr std::uint32_t pcw_texture = 1u << 3;  // textured
constexpr std::uint32_t pcw_col_shift = 4;      // bits 4-5: colour type
constexpr std::uint32_t pcw_volume = 1u << 6;   // two volumes

// Parameter types.
constexpr std::uint32_t para_end_of_list = 0;
constexpr std::uint32_t para_user_tile_clip = 1;
constexpr std::uint32_t para_object_list_set = 2;
constexpr std::uint32_t para_polygon = 4;
constexpr std::uint32_t para_sprite = 5;
constexpr std::uint32_t para_vertex = 7;

// Colour types.
constexpr std::uint32_t col_float = 1;
constexpr std::uint32_t col_intensity = 2;

// Tracker states.
enum State : std::uint32_t {
    // Zero is also the value ta_reset stores.
    idle = 0,           // no polygon open
    vertices32 = 1,     // polygon open, 32-byte vertices
    vertices64 = 2,     // polygon or sprite open, 64-byte vertices
    modvol = 3,         // modifier volume open
    // ta_block adds 1 to reach the 64-byte variant, so 1 and 2 as well as 4 and 5 must stay
    // neighbours.
    header_then32 = 4,  // second half of a 64-byte header, 32-byte vertices follow
    header_then64 = 5,  // second half of a 64-byte header, 64-byte vertices follow
    vertex64_half = 6,  // second half of a 64-byte vertex
    modvol_half = 7,    // second half of a modifier-volume triangle
};

// Colour or volume data lengthens a vertex only when it is textured: low byte 0x18, textured with
// float colour, gives 64 bytes, while 0x10 gives 32.
bool has_64_byte_vertices(std::uint32_t pcw) {
    std::uint32_t col = (pcw >> pcw_col_shift) & 3;
    return (pcw & pcw_texture) && (col == col_float || (pcw & pcw_volume));
}

// Only intensity colour can need the longer header. With one volume it also takes texture and
// offset colour, as in low byte 0x2C; with two volumes, 0x60 is enough.
bool has_64_byte_header(std::uint32_t pcw) {
    std::uint32_t col = (pcw >> pcw_col_shift) & 3;
    if (pcw & pcw_volume) return col == col_intensity;
    return (pcw & pcw_texture) && col == col_intensity && (pcw & pcw_offset);
}

}  // namespace

void Core::ta_block(const std::uint32_t* words) {
    ++ta_blocks;
    // Past the limit the words are lost, but tracking goes on, so list ends are still reported.
    if (ta_words.size() + 8 <= ta_word_limit) {
        ta_words.insert(ta_words.end(), words, words + 8);
    } else {
        ++ta_blocks_dropped;
    }

    // A second half has no control word. Decoding its data as one could end a list or open a
    // polygon by mistake, so these states return early.
    switch (ta_state) {
        case header_then32:
            ta_state = vertices32;
            return;
        case header_then64:
        case vertex64_half:
            ta_state = vertices64;
            return;
        case modvol_half:
            ta_state = modvol;
            return;
        default:
            break;
    }

    std::uint32_t pcw = words[0];
    std::uint32_t type = pcw >> pcw_type_shift;
    std::uint32_t field = (pcw >> pcw_list_shift) & 7;
    // Null when no list is open or its number has no counters.
    ListStats* stats = list_type < list_count ? &list_stats[list_type] : nullptr;

    switch (type) {
        case para_end_of_list: {
            // A list closed without any header still gets its end: the block's own list field then
            // names it.
            std::uint32_t list = list_type == list_none ? field : list_type;
            if (list < list_count) {
                ++list_stats[list].ends;
                if (end_of_list) end_of_list(list);
            }
            list_type = list_none;
            ta_state = idle;
            return;
        }
        case para_user_tile_clip:
        case para_object_list_set:
            if (stats) ++stats->parameters;
            return;
        case para_polygon: {
            // The first header fixes the list; the list fields of later headers are ignored until
            // it ends.
            if (list_type == list_none) list_type = field;
            // Looked up again, because the header may just have opened the list.
            stats = list_type < list_count ? &list_stats[list_type] : nullptr;
            if (stats) ++stats->parameters;
            // The modifier-volume lists, 1 and 3, are the odd ones among the five.
            if (list_type & 1) {
                if (stats) ++stats->modifier_volumes;
                ta_state = modvol;
                return;
            }
            if (stats) ++stats->polygons;
            std::uint32_t v = has_64_byte_vertices(pcw) ? 1 : 0;
            // A 64-byte header with 64-byte vertices gives 4 + 1 = header_then64; a short header
            // with them gives 1 + 1 = vertices64.
            ta_state = (has_64_byte_header(pcw) ? header_then32 : vertices32) + v;
            return;
        }
        case para_sprite:
            if (list_type == list_none) list_type = field;
            stats = list_type < list_count ? &list_stats[list_type] : nullptr;
            if (stats) {
                ++stats->sprites;
                ++stats->parameters;
            }
            // A sprite's header is a single block, but its vertex data takes two.
            ta_state = vertices64;
            return;
        case para_vertex:
            if (stats) {
                ++stats->vertices;
                ++stats->parameters;
            }
            // A 32-byte vertex is complete already, so vertices32 needs no change of state.
            if (ta_state == vertices64) {
                ta_state = vertex64_half;
            } else if (ta_state == modvol) {
                ta_state = modvol_half;
            } else if (ta_state == idle) {
                ++other_params;
            }
            return;
        default:
            ++other_params;
            return;
    }
}

}  // namespace korvid::pvr

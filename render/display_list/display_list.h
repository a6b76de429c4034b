#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvid::render {

// TA list types, as parameter control words number them; index into DisplayList::lists.
inline constexpr std::uint32_t list_opaque = 0;
inline constexpr std::uint32_t list_opaque_modvol = 1;
inline constexpr std::uint32_t list_translucent = 2;
inline constexpr std::uint32_t list_translucent_modvol = 3;
inline constexpr std::uint32_t list_punch_through = 4;
inline constexpr std::uint32_t list_type_count = 5;
inline constexpr std::uint32_t no_list = 5;

// Parameter control word fields.
namespace pcw {
inline constexpr std::uint32_t type_shift = 29;  // bits 31-29: parameter type
inline constexpr std::uint32_t end_of_strip = 1u << 28;
inline constexpr std::uint32_t list_shift = 24;  // bits 26-24: list type
inline constexpr std::uint32_t clip_shift = 16;  // bits 17-16: user clip mode
inline constexpr std::uint32_t modvol_affected = 1u << 7;
inline constexpr std::uint32_t two_volumes = 1u << 6;
inline constexpr std::uint32_t colour_shift = 4;  // bits 5-4: colour type
inline constexpr std::uint32_t textured = 1u << 3;
inline constexpr std::uint32_t offset_colour = 1u << 2;
inline constexpr std::uint32_t gouraud = 1u << 1;
inline constexpr std::uint32_t uv16 = 1u << 0;

inline constexpr std::uint32_t type_end_of_list = 0;
inline constexpr std::uint32_t type_user_clip = 1;
inline constexpr std::uint32_t type_object_list_set = 2;
inline constexpr std::uint32_t type_polygon = 4;  // also modifier-volume global parameters
inline constexpr std::uint32_t type_sprite = 5;
inline constexpr std::uint32_t type_vertex = 7;

inline constexpr std::uint32_t colour_packed = 0;
inline constexpr std::uint32_t colour_float = 1;
inline constexpr std::uint32_t colour_intensity = 2;       // face colour in the global parameter
inline constexpr std::uint32_t colour_intensity_prev = 3;  // face colour of the last such polygon
}  // namespace pcw

// One vertex as the TA received it: screen position in the 640x480 space, z = 1/w, colours
// already resolved to packed ARGB (alpha in bits 31-24, blue in bits 7-0).
struct TaVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float u = 0;
    float v = 0;
    std::uint32_t base = 0;
    std::uint32_t offset = 0;
};

// A triangle strip over vertices [first, first + count) sharing one global parameter.
struct Strip {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t pcw = 0;
    std::uint32_t isp = 0;  // for a sprite, with bit 27 inverted
    std::uint32_t tsp = 0;
    std::uint32_t tcw = 0;
    std::uint32_t tsp1 = 0xFFFFFFFF;  // volume 1's words; all ones without two volumes
    std::uint32_t tcw1 = 0xFFFFFFFF;
    std::uint32_t clip_mode = 0;  // 0 off, 2 draw inside, 3 draw outside the clip rectangle
    std::uint16_t clip_x0 = 0;    // user clip rectangle in pixels, right and bottom exclusive
    std::uint16_t clip_y0 = 0;
    std::uint16_t clip_x1 = 1280;
    std::uint16_t clip_y1 = 480;
};

// One modifier-volume triangle; corners A, B, C stored coordinate by coordinate.
struct ModVolTriangle {
    float x[3] = {};
    float y[3] = {};
    float z[3] = {};
    std::uint32_t isp = 0;
    std::uint32_t volume = 0;  // running number of the volume's global parameter
    std::uint8_t volume_flag = 0;
    std::uint8_t translucent = 0;  // 1 for the translucent modifier-volume list
};

// One render's parsed TA parameter stream. The parser is a state machine over 32-byte units;
// a 64-byte parameter waits in first_half for its second unit. The arrays keep their storage
// from render to render: clear() only resets their sizes.
class DisplayList {
public:
    std::vector<TaVertex> vertices;
    std::array<std::vector<Strip>, list_type_count> lists;  // lists 1 and 3 stay empty
    std::vector<ModVolTriangle> modvols;

    // Parser state.
    std::uint32_t current_list = no_list;
    Strip strip;
    bool polygon_open = false;
    std::uint32_t volume_count = 0;  // not reset by clear(): volume numbers keep growing
    std::uint8_t volume_flag = 0;
    std::uint8_t volume_translucent = 0;
    std::uint16_t user_clip_x0 = 0;
    std::uint16_t user_clip_y0 = 0;
    std::uint16_t user_clip_x1 = 1280;
    std::uint16_t user_clip_y1 = 480;
    std::uint32_t pending = pending_none;
    std::array<std::uint32_t, 8> first_half{};
    std::uint32_t face_colour = 0xFFFFFFFF;
    std::uint32_t face_offset = 0;
    std::uint32_t sprite_base = 0xFFFFFFFF;
    std::uint32_t sprite_offset = 0;
    bool sprite_open = false;

    // What `pending` awaits.
    static constexpr std::uint32_t pending_none = 0;
    static constexpr std::uint32_t pending_face_colours = 1;
    static constexpr std::uint32_t pending_vertex = 2;
    static constexpr std::uint32_t pending_sprite = 3;
    static constexpr std::uint32_t pending_modvol = 4;

    DisplayList() = default;
    // Copies carry the geometry only; the destination keeps its own parser state.
    DisplayList(const DisplayList& other);
    DisplayList& operator=(const DisplayList& other);

    // Empties the geometry (keeping storage) and resets the parser state.
    void clear();
    // Feeds whole 32-byte units; a trailing part of a unit is ignored. Successive calls continue
    // one stream.
    void parse(const std::uint32_t* words, std::size_t count);
    // One 32-byte unit of eight words.
    void parse_unit(const std::uint32_t* unit);
    // A polygon, modifier-volume or sprite global parameter (eight words).
    void begin_polygon(const std::uint32_t* unit);
    // One polygon vertex; `second` is read only when has_second.
    void add_vertex(const std::uint32_t* first, bool has_second, const std::uint32_t* second);
    void add_sprite(const std::uint32_t* first, const std::uint32_t* second);
    void add_modvol_triangle(const std::uint32_t* first, const std::uint32_t* second);

    // Puts the background plane that ISP_BACKGND_T points at in front of the opaque list.
    // `pvr_regs` is the PowerVR register block (2048 words); false, with the list untouched, when
    // an argument is missing or the plane's three words are all 0.
    bool add_background(const std::uint32_t* pvr_regs, const std::uint8_t* vram,
                        std::uint64_t vram_size);

private:
    void close_strip();
    void reset_parser();
};

// True when some vertex of the strip has u or v outside [-1/64, 65/64] (NaN counts as inside);
// the range is cut at the end of the vertex array.
bool strip_uv_out_of_range(const DisplayList& list, const Strip& strip);

// Float ARGB (each channel 0..1) to packed ARGB, with NaN and out-of-range values clamped.
std::uint32_t pack_float_colour(float a, float r, float g, float b);
// The face colour's red, green and blue scaled by an intensity; alpha kept.
std::uint32_t scale_colour(std::uint32_t argb, float intensity);

}  // namespace korvid::render

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lanterix::hud {

// Where an element is anchored when the picture is widened.
inline constexpr std::uint8_t anchor_auto = 0;     // by the position of its centre
inline constexpr std::uint8_t anchor_left = 1;     // squeezed towards x = 0
inline constexpr std::uint8_t anchor_center = 2;   // squeezed towards x = 320
inline constexpr std::uint8_t anchor_right = 3;    // squeezed towards x = 640
inline constexpr std::uint8_t anchor_stretch = 4;  // left alone, stretched with the picture

// x0, y0, x1, y1 in the console's 640x480 space.
using Rect = std::array<float, 4>;

// A correction of the automatic HUD detection for one element.
struct HudOverride {
    Rect rect{};  // a primitive matches when its bounding box's centre lies inside, bounds included
    std::vector<std::uint32_t> tcw;  // texture words of its primitives (0: untextured); empty: any
    std::uint8_t anchor = anchor_auto;
    bool full = false;  // may also claim primitives wider than the port's widest HUD piece
};

// One outline the HUD pass found, as the HUD editor shows it.
struct Box {
    Rect rect{};    // as drawn after the pass
    Rect source{};  // before correction: the space overrides are written in
    std::uint8_t anchor = anchor_auto;
    bool in_hud = false;  // false for other 2D pieces the editor may add
    std::int32_t override_index = -1;  // into the active override list; -1 for none
    std::vector<std::uint32_t> tcw;    // texture words of its primitives, each once
    // The generation of the active override list that `override_index` refers to: an edit made
    // after the list changed finds its entry again instead of trusting the index.
    std::uint64_t overrides_generation = 0;
};

// The HUD as one render showed it, handed to the HUD editor.
struct Snapshot {
    std::vector<Box> boxes;   // other 2D pieces, then HUD groups, then stretch overrides
    std::vector<Box> strips;  // one per HUD element primitive
    float aspect = 1.3333334f;
    bool edges = true;
    std::uint64_t frame = 0;
    std::size_t port_overrides = 0;
    std::size_t player_overrides = 0;
    bool unsaved = false;
    std::string status;
    std::string path;  // the player's overrides file
};

// What the HUD editor asks for on a box.
enum class Edit : std::uint8_t {
    cycle = 0,
    reset = 1,
    add = 2,
};

// "auto", "left", "center", "right", "stretch"; every unknown code is "auto".
const char* anchor_name(std::uint8_t code);
// The code of one of those five names (exact); false for any other text.
bool parse_anchor(const std::string& name, std::uint8_t& code);

}  // namespace lanterix::hud

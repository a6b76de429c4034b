#pragma once

#include <array>
#include <cstdint>

namespace tovask {

// One slot of the game's keyboard-and-mouse layout.
struct PresetSlot {
    std::uint32_t control;  // controller input, in the bindings file's order (a = 0 ... stick_right = 14)
    bool second;            // the second keyboard slot rather than the first
    std::uint32_t kind;     // 1 a key by its scan-code name, 4 a mouse button
    const char* name;
};

inline constexpr std::uint32_t preset_key = 1;
inline constexpr std::uint32_t preset_mouse = 4;

// Fire on the left mouse button and aim on the right, the stick on WASD, the D-pad and (in the
// second slot) the stick on the arrow keys. Every other slot is empty.
inline constexpr std::array<PresetSlot, 20> title_preset{{
    {0, false, preset_key, "Space"},
    {1, false, preset_key, "Left Shift"},
    {2, false, preset_mouse, "left"},
    {3, false, preset_key, "Q"},
    {4, false, preset_key, "Return"},
    {5, false, preset_key, "Up"},
    {6, false, preset_key, "Down"},
    {7, false, preset_key, "Left"},
    {8, false, preset_key, "Right"},
    {9, false, preset_mouse, "right"},
    {10, false, preset_key, "E"},
    {11, false, preset_key, "W"},
    {12, false, preset_key, "S"},
    {13, false, preset_key, "A"},
    {14, false, preset_key, "D"},
    {10, true, preset_key, "Right Ctrl"},
    {11, true, preset_key, "Up"},
    {12, true, preset_key, "Down"},
    {13, true, preset_key, "Left"},
    {14, true, preset_key, "Right"},
}};

}  // namespace tovask

#pragma once

// Property values: lengths with their unit and colours.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lanterix::ui {

enum class Unit : uint8_t {
    automatic,  // "auto" (also "none" for max-height)
    px,
    dp,  // density-independent pixels: px x the context's ratio
    percent,
    number,  // unitless, for line-height
};

struct Length {
    float value = 0;
    Unit unit = Unit::px;

    bool is_auto() const { return unit == Unit::automatic; }
    static Length automatic() { return {0, Unit::automatic}; }
    static Length pixels(float v) { return {v, Unit::px}; }
};

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Colour&) const = default;
};

std::string_view trim(std::string_view text);

// "12px", "12dp", "50%", "0", "-4px", "auto" (when allowed), "1.5" (when unitless allowed).
std::optional<Length> parse_length(std::string_view text, bool allow_auto, bool allow_number);
// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", the sixteen basic colour names of CSS and
// "transparent".
std::optional<Colour> parse_colour(std::string_view text);

}  // namespace lanterix::ui

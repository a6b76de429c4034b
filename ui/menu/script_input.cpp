/*
 * Turns one word of an input script into the event that pressing the key or pad button would give.
 * Words that begin with pad: are looked up in the pad table, all others in the key table.
 */
#include <cstdint>
#include <string_view>

#include "ui/menu/menu_ui.h"
#include "window/sdl/events.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace {

namespace sdl = korvid::sdl;

struct PadWord {
    std::string_view word;
    uint8_t button;
};

// Words match exactly and in lower case. Both back and select stand for the same button.
constexpr PadWord kPadWords[] = {
    {"a", sdl::pad_button::south},          {"b", sdl::pad_button::east},
    {"x", sdl::pad_button::west},           {"y", sdl::pad_button::north},
    {"lb", sdl::pad_button::left_shoulder}, {"rb", sdl::pad_button::right_shoulder},
    {"start", sdl::pad_button::start},      {"back", sdl::pad_button::back},
    {"select", sdl::pad_button::back},      {"up", sdl::pad_button::dpad_up},
    {"down", sdl::pad_button::dpad_down},   {"left", sdl::pad_button::dpad_left},
    {"right", sdl::pad_button::dpad_right},
};

struct KeyWord {
    std::string_view word;
    int32_t keycode;
};

constexpr KeyWord kKeyWords[] = {
    {"up", sdl::key::up},       {"down", sdl::key::down},     {"left", sdl::key::left},
    {"right", sdl::key::right}, {"enter", sdl::key::return_}, {"esc", sdl::key::escape},
    {"f1", sdl::key::f1},       {"f2", sdl::key::f2},         {"tab", sdl::key::tab},
    {"space", sdl::key::space}, {"s", sdl::key::s},           {"p", sdl::key::p},
    {"q", sdl::key::q},         {"e", sdl::key::e},           {"k", sdl::key::k},
};

}  // namespace

// The event is reset first, so after a false return it holds defaults and nothing from an earlier
// word. Only presses are made, never releases.
bool parse_script_input(const std::string& word, korvid::sdl::Event& event) {
    event = sdl::Event{};
    constexpr std::string_view pad_prefix = "pad:";
    const std::string_view text = word;
    // substr shortens itself to the text, so a word of fewer than four characters simply fails the
    // comparison.
    if (text.substr(0, pad_prefix.size()) == pad_prefix) {
        const std::string_view name = text.substr(pad_prefix.size());
        for (const PadWord& entry : kPadWords) {
            if (entry.word != name) continue;
            event.type = sdl::EventType::gamepad_button_down;
            event.pad_button = entry.button;
            return true;
        }
        // A pad word never falls through to the keys: up is the arrow key, pad:up the d-pad, and
        // pad:enter is refused.
        return false;
    }
    for (const KeyWord& entry : kKeyWords) {
        if (entry.word != text) continue;
        event.type = sdl::EventType::key_down;
        event.keycode = entry.keycode;
        // The scancode is derived from the keycode, so code that reads either one sees the same
        // key.
        event.scancode = sdl::scancode_from_key(entry.keycode);
        return true;
    }
    return false;
}

}  // namespace lanterix::frontend

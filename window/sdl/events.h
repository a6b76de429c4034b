#pragma once

// The program's one window-event record. SDL's events are translated into it as they are
// taken from SDL's queue, so the window, the overlay and the menus never see SDL's own union.
// Key codes, scan codes, modifier bits, mouse buttons and gamepad buttons and axes keep SDL2's
// numbering; the constants below name the ones the program uses.

#include <cstdint>

namespace korvid::sdl {

enum class EventType : uint8_t {
    none,
    quit,
    window_close,    // the user asked to close one window
    window_resized,  // width and height: the window's new size in pixels
    window_focus_gained,
    window_focus_lost,
    key_down,
    key_up,
    text_input,
    mouse_motion,
    mouse_button_down,
    mouse_button_up,
    mouse_wheel,
    gamepad_added,  // gamepad: the new pad's instance id
    gamepad_removed,
    gamepad_button_down,
    gamepad_button_up,
    gamepad_axis,
};

struct Event {
    EventType type = EventType::none;
    uint32_t window_id = 0;
    uint64_t timestamp_ms = 0;

    // Keys.
    int32_t scancode = 0;
    int32_t keycode = 0;
    uint16_t mods = 0;  // key_mod bits
    bool repeat = false;

    // Text input: UTF-8, NUL-terminated.
    char text[32] = {};

    // Mouse: position in window coordinates, relative motion, button, wheel amounts (positive
    // y away from the user).
    float x = 0, y = 0;
    float dx = 0, dy = 0;
    uint8_t button = 0;
    uint8_t clicks = 0;
    float wheel_x = 0, wheel_y = 0;

    // Window size in pixels.
    int32_t width = 0, height = 0;

    // Gamepads, by instance id.
    int32_t gamepad = 0;
    uint8_t pad_button = 0;
    uint8_t pad_axis = 0;
    int16_t axis_value = 0;
};

// Takes the next event from SDL's queue, translated; false when the queue is empty. Events of
// kinds the record does not carry are skipped.
bool poll_event(Event& event);
// Waits up to timeout_ms for an event; false when none came.
bool wait_event_timeout(Event& event, int timeout_ms);
// Puts a record into SDL's queue (safe from any thread); 0 on success.
int push_event(const Event& event);

// Modifier bits (SDL2's KMOD values).
namespace key_mod {
constexpr uint16_t lshift = 0x0001, rshift = 0x0002, shift = 0x0003;
constexpr uint16_t lctrl = 0x0040, rctrl = 0x0080, ctrl = 0x00c0;
constexpr uint16_t lalt = 0x0100, ralt = 0x0200, alt = 0x0300;
constexpr uint16_t lgui = 0x0400, rgui = 0x0800, gui = 0x0c00;
constexpr uint16_t num = 0x1000, caps = 0x2000, mode = 0x4000, scroll = 0x8000;
}  // namespace key_mod

// Mouse buttons.
namespace mouse_button {
constexpr uint8_t left = 1, middle = 2, right = 3, x1 = 4, x2 = 5;
}

// Gamepad buttons and axes.
namespace pad_button {
constexpr uint8_t south = 0, east = 1, west = 2, north = 3, back = 4, guide = 5, start = 6,
                  left_stick = 7, right_stick = 8, left_shoulder = 9, right_shoulder = 10,
                  dpad_up = 11, dpad_down = 12, dpad_left = 13, dpad_right = 14, misc1 = 15,
                  paddle1 = 16, paddle2 = 17, paddle3 = 18, paddle4 = 19, touchpad = 20;
}
namespace pad_axis {
constexpr uint8_t left_x = 0, left_y = 1, right_x = 2, right_y = 3, left_trigger = 4,
                  right_trigger = 5;
}

// Key codes. Printable keys are their character; the others are a scan code with bit 30 set.
namespace key {
constexpr int32_t from_scancode(int32_t scancode) {
    return scancode | (1 << 30);
}
constexpr int32_t unknown = 0;
constexpr int32_t return_ = '\r', escape = 27, backspace = '\b', tab = '\t', space = ' ';
constexpr int32_t quote = '\'', comma = ',', minus = '-', period = '.', slash = '/';
constexpr int32_t semicolon = ';', equals = '=', left_bracket = '[', backslash = '\\';
constexpr int32_t right_bracket = ']', backquote = '`', plus = '+', quotedbl = '"';
constexpr int32_t delete_ = 127;
constexpr int32_t d0 = '0', d9 = '9', a = 'a', e = 'e', k = 'k', m = 'm', p = 'p', q = 'q';
constexpr int32_t s = 's', z = 'z';
constexpr int32_t caps_lock = from_scancode(57);
constexpr int32_t f1 = from_scancode(58), f2 = from_scancode(59), f3 = from_scancode(60),
                  f12 = from_scancode(69);
constexpr int32_t print_screen = from_scancode(70), scroll_lock = from_scancode(71),
                  pause = from_scancode(72), insert = from_scancode(73), home = from_scancode(74),
                  page_up = from_scancode(75), end = from_scancode(77),
                  page_down = from_scancode(78), right = from_scancode(79),
                  left = from_scancode(80), down = from_scancode(81), up = from_scancode(82);
constexpr int32_t num_lock_clear = from_scancode(83), kp_divide = from_scancode(84),
                  kp_multiply = from_scancode(85), kp_minus = from_scancode(86),
                  kp_plus = from_scancode(87), kp_enter = from_scancode(88),
                  kp_1 = from_scancode(89), kp_9 = from_scancode(97), kp_0 = from_scancode(98),
                  kp_period = from_scancode(99), kp_equals = from_scancode(103);
constexpr int32_t f13 = from_scancode(104), f15 = from_scancode(106);
constexpr int32_t help = from_scancode(117), clear = from_scancode(156);
constexpr int32_t lctrl = from_scancode(224), lshift = from_scancode(225),
                  lalt = from_scancode(226), lgui = from_scancode(227), rctrl = from_scancode(228),
                  rshift = from_scancode(229), ralt = from_scancode(230), rgui = from_scancode(231);
}  // namespace key

}  // namespace korvid::sdl

/*
 * Translates SDL key codes, modifier bits and mouse buttons into the numbers the interface library
 * works with. The three functions are independent and keep no state: two map their argument, the
 * third asks SDL what is held at the moment of the call. Key codes go through arithmetic on
 * contiguous runs first and a switch for the rest. An input without a counterpart yields a fixed
 * fallback value, not an error.
 */
#include "ui/sdl/input_conversion.h"

#include "window/sdl/events.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

namespace key = korvid::sdl::key;
using namespace lanterix::ui;

ui::KeyIdentifier convert_sdl_key(int32_t keycode) {
    // SDL gives a printable key its unshifted character as key code, so letters arrive in lower
    // case. The sum relies on KI_A to KI_Z being consecutive: 'c' is 2 past 'a' and yields KI_A +
    // 2. The digit, function key and keypad runs below depend on the same property.
    if (keycode >= 'a' && keycode <= 'z') return KeyIdentifier(KI_A + (keycode - 'a'));
    if (keycode >= '0' && keycode <= '9') return KeyIdentifier(KI_0 + (keycode - '0'));
    if (keycode >= key::f1 && keycode <= key::f12)
        return KeyIdentifier(KI_F1 + (keycode - key::f1));
    // SDL's codes for F13 onwards do not follow F12 directly, so this run needs its own base. F16
    // and up end in the default case.
    if (keycode >= key::f13 && keycode <= key::f15)
        return KeyIdentifier(KI_F13 + (keycode - key::f13));
    // SDL places keypad 0 after keypad 9, so only 1 to 9 can be mapped by offset and kp_0 has its
    // own case in the switch.
    if (keycode >= key::kp_1 && keycode <= key::kp_9)
        return KeyIdentifier(KI_NUMPAD1 + (keycode - key::kp_1));
    switch (keycode) {
        case key::space:
            return KI_SPACE;
        case key::backspace:
            return KI_BACK;
        case key::tab:
            return KI_TAB;
        case key::return_:
            return KI_RETURN;
        case key::escape:
            return KI_ESCAPE;
        case key::delete_:
            return KI_DELETE;
        case key::semicolon:
            return KI_OEM_1;
        case key::plus:
            return KI_OEM_PLUS;
        case key::comma:
            return KI_OEM_COMMA;
        case key::minus:
            return KI_OEM_MINUS;
        case key::period:
            return KI_OEM_PERIOD;
        case key::slash:
            return KI_OEM_2;
        case key::backquote:
            return KI_OEM_3;
        case key::left_bracket:
            return KI_OEM_4;
        case key::backslash:
            return KI_OEM_5;
        case key::right_bracket:
            return KI_OEM_6;
        case key::quotedbl:
            return KI_OEM_7;
        case key::caps_lock:
            return KI_CAPITAL;
        case key::scroll_lock:
            return KI_SCROLL;
        case key::num_lock_clear:
            return KI_NUMLOCK;
        case key::pause:
            return KI_PAUSE;
        case key::insert:
            return KI_INSERT;
        case key::home:
            return KI_HOME;
        case key::end:
            return KI_END;
        case key::page_up:
            return KI_PRIOR;
        case key::page_down:
            return KI_NEXT;
        case key::left:
            return KI_LEFT;
        case key::up:
            return KI_UP;
        case key::right:
            return KI_RIGHT;
        case key::down:
            return KI_DOWN;
        case key::kp_0:
            return KI_NUMPAD0;
        case key::kp_divide:
            return KI_DIVIDE;
        case key::kp_multiply:
            return KI_MULTIPLY;
        case key::kp_minus:
            return KI_SUBTRACT;
        case key::kp_plus:
            return KI_ADD;
        case key::kp_enter:
            return KI_NUMPADENTER;
        case key::kp_period:
            return KI_DECIMAL;
        case key::kp_equals:
            return KI_OEM_NEC_EQUAL;
        case key::help:
            return KI_HELP;
        case key::clear:
            return KI_CLEAR;
        case key::lctrl:
            return KI_LCONTROL;
        case key::rctrl:
            return KI_RCONTROL;
        case key::lshift:
            return KI_LSHIFT;
        case key::rshift:
            return KI_RSHIFT;
        case key::lalt:
            return KI_LMENU;
        case key::ralt:
            return KI_RMENU;
        case key::lgui:
            return KI_LMETA;
        case key::rgui:
            return KI_RMETA;
        default:
            return KI_UNKNOWN;
    }
}

int sdl_key_modifiers() {
    namespace mod = korvid::sdl::key_mod;
    // One snapshot serves all five tests, so the flags describe the same moment. A flag is set
    // when any bit of its mask is, which lets one mask stand for both keys of a pair.
    uint16_t state = korvid::sdl::mod_state();
    int out = 0;
    if (state & mod::ctrl) out |= KM_CTRL;
    if (state & mod::shift) out |= KM_SHIFT;
    if (state & mod::alt) out |= KM_ALT;
    if (state & mod::caps) out |= KM_CAPSLOCK;
    if (state & mod::num) out |= KM_NUMLOCK;
    return out;
}

int convert_sdl_mouse_button(int button) {
    namespace mb = korvid::sdl::mouse_button;
    // SDL numbers the buttons left, middle, right, while the result runs left, right, middle, so
    // the last two change places. Further buttons share 3 and cannot be told apart afterwards.
    if (button == mb::left) return 0;
    if (button == mb::middle) return 2;
    if (button == mb::right) return 1;
    return 3;
}

}  // namespace lanterix::frontend

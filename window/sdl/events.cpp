/*
 * Moves input and window events between SDL's queue and the program's flat Event record.
 * poll_event() and wait_event_timeout() take raw events off the queue and pass them through
 * translate() until one fits the record, while push_event() goes the other way through
 * untranslate(). The two directions are not symmetric: some kinds can be read but not pushed.
 * Numbers such as key codes and button indexes cross over unchanged, which holds only while the
 * constants agree with SDL's, so that is checked at compile time.
 */
#include "window/sdl/events.h"

#include <SDL.h>

#include <cstring>

namespace korvid::sdl {

// The constants are written out as plain numbers, so a mismatch with SDL has to stop the build
// here. For example, f1 is 58 with bit 30 set, 1073741882, and SDLK_F1 must be the same.
static_assert(key::f1 == SDLK_F1 && key::f12 == SDLK_F12 && key::f15 == SDLK_F15);
static_assert(key::left == SDLK_LEFT && key::up == SDLK_UP && key::kp_enter == SDLK_KP_ENTER);
static_assert(key::kp_equals == SDLK_KP_EQUALS && key::num_lock_clear == SDLK_NUMLOCKCLEAR);
static_assert(key::help == SDLK_HELP && key::clear == SDLK_CLEAR && key::rgui == SDLK_RGUI);
static_assert(key::quotedbl == SDLK_QUOTEDBL && key::delete_ == SDLK_DELETE);
static_assert(key_mod::ctrl == KMOD_CTRL && key_mod::caps == KMOD_CAPS &&
              key_mod::scroll == KMOD_SCROLL);
static_assert(pad_button::back == SDL_CONTROLLER_BUTTON_BACK &&
              pad_button::touchpad == SDL_CONTROLLER_BUTTON_TOUCHPAD);
static_assert(pad_axis::right_trigger == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

namespace {

// Fills `out` from an SDL event; false for kinds the record does not carry.
bool translate(const SDL_Event& in, Event& out) {
    // Clears what an earlier event left behind, since callers reuse one record. This happens even
    // when the result is false, in which case the type stays none.
    out = Event{};
    out.timestamp_ms = in.common.timestamp;
    switch (in.type) {
        case SDL_QUIT:
            out.type = EventType::quit;
            return true;
        case SDL_WINDOWEVENT:
            out.window_id = in.window.windowID;
            switch (in.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out.type = EventType::window_close;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.type = EventType::window_focus_gained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.type = EventType::window_focus_lost;
                    return true;
                // SDL's data1 and data2 are in window coordinates, while the record promises
                // pixels, so the window itself is asked. At a pixel density of 2, an 800 by 600
                // window gives data1 = 800 but a record width of 1600. The event's own numbers
                // serve only when the window is already gone.
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    out.type = EventType::window_resized;
                    SDL_Window* window = SDL_GetWindowFromID(in.window.windowID);
                    if (window) {
                        SDL_GetWindowSizeInPixels(window, &out.width, &out.height);
                    } else {
                        out.width = in.window.data1;
                        out.height = in.window.data2;
                    }
                    return true;
                }
                default:
                    return false;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type = in.type == SDL_KEYDOWN ? EventType::key_down : EventType::key_up;
            out.window_id = in.key.windowID;
            out.scancode = in.key.keysym.scancode;
            out.keycode = in.key.keysym.sym;
            out.mods = in.key.keysym.mod;
            out.repeat = in.key.repeat != 0;
            return true;
        case SDL_TEXTINPUT:
            out.type = EventType::text_input;
            out.window_id = in.text.windowID;
            // Copies 31 bytes and sets the 32nd to NUL, so the record holds a terminated string
            // whatever the event contained.
            std::memcpy(out.text, in.text.text, sizeof(out.text) - 1);
            out.text[sizeof(out.text) - 1] = 0;
            return true;
        case SDL_MOUSEMOTION:
            out.type = EventType::mouse_motion;
            out.window_id = in.motion.windowID;
            out.x = float(in.motion.x);
            out.y = float(in.motion.y);
            out.dx = float(in.motion.xrel);
            out.dy = float(in.motion.yrel);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.type = in.type == SDL_MOUSEBUTTONDOWN ? EventType::mouse_button_down
                                                      : EventType::mouse_button_up;
            out.window_id = in.button.windowID;
            out.x = float(in.button.x);
            out.y = float(in.button.y);
            out.button = in.button.button;
            out.clicks = in.button.clicks;
            return true;
        case SDL_MOUSEWHEEL: {
            out.type = EventType::mouse_wheel;
            out.window_id = in.wheel.windowID;
            // A flipped direction means the system reports scrolling with its sign reversed.
            // Multiplying by -1 restores the record's rule that positive y is away from the user:
            // a flipped preciseY of -1.5 becomes 1.5.
            float flip = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            out.wheel_x = in.wheel.preciseX * flip;
            out.wheel_y = in.wheel.preciseY * flip;
            out.x = float(in.wheel.mouseX);
            out.y = float(in.wheel.mouseY);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // The added event names a device index; the record names every pad by instance id.
            out.type = EventType::gamepad_added;
            // SDL gives -1 when the index does not name a connected device.
            out.gamepad = SDL_JoystickGetDeviceInstanceID(in.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            out.type = EventType::gamepad_removed;
            // Unlike the added event, this one already carries the instance id, so a lookup by
            // device index would be wrong here.
            out.gamepad = in.cdevice.which;
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            out.type = in.type == SDL_CONTROLLERBUTTONDOWN ? EventType::gamepad_button_down
                                                           : EventType::gamepad_button_up;
            out.gamepad = in.cbutton.which;
            out.pad_button = in.cbutton.button;
            return true;
        case SDL_CONTROLLERAXISMOTION:
            out.type = EventType::gamepad_axis;
            out.gamepad = in.caxis.which;
            out.pad_axis = in.caxis.axis;
            out.axis_value = in.caxis.value;
            return true;
        default:
            return false;
    }
}

// The reverse, for records the program puts into SDL's queue itself.
bool untranslate(const Event& in, SDL_Event& out) {
    // SDL_Event is a union, so all of it is zeroed before the fields of one kind are set. The
    // record's timestamp is not carried over; SDL_PushEvent stamps the event itself.
    std::memset(&out, 0, sizeof(out));
    switch (in.type) {
        case EventType::quit:
            out.type = SDL_QUIT;
            return true;
        case EventType::key_down:
        case EventType::key_up:
            out.type = in.type == EventType::key_down ? SDL_KEYDOWN : SDL_KEYUP;
            out.key.windowID = in.window_id;
            out.key.state = in.type == EventType::key_down ? SDL_PRESSED : SDL_RELEASED;
            out.key.repeat = in.repeat;
            out.key.keysym.scancode = static_cast<SDL_Scancode>(in.scancode);
            out.key.keysym.sym = in.keycode;
            out.key.keysym.mod = in.mods;
            return true;
        case EventType::mouse_motion:
            out.type = SDL_MOUSEMOTION;
            out.motion.windowID = in.window_id;
            // SDL2 keeps mouse positions as integers, so fractions are cut toward zero: 10.9
            // becomes 10 and a motion of -0.5 becomes 0.
            out.motion.x = int(in.x);
            out.motion.y = int(in.y);
            out.motion.xrel = int(in.dx);
            out.motion.yrel = int(in.dy);
            return true;
        case EventType::mouse_button_down:
        case EventType::mouse_button_up:
            out.type =
                in.type == EventType::mouse_button_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            out.button.windowID = in.window_id;
            out.button.state = in.type == EventType::mouse_button_down ? SDL_PRESSED : SDL_RELEASED;
            out.button.button = in.button;
            // A record built by hand may leave clicks at its default of 0; it then counts as a
            // single click.
            out.button.clicks = in.clicks ? in.clicks : 1;
            out.button.x = int(in.x);
            out.button.y = int(in.y);
            return true;
        case EventType::mouse_wheel:
            out.type = SDL_MOUSEWHEEL;
            out.wheel.windowID = in.window_id;
            // The whole steps lose fractions, so a wheel_y of 0.4 gives y = 0, but preciseY keeps
            // 0.4 and translate() reads the precise fields. The direction stays zero, SDL's normal
            // one, so the sign survives the round trip.
            out.wheel.x = int(in.wheel_x);
            out.wheel.y = int(in.wheel_y);
            out.wheel.preciseX = in.wheel_x;
            out.wheel.preciseY = in.wheel_y;
            return true;
        case EventType::gamepad_button_down:
        case EventType::gamepad_button_up:
            out.type = in.type == EventType::gamepad_button_down ? SDL_CONTROLLERBUTTONDOWN
                                                                 : SDL_CONTROLLERBUTTONUP;
            out.cbutton.which = in.gamepad;
            out.cbutton.button = in.pad_button;
            out.cbutton.state =
                in.type == EventType::gamepad_button_down ? SDL_PRESSED : SDL_RELEASED;
            return true;
        case EventType::gamepad_axis:
            out.type = SDL_CONTROLLERAXISMOTION;
            out.caxis.which = in.gamepad;
            out.caxis.axis = in.pad_axis;
            out.caxis.value = in.axis_value;
            return true;
        // Window events, text input and pads being added or removed end here, as does a record
        // whose type was never set.
        default:
            return false;
    }
}

}  // namespace

// Loops past events that translate() rejects, so false means the queue ran empty. The caller's
// record may still have been cleared by a skipped event.
bool poll_event(Event& event) {
    SDL_Event raw;
    while (SDL_PollEvent(&raw)) {
        if (translate(raw, event)) return true;
    }
    return false;
}

bool wait_event_timeout(Event& event, int timeout_ms) {
    SDL_Event raw;
    // A fixed deadline keeps skipped events from restarting the wait: with a timeout of 100 ms, an
    // unwanted event after 30 ms leaves 70 ms for the next round. A negative timeout counts as 0
    // and does not mean waiting forever.
    uint64_t deadline = SDL_GetTicks64() + uint64_t(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        uint64_t now = SDL_GetTicks64();
        // The comparison comes first because the subtraction is unsigned and would wrap to a huge
        // number once the deadline has passed.
        int left = now >= deadline ? 0 : int(deadline - now);
        if (!SDL_WaitEventTimeout(&raw, left)) return false;
        if (translate(raw, event)) return true;
        // When the time is used up, a skipped event ends the call, so a stream of unwanted events
        // cannot hold the caller past its deadline.
        if (left == 0) return false;
    }
}

int push_event(const Event& event) {
    SDL_Event raw;
    if (!untranslate(event, raw)) {
        SDL_SetError("this kind of event cannot be queued");
        return -1;
    }
    int result = SDL_PushEvent(&raw);
    // SDL returns 1 for a queued event, 0 when an event filter dropped it and a negative number on
    // failure; the last two both become -1.
    return result == 1 ? 0 : -1;
}

}  // namespace korvid::sdl

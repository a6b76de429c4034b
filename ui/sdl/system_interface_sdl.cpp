/*
 * Answers the interface library's requests for time, cursors, clipboard and text input with SDL
 * calls. The system cursors are created once in the constructor, looked up by name on request and
 * freed in the destructor, so SDL has to be running for the object's whole life. The clock starts
 * itself on first use.
 */
#include "ui/sdl/system_interface_sdl.h"

namespace lanterix::frontend {

namespace sdl = korvid::sdl;

// The enum values index the array, so each entry must be filled under its own name. A creation
// that fails leaves a null entry, which set_mouse_cursor skips.
SystemInterface_SDL::SystemInterface_SDL(sdl::Window* window) : window_(window) {
    cursors_[arrow] = sdl::create_system_cursor(sdl::SystemCursor::arrow);
    cursors_[move] = sdl::create_system_cursor(sdl::SystemCursor::move);
    cursors_[pointer] = sdl::create_system_cursor(sdl::SystemCursor::pointer);
    cursors_[resize] = sdl::create_system_cursor(sdl::SystemCursor::resize_nwse);
    cursors_[cross] = sdl::create_system_cursor(sdl::SystemCursor::crosshair);
    cursors_[text] = sdl::create_system_cursor(sdl::SystemCursor::text);
    cursors_[unavailable] = sdl::create_system_cursor(sdl::SystemCursor::not_allowed);
}

SystemInterface_SDL::~SystemInterface_SDL() {
    for (sdl::Cursor* c : cursors_) sdl::free_cursor(c);
}

double SystemInterface_SDL::elapsed_time() {
    // A zero frequency_ marks the clock as not started. The counters are subtracted as integers
    // before the conversion, which keeps precision when they are large: 25,000,000 ticks at
    // 10,000,000 a second give 2.5.
    if (!frequency_) {
        start_ = sdl::performance_counter();
        frequency_ = sdl::performance_frequency();
    }
    return double(sdl::performance_counter() - start_) / double(frequency_);
}

void SystemInterface_SDL::set_mouse_cursor(const std::string& name) {
    // Stays -1 for an unknown name, and the current cursor is then kept.
    int which = -1;
    if (name.empty() || name == "arrow")
        which = arrow;
    else if (name == "move" || name.rfind("rmlui-scroll", 0) == 0)
        which = move;
    else if (name == "pointer")
        which = pointer;
    else if (name == "resize")
        which = resize;
    else if (name == "cross")
        which = cross;
    else if (name == "text")
        which = text;
    else if (name == "unavailable")
        which = unavailable;
    if (which >= 0 && cursors_[which]) sdl::set_cursor(cursors_[which]);
}

void SystemInterface_SDL::set_clipboard_text(const std::string& value) {
    sdl::set_clipboard_text(value);
}

void SystemInterface_SDL::get_clipboard_text(std::string& value) {
    value = sdl::clipboard_text();
}

void SystemInterface_SDL::activate_keyboard(ui::Vector2f caret, float line_height) {
    (void)window_;
    // The area is set before input starts so that an input method can open at the caret. It is one
    // unit wide, and fractions are cut off: 12.7 becomes 12.
    sdl::set_text_input_area(int(caret.x), int(caret.y), 1, int(line_height));
    sdl::start_text_input();
}

void SystemInterface_SDL::deactivate_keyboard() {
    sdl::stop_text_input();
}

}  // namespace lanterix::frontend

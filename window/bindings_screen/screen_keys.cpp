/*
 * Passes the window's bindings to the screen, feeds it host keys and captured inputs, and hands
 * edited bindings back to the window. The screen's dirty flag carries an edit to install_changes,
 * which turns it into save_needed; closing writes the file only if that is set. The key handler
 * never closes the screen's session itself: it returns true and leaves the closing call to its
 * caller.
 */
#include "window/bindings_screen/screen_keys.h"

#include "window/input/bindings_store.h"

namespace korvid::input {

namespace {

// A change acts at once, and is saved when the screen closes.
void install_changes(BindingsScreen& screen, InputPoller& window, bool& save_needed) {
    if (!screen.dirty) return;
    // Cleared on each install, so save_needed has to remember the edit until the screen closes.
    screen.dirty = false;
    save_needed = true;
    window.set_bindings(screen.bindings);
}

}  // namespace

void open_bindings_screen(BindingsScreen& screen, InputPoller& window, bool& save_needed,
                          bool& escape_latch) {
    screen.open(window.bindings);
    save_needed = false;
    escape_latch = false;
    window.escape_quits = false;
}

void close_bindings_screen(BindingsScreen& screen, InputPoller& window, bool& save_needed,
                           bool& escape_latch, const std::string& path) {
    screen.is_open = false;
    window.end_capture();
    escape_latch = true;
    if (!save_needed) return;
    save_needed = false;
    save_edited_bindings(path, screen.bindings);
}

bool handle_bindings_screen_keys(BindingsScreen& screen, InputPoller& window, size_t device_count,
                                 bool& save_needed) {
    Binding captured;
    bool cancelled = false;
    // A capture result ends the call here, so the key just captured is not also read as a menu
    // key.
    if (window.take_captured_input(captured, cancelled)) {
        screen.on_captured_input(captured, cancelled);
        install_changes(screen, window, save_needed);
        return false;
    }
    if (window.key_pressed(host_key::escape)) {
        screen.back();
        // Stepping back may leave the screen open, so closing is asked for only once is_open is
        // false.
        return !screen.is_open;
    }
    if (window.key_pressed(host_key::up)) screen.move_cursor(-1);
    if (window.key_pressed(host_key::down)) screen.move_cursor(1);
    if (window.key_pressed(host_key::left)) screen.adjust(-1, uint32_t(device_count));
    if (window.key_pressed(host_key::right)) screen.adjust(1, uint32_t(device_count));
    bool close = false;
    if (window.key_pressed(host_key::enter) || window.key_pressed(host_key::z)) {
        close = screen.activate() == BindingsScreen::close;
        if (!close && screen.capturing) window.begin_capture();
    }
    install_changes(screen, window, save_needed);
    return close;
}

}  // namespace korvid::input

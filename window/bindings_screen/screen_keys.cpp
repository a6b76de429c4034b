#include "window/bindings_screen/screen_keys.h"

#include "window/input/bindings_store.h"

namespace korvid::input {

namespace {

// A change acts at once, and is saved when the screen closes.
void install_changes(ScreenSession& session, InputPoller& window) {
    if (!session.screen.dirty) return;
    session.screen.dirty = false;
    session.save_needed = true;
    window.set_bindings(session.screen.bindings);
}

}  // namespace

void open_bindings_screen(ScreenSession& session, InputPoller& window) {
    session.screen.open(window.bindings);
    session.save_needed = false;
    session.escape_latch = false;
    window.escape_quits = false;
}

void close_bindings_screen(ScreenSession& session, InputPoller& window, const std::string& path) {
    session.screen.is_open = false;
    window.end_capture();
    session.escape_latch = true;
    if (!session.save_needed) return;
    session.save_needed = false;
    save_edited_bindings(path, session.screen.bindings);
}

bool handle_bindings_screen_keys(ScreenSession& session, InputPoller& window, size_t device_count) {
    BindingsScreen& screen = session.screen;
    Binding captured;
    bool cancelled = false;
    if (window.take_captured_input(captured, cancelled)) {
        screen.on_captured_input(captured, cancelled);
        install_changes(session, window);
        return false;
    }
    if (window.key_pressed(host_key::escape)) {
        screen.back();
        return !screen.is_open;
    }
    if (window.key_pressed(host_key::up)) screen.move_cursor(-1);
    if (window.key_pressed(host_key::down)) screen.move_cursor(1);
    if (window.key_pressed(host_key::left)) screen.adjust(-1, uint32_t(device_count));
    if (window.key_pressed(host_key::right)) screen.adjust(1, uint32_t(device_count));
    if (window.key_pressed(host_key::enter) || window.key_pressed(host_key::z)) {
        if (screen.activate() == BindingsScreen::close) {
            install_changes(session, window);
            return true;
        }
        if (screen.capturing) window.begin_capture();
    }
    install_changes(session, window);
    return false;
}

}  // namespace korvid::input

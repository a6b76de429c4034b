#pragma once

// The system interface over SDL: time, mouse cursors, clipboard and the text-input area.

#include "ui/system/interfaces.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend {

class SystemInterface_SDL : public ui::SystemInterface {
public:
    explicit SystemInterface_SDL(korvid::sdl::Window* window);
    ~SystemInterface_SDL() override;

    // Seconds since the first call.
    double elapsed_time() override;
    // "" or "arrow", "move", "pointer", "resize", "cross", "text", "unavailable"; names
    // beginning "rmlui-scroll" take the move cursor; other names change nothing.
    void set_mouse_cursor(const std::string& name) override;
    void set_clipboard_text(const std::string& text) override;
    void get_clipboard_text(std::string& text) override;
    void activate_keyboard(ui::Vector2f caret_position, float line_height) override;
    void deactivate_keyboard() override;

private:
    korvid::sdl::Window* window_;
    enum Cursor { arrow, move, pointer, resize, cross, text, unavailable, count };
    korvid::sdl::Cursor* cursors_[count] = {};
    uint64_t start_ = 0, frequency_ = 0;
};

}  // namespace lanterix::frontend

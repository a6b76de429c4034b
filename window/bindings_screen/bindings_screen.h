#pragma once

// The in-game bindings screen: a working copy of the bindings, a cursor over twenty rows, four
// navigation operations and one captured input, drawn straight into 32-bit pixels with the
// bitmap font. The window host drives it from the host keys and installs the working copy when
// it reports a change.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window/input/bindings.h"

namespace korvid::input {

class BindingsScreen {
public:
    // Rows: device, dead zone, trigger ramp, the fifteen controls, reset, close.
    static constexpr int32_t row_count = 20;
    static constexpr int32_t first_control_row = 3;
    static constexpr int32_t reset_row = 18;
    static constexpr int32_t close_row = 19;

    // What activate asks of the host.
    enum Activation : int { nothing = 0, close = 1, changed = 2 };

    // Copies the live bindings, shows the screen on the first control; the device stays.
    void open(const Bindings& live);
    void move_cursor(int32_t step);
    // Left and right: cycle the device (among `device_count`), step the dead zone, flip the ramp.
    void adjust(int32_t step, uint32_t device_count);
    int activate();
    // Ends a capture, or else closes the screen.
    void back();
    // The input the window captured for the cursor's row; it leaves every other slot of the
    // device, so one input drives at most one control.
    void on_captured_input(const Binding& binding, bool cancelled);
    void draw(uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height,
              const std::vector<std::string>& device_names) const;

    Bindings bindings;  // the working copy
    bool is_open = false;
    bool capturing = false;
    bool dirty = false;   // changed since the host last installed it
    uint32_t device = 0;  // 0 keyboard and mouse, 1 and above the gamepads
    int32_t row = first_control_row;

private:
    struct Layout;
    void draw_row(uint32_t* pixels, int32_t stride, int32_t width, int32_t height, Layout& layout,
                  int32_t index, std::string_view label, std::string_view value) const;
    BindingTable& first_table();
    BindingTable& second_table();
    const BindingTable& first_table() const;
};

}  // namespace korvid::input

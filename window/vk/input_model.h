#pragma once

// What the window and the window host need of the controller bindings and of the bindings
// screen: the bindings value with its defaults, and a screen that opens on a working copy and
// closes again with Escape.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvid::input {

// The fifteen bindable inputs of the console's controller.
enum PadControl : std::uint32_t {
    a,
    b,
    x,
    y,
    start,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    ltrigger,
    rtrigger,
    stick_up,
    stick_down,
    stick_left,
    stick_right,
};
inline constexpr std::uint32_t pad_control_count = 15;

enum class BindingKind : std::uint32_t { none = 0, key = 1, button = 2, axis = 3, mouse = 4 };

// One slot: an SDL key, gamepad button or axis half, or a mouse button, by SDL's own name.
struct Binding {
    BindingKind kind = BindingKind::none;
    std::string name;
    std::int32_t direction = 1;  // -1 or +1 for an axis half
    bool operator==(const Binding&) const = default;
};

struct BindingTable {
    std::array<Binding, pad_control_count> slots{};
    Binding& operator[](std::uint32_t control) { return slots[control]; }
    const Binding& operator[](std::uint32_t control) const { return slots[control]; }
    bool operator==(const BindingTable&) const = default;
};

struct Bindings {
    BindingTable keyboard;
    BindingTable keyboard_second;
    BindingTable gamepad;
    BindingTable gamepad_second;
    std::int32_t deadzone = 20;
    bool trigger_ramp = true;
    bool mouse_aim = false;
    std::int32_t mouse_sensitivity = 50;
    bool operator==(const Bindings&) const = default;
};

// The arrow keys, Z X A S, Return, Q W and the standard gamepad layout.
Bindings default_bindings();

// The bindings file's text read into bindings, starting from the defaults; problems are
// appended to `warnings`, one line each.
Bindings parse_bindings(std::string_view text, std::string& warnings);
std::string write_bindings(const Bindings& bindings);

// The in-game bindings screen over a working copy of the bindings.
class BindingsScreen {
public:
    void open(const Bindings& active);
    // Escape: closes the screen.
    void back();
    void move_cursor(int step);
    void adjust(int step, std::size_t devices);
    // 1 when the screen closed.
    int activate();
    void on_captured_input(const Binding& binding, bool cancelled);
    // Dims the picture under the screen.
    void draw(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
              std::uint32_t stride, const std::vector<std::string>& devices) const;

    bool is_open = false;
    bool capturing = false;
    bool dirty = false;
    Bindings working;
};

}  // namespace korvid::input

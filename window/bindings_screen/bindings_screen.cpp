/*
 * Runs the bindings menu as a small state machine over a working copy of the bindings. Opening it
 * takes the copy; cursor moves, adjustments and activation then act on the current row. Activating
 * a control row starts a capture, during which navigation is ignored until an input arrives or the
 * user backs out. Edits touch only the copy and raise the dirty flag, leaving the host to install
 * them. Drawing changes none of this state and paints the rows from top to bottom.
 */
#include "window/bindings_screen/bindings_screen.h"

#include <algorithm>

#include "window/bindings_screen/bitmap_font.h"

namespace korvid::input {

namespace {

// Black at alpha 180 of 255, so about 29% of the picture behind shows through.
constexpr uint32_t dim_colour = 0xb4000000;
constexpr uint32_t panel_colour = 0xffffffff;
constexpr uint32_t accent_colour = 0xff2d8bee;  // header band and highlighted row
constexpr uint32_t grey_colour = 0xff8a8a8a;
constexpr uint32_t text_colour = 0xff241e1c;
constexpr uint32_t highlighted_text_colour = 0xffffffff;

// The same physical input: for an axis, the same half.
bool same_input(const Binding& a, const Binding& b) {
    return a.kind == b.kind && a.name == b.name &&
           (a.kind != BindingKind::axis || a.direction == b.direction);
}

}  // namespace

// Shared by the rows of one draw call; draw_row moves y down a line each time, so rows must be
// drawn in order.
struct BindingsScreen::Layout {
    int32_t s;   // buffer pixels per font pixel
    int32_t h;   // line height
    int32_t lx;  // left edge of the labels
    int32_t rx;  // right edge of the values
    int32_t y;   // the current line
};

// Device 0 edits the keyboard tables; all other devices share the one pair of gamepad tables.
BindingTable& BindingsScreen::first_table() {
    return device == 0 ? bindings.keyboard : bindings.gamepad;
}

const BindingTable& BindingsScreen::first_table() const {
    return device == 0 ? bindings.keyboard : bindings.gamepad;
}

BindingTable& BindingsScreen::second_table() {
    return device == 0 ? bindings.keyboard_second : bindings.gamepad_second;
}

void BindingsScreen::open(const Bindings& live) {
    bindings = live;
    is_open = true;
    capturing = false;
    dirty = false;
    row = first_control_row;
}

void BindingsScreen::move_cursor(int32_t step) {
    if (capturing) return;
    // The remainder lies between -19 and 19, so adding row_count keeps the sum from going
    // negative: row 0 with step -1 gives 19.
    row = (row + step % row_count + row_count) % row_count;
}

void BindingsScreen::adjust(int32_t step, uint32_t device_count) {
    if (step == 0 || capturing) return;
    switch (row) {
        case 0: {
            // A count of zero is taken as one, which avoids a division by zero.
            const int64_t n = device_count == 0 ? 1 : device_count;
            // Wraps both ways: device 0 of 3 with step -1 gives 2. A device beyond the current
            // count is brought back into range as well.
            device = uint32_t((int64_t(device) + n + step % n) % n);
            break;
        }
        case 1:
            // Each step is five points, held to 0..90: 10 with step -3 would be -5 and becomes 0.
            // The 64-bit sum cannot overflow.
            bindings.deadzone =
                int32_t(std::clamp<int64_t>(int64_t(bindings.deadzone) + 5 * int64_t(step), 0, 90));
            dirty = true;
            break;
        case 2:
            // Any nonzero step flips the switch, whatever its sign or size.
            bindings.trigger_ramp = !bindings.trigger_ramp;
            dirty = true;
            break;
        default:
            break;
    }
}

// The result tells the host what to do. `close` is only a request, as is_open is left alone here;
// starting a capture returns `nothing` because no binding has changed yet.
int BindingsScreen::activate() {
    if (capturing) return nothing;
    if (row == 2) {
        bindings.trigger_ramp = !bindings.trigger_ramp;
        dirty = true;
        return changed;
    }
    if (row >= first_control_row && row < reset_row) {
        capturing = true;
        return nothing;
    }
    if (row == reset_row) {
        // Only the selected device's two tables are reset; the dead zone, the trigger ramp and the
        // other device's tables keep their values.
        const Bindings defaults = default_bindings();
        if (device == 0) {
            bindings.keyboard = defaults.keyboard;
            bindings.keyboard_second = defaults.keyboard_second;
        } else {
            bindings.gamepad = defaults.gamepad;
            bindings.gamepad_second = defaults.gamepad_second;
        }
        dirty = true;
        return changed;
    }
    if (row == close_row) return close;
    return nothing;
}

void BindingsScreen::back() {
    if (capturing) {
        capturing = false;
    } else {
        is_open = false;
    }
}

// Ends the capture even when it was cancelled. Both tables are cleared of the input first and the
// row's slot is written last, since the other way round the loop would erase the new binding.
// There is no return value, so the host learns of the change from `dirty`.
void BindingsScreen::on_captured_input(const Binding& binding, bool cancelled) {
    if (!capturing) return;
    capturing = false;
    // The row check keeps the slot index below within the fifteen controls.
    if (cancelled || row < first_control_row || row >= reset_row) return;
    BindingTable& first = first_table();
    BindingTable& second = second_table();
    for (size_t k = 0; k < size_t(pad_control_count); ++k) {
        if (same_input(first.slots[k], binding)) first.slots[k] = Binding{};
        if (same_input(second.slots[k], binding)) second.slots[k] = Binding{};
    }
    first.slots[size_t(row - first_control_row)] = binding;
    dirty = true;
}

// The highlight is painted before the text so that it lies behind it. The value is right-aligned
// by subtracting its width from the right edge.
void BindingsScreen::draw_row(uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                              Layout& l, int32_t index, std::string_view label,
                              std::string_view value) const {
    render::TextStyle style{text_colour, 0, l.s};
    if (index == row) {
        render::fill_rect(pixels, stride, width, height, l.lx - 2 * l.s, l.y - l.s,
                          l.rx - l.lx + 4 * l.s, l.h, accent_colour);
        style.colour = highlighted_text_colour;
    }
    render::draw_text(pixels, stride, width, height, l.lx, l.y, label, style);
    if (!value.empty()) {
        const int32_t w = render::text_width(value, l.s);
        render::draw_text(pixels, stride, width, height, l.rx - w, l.y, value, style);
    }
    l.y += l.h;
}

void BindingsScreen::draw(uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height,
                          const std::vector<std::string>& device_names) const {
    if (!is_open || !pixels || width == 0 || height == 0) return;
    const int32_t w = int32_t(width);
    const int32_t hh = int32_t(height);
    const int32_t st = int32_t(stride);
    // The scale grows with the buffer: 1280 pixels wide gives 4, and anything under 640 gives 1.
    const int32_t s = std::max(w / 320, 1);
    const int32_t h = render::text_height(s) + s;

    // This blends with what the buffer already holds, so drawing twice without a new picture
    // underneath darkens it further.
    render::fill_rect(pixels, st, w, hh, 0, 0, w, hh, dim_colour);
    // At width 1280 the panel is min(1000, 1232) = 1000 pixels wide and starts at x = 140.
    const int32_t pw = std::min(250 * s, w - 12 * s);
    const int32_t ph = std::min(25 * h + 12 * s, hh - 12 * s);
    const int32_t px = (w - pw) / 2;
    const int32_t py = (hh - ph) / 2;
    render::fill_rect(pixels, st, w, hh, px, py, pw, ph, panel_colour);

    const int32_t hb = h + 6 * s;
    render::fill_rect(pixels, st, w, hh, px, py, pw, hb, accent_colour);
    const int32_t q = hb / 3;
    render::fill_rect(pixels, st, w, hh, px + 6 * s, py + (hb - q) / 2, q, q, panel_colour);
    render::draw_text(pixels, st, w, hh, px + 6 * s + q + 6 * s, py + 3 * s, "CONTROLLER",
                      {highlighted_text_colour, 0, s});

    Layout l{s, h, px + 6 * s, px + pw - 6 * s, py + hb + 6 * s};
    const std::string device_name =
        device < device_names.size() ? device_names[device] : std::string("KEYBOARD");
    draw_row(pixels, st, w, hh, l, 0, "DEVICE", "< " + device_name + " >");
    draw_row(pixels, st, w, hh, l, 1, "DEAD ZONE",
             "< " + std::to_string(bindings.deadzone) + "% >");
    draw_row(pixels, st, w, hh, l, 2, "TRIGGER RAMP", bindings.trigger_ramp ? "< ON >" : "< OFF >");
    l.y += 2 * s;
    render::fill_rect(pixels, st, w, hh, l.lx, l.y, l.rx - l.lx, s, grey_colour);
    l.y += 3 * s;
    const BindingTable& table = first_table();
    for (int32_t r = first_control_row; r < reset_row; ++r) {
        // Rows follow the numeric order of PadControl, the same mapping that on_captured_input
        // uses to pick a slot.
        const auto control = PadControl(r - first_control_row);
        const std::string value =
            capturing && r == row ? std::string("PRESS ANY INPUT") : binding_label(table[control]);
        draw_row(pixels, st, w, hh, l, r, control_label(control), value);
    }
    l.y += 2 * s;
    draw_row(pixels, st, w, hh, l, reset_row, "RESET THIS DEVICE", {});
    draw_row(pixels, st, w, hh, l, close_row, "CLOSE", {});

    // The hint is placed from the panel's bottom edge and does not follow l.y.
    render::draw_text(pixels, st, w, hh, l.lx, py + ph - h,
                      capturing ? "PRESS AN INPUT TO BIND IT, OR ESCAPE TO CANCEL"
                                : "ARROWS MOVE, RETURN BINDS, ESCAPE CLOSES",
                      {grey_colour, 0, s});
}

}  // namespace korvid::input

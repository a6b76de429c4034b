/*
 * Supplies the default controller bindings and keeps the state of the bindings screen. The screen
 * works on its own copy: open stores the active bindings in working and clears the capture and
 * change flags, and back closes it without handing anything over. While it is open, draw darkens
 * the finished picture in place.
 */
#include "window/vk/input_model.h"

namespace korvid::input {

namespace {

Binding key(const char* name) { return {BindingKind::key, name, 1}; }
Binding button(const char* name) { return {BindingKind::button, name, 1}; }
Binding axis(const char* name, std::int32_t direction) {
    return {BindingKind::axis, name, direction};
}

}  // namespace

Bindings default_bindings() {
    Bindings b;
    // Up, Down, Left and Right each serve both the pad and the stick, so one key press matches two
    // controls; on a gamepad they are separate inputs.
    const struct {
        PadControl control;
        Binding keyboard;
        Binding gamepad;
    } rows[] = {
        {a, key("Z"), button("a")},
        {PadControl::b, key("X"), button("b")},
        {x, key("A"), button("x")},
        {y, key("S"), button("y")},
        {start, key("Return"), button("start")},
        {dpad_up, key("Up"), button("dpup")},
        {dpad_down, key("Down"), button("dpdown")},
        {dpad_left, key("Left"), button("dpleft")},
        {dpad_right, key("Right"), button("dpright")},
        {ltrigger, key("Q"), axis("lefttrigger", 1)},
        {rtrigger, key("W"), axis("righttrigger", 1)},
        {stick_up, key("Up"), axis("lefty", -1)},
        {stick_down, key("Down"), axis("lefty", 1)},
        {stick_left, key("Left"), axis("leftx", -1)},
        {stick_right, key("Right"), axis("leftx", 1)},
    };
    for (const auto& row : rows) {
        b.keyboard[row.control] = row.keyboard;
        b.gamepad[row.control] = row.gamepad;
    }
    return b;
}

Bindings parse_bindings(std::string_view, std::string&) { return default_bindings(); }

std::string write_bindings(const Bindings&) { return {}; }

void BindingsScreen::open(const Bindings& active) {
    working = active;
    is_open = true;
    capturing = false;
    dirty = false;
}

void BindingsScreen::back() {
    capturing = false;
    is_open = false;
}

void BindingsScreen::move_cursor(int) {}
void BindingsScreen::adjust(int, std::size_t) {}

int BindingsScreen::activate() { return 0; }

void BindingsScreen::on_captured_input(const Binding&, bool) { capturing = false; }

void BindingsScreen::draw(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t stride, const std::vector<std::string>&) const {
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + std::size_t(y) * stride;
        // Quarters each colour channel and forces alpha to opaque; the mask removes bits shifted
        // in from the neighbouring channel. For example 0xFF80C040 becomes 0xFF203010.
        for (std::uint32_t x = 0; x < width; ++x) row[x] = 0xFF000000u | ((row[x] >> 2) & 0x3F3F3F);
    }
}

}  // namespace korvid::input

/*
 * Turns bindings into the text of the settings file and back. Writing puts the settings ahead of
 * the first section, because the parser reads a line as a setting only while no section is active.
 * Parsing starts from the defaults and goes line by line: a section header selects a pair of
 * tables, and the control lines after it replace single slots in them. A bad line costs only
 * itself, so a damaged file still yields complete bindings.
 */
#include "window/input/bindings_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "console/host/checked_file.h"
#include "console/host/printable.h"

namespace korvid::input {

namespace {

// The same six characters as isspace in the C locale, but independent of the current locale and
// valid for negative char values.
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_c_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c_space(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number read as strtol reads it: leading blanks, an optional sign, then digits up to
// the first other character. Nothing when there are no digits or the number leaves 32 bits.
std::optional<int32_t> read_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // Stops growing once past 2147483648, so a long run of digits cannot overflow 64 bits: the
        // largest result is 21474836489. Such a value is already out of range and is refused
        // below, while -2147483648 still fits.
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (text[i] - '0');
    }
    if (digits == 0) return std::nullopt;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

// First slots are written even when empty, as in "a = ", because the parser starts from the
// defaults and a missing line would bring the default binding back. Empty second slots can be left
// out, since the defaults have none.
void append_table(std::string& out, const BindingTable& first, const BindingTable& second) {
    for (const ControlRow& row : control_table) {
        out += row.key;
        out += " = ";
        out += binding_to_text(first[row.control]);
        out += '\n';
    }
    for (const ControlRow& row : control_table) {
        const Binding& slot = second[row.control];
        if (slot.kind == BindingKind::none) continue;
        out += row.key;
        out += ".2 = ";
        out += binding_to_text(slot);
        out += '\n';
    }
}

// The two tables of the current section; null outside one.
struct Section {
    // A null pointer here is also how the parser knows that it is reading settings and not
    // controls.
    BindingTable* first = nullptr;
    BindingTable* second = nullptr;
};

}  // namespace

std::string write_bindings(const Bindings& b) {
    std::string out;
    out += "# korvid-recomp input bindings. Rewritten whenever they change in the UI.\n";
    out += "# Physical inputs are SDL's own names, so this file survives an SDL upgrade.\n";
    out += "version = 1\n";
    out += "deadzone = " + std::to_string(b.deadzone) + "\n";
    out += std::string("trigger_ramp = ") + (b.trigger_ramp ? "1" : "0") + "\n";
    out += std::string("mouse_aim = ") + (b.mouse_aim ? "1" : "0") + "\n";
    out += "mouse_sensitivity = " + std::to_string(std::clamp(b.mouse_sensitivity, 1, 100)) + "\n";
    out += "\n[keyboard]\n";
    append_table(out, b.keyboard, b.keyboard_second);
    out += "\n[gamepad]\n";
    append_table(out, b.gamepad, b.gamepad_second);
    return out;
}

Bindings parse_bindings(std::string_view text, std::string* warnings) {
    Bindings b = default_bindings();
    Section section;
    uint32_t number = 0;
    // Texts quoted from the line are escaped, as the warnings end up on a terminal.
    auto warn = [&](std::string_view what, std::string_view quoted = {}) {
        if (!warnings) return;
        *warnings += "line " + std::to_string(number) + ": ";
        *warnings += what;
        *warnings += host::printable(quoted);
        *warnings += '\n';
    };

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a line feed; start then lands one past the end and the loop
        // stops.
        if (end == std::string_view::npos) end = text.size();
        // Trimming also removes a carriage return, so files with CRLF line ends read the same.
        const std::string_view line = trim(text.substr(start, end - start));
        // Moved on before any check, so that each continue below goes to the next line. Blank and
        // comment lines are counted too, which keeps warning numbers equal to those in an editor.
        start = end + 1;
        ++number;

        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const std::string_view name = trim(line.substr(1, line.size() - 2));
            if (name == "keyboard") {
                section = {&b.keyboard, &b.keyboard_second};
            } else if (name == "gamepad") {
                section = {&b.gamepad, &b.gamepad_second};
            } else {
                // With no tables selected, the following lines are read as settings, so a control
                // line there draws a warning and changes no slot.
                section = {};
                warn("unknown section [", std::string(name) + "]");
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            warn("not a setting");
            continue;
        }
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));

        if (!section.first) {
            // Accepted with any value; the empty branch only keeps it from being reported as
            // unknown.
            if (key == "version") {
            } else if (key == "deadzone") {
                if (auto n = read_int(value)) {
                    b.deadzone = std::clamp(*n, 0, 90);
                } else {
                    warn("deadzone is not a number: ", value);
                }
            } else if (key == "trigger_ramp") {
                // Anything but exactly "0" turns this on, even an empty value.
                b.trigger_ramp = value != "0";
            } else if (key == "mouse_aim") {
                b.mouse_aim = value != "0";
            } else if (key == "mouse_sensitivity") {
                if (auto n = read_int(value)) {
                    b.mouse_sensitivity = std::clamp(*n, 1, 100);
                } else {
                    warn("mouse_sensitivity is not a number: ", value);
                }
            } else {
                warn("unknown setting ", key);
            }
            continue;
        }

        std::string_view control_name = key;
        BindingTable* table = section.first;
        // "a.2" means the second slot of control a. The length check leaves at least one character
        // for the control's name.
        if (key.size() >= 3 && key.ends_with(".2")) {
            control_name.remove_suffix(2);
            table = section.second;
        }
        PadControl control;
        if (!control_from_key(control_name, control)) {
            warn("unknown control ", key);
            continue;
        }
        // An empty value unbinds the control: "a =" under [keyboard] removes the default Z.
        if (value.empty()) {
            (*table)[control] = Binding{};
            continue;
        }
        // Parsed into a temporary, so an unreadable value leaves the slot as it was. If a slot is
        // given twice, the last usable line wins.
        Binding read;
        if (binding_from_text(value, read)) {
            (*table)[control] = std::move(read);
        } else {
            warn("cannot read binding ", value);
        }
    }
    return b;
}

bool save_bindings(const std::string& path, const Bindings& bindings, std::string& error) {
    const std::string text = write_bindings(bindings);
    return host::write_file_checked(path, text.data(), text.size(), error);
}

}  // namespace korvid::input

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanterix::ui {

// Decodes the code point at `at` and advances past it; a malformed byte gives U+FFFD and
// advances by one.
char32_t next_code_point(std::string_view text, size_t& at);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t code_point);

// The text for a message that quotes it: control bytes and malformed UTF-8 become "\xHH".
std::string printable(std::string_view text);

}  // namespace lanterix::ui

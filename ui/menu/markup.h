#pragma once

// Small markup pieces the menu's pages are built from.

#include <string>
#include <string_view>

namespace lanterix::frontend {

// "&", "<", ">" and the double quote as entities; every other byte as it is.
std::string escape(std::string_view text);
// Every byte that is not an ASCII letter or digit becomes "_"; the length stays.
std::string id_part(std::string_view text);
// False for exactly "off", "none" and "false"; true otherwise, the empty text included.
bool is_on_value(std::string_view value);

// <span class="hint-text">text</span>; the text is inserted as it is.
std::string hint_text(std::string_view text);
// <span class="glyph">text</span>: one character of the icon font.
std::string glyph(std::string_view text);
// <span class="key">text</span>: a keyboard key in the footer's hints.
std::string keycap(const char* text);

}  // namespace lanterix::frontend

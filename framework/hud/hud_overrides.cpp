/*
 * Reads and writes the text file of HUD overrides and converts anchor codes to names and back. In
 * reading, each line is cut at its "#", split at blanks into key=value tokens and turned into one
 * entry for the caller's list. In writing, the whole text is built in memory first and handed to
 * write_text_file in one piece. Both directions share one table of anchor names, so a name that
 * was written parses back to the same code.
 */
#include "framework/hud/hud_overrides.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "framework/settings/text_file.h"

namespace lanterix::hud {

namespace fs = std::filesystem;

namespace {

// Indexed by the anchor codes, so the order must follow anchor_auto (0) to anchor_stretch (4).
// Both lookups take anchor_stretch as the last valid index.
constexpr const char* kAnchorNames[] = {"auto", "left", "center", "right", "stretch"};

constexpr const char* kHeader[] = {
    "# lanterix HUD overrides (docs/HUD.md): rect in the console's 640x480 coordinates",
    "# before correction, anchor left|center|right|stretch|auto, tcw = texture words of",
    "# the element's pieces (none: any). Later lines win.",
};

// The carriage return counts as blank because the file is read in binary mode, where a line ending
// in CR LF keeps its CR. Unlike std::isspace, this is also defined for negative char values.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::vector<std::string> split_tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        // After trailing blanks i equals start, and no empty token is added.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// One texture word as strtoul with base 0 reads it, kept to 32 bits. Words with bits 27-29 all
// set are no texture word a primitive carries (an all-ones placeholder, say): they mean 0.
std::uint32_t texture_word(const std::string& item) {
    // Text that does not begin with a number gives 0. A value beyond 32 bits is first saturated,
    // so "0x1FFFFFFFF" becomes 0xFFFFFFFF, which has bits 27-29 set and ends as 0.
    const unsigned long long value = std::strtoull(item.c_str(), nullptr, 0);
    std::uint32_t word = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
    if ((word & 0x38000000u) == 0x38000000u) word = 0;
    return word;
}

// Appends the comma-separated words not yet in the list, keeping their order. Empty items are
// passed over, so "1,,2," adds 1 and 2.
void add_texture_words(const std::string& value, std::vector<std::uint32_t>& words) {
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        if (comma > start) {
            const std::uint32_t word = texture_word(value.substr(start, comma - start));
            if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
        }
        // For the last item comma is value.size(), so start moves past it and ends the loop.
        start = comma + 1;
    }
}

enum class Line { skip, entry, bad };

Line read_line(const std::string& raw, HudOverride& entry) {
    const std::string text = raw.substr(0, raw.find('#'));
    bool has_rect = false;
    bool has_anchor = false;
    for (const std::string& token : split_tokens(text)) {
        const std::size_t equals = token.find('=');
        // Blanks around the equals sign are therefore errors: "anchor = left" splits into three
        // tokens, and the first has no "=".
        if (equals == std::string::npos) return Line::bad;
        const std::string key = token.substr(0, equals);
        const std::string value = token.substr(equals + 1);
        if (key == "rect") {
            Rect r{};
            if (std::sscanf(value.c_str(), "%f,%f,%f,%f", &r[0], &r[1], &r[2], &r[3]) != 4) {
                return Line::bad;
            }
            entry.rect = r;
            has_rect = true;
        } else if (key == "anchor") {
            if (!parse_anchor(value, entry.anchor)) return Line::bad;
            has_anchor = true;
        } else if (key == "tcw") {
            // A repeated tcw adds to the words already read, whereas a repeated rect or anchor
            // replaces the earlier one.
            add_texture_words(value, entry.tcw);
        } else if (key == "full") {
            entry.full = value == "true" || value == "1";
        } else {
            return Line::bad;
        }
    }
    // An entry needs both a rect and an anchor; one without the other makes the line bad.
    if (has_rect && has_anchor) return Line::entry;
    if (!has_rect && !has_anchor) return Line::skip;
    return Line::bad;
}

}  // namespace

const char* anchor_name(std::uint8_t code) {
    // Codes past the end of the table fall back to "auto", which keeps the index in range.
    return code <= anchor_stretch ? kAnchorNames[code] : kAnchorNames[anchor_auto];
}

// `code` is written only on a match, so a failed call leaves the caller's value as it was.
bool parse_anchor(const std::string& name, std::uint8_t& code) {
    for (std::uint8_t c = 0; c <= anchor_stretch; ++c) {
        if (name == kAnchorNames[c]) {
            code = c;
            return true;
        }
    }
    return false;
}

bool parse_overrides(std::vector<HudOverride>& list, const fs::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    unsigned number = 0;
    for (std::string line; std::getline(in, line);) {
        // Skipped lines count too, so that the number in the error is the one a text editor shows.
        ++number;
        // A fresh entry for each line keeps words and flags from carrying over, and lets the push
        // below move it.
        HudOverride entry;
        switch (read_line(line, entry)) {
        case Line::skip: break;
        case Line::entry: list.push_back(std::move(entry)); break;
        case Line::bad:
            if (error) {
                *error = path.string() + ":" + std::to_string(number) +
                         ": expected rect=x0,y0,x1,y1 anchor=... [tcw=...] [full=1]";
            }
            return false;
        }
    }
    return true;
}

bool write_overrides(const std::vector<HudOverride>& list, const fs::path& path,
                     std::string* error) {
    if (path.empty()) {
        if (error) *error = "no HUD overrides file was chosen";
        return false;
    }
    std::string text;
    for (const char* line : kHeader) text += std::string(line) + line_end;
    for (const HudOverride& o : list) {
        char rect[160];
        // Coordinates are rounded to whole numbers, so 100.6 is written as 101 and reads back as
        // 101.
        std::snprintf(rect, sizeof rect, "rect=%.0f,%.0f,%.0f,%.0f anchor=", double(o.rect[0]),
                      double(o.rect[1]), double(o.rect[2]), double(o.rect[3]));
        text += rect;
        text += anchor_name(o.anchor);
        for (std::size_t i = 0; i < o.tcw.size(); ++i) {
            char word[16];
            // The 0x prefix makes the base 0 reading in texture_word take the digits as
            // hexadecimal.
            std::snprintf(word, sizeof word, "0x%08x", o.tcw[i]);
            // The words 1 and 2 give " tcw=0x00000001,0x00000002". An empty list writes no tcw at
            // all, which reads back as empty and so matches any texture.
            text += (i == 0 ? " tcw=" : ",") + std::string(word);
        }
        if (o.full) text += " full=1";
        text += line_end;
    }
    return write_text_file(path, text, error);
}

}  // namespace lanterix::hud

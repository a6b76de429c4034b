/*
 * Reads a sheet block by block into rules that pair one selector with its declarations. Comments
 * are blanked first; then the loop finds the next brace, takes the text before it as the head and
 * the text up to '}' as the body, and passes them to parse_selector_group and parse_declarations.
 * A block that cannot be used leaves a message and parsing resumes behind it, but a missing '}'
 * ends the pass with the earlier rules kept. head and body are views into the local text, which
 * must not change during the loop.
 */
#include "ui/style/stylesheet.h"

#include <algorithm>

namespace lanterix::ui {

namespace {

// The text with comments blanked (newlines kept, so lines still count).
std::string strip_comments(std::string_view text, std::vector<std::string>& messages) {
    std::string out(text);
    size_t i = 0;
    while ((i = out.find("/*", i)) != std::string::npos) {
        size_t end = out.find("*/", i + 2);
        if (end == std::string::npos) {
            messages.push_back("unterminated comment");
            end = out.size();
        } else {
            end += 2;
        }
        for (size_t j = i; j < end; ++j) {
            if (out[j] != '\n') out[j] = ' ';
        }
        i = end;
    }
    return out;
}

}  // namespace

StyleSheet parse_style_sheet(std::string_view source, std::vector<std::string>& messages) {
    StyleSheet sheet;
    std::string text = strip_comments(source, messages);
    size_t i = 0;
    auto line_of = [&](size_t at) {
        return 1 + size_t(std::count(text.begin(), text.begin() + long(std::min(at, text.size())),
                                     '\n'));
    };
    while (i < text.size()) {
        size_t open = text.find_first_of("{}", i);
        std::string_view head = trim(std::string_view(text).substr(
            i, open == std::string::npos ? std::string::npos : open - i));
        if (open == std::string::npos) {
            if (!head.empty())
                messages.push_back("line " + std::to_string(line_of(i + 1)) +
                                   ": rule without a block: '" + std::string(head) + "'");
            break;
        }
        size_t line = line_of(i + (text.size() > i && text[i] == '\n' ? 1 : 0));
        // The text before a stray '}' is dropped with it, so the next rule starts with a clean
        // head.
        if (text[open] == '}') {
            messages.push_back("line " + std::to_string(line_of(open)) + ": unexpected '}'");
            i = open + 1;
            continue;
        }
        size_t close = text.find('}', open + 1);
        if (close == std::string::npos) {
            messages.push_back("line " + std::to_string(line_of(open)) + ": unterminated rule '" +
                               std::string(head) + "'");
            break;
        }
        // Nested blocks (at-rules) are skipped whole.
        size_t nested = text.find('{', open + 1);
        // A '{' before the first '}' means that '}' closes only an inner block. Counting depth
        // finds the real end: in "@m{a{}}" depth goes 1, 2, 1, 0 and j stops at 7, just past the
        // outer brace. If the braces never balance, j reaches the end of the text and the loop
        // finishes.
        if (nested != std::string::npos && nested < close) {
            int depth = 1;
            size_t j = open + 1;
            for (; j < text.size() && depth > 0; ++j) {
                if (text[j] == '{') ++depth;
                if (text[j] == '}') --depth;
            }
            messages.push_back("line " + std::to_string(line_of(open)) + ": unsupported block '" +
                               std::string(head) + "'");
            i = j;
            continue;
        }
        std::string_view body = std::string_view(text).substr(open + 1, close - open - 1);
        i = close + 1;
        size_t head_line = line_of(open);
        (void)line;
        if (!head.empty() && head[0] == '@') {
            messages.push_back("line " + std::to_string(head_line) + ": unsupported at-rule '" +
                               std::string(head) + "'");
            continue;
        }
        std::vector<ComplexSelector> selectors;
        std::string message;
        // One malformed selector drops the rule for the whole group; selectors is local, so those
        // already parsed vanish with it.
        if (!parse_selector_group(head, selectors, message)) {
            messages.push_back("line " + std::to_string(head_line) + ": " + message);
            continue;
        }
        std::vector<Declaration> declarations;
        std::vector<std::string> problems;
        parse_declarations(body, declarations, problems);
        // Every problem in a block is reported with the line of its '{'.
        for (const std::string& p : problems)
            messages.push_back("line " + std::to_string(head_line) + ": " + p);
        // "a, b { ... }" becomes two rules in the order written, each with its own copy of the
        // declarations.
        for (ComplexSelector& s : selectors)
            sheet.rules.push_back(StyleRule{std::move(s), declarations});
    }
    return sheet;
}

}  // namespace lanterix::ui

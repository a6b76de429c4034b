#pragma once

// A forgiving reader of the library's markup. Pages are rebuilt from strings on every change,
// so a mistake in one place must not cost the rest: a malformed start tag drops its element,
// an element left open is closed by its parent's end tag or the end of the text, a stray end
// tag is ignored, and a "<" or "&" that starts nothing is kept as text. Attributes may be
// written without a value or without quotes; br, hr, img, input, link and meta never have
// content; style and script hold raw text up to their end tag. Every mistake is noted with its
// byte offset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanterix::ui {

struct MarkupNode {
    std::string name;  // lower-case tag name; empty for text
    std::string text;  // text nodes: the text with entities replaced and line ends as "\n"
    // Lower-case names in the order written; a name written without a value has "".
    std::vector<std::pair<std::string, std::string>> attributes;
    int32_t first_child = -1, last_child = -1, next_sibling = -1;

    bool is_text() const { return name.empty(); }
    // Null when the attribute is absent.
    const std::string* attribute(std::string_view attribute_name) const;
};

struct MarkupProblem {
    size_t offset = 0;
    std::string what;
};

struct MarkupTree {
    // nodes[0] holds the top-level nodes; nodes are linked by index.
    std::vector<MarkupNode> nodes;
    std::vector<MarkupProblem> problems;

    const MarkupNode& root() const { return nodes[0]; }
    const MarkupNode& at(int32_t index) const { return nodes[size_t(index)]; }
    // The text of a node's own text children, joined.
    std::string text_of(const MarkupNode& node) const;
    // One line for the log: the first problem and how many others follow; empty without any.
    std::string summary() const;
};

MarkupTree parse_markup(std::string_view text);

}  // namespace lanterix::ui

#pragma once

// Selectors: type, class, id and compound selectors joined by the descendant combinator,
// with :hover and :focus, in comma-separated groups.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lanterix::ui {

struct CompoundSelector {
    std::string tag;  // empty or "*" for any
    std::string id;
    std::vector<std::string> classes;
    bool hover = false;
    bool focus = false;
};

struct ComplexSelector {
    // Outermost first; each part is a descendant of the one before.
    std::vector<CompoundSelector> parts;
    // Ids, classes and pseudo-classes, types: compared as one number.
    uint32_t specificity = 0;
};

// Parses a comma-separated group; false with a message when any selector of it is malformed.
bool parse_selector_group(std::string_view text, std::vector<ComplexSelector>& out,
                          std::string& message);

}  // namespace lanterix::ui

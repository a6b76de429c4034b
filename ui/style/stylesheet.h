#pragma once

// A parsed style sheet: its rules in source order.

#include <string>
#include <string_view>
#include <vector>

#include "ui/style/properties.h"
#include "ui/style/selector.h"

namespace lanterix::ui {

struct StyleRule {
    ComplexSelector selector;
    // Shared by every selector of one group.
    std::vector<Declaration> declarations;
};

struct StyleSheet {
    std::vector<StyleRule> rules;
};

// Parses a whole sheet. Each problem appends one message naming its line ("line 3: unknown
// property 'colr'"); the rules that could be read are kept, so a damaged sheet still styles
// what it can.
StyleSheet parse_style_sheet(std::string_view text, std::vector<std::string>& messages);

}  // namespace lanterix::ui

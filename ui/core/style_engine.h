#pragma once

// The cascade: every element's computed style from the built-in sheet, the document's
// sheets, the inline style and the parent's inherited values.

#include <map>
#include <string>
#include <vector>

#include "ui/style/stylesheet.h"

namespace lanterix::ui {

class Document;
class Element;
struct ComputedStyle;

class StyleEngine {
public:
    // dp_ratio turns dp into pixels.
    static void compute(Document& document, float dp_ratio);

private:
    struct IndexedRule {
        const StyleRule* rule;
        uint32_t order;
        bool document_rule;  // from the document's sheets, not the built-in one
    };
    struct RuleIndex {
        std::map<std::string, std::vector<IndexedRule>> by_id, by_class, by_tag;
        std::vector<IndexedRule> any;
    };
    static const RuleIndex& index_for(Document& document);
    static void compute_element(Element& element, const ComputedStyle* parent,
                                const RuleIndex& index, float dp_ratio);
};

}  // namespace lanterix::ui

/*
 * Decides whether an element satisfies a parsed selector, testing the element itself first and
 * then climbing its parent links for the remaining parts. Hover and focus are read as they stand
 * at the call.
 */
#include "ui/core/selector_match.h"

namespace lanterix::ui {

bool matches_compound(const Element& element, const CompoundSelector& selector) {
    if (element.is_text()) return false;
    if (!selector.tag.empty() && selector.tag != "*" && selector.tag != element.tag_) return false;
    if (!selector.id.empty() && selector.id != element.id_) return false;
    for (const std::string& c : selector.classes) {
        if (!element.is_class_set(c)) return false;
    }
    if (selector.hover && !element.hovered_) return false;
    if (selector.focus && !element.focused_) return false;
    return true;
}

bool matches(const Element& element, const ComplexSelector& selector) {
    if (selector.parts.empty()) return false;
    size_t part = selector.parts.size() - 1;
    if (!matches_compound(element, selector.parts[part])) return false;
    const Element* ancestor = element.parent_;
    // Taking the nearest matching ancestor is enough without backtracking, since it leaves the
    // most ancestors for the parts still to come.
    while (part > 0) {
        --part;
        while (ancestor && !matches_compound(*ancestor, selector.parts[part]))
            ancestor = ancestor->parent_;
        if (!ancestor) return false;
        ancestor = ancestor->parent_;
    }
    return true;
}

}  // namespace lanterix::ui

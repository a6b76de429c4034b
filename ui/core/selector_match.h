#pragma once

#include "ui/core/element.h"
#include "ui/style/selector.h"

namespace lanterix::ui {

bool matches_compound(const Element& element, const CompoundSelector& selector);
// The rightmost part matches the element and each part before it an ancestor, in order.
bool matches(const Element& element, const ComplexSelector& selector);

}  // namespace lanterix::ui

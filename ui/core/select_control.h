#pragma once

// The select control: a value box showing the chosen option, an arrow, and a drop box
// holding the options, opened by a click.

#include <string>

namespace lanterix::ui {

class Context;
class Element;

class SelectControl {
public:
    // Moves the markup's options into a drop box and adds the value box and the arrow.
    static void build(Element& select);
    static std::string value(const Element& select);
    // Selects the option with that value; sends "change" when the choice changed.
    static void set_value(Element& select, const std::string& value);
    static void close(Element& select);
    // The default action of a click: opens or closes a select, or picks an option.
    static void handle_click(Context& context, Element* target);
    // The select whose drop box holds the element, or null.
    static Element* owning_select(Element* element);

private:
    static void choose(Element& select, Element& option);
};

}  // namespace lanterix::ui

/*
 * Rebuilds a select into a value box, an arrow and a box of options, and handles choosing, opening
 * and closing. The choice is recorded in the options' "selected" attribute, from which the value
 * and the shown text are derived. build has to run first, as the other functions find the options
 * through the box it adds. The select's own flag and the context's open_select_ change together,
 * and a click that opens one select closes the one open before.
 */
#include "ui/core/select_control.h"

#include "ui/core/context.h"

namespace lanterix::ui {

namespace {

Element* part(const Element& select, const char* tag) {
    for (const auto& child : select.children()) {
        if (child->tag() == tag) return child.get();
    }
    return nullptr;
}

std::unique_ptr<Element> make_part(Element& select, const char* tag) {
    auto element = std::make_unique<Element>(select.owner_document(), tag);
    return element;
}

// Falls back to the first option when none is marked, so a list with options has a choice from the
// start. Null means no box or no options.
Element* selected_option(const Element& select) {
    Element* box = part(select, "selectbox");
    if (!box) return nullptr;
    Element* first = nullptr;
    for (const auto& child : box->children()) {
        if (child->tag() != "option") continue;
        if (!first) first = child.get();
        if (child->has_attribute("selected")) return child.get();
    }
    return first;
}

void show_choice(Element& select) {
    Element* value_box = part(select, "selectvalue");
    if (!value_box) return;
    value_box->clear_children();
    Element* option = selected_option(select);
    auto text = std::make_unique<Element>(select.owner_document(), "#text");
    text->set_text(option ? option->inner_text() : "");
    value_box->append_child(std::move(text));
}

}  // namespace

void SelectControl::build(Element& select) {
    std::vector<std::unique_ptr<Element>> options;
    // The children are moved out and the list cleared first, because the new parts are appended to
    // that same list. Moving the owners leaves the elements in place, so `chosen` stays valid.
    for (auto& child : select.children_) options.push_back(std::move(child));
    select.children_.clear();
    Element* value_box = select.append_child(make_part(select, "selectvalue"));
    Element* arrow = select.append_child(make_part(select, "selectarrow"));
    Element* box = select.append_child(make_part(select, "selectbox"));
    // The mark tells these parts from elements in the markup that merely have the same tag;
    // owning_select checks it.
    value_box->internal_ = arrow->internal_ = box->internal_ = true;
    // Only the last option marked selected stays marked.
    Element* chosen = nullptr;
    for (auto& option : options) {
        if (option->tag() == "option" && option->has_attribute("selected")) chosen = option.get();
    }
    for (auto& option : options) {
        if (option.get() != chosen) option->attributes_.erase("selected");
        box->append_child(std::move(option));
    }
    show_choice(select);
}

std::string SelectControl::value(const Element& select) {
    if (select.tag() != "select") return select.attribute_or("value", "");
    Element* option = selected_option(select);
    return option ? option->attribute_or("value", "") : "";
}

void SelectControl::choose(Element& select, Element& option) {
    Element* current = selected_option(select);
    bool changed = current != &option || !option.has_attribute("selected");
    // `current` may be the unmarked first option. Choosing that one sets its mark but sends no
    // event, since the value stays the same.
    if (current) current->attributes_.erase("selected");
    option.attributes_["selected"] = "";
    show_choice(select);
    select.mark_style_dirty();
    if (changed && current != &option) {
        if (Context* ctx = select.context()) {
            // Sent last, so that listeners already find the new mark and text in place.
            Event event(EventId::change, &select);
            event.set_parameter("value", option.attribute_or("value", ""));
            ctx->dispatch(event, true);
        }
    }
}

void SelectControl::set_value(Element& select, const std::string& value) {
    if (select.tag() != "select") {
        select.set_attribute("value", value);
        return;
    }
    Element* box = part(select, "selectbox");
    if (!box) return;
    for (const auto& child : box->children()) {
        // The first match wins, and an option without a value matches "". When nothing matches,
        // the choice stays as it was. Going through choose means that setting a value from code
        // sends the change event too.
        if (child->tag() == "option" && child->attribute_or("value", "") == value) {
            choose(select, *child);
            return;
        }
    }
}

void SelectControl::close(Element& select) {
    if (!select.select_open_) return;
    select.select_open_ = false;
    if (Context* ctx = select.context()) {
        if (ctx->open_select_ == &select) ctx->open_select_ = nullptr;
    }
    select.mark_style_dirty();
}

Element* SelectControl::owning_select(Element* element) {
    for (Element* e = element; e; e = e->parent()) {
        if (e->tag() == "selectbox" && e->internal_ && e->parent() &&
            e->parent()->tag() == "select")
            return e->parent();
    }
    return nullptr;
}

void SelectControl::handle_click(Context& context, Element* target) {
    if (Element* select = owning_select(target)) {
        for (Element* e = target; e && e != select; e = e->parent()) {
            if (e->tag() == "option") {
                // Closed before choosing, so listeners of the change event see the list already
                // shut.
                close(*select);
                choose(*select, *e);
                return;
            }
        }
        // A click in the box that meets no option leaves the list open.
        return;
    }
    // Reached from the select itself, its value or its arrow, where a click toggles the list. A
    // click outside any select changes nothing here.
    for (Element* e = target; e; e = e->parent()) {
        if (e->tag() != "select") continue;
        if (e->select_open_) {
            close(*e);
        } else {
            if (context.open_select_) close(*context.open_select_);
            e->select_open_ = true;
            context.open_select_ = e;
            e->mark_style_dirty();
        }
        return;
    }
}

}  // namespace lanterix::ui

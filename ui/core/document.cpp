/*
 * Builds a page's element tree from markup text and resolves the file paths that the markup names.
 * The text is first parsed whole into a node tree; a builder then walks it, attaching a parent
 * before its children and taking the title and style sheets from the head. The same builder serves
 * a full page load and the replacement of one element's children, so both share the depth limit
 * and the select set-up. Showing and hiding flip a flag and mark the styles for recomputing.
 */
#include "ui/core/document.h"

#include <cctype>

#include "ui/core/context.h"
#include "ui/core/markup_parser.h"
#include "ui/core/select_control.h"
#include "ui/text/utf8.h"

namespace lanterix::ui {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Turns parsed markup into elements.
struct MarkupBuilder {
    // Styles, layout and drawing walk the tree recursively, so its depth is bounded.
    static constexpr int kMaxDepth = 200;

    Document& document;
    const MarkupTree& tree;
    bool too_deep = false;

    // The topmost ancestor has depth 0. Counting from there makes markup set into a nested element
    // start at its real level, so the limit holds for the whole tree and not per fragment.
    static int depth_of(const Element& e) {
        int depth = 0;
        for (const Element* p = e.parent(); p; p = p->parent()) ++depth;
        return depth;
    }

    void build_children(const MarkupNode& node, Element& parent) {
        int depth = depth_of(parent);
        for (int32_t i = node.first_child; i >= 0; i = tree.at(i).next_sibling)
            build(tree.at(i), parent, depth + 1);
        // The flag gathers the cuts made below this parent into one warning; clearing it lets a
        // later call report its own.
        if (too_deep) {
            log(LogType::warning, document.source_url_ + ": markup nested deeper than " +
                                      std::to_string(kMaxDepth) + " levels; the rest is left out");
            too_deep = false;
        }
    }

    // A node at depth 200 is still built. One at 201 is dropped with everything under it, while
    // shallower nodes go on being built.
    void build(const MarkupNode& node, Element& parent, int depth) {
        if (depth > kMaxDepth) {
            too_deep = true;
            return;
        }
        if (node.is_text()) {
            auto text = std::make_unique<Element>(&document, "#text");
            text->text_ = node.text;
            parent.append_child(std::move(text));
            return;
        }
        auto element = std::make_unique<Element>(&document, node.name);
        for (const auto& [name, value] : node.attributes) element->set_attribute(name, value);
        // The parent owns the element from here on, so the children are attached through the raw
        // pointer.
        Element* added = parent.append_child(std::move(element));
        for (int32_t i = node.first_child; i >= 0; i = tree.at(i).next_sibling)
            build(tree.at(i), *added, depth + 1);
        // This comes after the loop so that the control is built from an element whose children
        // are already in place.
        if (added->tag() == "select") SelectControl::build(*added);
    }

    // Parser messages do not keep a sheet out: it is added first and the messages are logged
    // after. The sheets stay in the order the head names them.
    void add_sheet(const std::string& text, const std::string& where) {
        std::vector<std::string> messages;
        document.sheets_.push_back(parse_style_sheet(text, messages));
        for (const std::string& m : messages) log(LogType::warning, where + ": " + m);
    }

    void head(const MarkupNode& node) {
        for (int32_t i = node.first_child; i >= 0; i = tree.at(i).next_sibling) {
            const MarkupNode& child = tree.at(i);
            const std::string* type = child.attribute("type");
            if (child.name == "title") {
                document.title_ = tree.text_of(child);
            } else if (child.name == "link" && type && lower(*type) == "text/rcss") {
                const std::string* href = child.attribute("href");
                std::string path = document.resolve_path(href ? *href : std::string());
                std::string text;
                // A sheet that cannot be loaded costs one warning, and the rest of the head is
                // still read.
                if (!file_interface().load_file(path, text)) {
                    log(LogType::warning, "cannot open style sheet " + path);
                    continue;
                }
                add_sheet(text, path);
            } else if (child.name == "style") {
                add_sheet(tree.text_of(child), document.source_url_);
            }
        }
    }
};

// The document is its own owner document. The base constructor runs before context_ is set, so it
// may store this pointer but must not reach the context through it.
Document::Document(Context* context, std::string source_url)
    : Element(this, "body"), context_(context), source_url_(std::move(source_url)) {}

// Children and scroll bar elements look up the context through this document when they are
// destroyed. They have to go here, while context_ still exists; the base destructor runs after the
// Document members are gone.
Document::~Document() {
    context_->element_removed(this);
    children_.clear();
    scrollbar_[0].reset();
    scrollbar_[1].reset();
    scrollbar_[2].reset();
}

void Document::load(const std::string& rml) {
    MarkupTree tree = parse_markup(rml);
    if (!tree.problems.empty()) {
        // Everything else of the page is kept, so the page still shows.
        log(LogType::error, source_url_ + ": markup " + tree.summary());
    }
    MarkupBuilder builder{*this, tree};
    // Text before the first element is skipped when looking for the root. If that element is not
    // "rml", the whole input, leading text included, becomes the content of the body.
    int32_t root = tree.root().first_child;
    while (root >= 0 && tree.at(root).is_text()) root = tree.at(root).next_sibling;
    if (root >= 0 && tree.at(root).name == "rml") {
        const MarkupNode& rml_node = tree.at(root);
        for (int32_t i = rml_node.first_child; i >= 0; i = tree.at(i).next_sibling) {
            const MarkupNode& child = tree.at(i);
            if (child.name == "head") {
                builder.head(child);
            } else if (child.name == "body") {
                // The document is itself the body element, so the body's attributes land on it and
                // no separate child is made.
                for (const auto& [name, value] : child.attributes) set_attribute(name, value);
                builder.build_children(child, *this);
            }
        }
    } else {
        builder.build_children(tree.root(), *this);
    }
}

void Document::show() {
    if (shown_) return;
    shown_ = true;
    mark_style_dirty();
}

void Document::hide() {
    if (!shown_) return;
    shown_ = false;
    mark_style_dirty();
}

// The folder of the source location is put in front of the name, without collapsing "..": with a
// source of "C|/ui/main.rml", "a.png" gives "C:/ui/a.png". Absolute names keep their own location,
// and a source without a slash leaves the name as it is.
std::string Document::resolve_path(const std::string& relative) const {
    // Drive letters may be written "C|" in locations; files are opened as "C:".
    auto native = [](std::string path) {
        if (path.size() >= 2 && path[1] == '|' && std::isalpha(static_cast<unsigned char>(path[0])))
            path[1] = ':';
        return path;
    };
    bool absolute =
        !relative.empty() && (relative[0] == '/' || relative[0] == '\\' ||
                              (relative.size() >= 2 && (relative[1] == ':' || relative[1] == '|')));
    if (absolute) return native(relative);
    size_t slash = source_url_.find_last_of("/\\");
    if (slash == std::string::npos) return relative;
    return native(source_url_.substr(0, slash + 1) + relative);
}

}  // namespace lanterix::ui

namespace lanterix::ui {

// The old children go first, so markup with problems leaves whatever could be read and not the
// former content. An element without a document ends up empty.
void Element::set_inner_rml(const std::string& rml) {
    clear_children();
    if (!document_) return;
    MarkupTree tree = parse_markup(rml);
    if (!tree.problems.empty()) {
        std::string where =
            "<" + tag_ + (id_.empty() ? "" : " id=\"" + printable(id_) + "\"") + ">";
        log(LogType::error, "markup set in " + where + ": " + tree.summary());
    }
    MarkupBuilder builder{*document_, tree};
    builder.build_children(tree.root(), *this);
}

}  // namespace lanterix::ui

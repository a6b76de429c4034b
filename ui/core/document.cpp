#include "ui/core/document.h"

#include <pugixml.hpp>

#include <cctype>

#include "ui/core/context.h"
#include "ui/core/select_control.h"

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
    bool too_deep = false;

    static int depth_of(const Element& e) {
        int depth = 0;
        for (const Element* p = e.parent(); p; p = p->parent()) ++depth;
        return depth;
    }

    void build_children(const pugi::xml_node& node, Element& parent) {
        int depth = depth_of(parent);
        for (pugi::xml_node child : node.children()) build(child, parent, depth + 1);
        if (too_deep) {
            log(LogType::warning, document.source_url_ + ": markup nested deeper than " +
                                      std::to_string(kMaxDepth) + " levels; the rest is left out");
            too_deep = false;
        }
    }

    void build(const pugi::xml_node& node, Element& parent, int depth) {
        if (depth > kMaxDepth) {
            too_deep = true;
            return;
        }
        switch (node.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata: {
                auto text = std::make_unique<Element>(&document, "#text");
                text->text_ = node.value();
                parent.append_child(std::move(text));
                break;
            }
            case pugi::node_element: {
                auto element = std::make_unique<Element>(&document, lower(node.name()));
                for (pugi::xml_attribute a : node.attributes())
                    element->set_attribute(lower(a.name()), a.value());
                Element* added = parent.append_child(std::move(element));
                for (pugi::xml_node child : node.children()) build(child, *added, depth + 1);
                if (added->tag() == "select") SelectControl::build(*added);
                break;
            }
            default:
                break;
        }
    }

    void add_sheet(const std::string& text, const std::string& where) {
        std::vector<std::string> messages;
        document.sheets_.push_back(parse_style_sheet(text, messages));
        for (const std::string& m : messages) log(LogType::warning, where + ": " + m);
    }

    void head(const pugi::xml_node& node) {
        for (pugi::xml_node child : node.children()) {
            std::string name = lower(child.name());
            if (name == "title") {
                document.title_ = child.text().get();
            } else if (name == "link" && lower(child.attribute("type").value()) == "text/rcss") {
                std::string path = document.resolve_path(child.attribute("href").value());
                std::string text;
                if (!file_interface().load_file(path, text)) {
                    log(LogType::warning, "cannot open style sheet " + path);
                    continue;
                }
                add_sheet(text, path);
            } else if (name == "style") {
                add_sheet(child.text().get(), document.source_url_);
            }
        }
    }
};

Document::Document(Context* context, std::string source_url)
    : Element(this, "body"), context_(context), source_url_(std::move(source_url)) {}

Document::~Document() {
    context_->element_removed(this);
    children_.clear();
    scrollbar_[0].reset();
    scrollbar_[1].reset();
    scrollbar_[2].reset();
}

void Document::load(const std::string& rml) {
    pugi::xml_document xml;
    pugi::xml_parse_result result =
        xml.load_buffer(rml.data(), rml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result) {
        // What was read before the fault is kept, so the page still shows something.
        log(LogType::error, source_url_ + ": markup error at byte " +
                                std::to_string(result.offset) + ": " + result.description());
    }
    MarkupBuilder builder{*this};
    pugi::xml_node root = xml.first_child();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (root && lower(root.name()) == "rml") {
        for (pugi::xml_node child : root.children()) {
            std::string name = lower(child.name());
            if (name == "head") {
                builder.head(child);
            } else if (name == "body") {
                for (pugi::xml_attribute a : child.attributes())
                    set_attribute(lower(a.name()), a.value());
                builder.build_children(child, *this);
            }
        }
    } else {
        builder.build_children(xml, *this);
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

void Element::set_inner_rml(const std::string& rml) {
    clear_children();
    if (!document_) return;
    std::string wrapped = "<inner>" + rml + "</inner>";
    pugi::xml_document xml;
    pugi::xml_parse_result result = xml.load_buffer(wrapped.data(), wrapped.size(),
                                                    pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result) {
        std::string where = "<" + tag_ + (id_.empty() ? "" : " id=\"" + id_ + "\"") + ">";
        long offset = long(result.offset) - 7;
        log(LogType::error, "markup set in " + where + ": error at byte " +
                                std::to_string(offset < 0 ? 0 : offset) + ": " +
                                result.description());
    }
    MarkupBuilder builder{*document_};
    builder.build_children(xml.first_child(), *this);
}

}  // namespace lanterix::ui

#pragma once

// A document: the body element of one page, its style sheets and its source location.

#include <memory>
#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/style/stylesheet.h"

namespace lanterix::ui {

class Document : public Element {
public:
    Document(Context* context, std::string source_url);
    ~Document() override;

    Context* owner_context() const { return context_; }
    const std::string& source_url() const { return source_url_; }
    const std::string& title() const { return title_; }

    // Not modal; the focus stays where it is.
    void show();
    void hide();
    bool is_shown() const { return shown_; }

    // A path relative to the document's location, as files are opened.
    std::string resolve_path(const std::string& relative) const;

    const std::vector<StyleSheet>& style_sheets() const { return sheets_; }

private:
    friend class Context;
    friend struct MarkupBuilder;
    // Builds the document from markup; problems are logged and what could be read is kept.
    void load(const std::string& rml);

    Context* context_;
    std::string source_url_;
    std::string title_;
    std::vector<StyleSheet> sheets_;
    bool shown_ = false;
    std::shared_ptr<void> style_index_;
    friend class StyleEngine;
};

}  // namespace lanterix::ui

#pragma once

// The launcher's own disc chooser, for a desktop without a dialog program: a page over the
// launcher listing the folders and the .gdi, .cue and .chd files of one folder, moved through
// with the keys, the mouse or a pad. Its answer goes into the same slot as the dialog's.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/context.h"
#include "ui/launcher/file_dialog.h"

namespace korvid::sdl {
struct Event;
}

namespace lanterix::frontend {

class DiscChooser : public ui::EventListener {
public:
    // `document_url` places the page beside the launcher's document, so that its style sheet
    // link resolves there.
    DiscChooser(ui::Context* context, std::string document_url, std::shared_ptr<ChosenDisc> slot);
    ~DiscChooser() override;
    DiscChooser(const DiscChooser&) = delete;
    DiscChooser& operator=(const DiscChooser&) = delete;

    // Shows the page on a folder; false when the page cannot be made.
    bool open(const std::filesystem::path& folder);
    bool is_open() const { return document_ != nullptr; }
    // Input while the page is open; `density` turns window coordinates into pixels. True when
    // the page used the event.
    bool handle(const korvid::sdl::Event& event, float density);
    // Clicks on the entries.
    void process_event(ui::Event& event) override;

    // What the page lists now, for the tests: the entries' names in order and the focused one.
    std::vector<std::string> entry_names() const;
    size_t focused() const { return focused_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Entry {
        std::string name;  // UTF-8, as shown
        std::filesystem::path path;
        bool folder = false;
    };

    void list(const std::filesystem::path& folder);
    void focus(size_t index);
    void move(int delta);
    void activate(size_t index);
    // Puts the answer into the slot and closes the page.
    void finish(const std::string& path);
    void close();

    ui::Context* context_;
    std::string document_url_;
    std::shared_ptr<ChosenDisc> slot_;
    ui::Document* document_ = nullptr;
    std::filesystem::path folder_;
    std::vector<Entry> entries_;
    size_t focused_ = 0;
    bool readable_ = true;
    int stick_ = 0;                // the left stick's vertical direction, for one move per push
    size_t clicked_ = size_t(-1);  // the entry a click landed on, acted on after it
};

}  // namespace lanterix::frontend

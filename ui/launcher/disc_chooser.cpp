/*
 * Lets the user walk through folders and pick a disc image by keyboard, mouse or gamepad. Opening
 * loads a document, and list fills it from one folder; each row carries its index into entries_,
 * which focus, clicks and activation all share until the next listing. handle turns input into
 * moves, activation or an ending. Activating a folder lists it, while activating an image puts its
 * path in the shared slot and closes the document. Cancelling goes the same way with an empty
 * path.
 */
#include "ui/launcher/disc_chooser.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "ui/menu/markup.h"
#include "ui/sdl/input_conversion.h"
#include "ui/shell/utf8_path.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {

namespace fs = std::filesystem;
namespace sdl = korvid::sdl;

namespace {

// These are private-use code points, so they show as icons only in a font that supplies them.
constexpr const char* kFolderIcon = "\uE000";
constexpr const char* kDiscIcon = "\uE001";
constexpr int kPage = 8;
// The largest size_t, which cannot be the index of an entry; it stands for no click.
constexpr size_t kNone = size_t(-1);

bool is_image(const fs::path& path) {
    std::string extension = path.extension().string();
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    // "Game.GDI" is accepted as ".gdi".
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".gdi" || extension == ".cue" || extension == ".chd";
}

// Folders and files in byte order of their names, without regard to case.
bool name_before(const std::string& a, const std::string& b) {
    // Names that differ only in case count as equal, so std::sort may leave "Disc" and "disc" in
    // either order.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// The context is held as a plain pointer and used again by close, so it must outlive an open
// chooser.
DiscChooser::DiscChooser(ui::Context* context, std::string document_url,
                         std::shared_ptr<ChosenDisc> slot)
    : context_(context), document_url_(std::move(document_url)), slot_(std::move(slot)) {}

// The document holds this object as a listener, so it must be closed before the object goes away.
DiscChooser::~DiscChooser() {
    close();
}

// A chooser that is already open stays on its current folder and ignores the argument. False means
// the document could not be loaded, and the chooser stays closed.
bool DiscChooser::open(const fs::path& folder) {
    if (document_) return true;
    const std::string rml =
        "<rml><head><link type=\"text/rcss\" href=\"port.rcss\"/></head><body class=\"chooser\">"
        "<div id=\"ch-shade\"></div><div id=\"ch-panel\"><div id=\"ch-title\">Choose your disc "
        "image</div><div id=\"ch-folder\"></div><div id=\"ch-list\"></div><div id=\"ch-hints\">" +
        glyph("\u242E") + hint_text("Open") + glyph("\u242D") + hint_text("Parent folder") +
        glyph("\u242F") + hint_text("Cancel") + "</div></div></body></rml>";
    document_ = context_->load_document_from_memory(rml, document_url_);
    if (!document_) return false;
    document_->add_event_listener(ui::EventId::click, this);
    // Shown before the listing, which ends by focusing an entry and scrolling it into view.
    document_->show();
    list(folder);
    return true;
}

// A null document_ is the mark of being closed: it makes a second call harmless and lets handle
// decline events.
void DiscChooser::close() {
    if (!document_) return;
    document_->remove_event_listener(ui::EventId::click, this);
    context_->unload_document(document_);
    document_ = nullptr;
    entries_.clear();
}

std::vector<std::string> DiscChooser::entry_names() const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_) names.push_back(entry.name);
    return names;
}

void DiscChooser::list(const fs::path& folder) {
    std::error_code ec;
    folder_ = fs::absolute(folder, ec).lexically_normal();
    // A trailing separator leaves an empty file name, so "/discs/" becomes "/discs". activate
    // compares this path with entry paths, and the two forms would not be equal. A root has no
    // relative part and stays as it is.
    if (folder_.has_relative_path() && folder_.filename().empty()) folder_ = folder_.parent_path();
    entries_.clear();
    std::vector<Entry> folders, images;
    readable_ = true;
    fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec);
    if (ec) readable_ = false;
    // An error on the way ends the walk, and the entries found so far are still shown.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = utf8_of(path.filename());
        if (name.empty() || name[0] == '.') continue;
        // Kept apart from ec, so that an entry whose kind cannot be read is skipped without ending
        // the walk.
        std::error_code kind;
        if (it->is_directory(kind)) {
            folders.push_back({name, path, true});
        } else if (it->is_regular_file(kind) && is_image(path)) {
            images.push_back({name, path, false});
        }
    }
    auto by_name = [](const Entry& a, const Entry& b) { return name_before(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(images.begin(), images.end(), by_name);
    // The parent entry exists only below a root and always comes first. Names starting with a dot
    // were skipped above, so ".." at index 0 reliably means that there is a parent.
    if (folder_.has_relative_path()) entries_.push_back({"..", folder_.parent_path(), true});
    entries_.insert(entries_.end(), folders.begin(), folders.end());
    entries_.insert(entries_.end(), images.begin(), images.end());

    std::string rows;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // The id lets focus find the row, and data-entry lets process_event read the index back.
        // Names are escaped because a file name may contain characters such as & that mean
        // something in markup.
        rows += "<div id=\"ch-" + std::to_string(i) + "\" class=\"ch-entry " +
                (entry.folder ? "folder" : "image") + "\" data-entry=\"" + std::to_string(i) +
                "\"><span class=\"ch-icon\">" + (entry.folder ? kFolderIcon : kDiscIcon) +
                "</span><span class=\"ch-name\">" + escape(entry.name) + "</span></div>";
    }
    // The notes go by what was read, not by entries_, which may hold the parent entry even for an
    // empty folder.
    if (!readable_) {
        rows += "<div class=\"ch-note\">This folder cannot be read.</div>";
    } else if (folders.empty() && images.empty()) {
        rows += "<div class=\"ch-note\">No folders or disc images here.</div>";
    }
    if (ui::Element* e = document_->get_element_by_id("ch-folder")) {
        e->set_inner_rml(escape(utf8_of(folder_)));
    }
    if (ui::Element* e = document_->get_element_by_id("ch-list")) e->set_inner_rml(rows);
    // The new rows need their layout before one of them is focused and scrolled to.
    context_->update();
    // The first entry below the parent folder, so that Return opens something of this folder.
    focus(entries_.size() > 1 && entries_[0].name == ".." ? 1 : 0);
}

void DiscChooser::focus(size_t index) {
    if (entries_.empty()) {
        focused_ = 0;
        return;
    }
    // The empty case has returned already; with no entries, size() - 1 would wrap to a huge
    // number.
    focused_ = std::min(index, entries_.size() - 1);
    if (ui::Element* e = document_->get_element_by_id("ch-" + std::to_string(focused_))) {
        e->focus(true);
        context_->update();
        e->scroll_into_view();
    }
}

// Worked out in signed numbers so that a step past the start can be clamped: from entry 3, a page
// up gives 3 - 8 = -5 and lands on 0. Home and End pass the whole entry count and rely on the same
// clamp.
void DiscChooser::move(int delta) {
    if (entries_.empty()) return;
    const long last = long(entries_.size()) - 1;
    focus(size_t(std::clamp(long(focused_) + delta, 0L, last)));
}

void DiscChooser::activate(size_t index) {
    if (index >= entries_.size()) return;
    // Copied, because list clears entries_ and a reference would dangle.
    const Entry entry = entries_[index];
    if (entry.folder) {
        // Kept before list overwrites folder_.
        const fs::path came_from = folder_;
        list(entry.path);
        // Back in the parent, the folder just left keeps the focus.
        if (entry.name == "..") {
            for (size_t i = 0; i < entries_.size(); ++i) {
                if (entries_[i].path == came_from) focus(i);
            }
        }
        return;
    }
    finish(utf8_of(entry.path));
}

// An empty path tells the slot's reader that the choice was cancelled.
void DiscChooser::finish(const std::string& path) {
    slot_->put(path);
    close();
}

// Only notes the index; handle acts on it once the library has returned. The click may land on the
// icon or the name, so the search climbs to the row.
void DiscChooser::process_event(ui::Event& event) {
    for (ui::Element* e = event.target_element(); e; e = e->parent()) {
        if (const std::string* entry = e->attribute("data-entry")) {
            clicked_ = size_t(std::stoul(*entry));
            return;
        }
    }
}

// While open, the listed kinds of event are used up even when they change nothing. Mouse positions
// are multiplied by density, so x = 100 at density 2 reaches the context as 200.
bool DiscChooser::handle(const sdl::Event& event, float density) {
    if (!document_) return false;
    switch (event.type) {
        case sdl::EventType::key_down:
            switch (event.keycode) {
                case sdl::key::up:
                    move(-1);
                    break;
                case sdl::key::down:
                    move(1);
                    break;
                case sdl::key::page_up:
                    move(-kPage);
                    break;
                case sdl::key::page_down:
                    move(kPage);
                    break;
                case sdl::key::home:
                    move(-int(entries_.size()));
                    break;
                case sdl::key::end:
                    move(int(entries_.size()));
                    break;
                case sdl::key::return_:
                case sdl::key::kp_enter:
                case sdl::key::space:
                    // Without the repeat check, a held key would open one folder after another.
                    if (!event.repeat) activate(focused_);
                    break;
                case sdl::key::backspace:
                    if (!entries_.empty() && entries_[0].name == "..") activate(0);
                    break;
                case sdl::key::escape:
                    if (!event.repeat) finish("");
                    break;
                default:
                    break;
            }
            return true;
        case sdl::EventType::mouse_motion:
            context_->process_mouse_move(int(event.x * density), int(event.y * density), 0);
            return true;
        case sdl::EventType::mouse_button_down:
        case sdl::EventType::mouse_button_up: {
            const int button = convert_sdl_mouse_button(event.button);
            // Cleared first, so that only a click raised by this very event counts.
            clicked_ = kNone;
            if (event.type == sdl::EventType::mouse_button_down) {
                context_->process_mouse_button_down(button, 0);
            } else {
                context_->process_mouse_button_up(button, 0);
            }
            // Acted on only now: opening a folder rebuilds the elements the click came through.
            if (clicked_ != kNone) {
                const size_t index = clicked_;
                clicked_ = kNone;
                // Focus comes before activation, which may rebuild the list or close the document
                // that focus needs.
                focus(index);
                activate(index);
            }
            return true;
        }
        case sdl::EventType::mouse_wheel:
            context_->process_mouse_wheel(-event.wheel_y, 0);
            return true;
        case sdl::EventType::gamepad_button_down:
            switch (event.pad_button) {
                case sdl::pad_button::dpad_up:
                    move(-1);
                    break;
                case sdl::pad_button::dpad_down:
                    move(1);
                    break;
                case sdl::pad_button::left_shoulder:
                    move(-kPage);
                    break;
                case sdl::pad_button::right_shoulder:
                    move(kPage);
                    break;
                case sdl::pad_button::south:
                    activate(focused_);
                    break;
                case sdl::pad_button::east:
                    finish("");
                    break;
                case sdl::pad_button::west:
                    if (!entries_.empty() && entries_[0].name == "..") activate(0);
                    break;
                default:
                    break;
            }
            return true;
        case sdl::EventType::gamepad_axis:
            if (event.pad_axis == sdl::pad_axis::left_y) {
                const float value = float(event.axis_value) / 32767.0f;
                // The two thresholds make one push one step. At 0.7 the focus moves; falling to
                // 0.5 keeps stick_ at 1, so returning to 0.7 moves nothing; only below 0.3 is it
                // released. A swing straight to the other side moves at once.
                const int direction = value > 0.6f ? 1 : value < -0.6f ? -1 : 0;
                if (direction != 0 && direction != stick_) move(direction);
                if (direction != 0 || std::abs(value) < 0.3f) stick_ = direction;
            }
            return true;
        // Releases and text are used up too, so they do not reach whatever handles events after
        // the chooser.
        case sdl::EventType::key_up:
        case sdl::EventType::text_input:
        case sdl::EventType::gamepad_button_up:
            return true;
        default:
            return false;
    }
}

}  // namespace lanterix::frontend

/*
 * Runs the editor's page: loads it, shows and hides it, polls the game for snapshots and turns
 * them into outlines, list rows and panel text. A new frame, a change of geometry and opening the
 * editor all end in rebuild(), which writes the markup afresh from snapshot_. load() must succeed
 * first, since without a document the editor cannot open. Changes to the page set redraw_, which
 * stays set until clear_redraw() is called.
 */
#include "ui/hud_editor/hud_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "window/sdl/sdl.h"

namespace lanterix::frontend {

char anchor_letter(std::uint8_t anchor) {
    switch (anchor) {
        case hud::anchor_left:
            return 'L';
        case hud::anchor_center:
            return 'C';
        case hud::anchor_right:
            return 'R';
        case hud::anchor_stretch:
            return 'S';
        default:
            return 'A';
    }
}

namespace {

// Slightly above 4:3 (1.3333), so that rounding does not make a plain 4:3 picture count as
// widened.
constexpr float kWidened = 1.3433334f;

// Boxes failing this are left out, as a NaN would upset the sorting and be printed into the style
// text.
bool finite(const hud::Rect& r) {
    return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3]);
}

// Widths in double, so that no product of finite differences becomes infinite or NaN.
double area(const hud::Rect& r) {
    return (double(r[2]) - double(r[0])) * (double(r[3]) - double(r[1]));
}

void print_pause(bool paused) {
    std::printf("hud editor: game %s\n", paused ? "paused" : "resumed");
}

constexpr const char* kLegend =
    "<span class=\"l\">L</span> left, <span class=\"c\">C</span> centre, "
    "<span class=\"r\">R</span> right, <span class=\"s\">S</span> stretched, * overridden, "
    "<span class=\"g\">grey</span>: 2D piece not in the HUD. ";

}  // namespace

// The input is walked once, so the ampersands of the entities written are not escaped again.
// Quotes pass through, so the result suits element text, not attribute values.
std::string escape_rml_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

HudEditor::HudEditor(const OverlayConfig& config, Post post, std::function<void()> request_close,
                     Clock clock)
    : config_(config),
      post_(std::move(post)),
      request_close_(std::move(request_close)),
      clock_(clock ? std::move(clock) : Clock(korvid::sdl::ticks_ms)) {}

// The document was given this object's address as a listener, so it is taken back before the
// object goes. The document must still exist at this point.
HudEditor::~HudEditor() {
    if (!document_) return;
    document_->remove_event_listener(ui::EventId::mousedown, this);
    document_->remove_event_listener(ui::EventId::click, this);
    document_->remove_event_listener(ui::EventId::change, this);
}

bool HudEditor::load(ui::Context* context, std::string* error) {
    context_ = context;
    document_ =
        context ? context->load_document_from_memory(hud_editor_page(), "hud_editor.rml") : nullptr;
    if (!document_) {
        if (error) *error = "cannot build the HUD editor page";
        return false;
    }
    document_->add_event_listener(ui::EventId::mousedown, this);
    document_->add_event_listener(ui::EventId::click, this);
    document_->add_event_listener(ui::EventId::change, this);
    document_->hide();
    return true;
}

void HudEditor::open(bool list_view) {
    if (!document_) return;
    is_open_ = true;
    list_mode_ = list_view;
    list_signature_.clear();
    hovered_row_ = -1;
    if (ui::Element* panel = document_->get_element_by_id("panel")) {
        panel->set_class("listmode", list_mode_);
    }
    // The test of paused_ keeps the hook from being called twice when a pause is already held. The
    // outline view leaves such a pause as it is.
    if (list_mode_ && !paused_) {
        paused_ = true;
        if (config_.set_paused) config_.set_paused(true);
        print_pause(true);
        update_pause_ui();
        last_poll_ms_ = 0;
    }
    // Makes the next refresh() accept any frame, even one with the number of the last. Until then
    // rebuild() draws what snapshot_ still holds and the counts say that a frame is awaited.
    have_snapshot_ = false;
    last_poll_ms_ = 0;
    if (config_.editor_active) config_.editor_active(true);
    document_->show();
    place_panel();
    rebuild();
}

// A held pause is lifted here, or the game would stay stopped behind a hidden page. A drag in
// progress ends too.
void HudEditor::close() {
    if (!document_) return;
    is_open_ = false;
    dragging_ = false;
    if (paused_) {
        paused_ = false;
        if (config_.set_paused) config_.set_paused(false);
        print_pause(false);
        update_pause_ui();
        last_poll_ms_ = 0;
    }
    if (config_.editor_active) config_.editor_active(false);
    document_->hide();
    redraw_ = true;
}

void HudEditor::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (config_.set_paused) config_.set_paused(paused);
    print_pause(paused);
    update_pause_ui();
    // Lets the next refresh() ask at once instead of waiting out the interval.
    last_poll_ms_ = 0;
}

void HudEditor::update_pause_ui() {
    if (!document_) return;
    set_text("pausebadge", paused_ ? "GAME PAUSED: edit the HUD on screen (Space resumes)" : "");
    set_text("pause", paused_ ? "Resume" : "Pause");
    redraw_ = true;
}

void HudEditor::refresh() {
    if (!is_open_ || !config_.take_snapshot) return;
    // After a poll at 1000, a call at 1149 returns and one at 1150 asks again. Until a first
    // snapshot has arrived the interval does not apply.
    const std::uint64_t now = clock_();
    // A poll time of 0 stands for "ask at once", whatever the clock reads.
    if (have_snapshot_ && last_poll_ms_ != 0 && now - last_poll_ms_ <= 149) return;
    // Set before asking, so that a failed request also starts a new interval.
    last_poll_ms_ = now;
    hud::Snapshot fresh;
    if (!config_.take_snapshot(fresh)) return;
    if (have_snapshot_ && fresh.frame == snapshot_.frame) return;
    snapshot_ = std::move(fresh);
    have_snapshot_ = true;
    rebuild();
}

// Drops a rectangle given earlier, so set_picture_rect() has to be called after this, not before.
void HudEditor::set_view_size(float width, float height) {
    has_picture_rect_ = false;
    view_width_ = width;
    view_height_ = height;
    redraw_ = true;
    rebuild();
}

void HudEditor::set_picture_rect(float x, float y, float width, float height) {
    has_picture_rect_ = true;
    picture_x_ = x;
    picture_y_ = y;
    picture_width_ = width;
    picture_height_ = height;
    redraw_ = true;
    rebuild();
}

// Without a given rectangle the picture is fitted and centred in the view. A 1920x1080 view is
// wider than a 4:3 picture, so the full height is used: the width becomes 1080 * 4 / 3 = 1440 and
// x is (1920 - 1440) / 2 = 240.
HudEditor::Rect HudEditor::picture_rect() const {
    if (has_picture_rect_) return {picture_x_, picture_y_, picture_width_, picture_height_};
    const float aspect = snapshot_.aspect > 0 ? snapshot_.aspect : 4.0f / 3.0f;
    const float high = view_height_ > 1 ? view_height_ : 1.0f;
    float width = view_width_, height = view_width_ / aspect;
    if (view_width_ / high > aspect) {
        width = view_height_ * aspect;
        height = view_height_;
    }
    return {(view_width_ - width) * 0.5f, (view_height_ - height) * 0.5f, width, height};
}

// All outlines are written as one markup string that replaces the old content, so pointers to
// earlier outline elements must not be kept.
void HudEditor::rebuild() {
    if (!document_ || !is_open_) return;
    ui::Element* boxes = document_->get_element_by_id("boxes");
    if (!boxes) return;
    const Rect picture = picture_rect();

    // Indices are sorted instead of the boxes, because data-box must carry the position in
    // snapshot_.boxes.
    std::vector<std::size_t> order;
    order.reserve(snapshot_.boxes.size());
    for (std::size_t i = 0; i < snapshot_.boxes.size(); ++i) {
        if (finite(snapshot_.boxes[i].rect)) order.push_back(i);
    }
    // Grey pieces first and larger outlines under smaller ones, so that every outline stays
    // within reach of the pointer.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const hud::Box& p = snapshot_.boxes[a];
        const hud::Box& q = snapshot_.boxes[b];
        if (p.in_hud != q.in_hud) return !p.in_hud;
        return area(p.rect) > area(q.rect);
    });

    std::string rml;
    rml.reserve(order.size() * 128 + 64);
    std::size_t huds = 0, pieces = 0;
    char text[256];
    for (const std::size_t index : order) {
        const hud::Box& box = snapshot_.boxes[index];
        // Each axis is scaled on its own. With a picture 1440 wide at x 240, a left edge of 320
        // lands at 240 + 320 / 640 * 1440 = 960.
        const float left = picture.x + box.rect[0] / 640.0f * picture.width;
        const float top = picture.y + box.rect[1] / 480.0f * picture.height;
        float width = (box.rect[2] - box.rect[0]) / 640.0f * picture.width;
        float height = (box.rect[3] - box.rect[1]) / 480.0f * picture.height;
        // Thin, empty or inverted boxes still get 4 pixels. The negated comparison also catches a
        // NaN.
        if (!(width > 4)) width = 4;
        if (!(height > 4)) height = 4;
        // The two counters number the ids in drawing order and afterwards serve as the totals in
        // the counts line.
        if (box.in_hud) {
            std::snprintf(text, sizeof text,
                          "<div id=\"hud-%zu\" class=\"box hud %s\" data-box=\"%zu\" ", huds++,
                          hud::anchor_name(box.anchor), index);
        } else {
            std::snprintf(text, sizeof text,
                          "<div id=\"piece-%zu\" class=\"box piece\" data-box=\"%zu\" ", pieces++,
                          index);
        }
        rml += text;
        std::snprintf(text, sizeof text,
                      "style=\"left: %.0fpx; top: %.0fpx; width: %.0fpx; height: %.0fpx;\">",
                      double(left), double(top), double(width), double(height));
        rml += text;
        if (box.in_hud) {
            rml += "<span class=\"tag\">";
            rml += anchor_letter(box.anchor);
            if (box.override_index >= 0) rml += '*';
            rml += "</span>";
        }
        rml += "</div>";
    }
    // Written again in each build, since replacing the content removes the previous one.
    rml += "<div id=\"hlbox\" class=\"box hlbox\"></div>";
    boxes->set_inner_rml(rml);

    // The strips come first, then the pieces outside the HUD, each group sorted by itself so that
    // they do not mix. Boxes in the HUD are skipped, as the strips stand for them.
    if (list_mode_) {
        std::vector<hud::Box> rows;
        for (const hud::Box& strip : snapshot_.strips) {
            if (finite(strip.rect)) rows.push_back(strip);
        }
        sort_list_rows(rows);
        std::vector<hud::Box> others;
        for (const hud::Box& box : snapshot_.boxes) {
            if (!box.in_hud && finite(box.rect)) others.push_back(box);
        }
        sort_list_rows(others);
        rows.insert(rows.end(), std::make_move_iterator(others.begin()),
                    std::make_move_iterator(others.end()));
        build_list(rows);
        highlight_row();
    }

    const char* layout =
        snapshot_.aspect < kWidened
            ? "The picture is 4:3: nothing is moved; these anchors apply with the Expanded aspect "
              "ratio."
        : snapshot_.edges
            ? "HUD layout: Expanded (edges)."
            : "HUD layout: Original (centred 4:3): anchors apply with layout Expanded.";
    set_text("legend", std::string(kLegend) + layout);
    if (have_snapshot_) {
        std::string counts =
            std::to_string(huds) + " elements, " + std::to_string(pieces) +
            " other 2D pieces; overrides: " + std::to_string(snapshot_.port_overrides) +
            " from the port, " + std::to_string(snapshot_.player_overrides) + " yours";
        if (snapshot_.unsaved) counts += " (unsaved)";
        set_text("counts", counts);
    } else {
        set_text("counts", "waiting for a frame...");
    }
    // The status is plain text from the snapshot and is escaped, because set_text() takes markup.
    set_text("status", escape_rml_text(snapshot_.status));
    redraw_ = true;
}

// All four sides are set each time, the unused ones to auto, so that no offset from an earlier
// corner or drag remains.
void HudEditor::place_panel() {
    if (!document_) return;
    ui::Element* panel = document_->get_element_by_id("panel");
    if (!panel) return;
    if (panel_dragged_) {
        char value[64];
        std::snprintf(value, sizeof value, "%.0fpx", double(panel_x_));
        panel->set_property("left", value);
        std::snprintf(value, sizeof value, "%.0fpx", double(panel_y_));
        panel->set_property("top", value);
        panel->set_property("right", "auto");
        panel->set_property("bottom", "auto");
    } else {
        // Corner 0 is top left, 1 top right, 2 bottom left, and any other value bottom right.
        const bool left = panel_corner_ == 0 || panel_corner_ == 2;
        const bool top = panel_corner_ == 0 || panel_corner_ == 1;
        panel->set_property("left", left ? "12dp" : "auto");
        panel->set_property("right", left ? "auto" : "12dp");
        panel->set_property("top", top ? "12dp" : "auto");
        panel->set_property("bottom", top ? "auto" : "12dp");
    }
    redraw_ = true;
}

// An id the page does not have is passed over silently. The document must be loaded.
void HudEditor::set_text(const char* id, const std::string& rml) {
    if (ui::Element* element = document_->get_element_by_id(id)) element->set_inner_rml(rml);
}

}  // namespace lanterix::frontend

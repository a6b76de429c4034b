#pragma once

// The HUD editor of the in-game overlay: over the game's picture it outlines every 2D element of
// the latest HUD snapshot (coloured with the anchor's letter for the HUD, grey for other 2D
// pieces), beside a panel with a legend, counts, the host's status and buttons, and in the list
// view one anchor choice per HUD strip and 2D piece. It runs on the overlay's thread only and
// reaches the game through the overlay configuration's HUD hooks; edits and saves go to the game
// thread as posted jobs holding their own copies.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/frontend.h"
#include "framework/hud/hud_types.h"
#include "ui/core/context.h"
#include "ui/core/event.h"

namespace korvid::sdl {
struct Event;
}

namespace lanterix::frontend {

// The page's text with "&", "<" and ">" as entities; every other byte passes unchanged.
std::string escape_rml_text(const std::string& text);

// The letter the editor shows for an anchor code: L, C, R, S, and A for every other code.
char anchor_letter(std::uint8_t anchor);

// One option of a row's select; marked selected when `value` is the row's value. The label is
// markup.
std::string option_markup(const std::string& row_value, const std::string& value,
                          const std::string& label);

// The list view's order: by top edge, and by left edge where the top edges lie within 4 units.
// Not transitive, so it is only used through sort_list_rows.
bool list_order(const hud::Box& a, const hud::Box& b);
// Sorts by list_order with a method that needs no strict weak order and stays within the list.
void sort_list_rows(std::vector<hud::Box>& rows);

// The built-in page.
const std::string& hud_editor_page();

class HudEditor : public ui::EventListener {
public:
    using Post = std::function<void(std::function<void()>)>;
    // Milliseconds from an arbitrary start.
    using Clock = std::function<std::uint64_t()>;
    // Window position to context pixels; false when it cannot be mapped.
    using MapPosition = std::function<bool(float, float, float&, float&)>;

    // `post` hands a job to the game thread; `request_close` asks the overlay to close the editor
    // together with itself. The clock is SDL's tick count unless another is given.
    HudEditor(const OverlayConfig& config, Post post, std::function<void()> request_close,
              Clock clock = {});
    ~HudEditor() override;
    HudEditor(const HudEditor&) = delete;
    HudEditor& operator=(const HudEditor&) = delete;

    // Loads the page into the context, hidden; false with "cannot build the HUD editor page".
    bool load(ui::Context* context, std::string* error = nullptr);
    // The outline view, or the list view, which pauses the game.
    void open(bool list_view);
    // Ends a pause the editor holds and hides the page.
    void close();
    void set_paused(bool paused);
    // Asks for a new snapshot at most every 150 ms and redraws the outlines for a new frame.
    void refresh();
    // The overlay's view in context pixels; the picture fills it as large as fits.
    void set_view_size(float width, float height);
    // The picture's rectangle in context pixels.
    void set_picture_rect(float x, float y, float width, float height);

    // A window event while the editor is open; true when it was used and must go no further.
    bool handle(const korvid::sdl::Event& event, const MapPosition& map);
    // The page's mousedown, click and change events.
    void process_event(ui::Event& event) override;
    // In the list view: every HUD row to the centre anchor.
    void center_all();
    // Sets the value of the select with that id, as a choice of the player.
    void set_select_value(const std::string& id, const std::string& value);

    bool is_open() const { return is_open_; }
    bool paused() const { return paused_; }
    bool list_mode() const { return list_mode_; }
    // The page changed since the flag was last cleared.
    bool needs_redraw() const { return redraw_; }
    void clear_redraw() { redraw_ = false; }
    // The page, for the overlay's scripts; null until loaded.
    ui::Document* document() const { return document_; }
    const std::vector<hud::Box>& rows() const { return rows_; }
    const std::vector<std::string>& row_values() const { return row_values_; }
    std::int32_t panel_corner() const { return panel_corner_; }
    bool panel_dragged() const { return panel_dragged_; }
    bool dragging() const { return dragging_; }
    std::int32_t hovered_row() const { return hovered_row_; }

private:
    struct Rect {
        float x, y, width, height;
    };
    // Where the console's 640x480 space lies in context pixels.
    Rect picture_rect() const;
    void rebuild();
    void place_panel();
    void update_pause_ui();
    void build_list(const std::vector<hud::Box>& rows);
    void highlight_row();
    void post_save();
    void mouse_motion(const korvid::sdl::Event& event, const MapPosition& map);
    void mouse_down(const korvid::sdl::Event& event);
    void mouse_up(const korvid::sdl::Event& event);
    void on_change(ui::Event& event);
    void on_click(ui::Event& event);
    void on_mousedown(ui::Event& event);
    void set_text(const char* id, const std::string& rml);

    OverlayConfig config_;
    Post post_;
    std::function<void()> request_close_;
    Clock clock_;
    ui::Context* context_ = nullptr;
    ui::Document* document_ = nullptr;
    bool is_open_ = false;
    bool redraw_ = false;
    hud::Snapshot snapshot_;
    bool have_snapshot_ = false;
    std::uint64_t last_poll_ms_ = 0;
    float view_width_ = 0, view_height_ = 0;
    bool has_picture_rect_ = false;
    float picture_x_ = 0, picture_y_ = 0, picture_width_ = 0, picture_height_ = 0;
    std::int32_t panel_corner_ = 2;
    bool dragging_ = false;
    bool panel_dragged_ = false;
    float panel_x_ = 0, panel_y_ = 0;
    float grab_dx_ = 0, grab_dy_ = 0;
    float mouse_x_ = 0, mouse_y_ = 0;
    bool paused_ = false;
    bool list_mode_ = false;
    std::vector<hud::Box> rows_;
    std::vector<std::string> row_values_;
    std::string list_signature_;
    std::int32_t hovered_row_ = -1;
};

}  // namespace lanterix::frontend

/*
 * Orders the boxes, shows them as list rows and applies choices made on the whole list. build_list
 * keeps rows_ and row_values_ in step with the markup: position i in both is the data-li number in
 * the page, which ties a hovered or changed element back to its box. A text signature of the rows
 * decides whether the markup is rebuilt at all. highlight_row and center_all then work from the
 * stored copies, not from the rows passed in.
 */
#include <cmath>
#include <cstdio>

#include "ui/hud_editor/hud_editor.h"

namespace lanterix::frontend {

namespace {

// The choice a row's select shows. A negative override index means no override: a box in the HUD
// with -1 gives "auto", one with 0 or more gives the name of its anchor.
std::string row_value(const hud::Box& box) {
    if (!box.in_hud) return "none";
    return box.override_index < 0 ? "auto" : hud::anchor_name(box.anchor);
}

// The source holds two corners, so the size comes from differences: 10,20,110,52 at index 3 in the
// HUD reads "HUD #3  10,20  100 x 32". A star marks an override.
std::string row_label(const hud::Box& box, std::size_t index) {
    char text[256];
    std::snprintf(text, sizeof text, "%s%zu  %.0f,%.0f  %.0f x %.0f%s",
                  box.in_hud ? "HUD #" : "2D #", index, double(box.source[0]),
                  double(box.source[1]), double(box.source[2] - box.source[0]),
                  double(box.source[3] - box.source[1]), box.override_index >= 0 ? "  *" : "");
    return text;
}

// Both the row and its select carry data-li: hovering looks for it on the row, a change event on
// the select.
std::string row_markup(const hud::Box& box, const std::string& value, std::size_t i) {
    const std::string n = std::to_string(i);
    std::string rml = "<div class=\"row\" id=\"row-" + n + "\" data-li=\"" + n +
                      "\"><span class=\"sw " +
                      (box.in_hud ? hud::anchor_name(box.anchor) : "none") +
                      "\"></span><span class=\"lbl\">" + escape_rml_text(row_label(box, i)) +
                      "</span><select id=\"sel-" + n + "\" data-li=\"" + n + "\">";
    // A box already in the HUD is not offered "none"; one outside starts on it, and the other
    // choices add the box.
    if (box.in_hud) {
        rml += option_markup(value, "auto",
                             std::string("Automatic (") + anchor_letter(box.anchor) + ")");
    } else {
        rml += option_markup(value, "none", "Not in HUD");
        rml += option_markup(value, "auto", "Add: automatic");
    }
    rml += option_markup(value, "left", "Left");
    rml += option_markup(value, "center", "Centre");
    rml += option_markup(value, "right", "Right");
    rml += option_markup(value, "stretch", "Stretched");
    return rml + "</select></div>";
}

}  // namespace

// Value and label go in unescaped, so callers must pass text that is valid markup. If no value
// equals row_value, no option is marked as selected.
std::string option_markup(const std::string& row_value, const std::string& value,
                          const std::string& label) {
    return "<option value=\"" + value + "\"" +
           (value == row_value ? " selected=\"selected\"" : "") + ">" + label + "</option>";
}

bool list_order(const hud::Box& a, const hud::Box& b) {
    const float top_a = a.source[1], top_b = b.source[1];
    // Tops at most 4 apart count as one line, read from left to right. This is not transitive:
    // boxes at top,left 0,20 then 3,10 then 6,0 each come after the next one, yet the first comes
    // before the last, so std::sort must not be used with it.
    if (std::fabs(top_a - top_b) > 4.0f) return top_a < top_b;
    return a.source[0] < b.source[0];
}

void sort_list_rows(std::vector<hud::Box>& rows) {
    // Insertion sort: each row moves back past the rows it comes before, which needs no
    // transitive order and never leaves the list.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (!list_order(rows[i], rows[i - 1])) continue;
        // Lifted out before the shifting, which overwrites its slot; the gap moves back with j
        // until the row fits.
        hud::Box row = std::move(rows[i]);
        std::size_t j = i;
        while (j > 0 && list_order(row, rows[j - 1])) {
            rows[j] = std::move(rows[j - 1]);
            --j;
        }
        rows[j] = std::move(row);
    }
}

void HudEditor::build_list(const std::vector<hud::Box>& rows) {
    ui::Element* list = document_->get_element_by_id("list");
    // Leaves the signature untouched, so a later call with the element present still builds the
    // list.
    if (!list) return;
    std::vector<std::string> values;
    values.reserve(rows.size());
    // Led by the row count, so that an empty list differs from the signature an opening clears
    // and is shown as such instead of keeping the rows of an earlier opening.
    std::string signature = std::to_string(rows.size()) + ":";
    char text[256];
    for (const hud::Box& box : rows) {
        values.push_back(row_value(box));
        // Coordinates are rounded, so movement too small to change a whole number causes no
        // rebuild. One automatic HUD row gives "1:10,20,110,52;auto|".
        std::snprintf(text, sizeof text, "%.0f,%.0f,%.0f,%.0f;", double(box.source[0]),
                      double(box.source[1]), double(box.source[2]), double(box.source[3]));
        signature += text;
        signature += values.back();
        signature += '|';
    }
    // Rebuilding would replace the elements, and with them an opened select, so an unchanged list
    // is left alone.
    if (signature == list_signature_) return;
    list_signature_ = std::move(signature);
    rows_.clear();
    row_values_.clear();

    std::printf("hud editor: list of %zu rows\n", rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const hud::Box& box = rows[i];
        std::printf("hud editor: row %zu %s %.0f,%.0f-%.0f,%.0f anchor=%s override=%d tcw=", i,
                    box.in_hud ? "hud" : "2d", double(box.source[0]), double(box.source[1]),
                    double(box.source[2]), double(box.source[3]), hud::anchor_name(box.anchor),
                    int(box.override_index));
        for (std::size_t w = 0; w < box.tcw.size(); ++w) {
            std::printf("%s0x%08x", w ? "," : "", unsigned(box.tcw[w]));
        }
        std::printf("\n");
    }

    std::string rml;
    // Only an estimate per row to save reallocations; longer markup still fits.
    rml.reserve(rows.size() * 512);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows_.push_back(rows[i]);
        row_values_.push_back(values[i]);
        rml += row_markup(rows[i], values[i], i);
    }
    if (rows.empty()) rml = "<p>No 2D elements in this frame.</p>";
    list->set_inner_rml(rml);
    redraw_ = true;
}

void HudEditor::highlight_row() {
    ui::Element* highlight = document_ ? document_->get_element_by_id("hlbox") : nullptr;
    if (!highlight) return;
    // No row, or a number left from a longer list, hides the highlight.
    if (hovered_row_ < 0 || std::size_t(hovered_row_) >= rows_.size()) {
        highlight->set_property("display", "none");
    } else {
        const Rect picture = picture_rect();
        const hud::Rect& r = rows_[std::size_t(hovered_row_)].rect;
        // Box coordinates are in a 640 by 480 space and are scaled to the picture. The 6 leaves 3
        // pixels on each side: in a picture 1280 wide, 100 to 200 gives a width of 206, starting
        // 197 from the picture's left edge.
        float width = (r[2] - r[0]) / 640.0f * picture.width + 6;
        float height = (r[3] - r[1]) / 480.0f * picture.height + 6;
        // Written as a negation so that NaN, as well as an empty or inverted box, ends up at the
        // minimum of 6.
        if (!(width > 6)) width = 6;
        if (!(height > 6)) height = 6;
        char value[64];
        highlight->set_property("display", "block");
        std::snprintf(value, sizeof value, "%.0fpx",
                      double(picture.x + r[0] / 640.0f * picture.width - 3));
        highlight->set_property("left", value);
        std::snprintf(value, sizeof value, "%.0fpx",
                      double(picture.y + r[1] / 480.0f * picture.height - 3));
        highlight->set_property("top", value);
        std::snprintf(value, sizeof value, "%.0fpx", double(width));
        highlight->set_property("width", value);
        std::snprintf(value, sizeof value, "%.0fpx", double(height));
        highlight->set_property("height", value);
    }
    redraw_ = true;
}

void HudEditor::center_all() {
    if (!list_mode_ || !config_.set_anchor) return;
    std::vector<hud::Box> boxes;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].in_hud || row_values_[i] == "center") continue;
        boxes.push_back(rows_[i]);
        // Recorded at once, so a second press finds nothing left to post. Boxes outside the HUD
        // are passed over, not added.
        row_values_[i] = "center";
    }
    std::printf("hud editor: centre all: %zu pieces\n", boxes.size());
    if (boxes.empty()) return;
    // One closure carries the whole batch, so the boxes are changed together in a single posted
    // task.
    post_([set = config_.set_anchor, boxes = std::move(boxes)] {
        for (const hud::Box& box : boxes) set(box, "center");
    });
    last_poll_ms_ = 0;
}

// Changes only what the select shows; row_values_ is left as it is. An id that is missing or
// belongs to another kind of element is ignored.
void HudEditor::set_select_value(const std::string& id, const std::string& value) {
    if (!document_) return;
    ui::Element* select = document_->get_element_by_id(id);
    if (!select || select->tag() != "select") return;
    select->set_value(value);
    redraw_ = true;
}

}  // namespace lanterix::frontend

/*
 * Writes the menu panel and the modal box as markup strings and fills the description pane for the
 * element in focus. panel_markup writes the tab bar, the body of the tab that tab_ selects and the
 * footer. Row builders such as slider_row record their texts in descriptions_ while a tab is being
 * built. describe later finds those texts by element id, so it depends on the panel having been
 * built first.
 */
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::panel_markup() {
    // The rows register again as the tab is built, so entries of the tab shown before must go
    // first, or describe could match a row that is gone.
    descriptions_.clear();
    const int count = tab_count();
    // With a count of 4, a tab_ of 4 becomes 0 here. Without this the switch below would build the
    // default body with no tab marked active.
    if (tab_ >= count) tab_ = 0;

    std::string out;
    out.reserve(4096);
    out += "<div id=\"shade\"></div><div id=\"panel\"><div id=\"ptabs\">";
    for (int i = 0; i < count; ++i) {
        const MenuTab& entry = menu_tabs[size_t(i)];
        out += "<div id=\"tab-";
        out += entry.id;
        out += "\" class=\"ptab focusable";
        if (i == tab_) out += " active";
        out += "\" act=\"tab:";
        out += std::to_string(i);
        out += "\">";
        out += entry.label;
        out += "</div>";
    }
    out +=
        "<div class=\"pspacer\"></div>"
        "<div id=\"p-quit\" class=\"pquit focusable\" act=\"ask-quit\">Quit Game</div>"
        "<div id=\"p-close\" class=\"pclose focusable\" act=\"close\">\u00D7</div></div>";

    // Must agree with the choice in case 1 below: the wide body goes with the controller cards,
    // and an open editor on the same tab gets the normal one.
    const bool cards = tab_ == 1 && editor_open_ == 0;
    out += cards ? "<div id=\"pbody\" class=\"wide\">" : "<div id=\"pbody\">";
    out += "<div id=\"prows\">";
    switch (tab_) {
        case 0:
            out += general_tab();
            break;
        case 1:
            if (!bindings_loaded_) load_bindings();
            out += editor_open_ == 0 ? controller_cards() : controls_tab();
            break;
        case 2:
            out += graphics_tab();
            break;
        case 3:
            out += sound_tab();
            break;
        default:
            out += mods_tab();
            break;
    }
    out +=
        "</div><div id=\"pdesc\"><div id=\"pdesc-title\"></div><div id=\"pdesc-text\"></div>"
        "<div id=\"pdesc-note\"></div></div></div>";

    out += "<div id=\"pfoot\"><div id=\"phints\">";
    if (!controller_names_.empty()) {
        out += glyph("\u21A7");
        out += hint_text("Select");
        out += glyph("\u21A6");
        out += hint_text("Close");
        out += glyph("\u2198");
        out += glyph("\u2199");
    } else {
        out += glyph("\u242E");
        out += hint_text("Select");
        out += glyph("\u242F");
        out += hint_text("Close");
        out += keycap("Q");
        out += keycap("E");
    }
    out += hint_text("Tabs");
    out += "</div>";
    // Only the value 1 brings the profile buttons; any other non-zero value shows controls_tab
    // without them.
    if (tab_ == 1 && editor_open_ == 1) out += profile_buttons();

    const bool pending = edits_.has_pending();
    out += "<div id=\"pending\">";
    // A toast takes the place of the pending notice, so the two never show together.
    if (!toast_.empty()) {
        out += escape(toast_);
    } else if (pending) {
        out += "\u25CF  Not applied yet";
    }
    out += "</div>";
    if (tab_ != 1) {
        out += pending ? "<div id=\"btn-apply\" class=\"button focusable attention\" act=\"apply\">"
                       : "<div id=\"btn-apply\" class=\"button focusable\" act=\"apply\">";
        out += "Apply</div>";
    }
    out += "</div></div>";
    return out;
}

std::string MenuUi::modal_markup() {
    std::string out = "<div id=\"mshade\"></div>";
    out += modal_.confirm ? "<div id=\"modal\" class=\"confirm\">" : "<div id=\"modal\">";
    out += "<div class=\"mtitle\">";
    out += escape(modal_.title);
    out += "</div><div class=\"mtext\">";
    out += escape(modal_.text);
    out += "</div>";
    if (!modal_.detail.empty()) {
        out += "<div class=\"hashes\">";
        out += modal_.detail;
        out += "</div>";
    }
    out += "<div class=\"mbuttons\">";
    // Cancel sends the same act as OK, so only Quit leads anywhere else.
    if (modal_.confirm) {
        out +=
            "<div id=\"modal-quit\" class=\"button danger focusable\" act=\"exit\">Quit</div>"
            "<div id=\"modal-cancel\" class=\"button focusable\" act=\"modal-ok\">Cancel</div>";
    } else {
        out += "<div id=\"modal-ok\" class=\"button focusable\" act=\"modal-ok\">OK</div>";
    }
    out += "</div></div>";
    return out;
}

void MenuUi::describe(ui::Element* element) {
    if (!document_ || !element || !panel_open_) return;
    const Description* found = nullptr;
    std::string id;
    // Focus sits on an option while the text is stored for its row, so the search climbs the
    // parents until an id is known.
    for (ui::Element* e = element; e; e = e->parent()) {
        auto entry = descriptions_.find(e->id());
        if (!e->id().empty() && entry != descriptions_.end()) {
            found = &entry->second;
            id = e->id();
            break;
        }
    }
    // Moving between options of one row finds the same id again, and the pane and changed_ stay as
    // they are.
    if (!found || id == described_) return;
    described_ = id;
    // The parameter hides the method of the same name, hence this->. The title is plain text and
    // is escaped; the description goes in as markup, which lets sound_tab use bold type and line
    // breaks.
    if (ui::Element* title = this->element("pdesc-title"))
        title->set_inner_rml(escape(found->title));
    if (ui::Element* text = this->element("pdesc-text")) text->set_inner_rml(found->text);
    if (ui::Element* note = this->element("pdesc-note")) {
        note->set_inner_rml(mode_ == in_game_mode && !found->live
                                ? "Takes effect the next time the game starts."
                                : "");
    }
    changed_ = true;
}

}  // namespace lanterix::frontend

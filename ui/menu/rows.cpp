/*
 * Builds the rows that tabs are made of and turns choices into pending edits. Each builder stores
 * a Description under its row id for describe, and writes into the act attribute what the row or
 * option asks for. set_setting and toggle_setting then change edits_, not the store, and raise
 * dirty_. The key texture_pack takes its own path in both, because its value can name a folder
 * instead of true or false.
 */
#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

namespace {

constexpr const char* kBadge = "<span class=\"badge\">Next start</span>";

}  // namespace

// For the key clip the row is r-clip, the id describe looks up, and each option is o-clip-
// followed by id_part of its value, the id set_setting builds for the focus.
std::string MenuUi::choice_row(const std::string& key, const std::string& label,
                               const std::vector<Option>& options, const std::string& current,
                               const std::string& description, bool live,
                               const std::vector<bool>& enabled) {
    const std::string row_id = "r-" + key;
    descriptions_[row_id] = Description{label, description, live};

    std::string out;
    out.reserve(128 + options.size() * 96);
    out += "<div id=\"";
    out += row_id;
    out += "\" class=\"orow";
    if (edits_.is_pending(key)) out += " pending";
    out += "\"><div class=\"oname\">";
    out += escape(label);
    if (mode_ == in_game_mode && !live) out += kBadge;
    out += "<span class=\"pend\"></span></div><div class=\"oopts\">";
    for (size_t i = 0; i < options.size(); ++i) {
        const Option& option = options[i];
        // The list may be shorter than the options or empty, and an option without an entry is
        // enabled. With three options and the list true, false, only the second is off.
        const bool on = i >= enabled.size() || enabled[i];
        out += "<div id=\"o-";
        out += key;
        out += "-";
        out += id_part(option.value);
        out += "\" class=\"opt";
        if (option.value == current) out += " sel";
        out += on ? " focusable" : " off";
        out += "\" act=\"";
        // A disabled option keeps an empty act and is not focusable, so it carries no value to
        // set.
        if (on) {
            out += "set:";
            out += key;
            out += "=";
            out += option.value;
        }
        out += "\">";
        out += escape(option.label);
        out += "</div>";
    }
    out += "</div></div>";
    return out;
}

// The bool becomes one of the two option texts because choice_row marks the selection by comparing
// text.
std::string MenuUi::switch_row(const std::string& key, const std::string& label, bool on,
                               const std::string& description, bool live) {
    static const std::vector<Option> options{{"false", "Off"}, {"true", "On"}};
    return choice_row(key, label, options, on ? "true" : "false", description, live);
}

// The value is used directly as the width of the fill in percent, so callers must bring it into 0
// to 100 first, as sound_tab does with a clamp.
std::string MenuUi::slider_row(const std::string& key, const std::string& label, int value,
                               const std::string& description, bool live) {
    const std::string row_id = "r-" + key;
    descriptions_[row_id] = Description{label, description, live};
    const std::string number = std::to_string(value);

    std::string out;
    out.reserve(320);
    out += "<div id=\"";
    out += row_id;
    out += "\" class=\"prow focusable";
    if (edits_.is_pending(key)) out += " pending";
    out += "\" act=\"slider:";
    out += key;
    out += "\"><div class=\"plabel\">";
    out += escape(label);
    if (mode_ == in_game_mode && !live) out += kBadge;
    out += "</div><div class=\"pvalue\"><div class=\"slider\" id=\"";
    out += key;
    out += "-slider\"><div class=\"track\"><div class=\"fill\" style=\"width: ";
    out += number;
    out += "%;\"></div></div></div><span class=\"slider-val\">";
    // 35 reads as "35 %" beside a fill of 35%, while 0 reads as "Off".
    out += value == 0 ? std::string("Off") : number + " %";
    out += "</span></div><span class=\"pend\"></span></div>";
    return out;
}

// The id is used as given, without the r- prefix of the setting rows. The description counts as
// live, so describe adds no note about the next start, and it is stored for a disabled button too.
std::string MenuUi::button_row(const std::string& id, const std::string& act,
                               const std::string& label, const std::string& button_text,
                               const std::string& description, bool enabled) {
    descriptions_[id] = Description{label, description, true};

    std::string out;
    out.reserve(192);
    out += "<div id=\"";
    out += id;
    out += "\" class=\"prow";
    out += enabled ? " focusable" : " dim";
    out += "\" act=\"";
    if (enabled) out += act;
    out += "\"><div class=\"plabel\">";
    out += escape(label);
    out += "</div>";
    if (!button_text.empty()) {
        out += "<div class=\"pvalue\"><span class=\"inline-button\">";
        out += escape(button_text);
        out += "</span></div>";
    }
    out += "<span class=\"pend\"></span></div>";
    return out;
}

void MenuUi::set_setting(const std::string& key, const std::string& value) {
    // The text "true" must not be stored as a folder, so the choice is passed on as a direction.
    if (key == "texture_pack") {
        toggle_setting(key, value == "true" ? +1 : -1);
    } else {
        edits_.set(key, value);
    }
    focus_target_ = "o-" + key + "-" + id_part(value);
    dirty_ = true;
}

// A positive direction switches on, a negative one switches off, and 0 flips the current state.
void MenuUi::toggle_setting(const std::string& key, int direction) {
    if (key == "texture_pack") {
        const bool current = is_on_value(edits_.get(key, ""));
        const bool target = direction > 0 ? true : direction < 0 ? false : !current;
        // Asking for the state already in force changes nothing, so a pending folder survives
        // being switched on again.
        if (target != current) {
            if (!target) {
                edits_.set(key, "off");
            } else {
                // Back on with the folder saved before, or with the default folder.
                const std::string saved = edits_.store() ? edits_.store()->get(key, "") : "";
                // Setting the saved folder again drops the edit, so switching off and back on
                // leaves nothing pending.
                edits_.set(key, is_on_value(saved) ? saved : std::string());
            }
        }
    } else {
        const bool current = edits_.get_bool(key, false);
        const bool target = direction > 0 ? true : direction < 0 ? false : !current;
        edits_.set(key, target ? "true" : "false");
    }
    dirty_ = true;
}

// Reads through edits_, so a choice not yet applied counts already. Without a descriptor that can
// apply an aspect the answer is false; otherwise all values but "4:3" and "original" count as
// expanded, a missing one included.
bool MenuUi::aspect_expanded() const {
    if (!context_.descriptor || !context_.descriptor->apply_aspect) return false;
    const std::string aspect = edits_.get("aspect", "expanded");
    return aspect != "4:3" && aspect != "original";
}

}  // namespace lanterix::frontend

// The Mods tab (texture pack, texture dumps, the ordered mod list) and the folders behind it.

#include <algorithm>
#include <set>

#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"
#include "ui/menu/mods_folder.h"
#include "ui/shell/utf8_path.h"

namespace lanterix::frontend {

namespace {

// Used twice by mods_tab(): as the description of each mod row and as part of the one for the
// folder button.
const char* mods_text =
    "Each folder in the mods folder mirrors the disc's files and replaces the files it "
    "contains. Enabled mods load top to bottom; the first one providing a file wins. Use "
    "\u25B2 \u25BC to change the order.";

}  // namespace

std::filesystem::path textures_dir(const std::string& value, const std::filesystem::path& base) {
    // An "off" value still yields a folder, so the tab can name and open one while the pack is
    // switched off. The tab draws its switch with the same is_on_value() test.
    if (value.empty() || !is_on_value(value)) return base / "textures";
    return std::filesystem::path(value);
}

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // The <= gives the piece after the last comma its turn. " a, ,b" has size 6: the pieces at 0,
    // 3 and 5 give "a", nothing and "b", then start is 7 and the loop ends. An empty text takes
    // one pass and adds nothing.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        size_t first = start, last = comma;
        while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
        if (last > first) items.push_back(text.substr(first, last - first));
        start = comma + 1;
    }
    return items;
}

std::vector<ModEntry> scan_mods(const std::filesystem::path& folder, const std::string& value) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // With the error_code overloads a missing or unreadable folder gives an empty list instead of
    // an exception, and a failure midway keeps the names read so far.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code kind_error;
        // is_directory follows links, so a link to a folder counts.
        if (std::filesystem::is_directory(it->path(), kind_error)) {
            names.push_back(it->path().filename().string());
        }
    }
    // Directory iteration has no specified order, so the sort is what keeps the disabled mods in
    // the same place from one scan to the next.
    std::sort(names.begin(), names.end());
    const std::set<std::string> present(names.begin(), names.end());

    std::vector<ModEntry> mods;
    std::set<std::string> listed;
    for (const std::string& name : split_list(value)) {
        // With folders a, b and c, the value "b,a,b,x" gives b and a enabled, then c disabled: the
        // second b is already listed and x has no folder. Enabled entries therefore form an
        // unbroken run at the front, which the arrows in mods_tab() rely on.
        if (listed.count(name) || !present.count(name)) continue;
        listed.insert(name);
        mods.push_back({name, true});
    }
    for (const std::string& name : names) {
        if (!listed.count(name)) mods.push_back({name, false});
    }
    return mods;
}

std::string join_mods(const std::vector<ModEntry>& mods) {
    std::string out;
    for (const ModEntry& mod : mods) {
        // Disabled mods leave no trace in the setting. With none enabled the result is empty,
        // which scan_mods() reads back as every folder disabled.
        if (!mod.enabled) continue;
        if (!out.empty()) out += ',';
        out += mod.name;
    }
    return out;
}

std::string MenuUi::mods_tab() {
    const std::string pack = edits_.get("texture_pack", "");
    const std::string pack_dir = escape(utf8_of(textures_dir(pack, settings_dir_)));
    std::string out = switch_row("texture_pack", "Texture pack", is_on_value(pack),
                                 "Replaces the game's textures with the PNG files in<br/>" + pack_dir,
                                 false);
    out += button_row("r-opentex", "open-textures", "Open texture folder", "Open",
                      "Opens " + pack_dir + " (created if missing). Put a pack's files there.",
                      true);
    out += switch_row("dump_textures", "Dump textures", edits_.get_bool("dump_textures", false),
                      "For pack authors: writes every new texture the game uses to<br/>" +
                          escape(utf8_of(settings_dir_ / "texture_dump")),
                      false);
    out += "<div class=\"psection\">Mods</div>";

    const std::filesystem::path folder = settings_dir_ / "mods";
    // The folder is read again each time the tab is built, so a mod added while the menu runs
    // shows up at the next rebuild.
    const std::vector<ModEntry> mods = scan_mods(folder, edits_.get("mods", ""));
    const bool pending = edits_.is_pending("mods");
    int order = 0;
    for (size_t i = 0; i < mods.size(); ++i) {
        const ModEntry& mod = mods[i];
        const std::string k = id_part(mod.name);
        const std::string name = escape(mod.name);
        out += "<div class=\"mod-row\"><span class=\"mod-order\">";
        // Only enabled mods are numbered, so the number is the place in the load order.
        if (mod.enabled) out += std::to_string(++order);
        out += "</span><div id=\"m-" + k + "\" class=\"prow focusable" +
               (pending ? " pending" : "") + "\" act=\"mod:" + name +
               "\"><div class=\"plabel\">" + name;
        if (mode_ == in_game_mode) out += "<span class=\"badge\">Next start</span>";
        out += std::string("</div><div class=\"pvalue\"><span class=\"switch-label\">") +
               (mod.enabled ? "On" : "Off") + "</span><span class=\"switch" +
               (mod.enabled ? " on" : "") + "\"><span class=\"knob\"></span></span></div></div>";
        // Enabled mods come first, so whatever stands above an enabled row is enabled too and i >
        // 0 is enough. Downwards the next row may be the first disabled one and has to be checked.
        const bool up = mod.enabled && i > 0;
        const bool down = mod.enabled && i + 1 < mods.size() && mods[i + 1].enabled;
        // An arrow that cannot move gets an empty act and no focusable class: navigation passes
        // over it, and the click handler skips empty acts.
        out += "<div id=\"mu-" + k + "\" class=\"mini" + (up ? " focusable" : " off") +
               "\" act=\"" + (up ? "modup:" + name : std::string()) + "\">\u25B2</div>";
        out += "<div id=\"md-" + k + "\" class=\"mini" + (down ? " focusable" : " off") +
               "\" act=\"" + (down ? "moddown:" + name : std::string()) + "\">\u25BC</div></div>";
        descriptions_["m-" + k] = {mod.name, mods_text, false};
    }
    if (mods.empty()) out += "<div class=\"pnote\">No mods installed.</div>";
    out += button_row("r-openmods", "open-mods", "Open mods folder", "Open",
                      "Opens " + escape(utf8_of(folder)) +
                          " (created if missing). Add each mod as a folder there.<br/><br/>" +
                          mods_text,
                      true);
    return out;
}

}  // namespace lanterix::frontend

/*
 * Builds the markup of the launcher screen and of the General tab as plain strings. The launcher
 * page is derived afresh from the state of the configuration, the disc check and the controllers,
 * and that state decides both the status line and what the first button does. Buttons carry their
 * action in the "act" attribute, which dispatch() later performs. Titles, names and messages that
 * come from outside pass through escape(), while the fixed description texts are markup already.
 */
#include <algorithm>
#include <system_error>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"
#include "ui/shell/utf8_path.h"

namespace lanterix::frontend {

namespace fs = std::filesystem;

namespace {

// Both strings go through glyph(), which wraps them in the class for the icon font; in the
// ordinary text font they would not show the intended symbols.
constexpr const char* kEnterKey = "\u242E";
constexpr const char* kPadBottomButton = "\u21A7";

constexpr const char* kRumbleText =
    "How strongly controllers with motors vibrate when the game asks for it. 0 % turns rumble "
    "off.";
constexpr const char* kFrameRateText =
    "<b>Auto</b> blends an in-between frame between the game's frames on displays of 120 Hz or "
    "more.<br/><b>120</b>: always blend.<br/><b>60</b>: only the game's own frames.<br/><br/>The "
    "game itself always runs at 60.";
// The figures follow from the two rates: 60 / 59.94 is about 1.001, hence 0.1 % faster, and the
// surplus of 0.06 refreshes a second adds up to one repeated frame in about 17 seconds.
constexpr const char* kFrameTimingText =
    "<b>Match display</b> runs the game at your display's rate when it is within half a percent "
    "of the Dreamcast's 59.94 Hz (a 60 Hz screen: 0.1 % faster, which nobody can hear or see), "
    "so every refresh gets a new frame.<br/><br/><b>Exact 59.94 Hz</b> keeps the console's "
    "timing; a 60 Hz screen then shows one frame twice about every 17 seconds.";
constexpr const char* kAboutText =
    "A native port of a Dreamcast game. Its SH-4 code was translated ahead of time into code "
    "for this computer; the korvid engine emulates the console's graphics and sound hardware "
    "around it, and the lanterix framework adds the launcher, the menus and the widescreen "
    "view.<br/><br/><b>You need your own disc.</b> No game data is included; the port reads your "
    "disc image and checks it is the exact release it was built from.<br/><br/>The interface "
    "draws with SDL (zlib licence) and FreeType (FreeType licence), in the Inter typeface (SIL "
    "Open Font License 1.1) and an icon font this build draws from DejaVu Sans letters "
    "(Bitstream Vera licence). Press Select to open the read-me.";

// The file-name part of a path, as UTF-8.
std::string file_name(const fs::path& path) {
    return utf8_of(path.filename());
}

}  // namespace

std::string MenuUi::launcher_page() {
    // A running check blocks the start even if disc_ still holds a usable result from before. This
    // local hides the member function can_start() for the rest of the method.
    const bool can_start = !verifying_ && usable(disc_) && config_loaded_;

    std::string subtitle;
    if (config_loaded_) {
        subtitle = config_.product;
        if (!config_.region.empty()) {
            // The separator goes in only between two non-empty parts, so a region without a
            // product stands alone.
            if (!subtitle.empty()) subtitle += "  \u00B7  ";
            subtitle += config_.region;
        }
    }

    // The disc that was checked comes first; the saved setting only fills in before any check has
    // left a path. The two need different conversions: disc_.path is narrow file-system text, the
    // setting is UTF-8. Swapping them would garble names with non-ASCII letters.
    std::string disc_name;
    if (!disc_.path.empty()) {
        disc_name = file_name(fs::path(disc_.path));
    } else if (context_.store) {
        const std::string saved = context_.store->get("disc", "");
        if (!saved.empty()) disc_name = file_name(path_of_utf8(saved));
    }

    const char* disc_class = "";
    std::string disc_line;
    // The order is the priority. A configuration error outranks everything, because no disc can
    // help then, and a running check is reported before disc_ is looked at, because disc_ may
    // still describe the previous choice.
    if (!config_loaded_) {
        disc_class = "bad";
        disc_line = "\u2717  This build cannot start: " + config_error_;
    } else if (verifying_) {
        disc_line = "Checking disc\u2026";
    } else if (choosing_disc_) {
        disc_line = "Choose your disc image\u2026";
    } else if (usable(disc_)) {
        disc_class = "ok";
        disc_line = "\u2713  " + disc_name + "  \u2014  verified";
    } else if (disc_.status != DiscCheck::unchecked) {
        disc_class = "bad";
        disc_line =
            "\u2717  " + disc_name + "  \u2014  " +
            (disc_.status == DiscCheck::mismatch ? "wrong release or revision" : "cannot be read");
    } else {
        disc_line = "Load Game: choose an image of your own disc (.cue, .gdi or .chd)";
    }

    std::string page;
    page.reserve(2048);
    page += "<div id=\"backdrop\">";
    for (int band = 0; band < 8; ++band) {
        page += "<div class=\"band b" + std::to_string(band) + "\"></div>";
    }
    page += "</div>";
    // With an error code exists() returns false instead of throwing, so a missing or unreachable
    // picture just leaves the page without art.
    std::error_code ec;
    if (fs::exists(context_.program_dir / "frontend" / "art.png", ec)) {
        page += "<img id=\"art\" src=\"art.png\"/>";
    }
    page += "<div id=\"launcher\"><div id=\"l-title\">";
    page += escape(title());
    page += "</div><div id=\"l-sub\">";
    page += escape(subtitle);
    page += "</div><div id=\"lmenu\">";
    // The id stays "l-start" for both forms of the button. Focus is restored by id, so it survives
    // the change from Load Game to Start Game, and close_panel() falls back to this id.
    page += "<div id=\"l-start\" class=\"litem focusable\" act=\"";
    page += can_start ? "start" : "load";
    page += "\">";
    page += can_start ? "Start Game" : "Load Game";
    page += "</div>";
    page +=
        "<div id=\"l-controls\" class=\"litem focusable\" act=\"panel:controls\">Controls</div>";
    page += "<div id=\"l-settings\" class=\"litem focusable\" act=\"panel:general\">Settings</div>";
    // The test agrees with tab_count(): without a descriptor the Mods tab exists, so its entry is
    // shown too.
    if (!context_.descriptor || context_.descriptor->mods) {
        page += "<div id=\"l-mods\" class=\"litem focusable\" act=\"panel:mods\">Mods</div>";
    }
    page += "<div id=\"l-quit\" class=\"litem focusable\" act=\"exit\">Quit</div></div>";
    page += "<div id=\"l-disc\" class=\"";
    page += disc_class;
    page += "\">";
    page += escape(disc_line);
    page += "</div></div>";
    // Until the game can start, the first button itself loads a disc, so a second way to do it
    // would be redundant.
    if (can_start) {
        page += "<div id=\"l-change\" class=\"focusable\" act=\"load\">Change disc\u2026</div>";
    }
    page += "<div id=\"version\">";
    page += escape(context_.version);
    page += "</div>";
    page += "<div id=\"l-hints\">";
    // The hint follows the controller list, so a change to that list has to mark the page dirty to
    // show up.
    page += glyph(controller_names_.empty() ? kEnterKey : kPadBottomButton);
    page += hint_text("Select");
    page += "</div>";
    return page;
}

std::string MenuUi::general_tab() {
    std::string rows;
    // The clamp holds a stored value to the percentage range the description promises; 250 shows
    // as 100.
    rows += slider_row("rumble", "Rumble strength",
                       std::clamp(edits_.get_int("rumble", 100), 0, 100), kRumbleText, true);
    rows += choice_row("fps", "Frame rate", {{"auto", "Auto"}, {"120", "120"}, {"60", "60"}},
                       edits_.get("fps", "auto"), kFrameRateText, false);
    // Only "exact" selects the second option; any other stored text shows as Match display.
    rows += choice_row("frame_timing", "Frame timing",
                       {{"display", "Match display"}, {"exact", "Exact 59.94 Hz"}},
                       edits_.get("frame_timing", "display") == "exact" ? "exact" : "display",
                       kFrameTimingText, false);
    // The last argument is the button's enabled flag, not the live flag that ends the rows above.
    rows += button_row("r-about", "readme", "About", "Read me", kAboutText, true);
    return rows;
}

}  // namespace lanterix::frontend

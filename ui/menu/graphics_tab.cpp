// The Graphics tab (resolution, aspect ratio, window mode, latency, HUD layout) and the option
// lists the menu steps settings through.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/core/game_descriptor.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"
#include "ui/menu/option_lists.h"

namespace lanterix::frontend {

namespace {

// This quotient is the base picture: ratio_of falls back to it, resolution_label divides by it,
// and the test there against 1.3433334 is this value plus 0.01.
constexpr float four_by_three = 1.3333334f;
constexpr float sixteen_by_nine = 1.7777778f;

// "W:H" as a ratio within 4:3 .. 4; 4:3 when it has no colon or a side is not above zero.
float ratio_of(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return four_by_three;
    const float w = std::strtof(text.substr(0, colon).c_str(), nullptr);
    const float h = std::strtof(text.substr(colon + 1).c_str(), nullptr);
    // The negated tests also turn away a NaN, which strtof accepts as text; written as w <= 0 they
    // would let it through to the clamp.
    if (!(w > 0) || !(h > 0)) return four_by_three;
    // "32:9" gives 3.56 and passes unchanged, while "1:1" is raised to 4:3 and "5:1" is lowered to
    // 4.
    return std::clamp(w / h, four_by_three, 4.0f);
}

// These texts are markup and go into the rows unescaped, so a literal "<" or "&" has to be written
// as an entity. This one ends in "Now: " because graphics_tab appends the current size to it.
const char* resolution_text =
    "Draws the 3D scene at a multiple of the console's 640\u00D7480. Higher is sharper and needs "
    "a faster graphics card.<br/><br/>Now: ";
const char* aspect_text =
    "<b>Original</b> shows the console's 4:3 picture, with black bars when the window is "
    "wider.<br/><br/><b>Expanded</b> widens the game's view to fill the window, whatever its "
    "shape, without stretching anything.";
const char* aspect_fixed_text = "This port shows the original 4:3 picture only.";
const char* window_text =
    "Borderless fullscreen on the window's display. Alt+Enter switches at any time.";
const char* latency_text =
    "<b>Standard</b> keeps a few frames queued for the screen: perfectly smooth "
    "everywhere.<br/><br/><b>Low</b> hands each frame to the screen as directly as Windows "
    "allows, about 13 ms sooner. It needs a computer that finishes every frame in time: on a "
    "laptop running on battery it falls back to queueing frames, and an occasional frame may "
    "repeat.";
const char* hud_text =
    "How the HUD sits on a widened picture. It always keeps its original "
    "proportions.<br/><br/><b>Original</b> keeps the whole HUD in the 4:3 area in the middle of "
    "the screen, as the console showed it.<br/><br/><b>Expanded</b> anchors each part to its "
    "side: health bars and names to the left and right edges, the timer in the centre, at any "
    "width.<br/><br/>Only with the Expanded aspect ratio.";

}  // namespace

// Only the width grows with the aspect; the height stays n times 480. With multiplier 2, aspect
// 16:9 and widen set, the factor is 1.3333, so 1280 becomes 1707 and the label reads 2×, 1707×960.
// Without widen the same call gives 1280×960.
std::string resolution_label(int multiplier, float aspect, bool widen) {
    const int n = std::clamp(multiplier, 1, 8);
    // The 0.01 above 4:3 keeps a rounding difference from counting as wide. An aspect at or below
    // 4:3, zero included, leaves the factor at 1, so the width never falls below n times 640.
    const float factor = widen && aspect > 1.3433334f ? aspect / four_by_three : 1.0f;
    // The cast cuts off the fraction, so the added half rounds to the nearest pixel: 1706.67
    // becomes 1707.
    const int width = int(float(n) * 640.0f * factor + 0.5f);
    char text[64];
    std::snprintf(text, sizeof text, "%d\u00D7  \u2014  %d\u00D7%d", n, width, n * 480);
    return text;
}

// The 4:3 entry is present even when nothing wider is allowed, so the list is never empty. With
// widest at 2.0, 16:9 (1.78) is added and 21:9 (2.33) is not.
std::vector<MenuUi::Option> aspect_options(bool wide, float widest) {
    std::vector<MenuUi::Option> options{{"4:3", "4:3  (original)"}};
    if (!wide) return options;
    // The slack lets a limit that was rounded slightly below a candidate's ratio, such as 1.777
    // for 16:9, still admit it.
    const float limit = widest + 0.01f;
    for (const char* candidate : {"16:9", "21:9", "32:9"}) {
        if (limit >= ratio_of(candidate)) options.push_back({candidate, candidate});
    }
    return options;
}

std::vector<MenuUi::Option> frame_rate_options() {
    return {{"auto", "Auto"}, {"120", "120"}, {"60", "60  (original)"}};
}

std::vector<MenuUi::Option> fit_options() {
    return {{"crop", "Crop  (no bars)"}, {"letterbox", "Letterbox"}, {"stretch", "Stretch"}};
}

// A current value that is not in the list counts as the first entry, so a step of +1 from it lands
// on the second. Of duplicate values the first match is taken.
std::string cycle_option(const std::vector<MenuUi::Option>& options, const std::string& current,
                         int step) {
    if (options.empty()) return current;
    const int count = int(options.size());
    int position = 0;
    for (int i = 0; i < count; ++i) {
        if (options[size_t(i)].value == current) {
            position = i;
            break;
        }
    }
    // In C++ the remainder of a negative number is negative, so count is added before the second
    // remainder. From position 0 of three entries a step of -1 gives -1, then 2, which is the last
    // entry.
    return options[size_t(((position + step) % count + count) % count)].value;
}

std::string MenuUi::graphics_tab() {
    const GameDescriptor* descriptor = context_.descriptor;
    // A missing descriptor counts as a game that cannot be widened; every later use of the pointer
    // has to allow for null in the same way.
    const bool can_widen = descriptor && descriptor->apply_aspect;
    const bool expanded = aspect_expanded();
    // The clamp keeps the number within the list built below, so a stored 0 shows as 1 and a
    // stored 20 as 8. Its text form must equal one of the option values for the row to have a
    // current choice.
    const int scale = std::clamp(edits_.get_int("scale", 2), 1, 8);

    std::vector<Option> scales{{"1", "Original"}};
    for (int i = 2; i <= 8; ++i) scales.push_back({std::to_string(i), std::to_string(i) + "x"});
    // The window's real shape is not known here, so the expanded size is quoted for 16:9, or for
    // the game's own limit when that is narrower. Without a descriptor the aspect is 0, which
    // resolution_label treats as 4:3.
    const float label_aspect =
        expanded ? std::min(descriptor ? descriptor->max_aspect : 0.0f, sixteen_by_nine)
                 : four_by_three;
    // Only the generated label is escaped; resolution_text holds line breaks that must stay
    // markup.
    std::string resolution =
        resolution_text +
        escape(resolution_label(scale, label_aspect, descriptor && descriptor->render_aspect));
    if (expanded) resolution += " at 16:9; the width follows the window";

    std::string out = choice_row("scale", "Resolution", scales, std::to_string(scale), resolution,
                                 true);
    // The two flags at the end follow the order of the options: Original can be picked in any
    // case, Expanded only when the game can widen its view.
    out += choice_row("aspect", "Aspect ratio", {{"original", "Original"}, {"expanded", "Expanded"}},
                      can_widen && expanded ? "expanded" : "original",
                      can_widen ? aspect_text : aspect_fixed_text, true, {true, can_widen});
    out += choice_row("fullscreen", "Window mode", {{"false", "Windowed"}, {"true", "Fullscreen"}},
                      edits_.get_bool("fullscreen", false) ? "true" : "false", window_text, true);
    // Any stored value other than "low" shows as Standard. The false at the end marks a setting
    // that waits for the next start of the game.
    out += choice_row("latency", "Latency", {{"standard", "Standard"}, {"low", "Low"}},
                      edits_.get("latency", "standard") == "low" ? "low" : "standard",
                      latency_text, false);
    // The row is left out when the game has no HUD support. Here the fallback is the wide choice:
    // anything but "center" shows as Expanded. Both options are disabled together while the
    // picture is 4:3, since the layout has no effect then.
    if (descriptor && descriptor->hud.enabled) {
        out += choice_row("hud_layout", "HUD layout",
                          {{"center", "Original"}, {"edges", "Expanded"}},
                          edits_.get("hud_layout", "edges") == "center" ? "center" : "edges",
                          hud_text, true, {expanded, expanded});
    }
    return out;
}

}  // namespace lanterix::frontend

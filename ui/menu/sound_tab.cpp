// The Sound tab: the master volume and the treatment of loud sounds, both live in game.

#include <algorithm>

#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

std::string MenuUi::sound_tab() {
    std::string out = slider_row("volume", "Master volume",
                                 std::clamp(edits_.get_int("volume", 100), 0, 100),
                                 "The level of everything the game plays.", true);
    out += choice_row("clip", "Loud sounds", {{"hard", "Original"}, {"soft", "Softened"}},
                      edits_.get("clip", "hard"),
                      "<b>Original</b> is the console's own output: its mix is loud, and the "
                      "loudest hits clip, which you hear as crackle.<br/><br/><b>Softened</b> "
                      "rounds those peaks off smoothly instead. Everything below them is "
                      "unchanged.",
                      true);
    return out;
}

}  // namespace lanterix::frontend

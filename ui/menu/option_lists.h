#pragma once

// The choices of the settings that the menu steps with the cycle acts, and the resolution text
// of the Graphics tab.

#include <string>
#include <vector>

#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

// "2×  —  1280×960": the multiplier and the size the scene is drawn at.
std::string resolution_label(int multiplier, float aspect, bool widen);
// "4:3", then the wide choices that fit the widest aspect when they are asked for.
std::vector<MenuUi::Option> aspect_options(bool wide, float widest);
std::vector<MenuUi::Option> frame_rate_options();
std::vector<MenuUi::Option> fit_options();
// The value `step` places after the current one, with wrap-around; the first choice counts as
// current when the value is not in the list.
std::string cycle_option(const std::vector<MenuUi::Option>& options, const std::string& current,
                         int step);

}  // namespace lanterix::frontend

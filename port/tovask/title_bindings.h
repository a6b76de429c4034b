#pragma once

namespace korvid::input {
struct BindingTable;
}

// Fills the two keyboard tables with the game's keyboard-and-mouse layout (title_preset),
// clearing every other slot; used by the menus' "WASD + Mouse" preset.
void title_bindings(korvid::input::BindingTable& primary, korvid::input::BindingTable& second);

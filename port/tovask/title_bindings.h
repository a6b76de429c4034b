#pragma once

namespace korvid::input {
struct BindingTable;
}

// Fills the two keyboard tables with the game's keyboard-and-mouse layout, clearing every other
// slot; the menus' "WASD + Mouse" preset uses it in place of the engine's own.
void title_bindings(korvid::input::BindingTable& primary, korvid::input::BindingTable& second);

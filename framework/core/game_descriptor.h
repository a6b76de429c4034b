#pragma once

#include <cstdint>

#include "framework/hud/hud_description.h"

namespace korvid {
class System;
namespace input {
struct BindingTable;
}
}  // namespace korvid

namespace lanterix {

class SettingsStore;

// Everything the framework knows of the one game it carries; the port registers one constant
// record before main runs.
struct GameDescriptor {
    const char* id = nullptr;     // names the settings folder and the configuration "<id>.toml"
    const char* title = nullptr;  // window title, menus, version text
    std::int32_t players = 1;     // player cards of the Controls tab, 1 to 4
    bool mods = false;            // the menus offer mods
    bool independent_aim = false; // the game aims independently of movement
    // Called every frame with the picture aspect in force; without it the port has no
    // widescreen support.
    void (*apply_aspect)(korvid::System& system, float aspect) = nullptr;
    // A change of the picture aspect also reshapes the render target.
    bool render_aspect = false;
    float max_aspect = 1.3333334f;  // widest picture aspect the port accepts
    HudDescription hud;
    // Fills the two keyboard tables of the "WASD + Mouse" preset.
    void (*bindings_preset)(korvid::input::BindingTable& primary,
                            korvid::input::BindingTable& second) = nullptr;
    void (*on_frame)(korvid::System& system, SettingsStore& settings) = nullptr;
    void (*on_start)(korvid::System& system, SettingsStore& settings) = nullptr;
};

}  // namespace lanterix

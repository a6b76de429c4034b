#pragma once

// The folders beside the settings file that replace the game's content: the texture pack and
// the mods, with the setting "mods" that lists the enabled mods in load order.

#include <filesystem>
#include <string>
#include <vector>

namespace lanterix::frontend {

struct ModEntry {
    std::string name;  // the mod's folder name
    bool enabled = false;
};

// "textures" inside `base` for an empty, "off", "none" or "false" value; the value otherwise.
std::filesystem::path textures_dir(const std::string& value, const std::filesystem::path& base);
// The pieces between commas, trimmed of spaces and tabs, empty ones dropped.
std::vector<std::string> split_list(const std::string& text);
// The enabled mods in the setting's order (each once, vanished folders dropped), then the other
// folders in byte order.
std::vector<ModEntry> scan_mods(const std::filesystem::path& folder, const std::string& value);
// The enabled names in list order, joined with ",".
std::string join_mods(const std::vector<ModEntry>& mods);

}  // namespace lanterix::frontend

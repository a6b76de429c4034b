#include "ui/menu/menu_ui.h"
#include "ui/menu/mods_folder.h"

namespace lanterix::frontend {

std::string MenuUi::mods_tab() {
    return {};
}

std::filesystem::path textures_dir(const std::string& value, const std::filesystem::path& base) {
    return value.empty() ? base / "textures" : std::filesystem::path(value);
}

std::vector<std::string> split_list(const std::string&) {
    return {};
}

std::vector<ModEntry> scan_mods(const std::filesystem::path&, const std::string&) {
    return {};
}

std::string join_mods(const std::vector<ModEntry>&) {
    return {};
}

}  // namespace lanterix::frontend

#include <cstdlib>

#include "framework/settings/settings_store.h"

namespace lanterix {

namespace fs = std::filesystem;

namespace {

// A variable that is set and not empty.
const char* env_value(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0' ? value : nullptr;
}

// The per-user folder for settings: APPDATA where it is set (Windows); elsewhere the
// base-directory rules' configuration folder, XDG_CONFIG_HOME when it holds an absolute path,
// else ".config" in the home folder; the current folder when none of these is known.
fs::path user_settings_root() {
    if (const char* appdata = env_value("APPDATA")) return fs::path(appdata);
#ifndef _WIN32
    if (const char* xdg = env_value("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return fs::path(xdg);
    if (const char* home = env_value("HOME")) return fs::path(home) / ".config";
#endif
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    return ec ? fs::path(".") : current;
}

}  // namespace

fs::path settings_dir(const std::string& id) {
    return user_settings_root() / "lanterix" / id;
}

}  // namespace lanterix

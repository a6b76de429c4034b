#include "window/input/bindings_path.h"

#include "window/sdl/sdl.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace korvid::input {

namespace {

constexpr const char* kOrganisation = "korvid-recomp";
constexpr const char* kApplication = "korvid-recomp";
constexpr const char* kBindingsFile = "bindings.txt";

#if !defined(_WIN32) && !defined(__APPLE__)
// The per-user data folder when XDG_DATA_HOME gives none: the base-directory rules take an
// empty or relative value as unset, where SDL would take it as given and make the folder at the
// file-system root or below the current folder. "$HOME/.local/share/<org>/<app>/", made as SDL
// makes it; empty without a home folder.
std::string data_home_folder() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') return {};
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    const char* parts[] = {".local", "share", kOrganisation, kApplication};
    for (const char* part : parts) {
        folder += part;
        folder += '/';
        mkdir(folder.c_str(), 0700);
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return folder;
}

bool data_home_is_usable() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return !xdg || xdg[0] == '/';
}
#endif

}  // namespace

std::string bindings_path() {
#if !defined(_WIN32) && !defined(__APPLE__)
    if (!data_home_is_usable()) {
        std::string folder = data_home_folder();
        return folder.empty() ? folder : folder + kBindingsFile;
    }
#endif
    // The preference folder needs no SDL init and creates the folder when it is missing.
    std::string folder = sdl::pref_path(kOrganisation, kApplication);
    if (folder.empty()) return {};
    return folder + kBindingsFile;
}

}  // namespace korvid::input

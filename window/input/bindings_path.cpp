#include "window/input/bindings_path.h"

#include <SDL.h>

namespace korvid::input {

namespace {

constexpr const char* kOrganisation = "korvid-recomp";
constexpr const char* kApplication = "korvid-recomp";
constexpr const char* kBindingsFile = "bindings.txt";

}  // namespace

std::string bindings_path() {
    // The preference folder needs no SDL_Init and creates the folder when it is missing.
    char* folder = SDL_GetPrefPath(kOrganisation, kApplication);
    if (!folder) return {};
    std::string path = folder;
    SDL_free(folder);
    path += kBindingsFile;
    return path;
}

}  // namespace korvid::input

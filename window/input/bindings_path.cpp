#include "window/input/bindings_path.h"

#include "window/sdl/sdl.h"

namespace korvid::input {

namespace {

constexpr const char* kOrganisation = "korvid-recomp";
constexpr const char* kApplication = "korvid-recomp";
constexpr const char* kBindingsFile = "bindings.txt";

}  // namespace

std::string bindings_path() {
    // The preference folder needs no SDL init and creates the folder when it is missing.
    std::string folder = sdl::pref_path(kOrganisation, kApplication);
    if (folder.empty()) return {};
    return folder + kBindingsFile;
}

}  // namespace korvid::input

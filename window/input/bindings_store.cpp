#include "window/input/bindings_store.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "window/input/bindings_file.h"

namespace korvid::input {

Bindings load_bindings_file(const std::string& path) {
    if (path.empty()) return default_bindings();
    std::ifstream in(path, std::ios::binary);
    if (!in) return default_bindings();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return default_bindings();

    std::string warnings;
    Bindings bindings = parse_bindings(text, &warnings);
    if (!warnings.empty()) std::fprintf(stderr, "%s:\n%s", path.c_str(), warnings.c_str());
    std::printf("bindings: %s\n", path.c_str());
    return bindings;
}

void save_edited_bindings(const std::string& path, const Bindings& bindings) {
    if (path.empty()) {
        std::printf("bindings changed for this run only: no file to save them in\n");
        return;
    }
    std::string error;
    if (save_bindings(path, bindings, error)) {
        std::printf("bindings saved to %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "cannot write the bindings to %s (%s)\n", path.c_str(), error.c_str());
    }
}

}  // namespace korvid::input

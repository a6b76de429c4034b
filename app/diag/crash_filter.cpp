/*
 * Cuts a path just after its last separator, so "a/b.ini" gives "a/" and a dump's name can be
 * appended directly.
 */
#include "app/diag/crash_filter.h"

namespace korvid::diag {

std::string crash_dump_folder(std::string_view bindings_path) {
    const size_t cut = bindings_path.find_last_of("/\\");
    if (cut == std::string_view::npos) return {};
    return std::string(bindings_path.substr(0, cut + 1));
}

}  // namespace korvid::diag

/*
 * Cuts a C string at a separator in one pass.
 */
#include "ui/shell/split.h"

namespace lanterix::frontend {

std::vector<std::string> split(const char* text, char separator) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    std::string piece;
    for (const char* p = text;; ++p) {
        // The terminator ends a piece just as a separator does, so the last one is kept too.
        // "a,,b" at ',' gives "a" and "b".
        if (*p == separator || *p == '\0') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
            if (*p == '\0') break;
        } else {
            piece += *p;
        }
    }
    return pieces;
}

}  // namespace lanterix::frontend

/*
 * Registers a fixed table of font files with the text engine, in table order, under the family
 * names and weights that styles select them by.
 */
#include "ui/shell/fonts.h"

#include <algorithm>

#include "ui/shell/utf8_path.h"
#include "ui/text/font_engine.h"

namespace lanterix::frontend {

namespace {

struct FontFile {
    const char* file;
    const char* family;
    int weight;
};

// The weights use the scale of parse_property's font-weight, where normal is 400 and bold 700.
constexpr FontFile font_files[] = {
    {"Inter-Regular.ttf", "Inter", 400},
    {"Inter-SemiBold.ttf", "Inter", 600},
    {"Inter-Bold.ttf", "Inter", 700},
    {"promptfont.ttf", "promptfont", 400},
};

}  // namespace

bool load_fonts(const std::filesystem::path& program_dir, std::string* error) {
    const std::filesystem::path folder = program_dir / "frontend" / "fonts";
    for (const FontFile& font : font_files) {
        std::string path = utf8_of(folder / font.file);
        // On Windows the joined path contains backslashes; the font engine and the error text get
        // forward slashes on every platform.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!ui::load_font_face(path, font.family, font.weight)) {
            // Faces registered before the failing one stay registered, and a null error pointer is
            // allowed.
            if (error) *error = "cannot load font " + path;
            return false;
        }
    }
    return true;
}

}  // namespace lanterix::frontend

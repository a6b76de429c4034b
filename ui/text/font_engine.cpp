/*
 * Keeps a process-wide registry of font faces and turns their glyphs into texels on demand.
 * Loading stores a file's bytes as a face; a request picks the face nearest the wanted weight,
 * then finds or builds the instance for that face and size. The instance rasterises a glyph the
 * first time it is asked for, packs it into its own atlas pages and answers from its cache
 * afterwards. The registry owns the FreeType library, the bytes and the instances, so callers hold
 * borrowed pointers that end when the fonts are released.
 */
#include "ui/text/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "ui/system/interfaces.h"
#include "ui/text/utf8.h"

namespace lanterix::ui {

namespace {

struct Face {
    std::string family;  // lower case
    int weight = 400;
    // FreeType reads a memory face in place without copying it, so these bytes must outlive each
    // FT_Face opened on them.
    std::shared_ptr<std::vector<uint8_t>> bytes;
};

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Faces sit behind unique_ptr so that their addresses stay fixed while the vector grows; those
// addresses are half of the key of instances_.
class FontRegistry {
public:
    static FontRegistry& get() {
        static FontRegistry registry;
        return registry;
    }

    ~FontRegistry() { release(); }

    // Starts FreeType on the first call, then opens the bytes once as a probe, only to prove them
    // readable. Adding the same family and weight again keeps both faces, and lookups go on
    // returning the earlier one.
    bool add(std::vector<uint8_t> bytes, const std::string& family, int weight,
             std::string* error) {
        if (!library_ && FT_Init_FreeType(&library_) != 0) {
            if (error) *error = "FreeType cannot start";
            return false;
        }
        auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        FT_Face probe = nullptr;
        if (shared->empty() ||
            FT_New_Memory_Face(library_, shared->data(), FT_Long(shared->size()), 0, &probe) != 0) {
            if (error) *error = "not a font file FreeType can read";
            return false;
        }
        FT_Done_Face(probe);
        faces_.push_back(std::make_unique<Face>(Face{lower(family), weight, std::move(shared)}));
        return true;
    }

    // Returns the cached instance or builds one. The key is the rounded size: 12.3 becomes 787/64,
    // so requests within the same 1/64 pixel share an atlas. Sizes below 1 are raised to 1.
    FontInstance* instance(const Face* face, float size) {
        if (!face) return nullptr;
        // Sizes are kept to 1/64 pixel, FreeType's own precision.
        long size64 = std::lround(std::max(size, 1.0f) * 64);
        auto key = std::make_pair(face, size64);
        auto found = instances_.find(key);
        if (found != instances_.end()) return found->second.get();
        auto made = std::make_unique<FontInstance>();
        FT_Face ft = nullptr;
        if (FT_New_Memory_Face(library_, face->bytes->data(), FT_Long(face->bytes->size()), 0,
                               &ft) != 0)
            return nullptr;
        // At 72 dpi a point is a pixel, so the 26.6 value is the pixel size; width 0 means the
        // same as the height.
        FT_Set_Char_Size(ft, 0, FT_F26Dot6(size64), 72, 72);
        // From here the instance's destructor closes the face.
        made->face_ = ft;
        made->has_kerning_ = FT_HAS_KERNING(ft);
        made->size_ = float(size64) / 64.0f;
        made->ascent_ = float(ft->size->metrics.ascender) / 64.0f;
        // FreeType gives the descender as negative below the baseline; the sign is turned to match
        // descent().
        made->descent_ = -float(ft->size->metrics.descender) / 64.0f;
        FontInstance* out = made.get();
        instances_.emplace(key, std::move(made));
        return out;
    }

    const Face* find(const std::string& family, int weight) const {
        std::string wanted = lower(family);
        const Face* best = nullptr;
        for (const auto& f : faces_) {
            if (f->family != wanted) continue;
            // The strict comparison lets the earlier face win a tie: with 400 and 600 registered
            // in that order, a request for 500 gets 400.
            if (!best || std::abs(f->weight - weight) < std::abs(best->weight - weight))
                best = f.get();
        }
        return best;
    }

    const Face* any(int weight) const {
        const Face* best = nullptr;
        for (const auto& f : faces_) {
            if (!best || std::abs(f->weight - weight) < std::abs(best->weight - weight))
                best = f.get();
        }
        return best;
    }

    // The order matters: instances close their FT_Faces, which need both the bytes and the library
    // alive. Nulling the library makes a second call harmless and lets a later add start FreeType
    // again.
    void release() {
        instances_.clear();
        faces_.clear();
        if (library_) FT_Done_FreeType(library_);
        library_ = nullptr;
    }

private:
    FT_Library library_ = nullptr;
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::pair<const Face*, long>, std::unique_ptr<FontInstance>> instances_;
};

FontInstance::~FontInstance() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// The returned reference survives later insertions, because unordered_map does not move its
// elements. A glyph that fails to load is cached too, with no advance and page -1, so it is not
// tried again. A character the face lacks has index 0, FreeType's missing-glyph shape.
const Glyph& FontInstance::glyph(char32_t code_point) {
    auto found = glyphs_.find(code_point);
    if (found != glyphs_.end()) return found->second;
    Glyph g;
    FT_Face face = static_cast<FT_Face>(face_);
    g.index = FT_Get_Char_Index(face, FT_ULong(code_point));
    if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        FT_GlyphSlot slot = face->glyph;
        g.advance = float(slot->advance.x) / 64.0f;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bitmap.width);
        g.height = int(bitmap.rows);
        // The size limit ensures that a glyph fits on a fresh page: 509 wide from x = 1 ends
        // within 512. A space has no bitmap, so it keeps page -1 but still has its advance.
        if (g.width > 0 && g.height > 0 && g.width < AtlasPage::kSize - 2 &&
            g.height < AtlasPage::kSize - 2 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Shelf packing with one empty texel between glyphs, so sampling never bleeds.
            if (pages_.empty()) pages_.push_back(std::make_unique<AtlasPage>());
            AtlasPage* page = pages_.back().get();
            // A full shelf closes and the next starts below its tallest glyph: at shelf_x 500 a
            // 20-wide glyph would reach 521, so with shelf_y 1 and height 18 it goes to x 1, y 20.
            if (page->shelf_x + g.width + 1 > AtlasPage::kSize) {
                page->shelf_x = 1;
                page->shelf_y += page->shelf_height + 1;
                page->shelf_height = 0;
            }
            // Only the last page is ever filled; space left on earlier pages is not revisited.
            if (page->shelf_y + g.height + 1 > AtlasPage::kSize) {
                pages_.push_back(std::make_unique<AtlasPage>());
                page = pages_.back().get();
            }
            g.page = int(pages_.size()) - 1;
            g.atlas_x = page->shelf_x;
            g.atlas_y = page->shelf_y;
            for (int y = 0; y < g.height; ++y) {
                // Rows are stepped by pitch, since FreeType may pad them beyond the width.
                const uint8_t* row = bitmap.buffer + long(y) * bitmap.pitch;
                uint8_t* out = page->rgba.data() +
                               (size_t(g.atlas_y + y) * AtlasPage::kSize + size_t(g.atlas_x)) * 4;
                for (int x = 0; x < g.width; ++x) {
                    out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = out[x * 4 + 3] = row[x];
                }
            }
            page->shelf_x += g.width + 1;
            page->shelf_height = std::max(page->shelf_height, g.height);
            ++page->version;
        }
    }
    return glyphs_.emplace(code_point, g).first->second;
}

// Index 0 is skipped because a missing glyph has no pair to kern. FreeType answers in 1/64 pixel,
// so -64 moves the right glyph one pixel left.
float FontInstance::kerning(const Glyph& left, const Glyph& right) const {
    if (!has_kerning_ || !left.index || !right.index) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(static_cast<FT_Face>(face_), left.index, right.index, FT_KERNING_DEFAULT,
                       &delta) != 0)
        return 0;
    return float(delta.x) / 64.0f;
}

// Measuring goes through glyph(), so it also rasterises characters not seen before. Malformed
// bytes are measured as U+FFFD.
float FontInstance::text_width(std::string_view text) {
    float width = 0;
    const Glyph* previous = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        const Glyph& g = glyph(next_code_point(text, at));
        if (previous) width += kerning(*previous, g);
        width += g.advance;
        previous = &g;
    }
    return width;
}

bool load_font_face_from_memory(std::vector<uint8_t> bytes, const std::string& family, int weight,
                                std::string* error) {
    return FontRegistry::get().add(std::move(bytes), family, weight, error);
}

bool load_font_face(const std::string& path, const std::string& family, int weight,
                    std::string* error) {
    std::string text;
    if (!file_interface().load_file(path, text)) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    // The reason is collected locally so that the path can be put in front of it, even when the
    // caller passes no error string.
    std::string reason;
    if (!load_font_face_from_memory(std::vector<uint8_t>(text.begin(), text.end()), family, weight,
                                    &reason)) {
        if (error) *error = path + ": " + reason;
        return false;
    }
    return true;
}

FontInstance* font_instance(const std::string& family, int weight, float size) {
    FontRegistry& registry = FontRegistry::get();
    return registry.instance(registry.find(family, weight), size);
}

FontInstance* fallback_font_instance(int weight, float size) {
    FontRegistry& registry = FontRegistry::get();
    return registry.instance(registry.any(weight), size);
}

// Instances, glyph references and atlas pages obtained earlier dangle after this call and must be
// fetched again.
void release_fonts() {
    FontRegistry::get().release();
}

}  // namespace lanterix::ui

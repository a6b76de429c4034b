#pragma once

// Font faces registered by family and weight, rasterised with FreeType into shared glyph
// atlases. Faces are registered once at start-up; all use is on one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanterix::ui {

// One page of glyph bitmaps: premultiplied white, R = G = B = A = coverage.
struct AtlasPage {
    static constexpr int kSize = 512;
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kSize) * kSize * 4, 0);
    // Bumped whenever glyphs are added, so drawers know to upload the page again.
    uint32_t version = 0;
    int shelf_x = 1, shelf_y = 1, shelf_height = 0;
};

struct Glyph {
    float advance = 0;
    int left = 0, top = 0;  // bitmap origin relative to the pen on the baseline, y up
    int width = 0, height = 0;
    int page = -1;  // -1: nothing to draw
    int atlas_x = 0, atlas_y = 0;
    uint32_t index = 0;  // FreeType glyph index, for kerning
};

// One face at one size.
class FontInstance {
public:
    ~FontInstance();
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // positive, below the baseline
    float size() const { return size_; }
    const Glyph& glyph(char32_t code_point);
    // Horizontal kerning between two glyphs, in pixels.
    float kerning(const Glyph& left, const Glyph& right) const;
    // Advance width of a UTF-8 text with kerning.
    float text_width(std::string_view text);
    const std::vector<std::unique_ptr<AtlasPage>>& pages() const { return pages_; }

private:
    friend class FontRegistry;
    void* face_ = nullptr;  // FT_Face
    bool has_kerning_ = false;
    float size_ = 0, ascent_ = 0, descent_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<std::unique_ptr<AtlasPage>> pages_;
};

// Registers a face held in a file (read through the installed file interface) or in memory.
// False with a message in `error` when the file cannot be read or FreeType refuses it.
bool load_font_face(const std::string& path, const std::string& family, int weight,
                    std::string* error = nullptr);
bool load_font_face_from_memory(std::vector<uint8_t> bytes, const std::string& family, int weight,
                                std::string* error = nullptr);

// The face of the family (compared without regard to case) nearest the weight, at a size in
// pixels; null when no face of the family is registered.
FontInstance* font_instance(const std::string& family, int weight, float size);
// Any registered face, for text whose family is missing; null when none is registered.
FontInstance* fallback_font_instance(int weight, float size);

// Drops every face and instance.
void release_fonts();

}  // namespace lanterix::ui

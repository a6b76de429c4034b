// Faces by family and weight, glyphs in the atlas, kerning and UTF-8.
#include "tests/ui/ui_fixture.h"

#include "ui/text/utf8.h"

namespace lanterix::ui::test {
namespace {

// Checks the font engine from choosing a face down to single atlas pixels, and the UTF-8 decoder
// on its own. Registered faces outlive a test, so they are loaded once per process and found again
// by family, weight and size. Asking twice for the same instance or glyph gives the same object,
// which is why pointers and addresses are compared.
TEST(Fonts, FacesAreChosenByFamilyAndNearestWeight) {
    load_inter();
    FontInstance* regular = font_instance("Inter", 400, 16);
    FontInstance* semibold = font_instance("Inter", 600, 16);
    FontInstance* bold = font_instance("Inter", 700, 16);
    ASSERT_TRUE(regular && semibold && bold);
    EXPECT_NE(regular, bold);
    EXPECT_EQ(font_instance("inter", 400, 16), regular);  // the family ignores case
    // 640 is 40 away from 600 but 60 from 700, so semibold wins; 690 is 10 from 700, and 100 is
    // nearest to 400.
    EXPECT_EQ(font_instance("Inter", 640, 16), semibold);
    EXPECT_EQ(font_instance("Inter", 690, 16), bold);
    EXPECT_EQ(font_instance("Inter", 100, 16), regular);
    // An unknown family gives null, not some other face.
    EXPECT_EQ(font_instance("Nobody", 400, 16), nullptr);
    EXPECT_NE(font_instance("Inter", 400, 17), regular);
    EXPECT_GT(regular->ascent(), 0);
    // The descent is a positive distance below the baseline, not a negative offset.
    EXPECT_GT(regular->descent(), 0);
    EXPECT_GT(bold->text_width("Settings"), regular->text_width("Settings"));
}

TEST(Fonts, UnreadableFacesAreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(load_font_face("/nonexistent/face.ttf", "X", 400, &error));
    EXPECT_EQ(error, "cannot open /nonexistent/face.ttf");
    EXPECT_FALSE(load_font_face_from_memory({1, 2, 3, 4}, "X", 400, &error));
    EXPECT_EQ(error, "not a font file FreeType can read");
    // A refused face must not leave its family registered.
    EXPECT_EQ(font_instance("X", 400, 12), nullptr);
}

TEST(Fonts, GlyphsLandInTheAtlasAsPremultipliedCoverage) {
    load_inter();
    FontInstance* font = font_instance("Inter", 400, 24);
    const Glyph& a = font->glyph(U'A');
    ASSERT_GE(a.page, 0);
    EXPECT_GT(a.width, 0);
    EXPECT_GT(a.advance, 0);
    const AtlasPage& page = *font->pages()[size_t(a.page)];
    bool any = false;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // Rows are kSize pixels long and a pixel takes 4 bytes. For a glyph at (10, 2), its
            // pixel (1, 0) has index 2 * kSize + 11, times 4.
            const uint8_t* p =
                &page.rgba[(size_t(a.atlas_y + y) * AtlasPage::kSize + size_t(a.atlas_x + x)) * 4];
            // White multiplied by its coverage leaves the colour channels equal to alpha.
            ASSERT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]);
            any |= p[3] != 0;
        }
    }
    EXPECT_TRUE(any);
    // A page of -1 means no place in the atlas, so it must be checked before indexing pages().
    EXPECT_EQ(font->glyph(U' ').page, -1);  // nothing to draw
    EXPECT_GT(font->glyph(U' ').advance, 0);
    EXPECT_EQ(&font->glyph(U'A'), &a);  // made once
}

TEST(Fonts, KerningMovesPairsTogether) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The static flag keeps a repeated run in the same process from registering the face again.
    static bool loaded = load_font_face(path, "DejaVu Sans", 400);
    ASSERT_TRUE(loaded) << path << " comes with fonts-dejavu-core (tools/setup)";
    FontInstance* font = font_instance("DejaVu Sans", 400, 32);
    const Glyph& a = font->glyph(U'A');
    const Glyph& v = font->glyph(U'V');
    float kern = font->kerning(a, v);
    EXPECT_LT(kern, 0);
    // Kerning counts once, between the two glyphs, and takes the left one first.
    EXPECT_FLOAT_EQ(font->text_width("AV"), a.advance + v.advance + kern);
    EXPECT_FLOAT_EQ(font->text_width("VA"), v.advance + a.advance + font->kerning(v, a));
}

struct Utf8Case {
    const char* name;
    std::string text;
    std::vector<char32_t> code_points;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for the parameter.
void PrintTo(const Utf8Case& row, std::ostream* os) {
    *os << row.name;
}

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, DecodesCodePoints) {
    std::vector<char32_t> got;
    // next_code_point() moves this position forward, and the loop ends only if it also does so on
    // malformed bytes.
    size_t at = 0;
    while (at < GetParam().text.size()) got.push_back(next_code_point(GetParam().text, at));
    EXPECT_EQ(got, GetParam().code_points);
}

// For c2 a0 the payload bits are 2 and 0x20, so 2 * 64 + 32 = 0xa0. Each malformed byte becomes
// its own U+FFFD: the cut-off e2 90 gives two, and a stray 80 leaves the "a" behind it intact.
// That literal is split because "a" would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Text, Utf8,
    ::testing::Values(Utf8Case{"ascii", "Ab", {U'A', U'b'}},
                      Utf8Case{"two_and_three_bytes", "\xc2\xa0\xe2\x90\xbc", {0xa0, 0x243c}},
                      Utf8Case{"four_bytes", "\xf0\x9f\x8e\xae", {0x1f3ae}},
                      Utf8Case{"stray_continuation",
                               "\x80"
                               "a",
                               {0xfffd, U'a'}},
                      Utf8Case{"cut_short", "a\xe2\x90", {U'a', 0xfffd, 0xfffd}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lanterix::ui::test

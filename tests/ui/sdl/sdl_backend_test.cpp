// The same page drawn through the SDL renderer back end and through SoftRenderer: the two
// images agree within 2 per channel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "png/png.h"
#include "tests/support/files/scratch.h"
#include "tests/ui/sample_page.h"
#include "tests/ui/ui_fixture.h"
#include "ui/sdl/render_interface_sdl.h"
#include "window/sdl/render.h"

namespace lanterix::frontend {
namespace {

namespace sdl = korvid::sdl;

// Draws one page on SoftRenderer and again through RenderInterface_SDL into a target texture, then
// compares the red, green and blue bytes pixel by pixel. A second test loads images by file name.
// The fixture's bool parameter asks for SDL's software renderer, so both tests run in both modes.
// The two draws must share size, density ratio, document, address and pointer position, since a
// change to one side alone would show up as a pixel difference.
constexpr int kWidth = 800, kHeight = 450;

std::string page_with_image() {
    std::string rml = ui::test::sample_page(12);
    // The image is placed in px, which the density ratio does not scale, so its 64 x 48 texels
    // fall on as many pixels.
    rml.insert(rml.find("</body>"),
               "<img id='art' src='art.png' style='position: absolute; left: 560px; top: 40px; "
               "width: 64px; height: 48px;'/>");
    return rml;
}

// Premultiplied pixels of the page drawn on the CPU.
std::vector<uint32_t> draw_on_cpu(const std::string& url) {
    // Declared before the context that holds its address, so it is destroyed after it.
    SoftRenderer renderer;
    ui::Context context("cpu", {kWidth, kHeight}, &renderer);
    // 450 / 720 = 0.625, so the page's 16dp font is drawn at 10 pixels.
    context.set_density_independent_pixel_ratio(float(kHeight) / 720.0f);
    context.load_document_from_memory(page_with_image(), url)->show();
    // The pointer rests inside the panel so that hover styles can take part in the comparison.
    context.process_mouse_move(200, 120, 0);
    renderer.resize(kWidth, kHeight);
    context.render();
    return renderer.pixels();
}

class SdlBackend : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_EQ(sdl::init(sdl::init_video), 0) << sdl::error();
        window_ = sdl::create_window("backend", kWidth, kHeight, sdl::window_hidden);
        ASSERT_NE(window_, nullptr) << sdl::error();
        // The page is drawn into a texture and read back, which needs a renderer that supports
        // render targets.
        uint32_t flags =
            sdl::renderer_target_texture | (GetParam() ? uint32_t(sdl::renderer_software) : 0u);
        renderer_ = sdl::create_renderer(window_, flags);
        ASSERT_NE(renderer_, nullptr) << sdl::error();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of creation: renderer, window, then SDL itself.
        sdl::destroy_renderer(renderer_);
        sdl::destroy_window(window_);
        sdl::quit();
    }
    // Both start as null because gtest calls TearDown even when an assertion in SetUp has failed.
    sdl::Window* window_ = nullptr;
    sdl::Renderer* renderer_ = nullptr;
};

TEST_P(SdlBackend, SamplePageMatchesTheSoftwareRenderer) {
    ui::test::load_inter();
    korvid::test::ScratchDir dir;
    std::vector<uint32_t> art(64 * 48);
    for (size_t i = 0; i < art.size(); ++i) {
        uint32_t x = uint32_t(i % 64), y = uint32_t(i / 64);
        // x * 4 reaches 252 and y * 5 reaches 235, so neither spills into the next byte. The left
        // half is opaque and the right half translucent, which exercises both kinds of blend.
        art[i] = (x * 4) | (y * 5) << 8 | 0x80u << 16 | (x < 32 ? 0xffu : 0x90u) << 24;
    }
    korvid::test::write_bytes(dir.path() / "art.png", png_encode_rgba(art.data(), 64, 48));
    std::string url = dir.file("page.rml");
    std::vector<uint32_t> expected = draw_on_cpu(url);

    RenderInterface_SDL render(renderer_);
    EXPECT_EQ(render.draws_on_cpu(), GetParam()) << sdl::renderer_name(renderer_);
    std::printf("renderer %s, %s\n", sdl::renderer_name(renderer_).c_str(),
                render.draws_on_cpu() ? "drawn on the CPU" : "drawn by SDL");
    std::vector<uint32_t> got(size_t(kWidth) * kHeight);
    {
        ui::Context context("sdl", {kWidth, kHeight}, &render);
        context.set_density_independent_pixel_ratio(float(kHeight) / 720.0f);
        context.load_document_from_memory(page_with_image(), url)->show();
        context.process_mouse_move(200, 120, 0);
        sdl::Texture* target =
            sdl::create_rgba_texture(renderer_, sdl::TextureAccess::target, kWidth, kHeight);
        ASSERT_NE(target, nullptr) << sdl::error();
        // The target must be set before the frame begins, and the pixels read before it is unset.
        ASSERT_EQ(sdl::set_render_target(renderer_, target), 0) << sdl::error();
        render.begin_frame();
        context.render();
        render.end_frame();
        ASSERT_EQ(sdl::read_pixels_rgba(renderer_, got.data(), kWidth * 4), 0) << sdl::error();
        sdl::set_render_target(renderer_, nullptr);
        sdl::destroy_texture(target);
    }
    // Both are the page over opaque black: compare colour.
    int worst = 0, differing = 0, worst_at = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        int diff = 0;
        // Shifts 0, 8 and 16 cover the colour bytes; alpha is left out.
        for (int shift = 0; shift < 24; shift += 8) {
            diff = std::max(
                diff, std::abs(int((got[i] >> shift) & 0xff) - int((expected[i] >> shift) & 0xff)));
        }
        if (diff > 2) ++differing;
        if (diff > worst) {
            worst = diff;
            worst_at = int(i);
        }
    }
    if (const char* out = std::getenv("UI_SDL_PNG")) {
        // Alpha is made opaque for viewing, after the comparison has finished with the pixels.
        for (uint32_t& p : got) p |= 0xff000000u;
        png_write_rgba(out, got.data(), kWidth, kHeight);
    }
    EXPECT_EQ(differing, 0) << "largest difference " << worst << " at " << worst_at % kWidth << ","
                            << worst_at / kWidth;
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlBackend, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "software" : "default"; });

TEST_P(SdlBackend, TexturesLoadFromPngFilesOnly) {
    korvid::test::ScratchDir dir;
    const uint32_t pixel = 0x80ffffffu;
    std::vector<uint8_t> png = png_encode_rgba(&pixel, 1, 1);
    // The same valid PNG bytes go under each name, so only the extension can decide the outcome.
    for (const char* name : {"upper.PNG", "photo.jpg", "noextension"})
        korvid::test::write_bytes(dir.path() / name, png);
    RenderInterface_SDL render(renderer_);
    ui::Vector2i size{-1, -1};
    ui::TextureHandle t = render.load_texture(size, dir.file("upper.PNG"));
    EXPECT_NE(t, 0u);
    EXPECT_EQ(size.x, 1);
    render.release_texture(t);
    if (!render.draws_on_cpu()) {
        // Reset to -1 so that the later check shows a refused load leaving the size alone.
        size = {-1, -1};
        EXPECT_EQ(render.load_texture(size, dir.file("photo.jpg")), 0u);
        EXPECT_NE(sdl::error().find("(got jpg)"), std::string::npos) << sdl::error();
        EXPECT_EQ(render.load_texture(size, dir.file("noextension")), 0u);
        EXPECT_NE(sdl::error().find("(got )"), std::string::npos) << sdl::error();
        EXPECT_EQ(size.x, -1);
    }
    EXPECT_EQ(render.load_texture(size, dir.file("missing.png")), 0u);
}

}  // namespace
}  // namespace lanterix::frontend

/*
 * Draws the menu off screen and saves it as PNG files. run_screenshots puts the menu into the
 * state that environment variables describe, then visits the screens and hands each to
 * write_launcher_screenshot, which renders into a texture of the context's size and reads the
 * pixels back. The script's shot steps use the same writer during the interactive loop, so it puts
 * the default render target back once the pixels are read.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/host/printable.h"
#include "png/png.h"
#include "ui/launcher/launcher.h"
#include "ui/shell/split.h"
#include "ui/shell/utf8_path.h"
#include "window/sdl/render.h"

namespace lanterix::frontend {

namespace fs = std::filesystem;
namespace sdl = korvid::sdl;

bool write_launcher_screenshot(Launcher& launcher, const fs::path& path, std::string* error) {
    ui::Context& context = launcher.context();
    const ui::Vector2i size = context.dimensions();
    sdl::Renderer* renderer = launcher.renderer();
    sdl::Texture* target =
        sdl::create_rgba_texture(renderer, sdl::TextureAccess::target, size.x, size.y);
    if (!target) {
        if (error) *error = "render target: " + sdl::error();
        return false;
    }
    sdl::set_render_target(renderer, target);
    // Three frames, so that whatever the first layout moved (fonts, images) has settled.
    for (int i = 0; i < 3; ++i) {
        context.update();
        launcher.render().begin_frame();
        context.render();
        launcher.render().end_frame();
    }
    std::vector<uint32_t> pixels(size_t(size.x) * size_t(size.y));
    const int read = sdl::read_pixels_rgba(renderer, pixels.data(), size.x * 4);
    // Copied at once, because the SDL calls below may replace the message.
    const std::string read_error = read != 0 ? sdl::error() : std::string();
    sdl::set_render_target(renderer, nullptr);
    sdl::destroy_texture(target);
    if (read != 0) {
        if (error) *error = "read pixels: " + read_error;
        return false;
    }
    // Sets the alpha, the top byte of each value: 0x40112233 becomes 0xff112233.
    for (uint32_t& pixel : pixels) pixel |= 0xff000000u;
    if (!png_write_rgba(path, pixels.data(), uint32_t(size.x), uint32_t(size.y))) {
        if (error) *error = "cannot write " + korvid::host::printable(utf8_of(path));
        return false;
    }
    std::printf("launcher: wrote %s\n", korvid::host::printable(utf8_of(path)).c_str());
    return true;
}

int Launcher::run_screenshots(std::string& error) {
    for (const std::string& piece : split(std::getenv("LANTERIX_LAUNCHER_DRAFT"), ';')) {
        // The first equals sign splits the piece, so a value may contain more of them: a=b=c sets
        // a to b=c. A piece without one is skipped.
        const size_t equals = piece.find('=');
        if (equals != std::string::npos) {
            menu_->edits().set(piece.substr(0, equals), piece.substr(equals + 1));
        }
    }
    if (const char* pads = std::getenv("LANTERIX_LAUNCHER_PADS")) {
        menu_->set_controller_names(split(pads, ';'));
    }
    menu_->finish_verify();

    const std::vector<std::string> screens =
        options_.screen.empty() ? menu_->screen_names() : std::vector{options_.screen};
    const char* focus = std::getenv("LANTERIX_LAUNCHER_FOCUS");
    const fs::path& shot = options_.screenshot;
    for (const std::string& screen : screens) {
        menu_->go_to_screen(screen);
        menu_->tick();
        if (focus && *focus) {
            if (ui::Element* element = menu_->element(focus)) {
                element->focus(true);
                // Brings the layout up to date with the new focus before the element is scrolled
                // to.
                context_->update();
                element->scroll_into_view();
            }
        }
        fs::path file = shot;
        if (options_.screen.empty()) {
            // Without a named screen each one gets its own file beside the given path: out.png and
            // the screen a/b give out-a-b.png. A slash left in the name would point into a
            // subfolder.
            std::string name = screen;
            std::replace(name.begin(), name.end(), '/', '-');
            file = shot.parent_path() /
                   path_of_utf8(utf8_of(shot.stem()) + "-" + name + utf8_of(shot.extension()));
        }
        // The first failure ends the run; files already written stay.
        if (!write_launcher_screenshot(*this, file, &error)) return launcher_error;
    }
    return launcher_quit;
}

}  // namespace lanterix::frontend

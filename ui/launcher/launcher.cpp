/*
 * Owns the launcher's window, renderer, UI context and menu, and drives them until an outcome is
 * set. open builds them from SDL upward and may stop halfway; the destructor undoes what was
 * started. run then repeats pass, which handles events, the file dialog's answer, the menu's tick
 * and a script step before it draws a frame if one is due. The menu's callbacks and the closing of
 * the window end the loop by setting outcome_ and done_.
 */
#include "ui/launcher/launcher.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "ui/sdl/window_icon.h"
#include "ui/shell/fonts.h"
#include "ui/shell/utf8_path.h"
#include "ui/text/font_engine.h"
#include "window/sdl/events.h"
#include "window/sdl/render.h"

namespace lanterix::frontend {

namespace fs = std::filesystem;
namespace sdl = korvid::sdl;

namespace {

constexpr uint64_t kRefreshMs = 500;

}  // namespace

Launcher::Launcher(const LauncherOptions& options) : options_(options) {}

// Users go before what they use: the chooser and the menu work on the context, the context draws
// through render_, and render_ needs the renderer. This also runs after an open that failed
// partway, so the started flags guard the library and the SDL subsystems. The FileDialog member is
// destroyed after this body and ends a dialog that is still open.
Launcher::~Launcher() {
    chooser_.reset();
    menu_.reset();
    context_.reset();
    if (rml_started_) {
        ui::release_fonts();
        ui::set_system_interface(nullptr);
        ui::set_file_interface(nullptr);
    }
    render_.reset();
    system_.reset();
    files_.reset();
    for (sdl::Gamepad* pad : gamepads_) sdl::close_gamepad(pad);
    gamepads_.clear();
    sdl::destroy_renderer(renderer_);
    sdl::destroy_window(window_);
    if (gamepad_started_) sdl::quit_subsystem(sdl::init_gamepad);
    if (video_started_) sdl::quit_subsystem(sdl::init_video);
}

bool Launcher::open(std::string& error) {
    if (!options_.store) {
        error = "no settings";
        return false;
    }
    const bool screenshots = !options_.screenshot.empty();
    // A shown window needs a real window system; a hidden one for screenshots takes any.
    if ((screenshots ? sdl::init_subsystem(sdl::init_video) : sdl::init_window_video()) != 0) {
        error = "SDL video: " + sdl::error();
        return false;
    }
    video_started_ = true;
    // A failure here is not an error; the launcher then runs without gamepads.
    gamepad_started_ = sdl::init_subsystem(sdl::init_gamepad) == 0;

    const GameDescriptor* descriptor = options_.descriptor;
    const std::string title =
        descriptor && descriptor->title && *descriptor->title ? descriptor->title : "lanterix";
    const uint32_t flags =
        screenshots ? sdl::window_hidden : sdl::window_resizable | sdl::window_high_pixel_density;
    window_ = sdl::create_window(title, int(options_.width), int(options_.height), flags);
    if (!window_) {
        error = "SDL window: " + sdl::error();
        return false;
    }
    set_window_icon(window_);
    sdl::set_window_minimum_size(window_, 640, 360);

    renderer_ = sdl::create_renderer(window_, 0);
    if (!renderer_) {
        error = "SDL renderer: " + sdl::error();
        return false;
    }
    sdl::set_render_vsync(renderer_, true);

    files_ = std::make_unique<Utf8FileInterface>();
    system_ = std::make_unique<SystemInterface>(window_);
    render_ = std::make_unique<RenderInterface_SDL>(renderer_);
    ui::set_file_interface(files_.get());
    ui::set_system_interface(system_.get());
    // Set before the fonts load, so that the destructor also unregisters both interfaces when
    // loading fails.
    rml_started_ = true;

    if (!load_fonts(options_.program_dir, &error)) return false;

    int width = int(options_.width), height = int(options_.height);
    // A shown window may have more pixels than window units, so its real size is asked for;
    // screenshots keep the exact size from the options.
    if (!screenshots) sdl::window_size_in_pixels(window_, width, height);
    context_ =
        std::make_unique<ui::Context>("launcher", ui::Vector2i{width, height}, render_.get());
    // The layout scales with the height against 720: at 1080 pixels the ratio is 1.5.
    context_->set_density_independent_pixel_ratio(float(height) / 720.0f);

    std::string url = utf8_of(options_.program_dir / "frontend" / "launcher.rml");
    std::replace(url.begin(), url.end(), '\\', '/');
    // A path such as C:/games becomes C|/games, since a colon after the drive letter would read as
    // the end of a URL scheme.
    std::replace(url.begin(), url.end(), ':', '|');
    document_url_ = url;

    FrontendContext frontend;
    frontend.store = options_.store;
    frontend.descriptor = options_.descriptor;
    frontend.config_path = options_.config_path;
    frontend.program_dir = options_.program_dir;
    frontend.version = options_.version;
    MenuUi::Callbacks callbacks;
    callbacks.choose_disc = [this] { choose_disc(); };
    // Starting and quitting only set flags, so the menu is not destroyed inside its own call; the
    // loop ends once the current pass is over.
    callbacks.start_game = [this] {
        std::printf("launcher: start game\n");
        outcome_ = launcher_start;
        done_ = true;
    };
    callbacks.quit = [this] {
        outcome_ = launcher_quit;
        done_ = true;
    };
    menu_ = std::make_unique<MenuUi>(frontend, MenuUi::launcher_mode, std::move(callbacks));
    if (!menu_->load(context_.get(), &error)) return false;
    menu_->go_to_screen(options_.screen);
    return true;
}

int Launcher::run(std::string& error) {
    if (!options_.screenshot.empty()) return run_screenshots(error);
    start_script();
    while (!done_) pass(16);
    return outcome_;
}

uint64_t Launcher::now_ms() const {
    return clock_ ? clock_() : sdl::ticks_ms();
}

float Launcher::density() const {
    // The lower bound keeps the divisor in script_step's click away from zero.
    return std::max(0.1f, sdl::window_pixel_density(window_));
}

void Launcher::pass(int wait_ms) {
    sdl::Event event;
    if (sdl::wait_event_timeout(event, wait_ms)) {
        // Whatever else has queued up is handled in the same pass, so a burst of mouse motion
        // costs one frame and not one per event.
        handle(event);
        while (!done_ && sdl::poll_event(event)) handle(event);
        redraw_ = true;
    }
    std::string path;
    if (chosen_->take(path)) {
        menu_->on_disc_chosen(path);
        redraw_ = true;
    }
    menu_->tick();
    script_step();
    // Asked after the tick and the script step, so that what they changed can be drawn in this
    // same pass.
    if (menu_->take_changed()) redraw_ = true;
    // An unchanged page is not drawn again, apart from a refresh now and then for a window
    // system that lost the picture: where the renderer rasterises on the CPU (a virtual
    // display, no GPU) every frame would cost most of a core.
    const uint64_t now = now_ms();
    // With passes of 16 ms, an idle page is drawn about once in 32 passes.
    if (redraw_ || now - last_draw_ms_ >= kRefreshMs) {
        draw();
        redraw_ = false;
        last_draw_ms_ = now;
    }
}

void Launcher::draw() {
    context_->update();
    render_->begin_frame();
    context_->render();
    render_->end_frame();
    sdl::present(renderer_);
    ++frames_;
}

void Launcher::handle(const sdl::Event& event) {
    switch (event.type) {
        case sdl::EventType::quit:
        case sdl::EventType::window_close:
            outcome_ = launcher_quit;
            done_ = true;
            return;
        case sdl::EventType::window_resized: {
            int width = 0, height = 0;
            sdl::window_size_in_pixels(window_, width, height);
            // A zero height would give a zero scale, so the last usable size is kept.
            if (width > 0 && height > 0) {
                context_->set_dimensions({width, height});
                context_->set_density_independent_pixel_ratio(float(height) / 720.0f);
            }
            return;
        }
        case sdl::EventType::gamepad_added:
            for (int i = 0; i < sdl::joystick_count(); ++i) {
                // The event names the pad by instance id, but opening takes a device index, so the
                // indices are searched for the match.
                if (sdl::device_instance_id(i) != event.gamepad || !sdl::is_gamepad(i)) continue;
                if (sdl::Gamepad* pad = sdl::open_gamepad(i)) gamepads_.push_back(pad);
                break;
            }
            break;
        case sdl::EventType::gamepad_removed:
            close_gamepad(event.gamepad);
            break;
        default:
            // An open chooser gets these events first, and those it does not use go on to the
            // menu. Quit, resize and pad changes are handled above and bypass it.
            if (chooser_ && chooser_->is_open() && chooser_->handle(event, density())) return;
            break;
    }
    const float d = density();
    menu_->handle(event, [d](float x, float y, float& out_x, float& out_y) {
        out_x = x * d;
        out_y = y * d;
        return true;
    });
}

void Launcher::close_gamepad(int32_t instance_id) {
    for (auto it = gamepads_.begin(); it != gamepads_.end(); ++it) {
        if (sdl::gamepad_instance_id(*it) != instance_id) continue;
        sdl::close_gamepad(*it);
        // Erasing invalidates the iterator, so the search has to end here.
        gamepads_.erase(it);
        return;
    }
}

void Launcher::choose_disc() {
    const std::string saved = options_.store->get("disc", "");
    const std::string folder = saved.empty() ? "" : utf8_of(path_of_utf8(saved).parent_path());
    const DialogProgram program = find_dialog_program();
    // Control goes on to the built-in chooser when no program is found or start returns false.
    if (program.kind != DialogProgram::none && dialog_.start(program, folder, chosen_)) return;

    if (!chooser_) chooser_ = std::make_unique<DiscChooser>(context_.get(), document_url_, chosen_);
    std::error_code ec;
    fs::path start = folder.empty() ? fs::path() : path_of_utf8(folder);
    // A saved folder that no longer exists gives way to the current one. The error_code overloads
    // report a failure without throwing.
    if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec);
    // When the page cannot be made, the menu still gets an answer through the slot, an empty one.
    if (!chooser_->open(start)) chosen_->put("");
}

int run_launcher(const LauncherOptions& options, std::string* error) {
    std::string message;
    int outcome = launcher_error;
    {
        // The inner scope destroys the launcher, and with it the window, before the caller gets
        // the outcome and can go on to the game.
        Launcher launcher(options);
        if (launcher.open(message)) outcome = launcher.run(message);
    }
    if (outcome == launcher_error && error) *error = message;
    return outcome;
}

}  // namespace lanterix::frontend

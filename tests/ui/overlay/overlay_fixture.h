#pragma once

// The overlay in process with its worker's steps run by the test itself: a settings file in a
// scratch folder, the program folder of the build (the real document and fonts), SDL's event
// queue for what the script pushes, and a frame of the game thread (tick, the queued events,
// the composite of a scene).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/host/frontend_hooks.h"
#include "framework/settings/settings_store.h"
#include "tests/support/files/scratch.h"
#include "ui/core/element.h"
#include "ui/overlay/overlay_impl.h"
#include "window/sdl/events.h"
#include "window/sdl/sdl.h"

namespace lanterix::frontend::test {

namespace sdl = korvid::sdl;

inline sdl::Event key_down(int32_t keycode, bool repeat = false) {
    sdl::Event e;
    e.type = sdl::EventType::key_down;
    e.keycode = keycode;
    // Keys named by their scan code carry it (SDL's keymap needs its video subsystem).
    e.scancode = keycode & (1 << 30) ? keycode & ~(1 << 30) : sdl::scancode_from_key(keycode);
    e.repeat = repeat;
    return e;
}

// A scene of distinct opaque colours: no two neighbours alike, so a moved or missing overlay
// shows.
inline std::vector<uint32_t> scene_pixels(uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] =
                0xFF000000u | (x * 7 & 0xFF) | (y * 5 & 0xFF) << 8 | ((x + y) * 3 & 0xFF) << 16;
    return pixels;
}

// Where an element's border box lies in the target.
struct PixelBox {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool holds(uint32_t x, uint32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class OverlayDriver : public testing::Test {
protected:
    OverlayDriver() {
        sdl::init_subsystem(sdl::init_events);
        korvid::test::write_text(dir.path() / "settings.ini", "");
        store.load(dir.path() / "settings.ini");
        config.context.store = &store;
        config.context.program_dir = program_dir();
        config.context.version = "test";
        config.apply_settings = [this] { ++applied; };
        // The Controls tab writes what it captures into the scratch folder.
        saved_hooks = frontend_hooks();
        frontend_hooks().bindings_path = [this] { return bindings_file(); };
    }
    ~OverlayDriver() override {
        impl.reset();
        frontend_hooks() = saved_hooks;
        sdl::Event ignored;
        while (sdl::poll_event(ignored)) {
        }
        sdl::quit_subsystem(sdl::init_events);
    }

    std::string bindings_file() const { return dir.file("bindings.txt"); }

    static std::filesystem::path program_dir() {
        return std::filesystem::path(KORVID_BINARY_DIR) / "bin";
    }

    // Builds the overlay's state without its thread; the script comes from LANTERIX_OVERLAY_KEYS
    // as it is now.
    void start() {
        impl = std::make_unique<Overlay::Impl>(config, false);
        impl->clock = [this] { return now; };
    }

    // One wake of the worker.
    void work() {
        Overlay::Impl::Wake wake;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            wake = impl->take_wake();
        }
        impl->work(wake);
    }

    // What SDL's queue holds goes to the overlay as the host's pump would hand it over.
    void pump() {
        sdl::Event event;
        while (sdl::poll_event(event)) impl->handle_event(event);
    }

    // One field `ms` after the last: the tick, the pump, a wake of the worker and the composite
    // of the scene onto a fresh copy, which is returned.
    std::vector<uint32_t> field(uint64_t ms = 17, uint32_t width = 1280, uint32_t height = 720) {
        now += ms;
        impl->tick(++frames);
        pump();
        work();
        std::vector<uint32_t> out = scene_pixels(width, height);
        impl->draw(out.data(), width, height, width, height);
        return out;
    }

    // The border box of a document element, in pixels of the target.
    PixelBox box_of(ui::Element* element) const {
        PixelBox b;
        if (!element) return b;
        const ui::Vector2f at = element->absolute_offset(), size = element->box_size();
        const float x = at.x + float(impl->layout.context_x);
        const float y = at.y + float(impl->layout.context_y);
        b.x0 = uint32_t(std::max(0.0f, x));
        b.y0 = uint32_t(std::max(0.0f, y));
        b.x1 = uint32_t(std::max(0.0f, x + size.x));
        b.y1 = uint32_t(std::max(0.0f, y + size.y));
        return b;
    }

    korvid::test::ScratchDir dir{"overlay"};
    FrontendHooks saved_hooks;
    SettingsStore store;
    OverlayConfig config;
    int applied = 0;
    std::unique_ptr<Overlay::Impl> impl;
    uint64_t frames = 0;
    uint64_t now = 100000;  // the script's clock
};

}  // namespace lanterix::frontend::test

#pragma once

#include <functional>
#include <string>

#include "console/host/aim_input.h"

// Host operations that the framework, the overlay and the menus call; an empty slot means the
// host does not offer that operation.
struct FrontendHooks {
    std::function<void()> exit_game;
    std::function<void()> open_bindings;
    std::function<void(float)> set_rumble;
    std::function<void(bool)> set_fullscreen;
    std::function<bool()> is_fullscreen;
    std::function<void(float)> set_volume;
    std::function<void(bool)> set_soft_clip;
    std::function<float()> window_aspect;
    std::function<void(float)> set_render_aspect;
    std::function<void(unsigned)> set_scale;
    std::function<std::string()> bindings_path;
    std::function<void()> reload_bindings;
    std::function<void(bool)> set_mouse_stick;
    std::function<korvid::host::AimInput()> aim_input;
};

// The one process-wide table, created empty on first use.
FrontendHooks& frontend_hooks();

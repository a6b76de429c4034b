#pragma once

// The Vulkan side of an SDL window: the instance extensions its surface needs, and the surface.

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

#include "window/sdl/sdl.h"

namespace korvid::sdl {

// The instance extensions a surface on this window needs; false with error() set when SDL
// cannot say (no Vulkan loader, a window made without window_vulkan).
bool vulkan_instance_extensions(Window* window, std::vector<std::string>& names);

// A presentation surface on the window; false with error() set.
bool vulkan_create_surface(Window* window, VkInstance instance, VkSurfaceKHR& surface);

}  // namespace korvid::sdl

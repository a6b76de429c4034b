/*
 * Gets a window's Vulkan instance extensions and its surface from SDL, reporting failure as false
 * and leaving the reason in SDL's error.
 */
#include "window/sdl/vulkan.h"

#include <SDL.h>
#include <SDL_vulkan.h>

namespace korvid::sdl {

bool vulkan_instance_extensions(Window* window, std::vector<std::string>& names) {
    names.clear();
    unsigned count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr)) return false;
    // The first call gave only the count; this array receives pointers, whose text is then copied.
    std::vector<const char*> raw(count);
    if (!SDL_Vulkan_GetInstanceExtensions(window, &count, raw.data())) return false;
    for (unsigned i = 0; i < count; ++i) names.emplace_back(raw[i]);
    return true;
}

bool vulkan_create_surface(Window* window, VkInstance instance, VkSurfaceKHR& surface) {
    surface = VK_NULL_HANDLE;
    return SDL_Vulkan_CreateSurface(window, instance, &surface) == SDL_TRUE;
}

}  // namespace korvid::sdl

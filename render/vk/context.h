#pragma once

// The one Vulkan instance and logical device of a windowed run, with its single graphics queue.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/vk/submissions.h"

namespace korvid::render::vk {

class VkContext {
public:
    VkContext() = default;
    VkContext(const VkContext&) = delete;
    VkContext& operator=(const VkContext&) = delete;
    ~VkContext();

    // Creates the instance with the window system's instance extensions (and, with validation,
    // the debug-utils extension, the Khronos validation layer and a messenger), then the device.
    // On false `error` holds the message and nothing made so far is left.
    bool create(const std::vector<const char*>& instance_extensions, bool validation);
    // Waits for the device and destroys device, messenger and instance; safe to repeat.
    void destroy();

    // Waits until the device is idle; afterwards every submission counts as finished.
    void wait_idle();

    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT debug_messenger = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    // Images can be shared with Direct3D 11 (never on this platform's drivers without the
    // Windows external-memory extensions).
    bool dxgi_interop = false;
    std::uint32_t max_image_dimension_2d = 0;
    std::string device_name;
    std::string error;

    // Work on the queue not yet seen to finish (every submission goes through it).
    Submissions submissions;
};

// The second half of `VkContext::create`: chooses the physical device, creates the device and
// takes its queue. Called only by `create`.
bool create_vk_device(VkContext& context);

// The messenger's callback: warnings and errors go to standard error as "vulkan: <message>".
VKAPI_ATTR VkBool32 VKAPI_CALL vk_debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                 VkDebugUtilsMessageTypeFlagsEXT types,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                 void* user_data);

// What the instance is created with, decided from the window system's extensions, the
// validation switch and what the loader offers.
struct InstancePlan {
    std::vector<const char*> extensions;
    std::vector<const char*> layers;
    VkInstanceCreateFlags flags = 0;
    bool messenger = false;
};
InstancePlan plan_instance(const std::vector<const char*>& window_extensions, bool validation,
                           const std::vector<std::string>& offered_extensions,
                           const std::vector<std::string>& offered_layers);

// The device-choice score: 4 with fragment stores and atomics, plus 2 for a discrete GPU or 1
// for an integrated one.
int device_score(VkPhysicalDeviceType type, bool fragment_stores);

// Index of the chosen device among scores in enumeration order (the first of the highest).
std::size_t choose_device(const std::vector<int>& scores);

// The device extensions to enable from those offered; sets `dxgi_interop` when both Windows
// sharing extensions are offered.
std::vector<const char*> device_extensions(const std::vector<std::string>& offered,
                                           bool& dxgi_interop);

}  // namespace korvid::render::vk

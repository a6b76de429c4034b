/*
 * Brings up a Vulkan instance, a device and one graphics queue, and takes them down again.
 * VkContext::create asks the driver what it offers, lets plan_instance choose from that, makes the
 * instance and the optional messenger, then hands over to create_vk_device, which scores the
 * devices and opens the best one. The choices are made by plain functions over lists and numbers,
 * which call no Vulkan themselves. When the instance or the device cannot be made, the context is
 * left without handles and with a message in `error`.
 */
#include "render/vk/context.h"

#include <algorithm>
#include <cstdio>

#include "guest/runtime/host_fpu.h"
#include "render/vk/check.h"

namespace korvid::render::vk {

namespace {

bool contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> instance_extension_names() {
    std::uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> props(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, props.data());
    std::vector<std::string> names;
    // Bounded by the count from the second call, which may be lower than the one the vector was
    // sized for.
    for (std::uint32_t i = 0; i < count; ++i) names.emplace_back(props[i].extensionName);
    return names;
}

std::vector<std::string> instance_layer_names() {
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> props(count);
    vkEnumerateInstanceLayerProperties(&count, props.data());
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.emplace_back(props[i].layerName);
    return names;
}

std::vector<std::string> device_extension_names(VkPhysicalDevice device) {
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> props(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, props.data());
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) names.emplace_back(props[i].extensionName);
    return names;
}

}  // namespace

InstancePlan plan_instance(const std::vector<const char*>& window_extensions, bool validation,
                           const std::vector<std::string>& offered_extensions,
                           const std::vector<std::string>& offered_layers) {
    InstancePlan plan;
    plan.extensions = window_extensions;
    // The extension and the flag belong together: the loader lists portability drivers, such as
    // those layered over Metal, only when both are given, and the flag is invalid without the
    // extension.
    if (contains(offered_extensions, VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME)) {
        plan.extensions.push_back(VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME);
        plan.flags |= VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
    }
    // Without the debug-utils extension validation is silently off.
    if (validation && contains(offered_extensions, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
        plan.extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        if (contains(offered_layers, "VK_LAYER_KHRONOS_validation"))
            plan.layers.push_back("VK_LAYER_KHRONOS_validation");
        // Set even when the validation layer is absent, since the loader and driver can send
        // messages of their own.
        plan.messenger = true;
    }
    return plan;
}

// Fragment stores outweigh the device type: an integrated GPU with them scores 4 + 1 = 5, a
// discrete one without them only 2. Other types, CPU drivers among them, add nothing but can still
// be chosen.
int device_score(VkPhysicalDeviceType type, bool fragment_stores) {
    int score = fragment_stores ? 4 : 0;
    if (type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) score += 2;
    if (type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) score += 1;
    return score;
}

// The strict comparison below lets the earlier device win a tie: scores 5, 6, 6 give index 1. An
// empty list gives 0 as well, so the caller must rule that out before indexing.
std::size_t choose_device(const std::vector<int>& scores) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[best]) best = i;
    return best;
}

std::vector<const char*> device_extensions(const std::vector<std::string>& offered,
                                           bool& dxgi_interop) {
    // The swapchain extension is always asked for: every device here presents.
    std::vector<const char*> enabled{VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    // Vulkan requires this extension to be enabled on a device that offers it.
    if (contains(offered, "VK_KHR_portability_subset")) enabled.push_back("VK_KHR_portability_subset");
    // Interop needs both extensions, the one to share memory and the other to synchronise access
    // to it; with only one offered, neither is enabled and the caller sees false.
    dxgi_interop = contains(offered, "VK_KHR_external_memory_win32") &&
                   contains(offered, "VK_KHR_win32_keyed_mutex");
    if (dxgi_interop) {
        enabled.push_back("VK_KHR_external_memory_win32");
        enabled.push_back("VK_KHR_win32_keyed_mutex");
    }
    return enabled;
}

VKAPI_ATTR VkBool32 VKAPI_CALL vk_debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                 VkDebugUtilsMessageTypeFlagsEXT,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                 void*) {
    // Severity bits are 0x1 verbose, 0x10 info, 0x100 warning and 0x1000 error, so only warnings
    // and errors are printed.
    if (severity > 0xFF && data && data->pMessage) std::fprintf(stderr, "vulkan: %s\n", data->pMessage);
    // True would make the Vulkan call that caused the message fail; it is reserved for layer
    // development.
    return VK_FALSE;
}

VkContext::~VkContext() { destroy(); }

bool VkContext::create(const std::vector<const char*>& instance_extensions, bool validation) {
    // A CPU driver's worker threads start with the floating-point modes of the thread that made
    // the instance and device, and convert colours to bytes under them for the rest of the run.
    const host_fpu::NearestRounding rounding;
    // Lets create be called again on a live context: the old handles are released before they are
    // overwritten.
    destroy();
    error.clear();
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "korvid-recomp";
    app.apiVersion = VK_API_VERSION_1_1;

    const InstancePlan plan = plan_instance(instance_extensions, validation,
                                            instance_extension_names(), instance_layer_names());
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.flags = plan.flags;
    info.pApplicationInfo = &app;
    info.enabledLayerCount = std::uint32_t(plan.layers.size());
    info.ppEnabledLayerNames = plan.layers.data();
    info.enabledExtensionCount = std::uint32_t(plan.extensions.size());
    info.ppEnabledExtensionNames = plan.extensions.data();
    if (!checked(error, "vkCreateInstance", " (no Vulkan driver?)",
                 [&] { return vkCreateInstance(&info, nullptr, &instance); })) {
        // The handle is not to be relied on after a failed call; null makes destroy skip it.
        instance = VK_NULL_HANDLE;
        return false;
    }

    if (plan.messenger) {
        // Extension functions are looked up through the instance, and the lookup gives null when
        // the function is not available.
        auto create_messenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create_messenger) {
            VkDebugUtilsMessengerCreateInfoEXT m{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
            m.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
            m.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
            m.pfnUserCallback = vk_debug_callback;
            // A messenger that cannot be made only loses the messages.
            std::string ignored;
            if (!checked(ignored, "vkCreateDebugUtilsMessengerEXT", "", [&] {
                    return create_messenger(instance, &m, nullptr, &debug_messenger);
                }))
                debug_messenger = VK_NULL_HANDLE;
        }
    }

    // The instance, and perhaps the messenger, exist by now, so a failure here must go through
    // destroy. The message is carried across it.
    if (!create_vk_device(*this)) {
        const std::string message = error;
        destroy();
        error = message;
        return false;
    }
    return true;
}

// Needs a live instance in the context and fills in the rest. On failure it only sets `error` and
// leaves the cleanup to the caller.
bool create_vk_device(VkContext& context) {
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(context.instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count) vkEnumeratePhysicalDevices(context.instance, &count, devices.data());
    // Drops the unused tail if the second call returned fewer devices than the first had counted,
    // so that no null handle is scored.
    devices.resize(count);
    if (devices.empty()) {
        context.error = "no Vulkan device";
        return false;
    }
    std::vector<int> scores;
    for (VkPhysicalDevice d : devices) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(d, &props);
        VkPhysicalDeviceFeatures features;
        vkGetPhysicalDeviceFeatures(d, &features);
        scores.push_back(device_score(props.deviceType, features.fragmentStoresAndAtomics));
    }
    context.physical_device = devices[choose_device(scores)];

    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(context.physical_device, &props);
    context.device_name = props.deviceName;
    context.max_image_dimension_2d = props.limits.maxImageDimension2D;

    const std::vector<const char*> extensions =
        device_extensions(device_extension_names(context.physical_device), context.dxgi_interop);

    std::uint32_t family_count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(context.physical_device, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vkGetPhysicalDeviceQueueFamilyProperties(context.physical_device, &family_count,
                                             families.data());
    bool found = false;
    // Takes the first family with graphics support; the one queue made from it is used for
    // everything submitted through this context.
    for (std::uint32_t i = 0; i < family_count && !found; ++i) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
            context.queue_family = i;
            found = true;
        }
    }
    if (!found) {
        context.error = "no graphics queue";
        return false;
    }

    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(context.physical_device, &supported);
    VkPhysicalDeviceFeatures enabled{};
    // Only features the device reports are switched on, because asking for an unsupported one
    // makes vkCreateDevice fail. Code that relies on one of these must allow for its absence.
    enabled.fragmentStoresAndAtomics = supported.fragmentStoresAndAtomics;
    enabled.independentBlend = supported.independentBlend;
    enabled.samplerAnisotropy = supported.samplerAnisotropy;

    // The queue description keeps a pointer to this value, so it must live until vkCreateDevice
    // has returned.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = context.queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = std::uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.pEnabledFeatures = &enabled;
    if (!checked(context.error, "vkCreateDevice", "", [&] {
            return vkCreateDevice(context.physical_device, &info, nullptr, &context.device);
        })) {
        context.device = VK_NULL_HANDLE;
        return false;
    }
    vkGetDeviceQueue(context.device, context.queue_family, 0, &context.queue);
    return true;
}

void VkContext::wait_idle() {
    if (!device) return;
    vkDeviceWaitIdle(device);
    // With the device idle no submitted work is pending, so the submission records can be brought
    // up to date in one go.
    submissions.all_finished();
}

// Tears down in reverse order of creation: the device after its work has ended, then the
// messenger, and last the instance, which both depend on. Each step tests its handle, so this also
// serves a half-built context, and the nulls set at the end make a second call harmless.
void VkContext::destroy() {
    if (device) {
        wait_idle();
        vkDestroyDevice(device, nullptr);
    }
    if (debug_messenger) {
        // Must be looked up while the instance still exists.
        auto destroy_messenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy_messenger) destroy_messenger(instance, debug_messenger, nullptr);
    }
    if (instance) vkDestroyInstance(instance, nullptr);
    instance = VK_NULL_HANDLE;
    physical_device = VK_NULL_HANDLE;
    device = VK_NULL_HANDLE;
    queue = VK_NULL_HANDLE;
    debug_messenger = VK_NULL_HANDLE;
    // Repeated here because wait_idle runs only when there was a device; the records end up
    // cleared of pending work either way.
    submissions.all_finished();
}

}  // namespace korvid::render::vk

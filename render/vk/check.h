#pragma once

// The one way Vulkan objects are created and work is submitted: every such call runs through
// `checked`, which tests its result and, on failure, leaves a message naming the call.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvid::render::vk {

// Fence waits give up after one second: a GPU that takes longer has hung.
inline constexpr std::uint64_t fence_timeout_ns = 1'000'000'000;

// True when the next call with this name is to fail (see `inject_failure`); counts it.
bool injected_failure(std::string_view call);

// Makes calls named `call` that go through `checked` fail with VK_ERROR_OUT_OF_DEVICE_MEMORY
// without running them: the first `skip` such calls still run, the `count` after them fail.
// A test seam, so that a driver's refusal can be shown without a broken driver.
void inject_failure(std::string_view call, unsigned skip = 0, unsigned count = 1);
void clear_injected_failures();

// Runs `run` (returning the VkResult of the Vulkan call named `call`) unless a failure is injected
// for that name. Anything but VK_SUCCESS sets `error` to "<call> failed<detail>", for instance
// "vkCreateRenderPass failed for the offscreen target", and returns false.
template <class Run>
bool checked(std::string& error, const char* call, std::string_view detail, Run&& run) {
    const VkResult result = injected_failure(call) ? VK_ERROR_OUT_OF_DEVICE_MEMORY : run();
    if (result == VK_SUCCESS) return true;
    error.assign(call);
    error += " failed";
    error += detail;
    return false;
}

// Waits for one fence for at most a second; true when it is signalled.
bool wait_fence(VkDevice device, VkFence fence);

}  // namespace korvid::render::vk

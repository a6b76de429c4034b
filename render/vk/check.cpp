/*
 * Holds the one injected failure that a whole process shares, and the fence wait that honours it.
 * Arming a new failure replaces the old one, whatever calls it had left.
 */
#include "render/vk/check.h"

#include <string>

namespace korvid::render::vk {

namespace {

struct Injection {
    std::string call;
    unsigned skip = 0;
    unsigned count = 0;
};

Injection& injection() {
    static Injection state;
    return state;
}

}  // namespace

bool injected_failure(std::string_view call) {
    Injection& state = injection();
    if (state.count == 0 || state.call != call) return false;
    // With skip 2 and count 1, two matching calls run, the third fails, and the count of 0 then
    // lets later ones through.
    if (state.skip > 0) {
        --state.skip;
        return false;
    }
    --state.count;
    return true;
}

void inject_failure(std::string_view call, unsigned skip, unsigned count) {
    injection() = Injection{std::string(call), skip, count};
}

void clear_injected_failures() { injection() = Injection{}; }

bool wait_fence(VkDevice device, VkFence fence) {
    if (injected_failure("vkWaitForFences")) return false;
    return vkWaitForFences(device, 1, &fence, VK_TRUE, fence_timeout_ns) == VK_SUCCESS;
}

}  // namespace korvid::render::vk

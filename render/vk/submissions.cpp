/*
 * Numbers queue submissions and works out how far the queue has got from the pending list alone.
 * submit appends to the list, signalled removes by fence, and the front entry, being the oldest,
 * limits what counts as finished.
 */
#include "render/vk/submissions.h"

#include <algorithm>

#include "render/vk/check.h"

namespace korvid::render::vk {

// With serials 5 and 7 pending the answer is 4, even though 6 is done.
std::uint64_t Submissions::finished_through() const {
    return pending_.empty() ? next_ - 1 : pending_.front().serial - 1;
}

bool Submissions::submit(VkQueue queue, VkCommandBuffer commands, VkFence fence,
                         std::string& error) {
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.commandBufferCount = 1;
    info.pCommandBuffers = &commands;
    // A failed submit still uses up its serial. It never becomes pending, so it later counts as
    // finished and nobody waits on it.
    const std::uint64_t serial = next_++;
    if (!checked(error, "vkQueueSubmit", "",
                 [&] { return vkQueueSubmit(queue, 1, &info, fence); }))
        return false;
    pending_.push_back({serial, fence});
    return true;
}

void Submissions::signalled(VkFence fence) {
    std::erase_if(pending_, [fence](const Pending& p) { return p.fence == fence; });
}

bool Submissions::wait_through(VkDevice device, std::uint64_t serial) {
    while (!pending_.empty() && pending_.front().serial <= serial) {
        const VkFence fence = pending_.front().fence;
        if (!wait_fence(device, fence)) return false;
        signalled(fence);
    }
    return true;
}

}  // namespace korvid::render::vk

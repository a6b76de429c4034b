#pragma once

// Work on the queue that has not been seen to finish. Every submission gets a serial number; a
// resource shared between submissions (a vertex buffer, a staging buffer, a texture) is tagged
// with the serial of the last submission recorded with it and may be rewritten or destroyed only
// once every submission up to that serial has finished.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvid::render::vk {

class Submissions {
public:
    // The serial the submission being recorded now will get.
    std::uint64_t recording() const { return next_; }
    // Every submission with a serial up to this one has finished.
    std::uint64_t finished_through() const;
    bool finished(std::uint64_t serial) const { return serial <= finished_through(); }

    // vkQueueSubmit of one command buffer signalling `fence`; the serial it took is recorded with
    // the fence. On failure `error` is "vkQueueSubmit failed" and nothing is recorded.
    bool submit(VkQueue queue, VkCommandBuffer commands, VkFence fence, std::string& error);

    // The owner of `fence` has seen it signalled: its submissions are finished.
    void signalled(VkFence fence);
    // The device went idle: everything submitted is finished.
    void all_finished() { pending_.clear(); }

    // Waits (a second at most per fence) until every submission up to `serial` has finished.
    bool wait_through(VkDevice device, std::uint64_t serial);

private:
    struct Pending {
        std::uint64_t serial;
        VkFence fence;
    };
    std::uint64_t next_ = 1;
    std::vector<Pending> pending_;  // in serial order
};

}  // namespace korvid::render::vk

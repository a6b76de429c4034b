#pragma once

// The strips of one render gathered into batches that are each recorded as one draw. A strip
// joins an earlier batch of the same state when no batch after that one touches the pixels it
// may cover, so every pair of strips that can meet on a pixel keeps its order and the picture
// stays that of one draw per strip in the list's order. Which pixels a batch touches is kept
// on a coarse grid over the target, each cell holding the last batch that reached it.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <vector>

namespace korvid::render::vk {

// Everything a strip's draw depends on besides its vertices.
struct StripState {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkRect2D scissor{};
    std::int32_t flags = 0;
    std::array<float, 4> clip{};  // read only with the clip-outside flag
};
inline bool same_state(const StripState& a, const StripState& b) {
    return a.pipeline == b.pipeline && a.set == b.set && a.flags == b.flags &&
           a.scissor.offset.x == b.scissor.offset.x && a.scissor.offset.y == b.scissor.offset.y &&
           a.scissor.extent.width == b.scissor.extent.width &&
           a.scissor.extent.height == b.scissor.extent.height && a.clip == b.clip;
}
// A hash of the state, compared before the state itself.
std::uint64_t state_signature(const StripState& state);

// The pixels a strip may cover, in target pixels: the box around its vertices.
struct PixelBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class StripBatches {
public:
    // A strip in a batch; `next` is the index of the batch's following strip, or `none`.
    struct Member {
        std::uint32_t first = 0, count = 0;
        std::uint32_t next = 0;
    };
    struct Batch {
        StripState state;
        std::uint32_t head = 0, tail = 0;  // members
        std::uint32_t strips = 0;
        std::uint32_t indices = 0;  // index-buffer entries when drawn indexed (two strips up)
    };
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    static constexpr std::uint32_t restart = 0xFFFFFFFF;
    static constexpr std::uint32_t grid_columns = 32, grid_rows = 24;

    void start(std::uint32_t width, std::uint32_t height);
    void add(const StripState& state, std::uint32_t first, std::uint32_t count,
             const PixelBox& box);
    // No strip added after this joins a batch made before it.
    void barrier() { floor_ = std::uint32_t(batches.size()); }

    // Index-buffer entries of every batch with two strips or more, restart indices included.
    std::uint64_t index_count() const { return index_count_; }
    // The indices of one batch (of two strips or more), the strips separated by restarts.
    void write_indices(const Batch& batch, std::uint32_t* out) const;

    std::vector<Batch> batches;
    std::vector<Member> members;

private:
    // The latest batch of a state, by the state's signature.
    struct Latest {
        std::uint64_t signature = 0;
        std::uint32_t batch = none;
    };
    static constexpr std::uint32_t latest_slots = 1024;
    static constexpr std::uint32_t latest_probes = 16;

    std::uint32_t floor_ = 0;
    std::uint64_t index_count_ = 0;
    float columns_per_pixel_ = 1, rows_per_pixel_ = 1;
    // The last batch + 1 that reached each cell (0: none).
    std::array<std::uint32_t, grid_columns * grid_rows> grid_{};
    std::array<Latest, latest_slots> latest_{};
};

}  // namespace korvid::render::vk

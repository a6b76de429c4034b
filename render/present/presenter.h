#pragma once

// Draws one RGBA picture into the window's render pass as a single triangle: fitted, filled or
// stretched over the window and box-filtered where it is shown smaller than its own size. The
// picture is a view the caller has (the offscreen target's colour image) or the presenter's own
// image, filled from host pixels through a staging buffer.
//
// The window records two frames at once, one per frame slot. Whatever one frame's commands use
// (a staging buffer, a descriptor set) belongs to its slot, so recording the next frame never
// rewrites what the GPU may still be reading; an image that is replaced lives until the other
// slot's frame has finished.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/vk/memory.h"

namespace korvid::render::vk {

class VkContext;

// The 40-byte push-constant block of the presentation shaders.
struct PresentConstants {
    float scale[2] = {1, 1};  // the covered part of the window, 1 = all of it
    float offset[2] = {0, 0};
    float texel[2] = {0, 0};  // 1 / picture size
    float ratio[2] = {1, 1};  // picture pixels per window pixel
    float mode = 0;           // 1: alpha kept (the overlay); 0: alpha forced to 1
    float unused = 0;
};
static_assert(sizeof(PresentConstants) == 40);

// The push constants for a w x h picture in a W x H window: the overlay always stretches; the
// game picture follows `fit_mode` (0 fit, 1 fill, else stretch) at `display_aspect` (not above 0:
// the picture's own aspect).
PresentConstants present_constants(bool overlay, std::uint8_t fit_mode, float display_aspect,
                                   std::uint32_t w, std::uint32_t h, std::uint32_t window_w,
                                   std::uint32_t window_h);

// How many texels the box filter averages along an axis at that many picture pixels per window
// pixel: 1 up to 1.05, at most 4.
int box_filter_taps(float ratio);

class Presenter {
public:
    static constexpr std::uint32_t slot_count = 2;

    using Fill =
        std::function<void(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height)>;

    Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;
    ~Presenter() { release(); }

    bool create(VkContext& context, VkRenderPass render_pass);
    // The frame slot the next commands go into; the slot's previous frame has finished.
    void begin_slot(std::uint32_t slot);
    // Copies width x height RGBA pixels (rows top to bottom) into the own image, letting `fill`
    // draw over them first. Recorded outside a render pass.
    bool upload(VkCommandBuffer commands, const std::uint32_t* pixels, std::uint32_t width,
                std::uint32_t height, const Fill& fill = {});
    // Inside the caller's render pass, with viewport and scissor over the whole window.
    bool draw_uploaded(VkCommandBuffer commands, std::uint32_t window_width,
                       std::uint32_t window_height);
    bool draw_view(VkCommandBuffer commands, VkImageView view, std::uint32_t width,
                   std::uint32_t height, std::uint32_t window_width, std::uint32_t window_height);
    bool draw(VkCommandBuffer commands, VkDescriptorSet set, std::uint32_t width,
              std::uint32_t height, std::uint32_t window_width, std::uint32_t window_height);
    bool ensure_image(std::uint32_t width, std::uint32_t height);
    // The views drawn so far are gone (the device was idle when they were destroyed); the sets
    // are written afresh before their next use.
    void forget_views();
    void release();

    bool linear_filter = false;
    bool premultiplied = false;
    VkContext* context = nullptr;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkShaderModule vertex_module = VK_NULL_HANDLE;
    VkShaderModule fragment_module = VK_NULL_HANDLE;
    VkShaderModule box_fragment_module = VK_NULL_HANDLE;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipeline box_pipeline = VK_NULL_HANDLE;  // for pictures shown smaller than their size
    VkSampler sampler = VK_NULL_HANDLE;
    ImageParts image;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    bool image_ready = false;
    std::string error;

    // Per frame slot: the set of the own image (stale once the image was replaced), the set of
    // the view last drawn, and the staging buffer.
    struct Slot {
        VkDescriptorSet upload_set = VK_NULL_HANDLE;
        bool upload_set_current = false;
        VkDescriptorSet view_set = VK_NULL_HANDLE;
        VkImageView bound_view = VK_NULL_HANDLE;
        HostBuffer staging;
        // Images replaced while this slot's frame may still read them.
        std::vector<ImageParts> retired;
    };
    std::array<Slot, slot_count> slots;
    std::uint32_t slot = 0;

private:
    void write_set(VkDescriptorSet set, VkImageView view);
};

}  // namespace korvid::render::vk

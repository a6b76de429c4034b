/*
 * Draws a picture into a window through Vulkan, either from pixels in host memory or from an image
 * view that the caller owns. Host pixels pass through the current slot's staging buffer into one
 * image shared by the slots, while descriptor sets and staging buffers are separate per slot so
 * that a frame still in flight is not disturbed. A frame calls begin_slot, then optionally upload,
 * then one of the draw calls inside the render pass. Both draw paths end in the same routine,
 * which works out the scaling and picks the pipeline. An image replaced on a size change is parked
 * in a slot and destroyed when that slot begins again.
 */
#include "render/present/presenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/host/present_view.h"
#include "render/vk/check.h"
#include "render/vk/context.h"
#include "render/vk/graphics_pipeline.h"
#include "render/vk/shaders.h"

namespace korvid::render::vk {

namespace {

// The included files supply the SPIR-V words at build time. As these are true arrays, sizeof
// yields the length in bytes that shader creation needs.
const std::uint32_t vertex_spirv[] = {
#include "render/present/shaders/present.vert.inc"
};
const std::uint32_t fragment_spirv[] = {
#include "render/present/shaders/present.frag.inc"
};
const std::uint32_t box_fragment_spirv[] = {
#include "render/present/shaders/present_box.frag.inc"
};

}  // namespace

// Works out how much of the window the picture covers and how strongly it is shrunk. Mode 0 keeps
// the whole picture visible, mode 1 fills the window and lets the excess fall outside, and other
// modes leave the scale at its initial value. The picture's size and the window's height must not
// be zero, which draw checks beforehand.
PresentConstants present_constants(bool overlay, std::uint8_t fit_mode, float display_aspect,
                                   std::uint32_t w, std::uint32_t h, std::uint32_t window_w,
                                   std::uint32_t window_h) {
    PresentConstants pc;
    // A positive display aspect overrides the pixel dimensions, because the pixels need not be
    // square. Overlays ignore it, and also the fit mode.
    const float e = !overlay && display_aspect > 0 ? display_aspect : float(w) / float(h);
    const float m = float(window_w) / float(window_h);
    const std::uint8_t mode = overlay ? 2 : fit_mode;
    if (mode == 0) {
        if (m > e) {
            // A 4:3 picture in a 1920x1080 window gives 1.333 / 1.778 = 0.75, so it covers 1440
            // pixels of the width with bars at the sides.
            pc.scale[0] = e / m;
        } else {
            pc.scale[1] = m / e;
        }
    } else if (mode == 1) {
        if (m > e) {
            // The same picture in fill mode gets a vertical scale of 1.333: it spans 1440 lines,
            // of which the window shows 1080.
            pc.scale[1] = m / e;
        } else {
            pc.scale[0] = e / m;
        }
    }
    pc.texel[0] = 1.0f / float(w);
    pc.texel[1] = 1.0f / float(h);
    // The ratios are source pixels per covered window pixel, so they must follow the scaling
    // above. A 1280-pixel source over 640 window pixels gives 2; values below 1 mean enlargement.
    const float covered_w = float(window_w) * pc.scale[0];
    const float covered_h = float(window_h) * pc.scale[1];
    pc.ratio[0] = covered_w > 0 ? float(w) / covered_w : 1.0f;
    pc.ratio[1] = covered_h > 0 ? float(h) / covered_h : 1.0f;
    pc.mode = overlay ? 1.0f : 0.0f;
    return pc;
}

// Samples per axis needed to cover the source pixels under one window pixel, from 1 to 4. The
// small allowance keeps near-equal sizes on a single sample: 1.04 gives 1, 1.5 gives 2, and 6 is
// held at 4.
int box_filter_taps(float ratio) {
    return std::clamp(int(std::ceil(ratio - 0.05f)), 1, 4);
}

// Builds the objects that do not depend on the picture's size; the image and staging buffers wait
// for the first upload. The linear_filter and premultiplied settings must be chosen beforehand, as
// they are fixed into the sampler and pipelines here. On failure, what was already made stays in
// the members until release.
bool Presenter::create(VkContext& ctx, VkRenderPass pass) {
    release();
    error.clear();
    // Stored before the first Vulkan object is made, so that release can find the device after a
    // failure partway. The context must outlive its use here.
    context = &ctx;
    render_pass = pass;
    const VkDevice device = ctx.device;

    set_layout = create_sampler_set_layout(device, error, " for the presenter");
    if (!set_layout) return false;

    // Two sets per slot: the own image's and the last drawn view's.
    constexpr std::uint32_t sets = 2 * slot_count;
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, sets};
    VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pool.maxSets = sets;
    pool.poolSizeCount = 1;
    pool.pPoolSizes = &size;
    if (!checked(error, "vkCreateDescriptorPool", " for the presenter",
                 [&] { return vkCreateDescriptorPool(device, &pool, nullptr, &descriptor_pool); }))
        return false;
    // Vulkan reads one layout per set to allocate, so the same handle is repeated for the full
    // count.
    std::array<VkDescriptorSetLayout, sets> layouts;
    layouts.fill(set_layout);
    std::array<VkDescriptorSet, sets> allocated{};
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorPool = descriptor_pool;
    alloc.descriptorSetCount = sets;
    alloc.pSetLayouts = layouts.data();
    if (!checked(error, "vkAllocateDescriptorSets", " for the presenter",
                 [&] { return vkAllocateDescriptorSets(device, &alloc, allocated.data()); }))
        return false;
    // Sets are handed out in pairs: slot 0 takes 0 and 1, slot 1 takes 2 and 3.
    for (std::uint32_t s = 0; s < slot_count; ++s) {
        slots[s].upload_set = allocated[2 * s];
        slots[s].view_set = allocated[2 * s + 1];
    }

    VkSamplerCreateInfo sampler_info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sampler_info.magFilter = linear_filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    sampler_info.minFilter = sampler_info.magFilter;
    sampler_info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sampler_info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.maxLod = 1000.0f;
    if (!checked(error, "vkCreateSampler", " for the presenter",
                 [&] { return vkCreateSampler(device, &sampler_info, nullptr, &sampler); }))
        return false;

    // The stages and size must agree with the vkCmdPushConstants call in draw.
    VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                              sizeof(PresentConstants)};
    VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &set_layout;
    pl.pushConstantRangeCount = 1;
    pl.pPushConstantRanges = &range;
    if (!checked(error, "vkCreatePipelineLayout", " for the presenter",
                 [&] { return vkCreatePipelineLayout(device, &pl, nullptr, &pipeline_layout); }))
        return false;

    vertex_module = create_shader_module(device, vertex_spirv, sizeof vertex_spirv);
    fragment_module = create_shader_module(device, fragment_spirv, sizeof fragment_spirv);
    box_fragment_module =
        create_shader_module(device, box_fragment_spirv, sizeof box_fragment_spirv);
    if (!vertex_module || !fragment_module || !box_fragment_module) {
        error = "the presentation shaders would not load";
        return false;
    }

    PipelineState state;
    state.vertex = vertex_module;
    state.fragment = fragment_module;
    state.blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                 VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    // The colours already carry their alpha, so the source factor is one; multiplying by alpha
    // again would darken soft edges. A half-transparent white stored as 0.5 over 0.2 gives 0.5 +
    // 0.2 * 0.5 = 0.6. Without this setting the picture simply replaces what is there.
    if (premultiplied) {
        state.blend.blendEnable = VK_TRUE;
        state.blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        state.blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        state.blend.colorBlendOp = VK_BLEND_OP_ADD;
        state.blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        state.blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        state.blend.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    pipeline = create_graphics_pipeline(device, VK_NULL_HANDLE, pipeline_layout, render_pass, state,
                                        error, " for the presenter");
    if (!pipeline) return false;
    // The same with the box filter; one sample per pixel is far cheaper without its loop.
    state.fragment = box_fragment_module;
    box_pipeline = create_graphics_pipeline(device, VK_NULL_HANDLE, pipeline_layout, render_pass,
                                            state, error, " for the presenter");
    if (!box_pipeline) return false;
    return true;
}

// Makes a slot current for the calls that follow. The commands last recorded for it must have
// finished on the GPU, because its retired images are destroyed here and its staging memory may be
// overwritten next.
void Presenter::begin_slot(std::uint32_t s) {
    slot = s % slot_count;
    Slot& current = slots[slot];
    if (context && context->device)
        for (ImageParts& parts : current.retired) destroy_image(context->device, parts);
    current.retired.clear();
}

// Vulkan does not allow this update while pending commands use the set, which is why the slots
// have their own sets. The view's image must be in the shader-read layout when it is sampled.
void Presenter::write_set(VkDescriptorSet set, VkImageView view) {
    VkDescriptorImageInfo image_info{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image_info;
    vkUpdateDescriptorSets(context->device, 1, &write, 0, nullptr);
}

// Keeps the image while the size is unchanged; a new size replaces it and leaves its contents
// undefined until upload has filled it.
bool Presenter::ensure_image(std::uint32_t width, std::uint32_t height) {
    if (image.image && image_width == width && image_height == height) return true;
    if (!context || !context->device) return false;
    if (image.image) {
        // The other slot's frame may still sample it: it goes when that slot comes round again.
        slots[(slot + 1) % slot_count].retired.push_back(image);
        // Ownership has passed to the retired list; keeping the handles here as well would get
        // them destroyed twice.
        image = {};
    }
    // Cleared before the creation attempt, so that after a failure draw_uploaded refuses to draw
    // and no stale size is matched.
    image_ready = false;
    image_width = image_height = 0;
    // The slots' sets still name the old view. They are only marked here, as the other slot's set
    // may be in use, and are rewritten when their own slot is current.
    for (Slot& s : slots) s.upload_set_current = false;

    if (!create_image(*context, VK_FORMAT_R8G8B8A8_UNORM, width, height, 1,
                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                      VK_IMAGE_ASPECT_COLOR_BIT, image, error))
        return false;
    image_width = width;
    image_height = height;
    return true;
}

// Records the copy of a host picture into the image. It must be recorded outside a render pass,
// where Vulkan permits transfers, and before the draw that shows it.
bool Presenter::upload(VkCommandBuffer commands, const std::uint32_t* pixels, std::uint32_t width,
                       std::uint32_t height, const Fill& fill) {
    if (width == 0 || height == 0 || !pixels || !context) return false;
    if (!ensure_image(width, height)) return false;
    Slot& current = slots[slot];
    const std::uint64_t bytes = std::uint64_t(width) * height * 4;
    // The slot's buffer is reused as long as it is large enough, so smaller pictures cause no new
    // allocation.
    if (current.staging.size < bytes &&
        !current.staging.create(*context, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT)) {
        error = "could not allocate the presenter's staging buffer";
        return false;
    }
    auto* staged = static_cast<std::uint32_t*>(current.staging.mapped);
    std::memcpy(staged, pixels, bytes);
    // The callback edits the staged copy, after the pixels are in place and before the GPU reads
    // them; the caller's array stays unchanged.
    if (fill) fill(staged, width, height);
    if (!current.upload_set_current) {
        write_set(current.upload_set, image.view);
        current.upload_set_current = true;
    }

    // A new image has no contents to keep, so it starts from the undefined layout. Otherwise the
    // barrier makes the copy wait for earlier fragment reads, which matters because a previous
    // frame in the other slot samples this same image.
    const VkImageMemoryBarrier to_transfer =
        image_ready
            ? colour_barrier(image.image, 1, VK_ACCESS_SHADER_READ_BIT,
                             VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL)
            : colour_barrier(image.image, 1, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
                             VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkCmdPipelineBarrier(
        commands,
        image_ready ? VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT : VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
        VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &to_transfer);
    // The zeroed row length and image height tell Vulkan that the rows are tightly packed, which
    // matches the memcpy above.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(commands, current.staging.buffer, image.image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    // Makes the copied pixels visible to the fragment shader and puts the image into the layout
    // that write_set declares.
    const VkImageMemoryBarrier to_shader = colour_barrier(
        image.image, 1, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &to_shader);
    // Set when the commands are recorded, not when they run: the next upload's barrier relies on
    // this command buffer having been submitted.
    image_ready = true;
    return true;
}

bool Presenter::draw_uploaded(VkCommandBuffer commands, std::uint32_t window_width,
                              std::uint32_t window_height) {
    Slot& current = slots[slot];
    if (!image_ready) return false;
    // After a resize uploaded in one slot, the other slot's set still names the old view; this
    // brings it up to date when the picture is drawn again without a new upload.
    if (!current.upload_set_current) {
        write_set(current.upload_set, image.view);
        current.upload_set_current = true;
    }
    return draw(commands, current.upload_set, image_width, image_height, window_width,
                window_height);
}

// Draws an image that belongs to the caller, who must keep the view alive until the commands
// finish and have the image in the shader-read layout.
bool Presenter::draw_view(VkCommandBuffer commands, VkImageView view, std::uint32_t width,
                          std::uint32_t height, std::uint32_t window_width,
                          std::uint32_t window_height) {
    Slot& current = slots[slot];
    if (!view || !current.view_set) return false;
    // Compares handles only. A destroyed view's handle can be given to a new one, so forget_views
    // has to be called when views are destroyed, or the set would keep its old contents.
    if (current.bound_view != view) {
        write_set(current.view_set, view);
        current.bound_view = view;
    }
    return draw(commands, current.view_set, width, height, window_width, window_height);
}

bool Presenter::draw(VkCommandBuffer commands, VkDescriptorSet set, std::uint32_t width,
                     std::uint32_t height, std::uint32_t window_width,
                     std::uint32_t window_height) {
    // These zero checks also protect the divisions in present_constants.
    if (!pipeline || window_width == 0 || window_height == 0 || width == 0 || height == 0)
        return false;
    const PresentConstants pc =
        present_constants(premultiplied, present_fit_mode, present_display_aspect, width, height,
                          window_width, window_height);
    // Shrinking along one axis is enough: 1280x480 shown at 640x480 has ratios 2 and 1 and takes
    // the box pipeline.
    const bool box = box_filter_taps(pc.ratio[0]) > 1 || box_filter_taps(pc.ratio[1]) > 1;
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, box ? box_pipeline : pipeline);
    // Both pipelines were created with the same layout, so the set and constants bind alike
    // whichever was chosen.
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1, &set,
                            0, nullptr);
    vkCmdPushConstants(commands, pipeline_layout,
                       VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof pc,
                       &pc);
    // One triangle with no vertex buffer bound; the vertex shader has to produce the positions
    // itself.
    vkCmdDraw(commands, 3, 1, 0, 0);
    return true;
}

// Makes the next draw_view in each slot rewrite its set. The sets themselves are not touched, so
// this may be called while frames are pending.
void Presenter::forget_views() {
    for (Slot& s : slots) s.bound_view = VK_NULL_HANDLE;
}

// Can follow a partly failed create or an earlier release, since null handles are skipped. The
// filter and blending settings are kept for another create.
void Presenter::release() {
    if (context && context->device) {
        const VkDevice device = context->device;
        // The slots' frames may still use these objects, so the device must be idle before any of
        // them is destroyed.
        vkDeviceWaitIdle(device);
        context->submissions.all_finished();
        for (Slot& s : slots)
            for (ImageParts& parts : s.retired) destroy_image(device, parts);
        destroy_image(device, image);
        if (pipeline) vkDestroyPipeline(device, pipeline, nullptr);
        if (box_pipeline) vkDestroyPipeline(device, box_pipeline, nullptr);
        if (pipeline_layout) vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
        if (vertex_module) vkDestroyShaderModule(device, vertex_module, nullptr);
        if (fragment_module) vkDestroyShaderModule(device, fragment_module, nullptr);
        if (box_fragment_module) vkDestroyShaderModule(device, box_fragment_module, nullptr);
        if (sampler) vkDestroySampler(device, sampler, nullptr);
        // Destroying the pool frees its descriptor sets too, so the slots' handles are just
        // cleared below.
        if (descriptor_pool) vkDestroyDescriptorPool(device, descriptor_pool, nullptr);
        if (set_layout) vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
    }
    image = {};
    image_width = image_height = 0;
    image_ready = false;
    pipeline = box_pipeline = VK_NULL_HANDLE;
    pipeline_layout = VK_NULL_HANDLE;
    vertex_module = fragment_module = box_fragment_module = VK_NULL_HANDLE;
    sampler = VK_NULL_HANDLE;
    descriptor_pool = VK_NULL_HANDLE;
    set_layout = VK_NULL_HANDLE;
    for (Slot& s : slots) {
        s.upload_set = s.view_set = VK_NULL_HANDLE;
        s.bound_view = VK_NULL_HANDLE;
        s.upload_set_current = false;
        s.staging.release();
        s.retired.clear();
    }
    slot = 0;
    // Cleared after the destruction above, which needs the device; from here on upload refuses to
    // work until create has run again.
    context = nullptr;
    render_pass = VK_NULL_HANDLE;
}

}  // namespace korvid::render::vk

/*
 * Renders display lists into an offscreen colour image and hands the result to the CPU or to a
 * sampling shader. After a successful create(), render() records textures, the render pass and
 * then either a copy to the readback buffer or a move to the shader-read layout, and submits
 * without waiting. pixels() later waits for that copy, or runs read_back() to make one on demand.
 * Both recording paths share one command buffer and one fence, so each goes through wait_pending()
 * before touching them, and the pending flag tells whether the GPU may still be using them.
 */
#include "render/vk/offscreen_target.h"

#include "render/vk/check.h"
#include "render/vk/context.h"
#include "render/vk/render_pass.h"
#include "render/vk/renderer.h"

namespace korvid::render::vk {

namespace {

constexpr const char* gpu_timeout = "the GPU did not finish the frame within a second";

// Attachment 0 is colour and 1 is depth, the order that the framebuffer views and clear values
// follow. The pass ends with colour in the transfer-source layout, from which both endings of
// render() carry on.
VkRenderPass make_render_pass(VkDevice device, VkFormat depth_format, std::string& error) {
    VkSubpassDependency dependencies[2]{};
    // The previous picture's copy or sampling and the previous depth use finish before this
    // pass clears both attachments.
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask =
        VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dependencies[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                   VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                   VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dependencies[0].dstAccessMask =
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The picture is complete before it is copied out or sampled.
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;

    return create_colour_depth_render_pass(device, VK_FORMAT_R8G8B8A8_UNORM,
                                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, depth_format,
                                           VK_ATTACHMENT_LOAD_OP_CLEAR, dependencies,
                                           " for the offscreen target", error);
}

// The copy of the whole colour image into the readback buffer, made visible to host reads.
void record_copy(VkCommandBuffer cmd, VkImage image, VkBuffer buffer, std::uint32_t width,
                 std::uint32_t height) {
    // The zeroed row length and image height mean tightly packed rows, so a row takes width * 4
    // bytes and the buffer needs no padding.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &region);
    // Waiting on a fence does not by itself make transfer writes visible to the host, so this
    // barrier is needed before the mapped memory is read.
    VkBufferMemoryBarrier to_host{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    to_host.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    to_host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    to_host.buffer = buffer;
    to_host.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0,
                         nullptr, 1, &to_host, 0, nullptr);
}

}  // namespace

// Builds everything in dependency order and stops at the first failure with error set. Objects
// made up to then stay in the members, and the next create() or release() destroys them. It must
// succeed before render() can work.
bool OffscreenTarget::create(VkContext& ctx, std::uint32_t w, std::uint32_t h) {
    // The old objects go first, while context still names the device they belong to. error is
    // cleared afterwards because the wait inside release() can set it.
    release();
    error.clear();
    context = &ctx;
    width = w;
    height = h;
    if (width == 0 || height == 0) {
        error = "an offscreen target needs a non-empty size";
        return false;
    }
    const VkDevice device = ctx.device;
    if (!colour.create(ctx, VK_FORMAT_R8G8B8A8_UNORM, width, height,
                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                           VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                       VK_IMAGE_ASPECT_COLOR_BIT)) {
        error = "could not create the offscreen colour attachment";
        return false;
    }
    depth_format = choose_depth_format(ctx.physical_device);
    // A combined format needs both aspects in its view, since the volume passes rely on the
    // stencil part.
    const VkImageAspectFlags depth_aspect =
        VK_IMAGE_ASPECT_DEPTH_BIT | (has_stencil(depth_format) ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    if (depth_format == VK_FORMAT_UNDEFINED ||
        !depth.create(ctx, depth_format, width, height,
                      VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, depth_aspect)) {
        error = "could not create the offscreen depth attachment";
        return false;
    }
    render_pass = make_render_pass(device, depth_format, error);
    if (!render_pass) return false;

    // The order must match the attachments of the render pass: colour, then depth.
    const VkImageView views[2] = {colour.view, depth.view};
    VkFramebufferCreateInfo fb{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fb.renderPass = render_pass;
    fb.attachmentCount = 2;
    fb.pAttachments = views;
    fb.width = width;
    fb.height = height;
    fb.layers = 1;
    if (!checked(error, "vkCreateFramebuffer", " for the offscreen target",
                 [&] { return vkCreateFramebuffer(device, &fb, nullptr, &framebuffer); })) {
        // A failed call may leave the handle undefined, so it is nulled to keep release() from
        // destroying it. The same holds for the handles below.
        framebuffer = VK_NULL_HANDLE;
        return false;
    }
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Needed because render() and read_back() reset this one command buffer individually instead
    // of the whole pool.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = ctx.queue_family;
    if (!checked(error, "vkCreateCommandPool", " for the offscreen target",
                 [&] { return vkCreateCommandPool(device, &pool, nullptr, &command_pool); })) {
        command_pool = VK_NULL_HANDLE;
        return false;
    }
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = command_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (!checked(error, "vkAllocateCommandBuffers", " for the offscreen target",
                 [&] { return vkAllocateCommandBuffers(device, &alloc, &command_buffer); })) {
        command_buffer = VK_NULL_HANDLE;
        return false;
    }
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // Nothing is submitted yet, so the fence starts signalled.
    fence_info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    if (!checked(error, "vkCreateFence", " for the offscreen target",
                 [&] { return vkCreateFence(device, &fence_info, nullptr, &fence); })) {
        fence = VK_NULL_HANDLE;
        return false;
    }
    // The product is taken in 64 bits from the first factor on: 640 x 480 needs 1,228,800 bytes,
    // and 65536 x 65536 would not wrap to zero.
    if (!readback_buffer.create(ctx, std::uint64_t(width) * height * 4,
                                VK_BUFFER_USAGE_TRANSFER_DST_BIT)) {
        error = "could not allocate the readback buffer";
        return false;
    }
    return true;
}

// Returns at once when nothing is pending. On a timeout pending stays set, so a later call waits
// on the same fence again and nobody reuses the command buffer in between.
bool OffscreenTarget::wait_pending() {
    if (!pending) return true;
    if (!wait_fence(context->device, fence)) {
        error = gpu_timeout;
        return false;
    }
    pending = false;
    context->submissions.signalled(fence);
    return true;
}

// Ends the recording and hands it to the queue. It does not set pending; the callers do that once
// it has returned true.
bool OffscreenTarget::submit() {
    if (!checked(error, "vkEndCommandBuffer", "",
                 [&] { return vkEndCommandBuffer(command_buffer); }))
        return false;
    // The reset comes only after the recording has ended well, so a failure above leaves the fence
    // signalled. Vulkan requires an unsignalled fence at submission.
    vkResetFences(context->device, 1, &fence);
    if (context->submissions.submit(context->queue, command_buffer, fence, error)) return true;
    // Nothing will signal the fence that was just reset: replace it with a signalled one.
    vkDestroyFence(context->device, fence, nullptr);
    fence = VK_NULL_HANDLE;
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    fence_info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    // A separate string keeps the submission's message in error. If the new fence cannot be made
    // either, fence stays null and render() and read_back() refuse to run until create() succeeds
    // again.
    std::string ignored;
    if (!checked(ignored, "vkCreateFence", " for the offscreen target",
                 [&] { return vkCreateFence(context->device, &fence_info, nullptr, &fence); }))
        fence = VK_NULL_HANDLE;
    return false;
}

bool OffscreenTarget::render(PvrRenderer& renderer, const DisplayList& list,
                             const FrameParams& params) {
    if (!context || !command_buffer || !fence) return false;
    // A command buffer must not be reset while the GPU is still executing it.
    if (!wait_pending()) return false;

    vkResetCommandBuffer(command_buffer, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (!checked(error, "vkBeginCommandBuffer", "",
                 [&] { return vkBeginCommandBuffer(command_buffer, &begin); }))
        return false;

    // Taken before any texture work is recorded, so that a failed submission can name the
    // recording to abandon.
    const std::uint64_t serial = context->submissions.recording();
    // Texture uploads have to be recorded before the render pass begins, as transfer commands are
    // not allowed inside one.
    renderer.prepare_textures(command_buffer, list, params.stride);
    vkCmdPipelineBarrier(command_buffer,
                         VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr,
                         0, nullptr);

    VkClearValue clears[2]{};
    clears[0].color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    // Depth 0 is the farthest value for a GREATER test, so the first surface in front of it
    // passes. Stencil 0 leaves every pixel unmarked until a polygon marks it.
    clears[1].depthStencil = {0.0f, 0};
    VkRenderPassBeginInfo pass{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    pass.renderPass = render_pass;
    pass.framebuffer = framebuffer;
    pass.renderArea = {{0, 0}, {width, height}};
    pass.clearValueCount = 2;
    pass.pClearValues = clears;
    vkCmdBeginRenderPass(command_buffer, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetViewport(command_buffer, 0, 1, &viewport);
    vkCmdSetScissor(command_buffer, 0, 1, &scissor);
    renderer.draw(command_buffer, list, params, width, height);
    vkCmdEndRenderPass(command_buffer);

    if (readback) {
        record_copy(command_buffer, colour.image, readback_buffer.buffer, width, height);
    } else {
        // Chained to the pass's own move to the transfer layout (its dependency ends at the
        // transfer stage).
        const VkImageMemoryBarrier to_shader = colour_barrier(
            colour.image, 1, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        vkCmdPipelineBarrier(
            command_buffer,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1, &to_shader);
    }
    if (!submit()) {
        // The recorded texture uploads never run: the renderer forgets what they were to fill.
        renderer.abandon_recording(serial);
        return false;
    }
    // State changes only after a successful submission, so a failed one leaves the record of the
    // previous picture as it was.
    pixels_valid = false;
    pending = true;
    // The owner may change readback before asking for the pixels; this remembers how the last
    // render really ended.
    last_copied = readback;
    has_picture_ = true;
    ++submits;
    return true;
}

// There are three cases: bytes already known to be valid are returned at once, a copy recorded
// with the render only needs its fence, and a picture left for sampling is copied now.
const std::uint8_t* OffscreenTarget::pixels() {
    const auto* memory = static_cast<const std::uint8_t*>(readback_buffer.mapped);
    if (pixels_valid) return memory;
    if (last_copied) {
        if (!wait_pending()) return nullptr;
        pixels_valid = true;
        return memory;
    }
    if (!read_back()) return nullptr;
    pixels_valid = true;
    return memory;
}

// Expects the colour image in the shader-read layout, as a render with readback off leaves it;
// pixels() calls it only in that case. It blocks until the copy is done.
bool OffscreenTarget::read_back() {
    if (!context || !command_buffer || !fence || !has_picture_) return false;
    if (!wait_pending()) return false;
    vkResetCommandBuffer(command_buffer, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    std::string ignored;
    if (!checked(ignored, "vkBeginCommandBuffer", "",
                 [&] { return vkBeginCommandBuffer(command_buffer, &begin); }))
        return false;
    const VkImageMemoryBarrier to_transfer = colour_barrier(
        colour.image, 1, VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_TRANSFER_READ_BIT,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    vkCmdPipelineBarrier(command_buffer, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &to_transfer);
    record_copy(command_buffer, colour.image, readback_buffer.buffer, width, height);
    // The image goes back to the shader-read layout so it can still be sampled, and so a second
    // read_back() finds the layout it expects.
    const VkImageMemoryBarrier to_shader = colour_barrier(
        colour.image, 1, VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT,
        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vkCmdPipelineBarrier(command_buffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &to_shader);
    const std::string kept = error;
    const bool submitted = submit();
    error = kept;
    if (!submitted) return false;
    pending = true;
    return wait_pending();
}

// May be called repeatedly or on a target that was never created, since each handle is checked and
// then nulled. The GPU's work has to end before anything is destroyed.
void OffscreenTarget::release() {
    if (context && context->device) {
        const VkDevice device = context->device;
        if (pending && !wait_pending()) {
            // The GPU still holds this target's work: wait for all of it before destroying.
            context->wait_idle();
            pending = false;
        }
        if (fence) {
            // The submission tracker is told about the fence while its handle is still valid.
            context->submissions.signalled(fence);
            vkDestroyFence(device, fence, nullptr);
        }
        // Destroying the pool also frees its command buffer, which is therefore only nulled below.
        if (command_pool) vkDestroyCommandPool(device, command_pool, nullptr);
        if (framebuffer) vkDestroyFramebuffer(device, framebuffer, nullptr);
        if (render_pass) vkDestroyRenderPass(device, render_pass, nullptr);
    }
    fence = VK_NULL_HANDLE;
    command_pool = VK_NULL_HANDLE;
    command_buffer = VK_NULL_HANDLE;
    framebuffer = VK_NULL_HANDLE;
    render_pass = VK_NULL_HANDLE;
    readback_buffer.release();
    colour.release();
    depth.release();
    pixels_valid = false;
    pending = false;
    last_copied = false;
    has_picture_ = false;
    // Cleared last, because the waiting and destroying above need the device.
    context = nullptr;
}

}  // namespace korvid::render::vk

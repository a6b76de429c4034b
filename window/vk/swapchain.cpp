/*
 * Builds and tears down what the window draws into, and runs each frame from getting an image to
 * presenting it. The images come from a Vulkan swapchain or, when dxgi is set, from the DXGI
 * presenter; the depth buffer, render pass, views and framebuffers are made the same way for both.
 * Frames alternate between two slots with their own fence, command buffer and acquire semaphore:
 * begin_frame waits for a slot and starts recording, end_frame submits and presents. A screenshot
 * copy requested between the two is recorded by end_frame and collected by
 * read_back_swapchain_image.
 */
#include <cstdio>
#include <cstdlib>

#include "guest/runtime/env.h"
#include "render/vk/check.h"
#include "render/vk/render_pass.h"
#include "window/dxgi/dxgi_presenter.h"
#include "window/vk/swapchain_plan.h"
#include "window/vk/window.h"

namespace korvid::render::vk {

namespace {

constexpr const char* gpu_timeout = "the GPU did not finish the frame within a second";

bool swapchain_trace() {
    static const bool on = korvid::env_present("KORVID_SWAPCHAIN_TRACE");
    return on;
}

// Presenter mode 1 (the newest frame replaces queued ones) when KORVID_DXGI_LATEST begins with 1.
bool dxgi_latest() {
    // Read once, at the first call; changing the variable later in the run has no effect.
    static const bool on = [] {
        const char* v = std::getenv("KORVID_DXGI_LATEST");
        return v && v[0] == '1';
    }();
    return on;
}

}  // namespace

// Drops the alpha byte and puts the colours in R, G, B order. The BGRA pixel 10, 20, 30, 255
// becomes 30, 20, 10. An unlisted format returns false before rgb is touched; otherwise pixels
// must hold count * 4 bytes.
bool presentable_to_rgb(VkFormat format, const std::uint8_t* pixels, std::size_t count,
                        std::vector<std::uint8_t>& rgb) {
    bool bgra = false;
    switch (format) {
        case VK_FORMAT_B8G8R8A8_UNORM:
        case VK_FORMAT_B8G8R8A8_SRGB:
            bgra = true;
            break;
        case VK_FORMAT_R8G8B8A8_UNORM:
        case VK_FORMAT_R8G8B8A8_SRGB:
            bgra = false;
            break;
        default:
            return false;
    }
    rgb.resize(count * 3);
    const int r = bgra ? 2 : 0, b = bgra ? 0 : 2;
    for (std::size_t i = 0; i < count; ++i) {
        rgb[i * 3 + 0] = pixels[i * 4 + r];
        rgb[i * 3 + 1] = pixels[i * 4 + 1];
        rgb[i * 3 + 2] = pixels[i * 4 + b];
    }
    return true;
}

VkRenderPass create_window_render_pass(VkDevice device, VkFormat format, VkFormat depth_format,
                                       VkImageLayout final_layout, std::string& error) {
    VkSubpassDependency dependencies[2]{};
    // The image's acquire (waited at colour output) and the other slot's use of the shared depth
    // buffer come before this pass clears them.
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    // The colour stage is listed so that this dependency chains onto the acquire semaphore, which
    // end_frame waits for at that same stage. Without it the image's layout change could start
    // before the image was acquired.
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                   VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                   VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    // Only depth writes need to be made available here; the semaphore wait already covers the
    // colour image.
    dependencies[0].srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                   VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                   VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The picture is complete before it is copied out for a screenshot.
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;

    return create_colour_depth_render_pass(device, format, final_layout, depth_format,
                                           VK_ATTACHMENT_LOAD_OP_DONT_CARE, dependencies,
                                           " for the window", error);
}

// Expects the previous chain to be destroyed already. A return of true does not promise something
// to draw into: a window of zero size succeeds with no images, and begin_frame then refuses frames
// until the chain is created again.
bool Window::create_swapchain() {
    if (dxgi) {
        int w = 0, h = 0;
        sdl::window_size_in_pixels(sdl_window, w, h);
        extent = {std::uint32_t(w > 0 ? w : 0), std::uint32_t(h > 0 ? h : 0)};
        if (extent.width == 0 || extent.height == 0) return true;
        format = VK_FORMAT_B8G8R8A8_UNORM;
        std::string message;
        if (!dxgi->resize(int(extent.width), int(extent.height), message)) {
            error = message;
            return false;
        }
        images = dxgi->images;
        if (swapchain_trace())
            std::fprintf(stderr, "swapchain: DXGI %ux%u\n", extent.width, extent.height);
        return create_framebuffers(std::uint32_t(images.size()));
    }
    std::uint32_t count = 0;
    if (!create_vk_swapchain(count)) return false;
    // Success with a null swapchain means the extent was zero, so there is nothing to build
    // framebuffers for.
    if (!swapchain) return true;
    return create_framebuffers(count);
}

// Leaves swapchain null and returns true when the extent is zero. image_count is written only when
// a swapchain and its images were obtained. The create info names no old swapchain, so the
// previous one must be destroyed before this runs, or the surface would still be in use.
bool Window::create_vk_swapchain(std::uint32_t& image_count) {
    const VkPhysicalDevice gpu = context.physical_device;
    VkSurfaceCapabilitiesKHR caps{};
    if (!checked(error, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR", "",
                 [&] { return vkGetPhysicalDeviceSurfaceCapabilitiesKHR(gpu, surface, &caps); }))
        return false;
    std::uint32_t n = 0;
    std::vector<VkSurfaceFormatKHR> formats;
    if (!checked(error, "vkGetPhysicalDeviceSurfaceFormatsKHR", "", [&] {
            // Asks for the count, then for the entries. The second resize trims the list to what
            // was really written, and VK_INCOMPLETE counts as success because a partial list of
            // formats is still enough to choose from.
            VkResult r = vkGetPhysicalDeviceSurfaceFormatsKHR(gpu, surface, &n, nullptr);
            if (r != VK_SUCCESS) return r;
            formats.resize(n);
            r = vkGetPhysicalDeviceSurfaceFormatsKHR(gpu, surface, &n, formats.data());
            formats.resize(n);
            return r == VK_INCOMPLETE ? VK_SUCCESS : r;
        }))
        return false;
    const VkSurfaceFormatKHR chosen = choose_surface_format(formats);
    if (chosen.format == VK_FORMAT_UNDEFINED) {
        error = "the surface offers no image format";
        return false;
    }
    format = chosen.format;

    int w = 0, h = 0;
    sdl::window_size_in_pixels(sdl_window, w, h);
    extent = choose_extent(caps, w, h);
    // Vulkan does not allow a swapchain with a zero extent, so this is treated as nothing to do
    // and not as an error.
    if (extent.width == 0 || extent.height == 0) return true;
    if (swapchain_trace())
        std::fprintf(stderr, "swapchain: %ux%u (window %dx%d)\n", extent.width, extent.height, w,
                     h);

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    // This is a minimum; the driver may create more images, which is why the real count is queried
    // after creation.
    info.minImageCount = choose_image_count(caps);
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    // The transfer source serves screenshots of the presented image.
    if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)
        info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = choose_present_mode();
    info.clipped = VK_TRUE;
    if (!checked(error, "vkCreateSwapchainKHR", "", [&] {
            return vkCreateSwapchainKHR(context.device, &info, nullptr, &swapchain);
        })) {
        // The handle has no defined value after a failed call; null keeps begin_frame from using
        // it and destroy_swapchain from destroying it.
        swapchain = VK_NULL_HANDLE;
        return false;
    }
    if (!checked(error, "vkGetSwapchainImagesKHR", "", [&] {
            // VK_INCOMPLETE is passed on here, unlike for the formats: an acquire may return the
            // index of any image, so the list has to be complete.
            VkResult r = vkGetSwapchainImagesKHR(context.device, swapchain, &n, nullptr);
            if (r != VK_SUCCESS) return r;
            images.resize(n);
            r = vkGetSwapchainImagesKHR(context.device, swapchain, &n, images.data());
            images.resize(n);
            return r;
        }))
        return false;
    image_count = n;
    return true;
}

// Mode 0 skips the query and passes an empty list, and a failed query ends with an empty list too.
// The choice itself is made by the free function of the same name, which needs the vk:: qualifier
// because this member hides it.
VkPresentModeKHR Window::choose_present_mode() {
    std::vector<VkPresentModeKHR> offered;
    if (present_mode != 0) {
        std::uint32_t n = 0;
        const VkPhysicalDevice gpu = context.physical_device;
        if (vkGetPhysicalDeviceSurfacePresentModesKHR(gpu, surface, &n, nullptr) == VK_SUCCESS) {
            offered.resize(n);
            // Only negative results are errors; VK_INCOMPLETE is positive and keeps the modes that
            // were written.
            if (vkGetPhysicalDeviceSurfacePresentModesKHR(gpu, surface, &n, offered.data()) < 0)
                n = 0;
            offered.resize(n);
        }
    }
    const VkPresentModeKHR mode =
        vk::choose_present_mode(present_mode, offered, present_mode_fell_back);
    if (present_mode_fell_back)
        std::fprintf(stderr, "present mode not available on this surface; using vsync\n");
    return mode;
}

// Needs format, extent and images to be set. One depth buffer is shared by all the framebuffers,
// which the render pass's first dependency makes possible. A failure part way leaves the finished
// objects in the members, where destroy_swapchain finds them.
bool Window::create_framebuffers(std::uint32_t count) {
    const VkDevice device = context.device;
    depth_format = choose_depth_format(context.physical_device);
    if (depth_format == VK_FORMAT_UNDEFINED) {
        error = "no supported depth format";
        return false;
    }
    const VkImageAspectFlags depth_aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    if (!depth.create(context, depth_format, extent.width, extent.height,
                      VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, depth_aspect)) {
        error = "could not create the depth buffer";
        return false;
    }
    // A swapchain image must end the pass in the present layout; DXGI images are kept in the
    // general layout. end_frame relies on the same choice when it copies a screenshot.
    render_pass = create_window_render_pass(
        device, format, depth_format,
        dxgi ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, error);
    if (!render_pass) return false;
    // More images than semaphores would make two images share one.
    while (render_finished.size() < count) {
        // The list only grows here, as destroy_swapchain keeps the semaphores: going from three
        // images to two leaves three, and going back creates none.
        VkSemaphore semaphore = VK_NULL_HANDLE;
        VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        if (!checked(error, "vkCreateSemaphore", " for the window",
                     [&] { return vkCreateSemaphore(device, &info, nullptr, &semaphore); }))
            return false;
        render_finished.push_back(semaphore);
    }
    // Filling with null first lets destroy_swapchain skip the entries that were never created when
    // the loop stops early.
    image_views.assign(count, VK_NULL_HANDLE);
    framebuffers.assign(count, VK_NULL_HANDLE);
    for (std::uint32_t i = 0; i < count; ++i) {
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = images[i];
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        if (!checked(error, "vkCreateImageView", " for the window",
                     [&] { return vkCreateImageView(device, &view, nullptr, &image_views[i]); })) {
            image_views[i] = VK_NULL_HANDLE;
            return false;
        }
        const VkImageView attachments[2] = {image_views[i], depth.view};
        VkFramebufferCreateInfo fb{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = render_pass;
        fb.attachmentCount = 2;
        fb.pAttachments = attachments;
        fb.width = extent.width;
        fb.height = extent.height;
        fb.layers = 1;
        if (!checked(error, "vkCreateFramebuffer", " for the window",
                     [&] { return vkCreateFramebuffer(device, &fb, nullptr, &framebuffers[i]); })) {
            framebuffers[i] = VK_NULL_HANDLE;
            return false;
        }
    }
    return true;
}

// Can run on a partly built chain, since each handle is checked and the members are reset
// afterwards. Framebuffers go before the views they refer to, and views before the images behind
// them.
void Window::destroy_swapchain() {
    const VkDevice device = context.device;
    if (!device) return;
    // Either slot may still have work on the GPU that uses these objects, so nothing is destroyed
    // until the device is idle.
    vkDeviceWaitIdle(device);
    context.submissions.all_finished();
    for (VkFramebuffer fb : framebuffers)
        if (fb) vkDestroyFramebuffer(device, fb, nullptr);
    for (VkImageView view : image_views)
        if (view) vkDestroyImageView(device, view, nullptr);
    framebuffers.clear();
    image_views.clear();
    // The images belong to the swapchain or the presenter, so the handles are only forgotten here,
    // not destroyed.
    images.clear();
    depth.release();
    if (render_pass) vkDestroyRenderPass(device, render_pass, nullptr);
    render_pass = VK_NULL_HANDLE;
    if (swapchain) vkDestroySwapchainKHR(device, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
    if (dxgi) dxgi->release_images();
}

bool Window::recreate_swapchain() {
    destroy_swapchain();
    return create_swapchain();
}

// On true, commands is recording and index names the image to draw into; end_frame must follow
// with that index. On false there is no frame to end. error is set for real failures, but not when
// there is no chain, the slot lacks its objects or the swapchain is out of date.
bool Window::begin_frame(std::uint32_t& index, VkCommandBuffer& commands) {
    const auto have_chain = [&] { return swapchain || (dxgi && !images.empty()); };
    if (!have_chain()) return false;
    int w = 0, h = 0;
    sdl::window_size_in_pixels(sdl_window, w, h);
    // Rebuilds the chain when the window's pixel size changed, for instance from 1280x720 to
    // 1600x900. A size of zero is left out, so the existing chain is kept through it.
    if (w > 0 && h > 0 && (std::uint32_t(w) != extent.width || std::uint32_t(h) != extent.height)) {
        destroy_swapchain();
        create_swapchain();
        if (!have_chain()) return false;
    }
    const std::uint32_t slot = frame_slot;
    if (!fences[slot] || !image_available[slot]) return false;
    // The slot's command buffer may still be executing from its last use, two frames ago; it must
    // not be reset before this fence signals.
    if (!wait_fence(context.device, fences[slot])) {
        error = gpu_timeout;
        return false;
    }
    context.submissions.signalled(fences[slot]);

    if (dxgi) {
        // With DXGI the slot number is also the image number, so images 0 and 1 alternate and no
        // acquire is needed.
        index = slot;
    } else {
        const VkResult r =
            injected_failure("vkAcquireNextImageKHR")
                ? VK_ERROR_OUT_OF_DEVICE_MEMORY
                : vkAcquireNextImageKHR(context.device, swapchain, UINT64_MAX,
                                        image_available[slot], VK_NULL_HANDLE, &index);
        // Nothing was acquired, and the fence has not been reset yet. It therefore stays
        // signalled, and the next wait on this slot returns instead of timing out.
        if (r == VK_ERROR_OUT_OF_DATE_KHR) return false;
        // VK_SUBOPTIMAL_KHR still delivers an image and signals the semaphore, so the frame has to
        // go on.
        if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
            error = "vkAcquireNextImageKHR failed";
            return false;
        }
    }
    commands = command_buffers[slot];
    // Nothing can fail from here on without the slot being made ready again.
    if (!checked(error, "vkResetFences", " for the window",
                 [&] { return vkResetFences(context.device, 1, &fences[slot]); }) ||
        !checked(error, "vkResetCommandBuffer", " for the window",
                 [&] { return vkResetCommandBuffer(commands, 0); })) {
        renew_slot(slot);
        return false;
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (!checked(error, "vkBeginCommandBuffer", " for the window",
                 [&] { return vkBeginCommandBuffer(commands, &begin); })) {
        renew_slot(slot);
        return false;
    }
    // A request for a copy counts only if it is made after this point and before end_frame.
    copy_requested_ = false;
    return true;
}

// Takes the index from a successful begin_frame. False means the frame was not submitted or its
// presentation did not return plain success.
bool Window::end_frame(std::uint32_t index) {
    const std::uint32_t slot = frame_slot;
    const VkCommandBuffer commands = command_buffers[slot];
    // The next frame uses the other slot even if this one fails below; slot keeps the current
    // number for the rest of the method.
    frame_slot ^= 1;
    presented_image = index;

    const bool copy = copy_requested_;
    copy_requested_ = false;
    copy_recorded_ = false;
    if (copy) {
        // Four bytes per pixel, computed in 64 bits: 1920x1080 needs 8,294,400. The buffer is
        // reused while it is large enough, and if it cannot be created the frame is still
        // presented, without a copy.
        const std::uint64_t bytes = std::uint64_t(extent.width) * extent.height * 4;
        if (copy_buffer_.size >= bytes ||
            copy_buffer_.create(context, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT)) {
            const VkImage image = images[index];
            const VkImageLayout presented =
                dxgi ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
            const VkImageMemoryBarrier to_copy =
                colour_barrier(image, 1, 0, VK_ACCESS_TRANSFER_READ_BIT, presented,
                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            // The source stage is transfer because the render pass's second dependency already
            // made the colour writes visible there; this barrier follows on from it and changes
            // the layout.
            vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                 VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                                 &to_copy);
            // The row length and image height stay zero, which means tightly packed rows, as
            // presentable_to_rgb expects.
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {extent.width, extent.height, 1};
            vkCmdCopyImageToBuffer(commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   copy_buffer_.buffer, 1, &region);
            const VkImageMemoryBarrier back =
                colour_barrier(image, 1, 0, 0, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, presented);
            // Waiting for the fence alone does not make the copied bytes visible to the CPU; this
            // barrier does.
            VkBufferMemoryBarrier to_host{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
            to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
            to_host.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            to_host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            to_host.buffer = copy_buffer_.buffer;
            to_host.size = VK_WHOLE_SIZE;
            // Also returns the image to the layout it is presented in. No later stage has to wait
            // for that, as presentation waits for the semaphore.
            vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                 VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                                 0, 0, nullptr, 1, &to_host, 1, &back);
            // Slot, size and format are remembered with the copy, so the read-back does not depend
            // on the window's current values, which a resize may have changed.
            copy_recorded_ = true;
            copy_slot_ = slot;
            copy_width_ = extent.width;
            copy_height_ = extent.height;
            copy_format_ = format;
        }
    }

    if (!checked(error, "vkEndCommandBuffer", " for the window",
                 [&] { return vkEndCommandBuffer(commands); })) {
        copy_recorded_ = false;
        renew_slot(slot);
        return false;
    }

    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    // Must stay equal to the source stage of the render pass's first dependency, or the acquire no
    // longer orders the layout change.
    const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    // Chosen by image and not by slot, because presentation may still be waiting on the semaphore
    // when the slot comes round again. create_framebuffers keeps at least one per image, so the
    // remainder equals index.
    const VkSemaphore finished = render_finished[index % render_finished.size()];
    if (dxgi) {
        // The presenter supplies its own synchronisation through the pNext chain, in place of the
        // acquire and present semaphores.
        submit.pNext = dxgi->submit_sync(index);
    } else {
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &image_available[slot];
        submit.pWaitDstStageMask = &wait_stage;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &finished;
    }
    if (!context.submissions.submit(context.queue, submit, fences[slot], error)) {
        // Nothing will signal the slot's fence, and the acquire left its semaphore signalled.
        copy_recorded_ = false;
        renew_slot(slot);
        return false;
    }

    if (dxgi) {
        // A present_mode of 2 takes precedence over the environment variable; with other values
        // the variable selects 1, and 0 is the default.
        const std::uint32_t mode = present_mode == 2 ? 2 : dxgi_latest() ? 1 : 0;
        return dxgi->present(index, mode);
    }
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &finished;
    present.swapchainCount = 1;
    present.pSwapchains = &swapchain;
    present.pImageIndices = &index;
    const VkResult r = injected_failure("vkQueuePresentKHR")
                           ? VK_ERROR_OUT_OF_DATE_KHR
                           : vkQueuePresentKHR(context.queue, &present);
    // VK_SUBOPTIMAL_KHR and VK_ERROR_OUT_OF_DATE_KHR also give false, and error is left unchanged
    // for them.
    return r == VK_SUCCESS;
}

// Works only while the most recent end_frame recorded a copy, since each end_frame clears the
// mark. It blocks until that frame's fence signals. width and height are already written when an
// unsupported format makes it return false.
bool Window::read_back_swapchain_image(std::vector<std::uint8_t>& rgb, std::uint32_t& width,
                                       std::uint32_t& height) {
    if (!copy_recorded_ || !copy_buffer_.mapped) return false;
    if (!wait_fence(context.device, fences[copy_slot_])) return false;
    context.submissions.signalled(fences[copy_slot_]);
    width = copy_width_;
    height = copy_height_;
    return presentable_to_rgb(copy_format_, static_cast<const std::uint8_t*>(copy_buffer_.mapped),
                              std::size_t(width) * height, rgb);
}

std::string Window::presentation_name() const {
    return dxgi ? dxgi->name() : "Vulkan swapchain";
}

}  // namespace korvid::render::vk

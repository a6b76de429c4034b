// The presenter on the CPU Vulkan device with the validation layer: where a picture lands in the
// window's render pass, the box filter, and that recording the next frame never touches what the
// frame before it may still be using (its descriptor set, its staging buffer, a replaced image).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "console/host/present_view.h"
#include "render/present/presenter.h"
#include "render/vk/check.h"
#include "tests/render/vk/vk_test.h"
#include "window/vk/window.h"

namespace korvid::render::vk::test {
namespace {

// A window-sized colour image with the window's render pass, two frame slots and a read-back.
class WindowPass {
public:
    explicit WindowPass(VkContext& context) : ctx_(context) {}
    WindowPass(const WindowPass&) = delete;
    WindowPass& operator=(const WindowPass&) = delete;
    // Waits for the device before destroying anything, since a test may end with frames still
    // running. The null checks let a partly created pass be destroyed too. The command buffers go
    // with their pool, and the images and read-back buffers are released by their own destructors
    // after this body.
    ~WindowPass() {
        const VkDevice d = ctx_.device;
        if (!d) return;
        vkDeviceWaitIdle(d);
        ctx_.submissions.all_finished();
        for (VkFence f : fences_)
            if (f) vkDestroyFence(d, f, nullptr);
        if (pool_) vkDestroyCommandPool(d, pool_, nullptr);
        if (framebuffer_) vkDestroyFramebuffer(d, framebuffer_, nullptr);
        if (pass) vkDestroyRenderPass(d, pass, nullptr);
    }

    // Returns false at the first failure and leaves what was made so far to the destructor.
    bool create(std::uint32_t w, std::uint32_t h) {
        width = w;
        height = h;
        const VkDevice d = ctx_.device;
        const VkFormat depth_format = choose_depth_format(ctx_.physical_device);
        if (!colour_.create(ctx_, VK_FORMAT_R8G8B8A8_UNORM, w, h,
                            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                            VK_IMAGE_ASPECT_COLOR_BIT) ||
            !depth_.create(ctx_, depth_format, w, h, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                           VK_IMAGE_ASPECT_DEPTH_BIT))
            return false;
        std::string error;
        // The colour image is meant to leave the pass in the transfer source layout, the one
        // submit() names in its copy, so no layout change is recorded there.
        pass = create_window_render_pass(d, VK_FORMAT_R8G8B8A8_UNORM, depth_format,
                                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, error);
        if (!pass) return false;
        // The order is fixed by the render pass: colour first, then depth. The clear values in
        // begin_pass() follow the same order.
        const VkImageView views[2] = {colour_.view, depth_.view};
        VkFramebufferCreateInfo fb{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = pass;
        fb.attachmentCount = 2;
        fb.pAttachments = views;
        fb.width = w;
        fb.height = h;
        fb.layers = 1;
        if (vkCreateFramebuffer(d, &fb, nullptr, &framebuffer_) != VK_SUCCESS) return false;
        VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        // Needed because begin() resets one slot's command buffer while the other slot's may still
        // be running.
        pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pool.queueFamilyIndex = ctx_.queue_family;
        if (vkCreateCommandPool(d, &pool, nullptr, &pool_) != VK_SUCCESS) return false;
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.commandPool = pool_;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 2;
        if (vkAllocateCommandBuffers(d, &alloc, commands_.data()) != VK_SUCCESS) return false;
        for (VkFence& f : fences_) {
            VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
            // Created signalled so that the first begin() of a slot, which has no earlier frame,
            // gets through its wait at once.
            info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
            if (vkCreateFence(d, &info, nullptr, &f) != VK_SUCCESS) return false;
        }
        // One buffer per slot, at four bytes per pixel, so a second frame in flight cannot
        // overwrite the picture of the first.
        for (HostBuffer& b : readback_)
            if (!b.create(ctx_, std::uint64_t(w) * h * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT))
                return false;
        return true;
    }

    // The slot's commands, after its previous frame has finished.
    VkCommandBuffer begin(std::uint32_t slot) {
        // Has to come before the resets: neither a fence nor a command buffer may be reset while
        // the device still uses it.
        wait(slot);
        const VkCommandBuffer c = commands_[slot];
        vkResetFences(ctx_.device, 1, &fences_[slot]);
        vkResetCommandBuffer(c, 0);
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(c, &begin);
        return c;
    }

    void begin_pass(VkCommandBuffer c) {
        VkClearValue clears[2]{};
        // Opaque blue marks the pixels the presenter did not cover; the tests look for it at the
        // sides and when nothing is drawn.
        clears[0].color = {{0.0f, 0.0f, 1.0f, 1.0f}};
        VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        info.renderPass = pass;
        info.framebuffer = framebuffer_;
        info.renderArea = {{0, 0}, {width, height}};
        info.clearValueCount = 2;
        info.pClearValues = clears;
        vkCmdBeginRenderPass(c, &info, VK_SUBPASS_CONTENTS_INLINE);
        const VkViewport viewport{0, 0, float(width), float(height), 0, 1};
        const VkRect2D scissor{{0, 0}, {width, height}};
        vkCmdSetViewport(c, 0, 1, &viewport);
        vkCmdSetScissor(c, 0, 1, &scissor);
    }

    // Ends the pass, copies the picture into the slot's read-back and submits without waiting.
    bool submit(std::uint32_t slot) {
        const VkCommandBuffer c = commands_[slot];
        vkCmdEndRenderPass(c);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {width, height, 1};
        vkCmdCopyImageToBuffer(c, colour_.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               readback_[slot].buffer, 1, &region);
        // The fence tells that the copy is done, but this barrier is what makes its bytes visible
        // to the reads in at().
        VkBufferMemoryBarrier to_host{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        to_host.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_host.buffer = readback_[slot].buffer;
        to_host.size = VK_WHOLE_SIZE;
        vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0,
                             nullptr, 1, &to_host, 0, nullptr);
        vkEndCommandBuffer(c);
        std::string error;
        // begin() left the fence unsignalled, so a later wait() on this slot lasts until this very
        // submission has finished.
        return ctx_.submissions.submit(ctx_.queue, c, fences_[slot], error);
    }

    // The fence is left signalled, so at() can be called many times for one frame. A failed wait
    // is recorded as a test failure and the caller carries on. Waiting between begin() and
    // submit() would have nothing to end it.
    void wait(std::uint32_t slot) {
        if (!wait_fence(ctx_.device, fences_[slot])) ADD_FAILURE() << "a frame did not finish";
        ctx_.submissions.signalled(fences_[slot]);
    }

    // The colour at (x, y) of the slot's last frame, once it has finished.
    Rgba at(std::uint32_t slot, std::uint32_t x, std::uint32_t y) {
        wait(slot);
        // The copy packs rows without padding, so the offset is (y * width + x) * 4: pixel (241,
        // 540) of a 1920 wide picture starts at byte 4148164.
        const auto* p = static_cast<const std::uint8_t*>(readback_[slot].mapped) +
                        (std::size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    VkRenderPass pass = VK_NULL_HANDLE;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

private:
    VkContext& ctx_;
    DeviceImage colour_;
    DeviceImage depth_;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    std::array<VkCommandBuffer, 2> commands_{};
    std::array<VkFence, 2> fences_{};
    std::array<HostBuffer, 2> readback_;
};

class PresenterTest : public VkTest {
protected:
    void SetUp() override {
        VkTest::SetUp();
        // Fit mode 0 and no forced display aspect: the picture keeps its own proportions, which
        // the expected positions rely on.
        present_fit_mode = 0;
        present_display_aspect = 0;
    }
    void TearDown() override {
        // The presenter is a member and would outlive the base class's teardown, so its device
        // objects are released here, while the context still exists. The test's WindowPass has
        // gone by now, and its destructor waited for the device, so no frame is using them.
        presenter.release();
        VkTest::TearDown();
    }

    // Uploads the picture in the slot, draws it and submits.
    bool show(WindowPass& pass, std::uint32_t slot, const std::vector<std::uint32_t>& picture,
              std::uint32_t w, std::uint32_t h) {
        // The order matters. begin() waits for the slot's earlier frame, so begin_slot() and
        // upload() may reuse what that frame used. The upload records a copy, which Vulkan does
        // not allow inside a render pass, so it comes before begin_pass(), and the draw comes
        // after it.
        const VkCommandBuffer c = pass.begin(slot);
        presenter.begin_slot(slot);
        if (!presenter.upload(c, picture.data(), w, h)) return false;
        pass.begin_pass(c);
        presenter.draw_uploaded(c, pass.width, pass.height);
        return pass.submit(slot);
    }

    Presenter presenter;
};

TEST_F(PresenterTest, FitLeavesTheSideColumnsAtTheClearColour) {
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(1920, 1080));
    ASSERT_TRUE(presenter.create(context, pass.pass)) << presenter.error;
    const std::vector<std::uint32_t> white(640 * 480, 0xFFFFFFFFu);
    ASSERT_TRUE(show(pass, 0, white, 640, 480));
    // The picture is 1440 pixels wide, from column 240 to 1679.
    const Rgba clear{0, 0, 255, 255}, picture{255, 255, 255, 255};
    // The picture is 1080 * 640 / 480 = 1440 wide, which leaves 240 on each side. The samples lie
    // one or two pixels off each edge, so rounding in the edge columns themselves does not matter.
    // The three rows show that it spans the full height.
    for (std::uint32_t y : {0u, 540u, 1079u}) {
        EXPECT_EQ(pass.at(0, 0, y), clear);
        EXPECT_EQ(pass.at(0, 238, y), clear);
        EXPECT_EQ(pass.at(0, 241, y), picture);
        EXPECT_EQ(pass.at(0, 1678, y), picture);
        EXPECT_EQ(pass.at(0, 1681, y), clear);
        EXPECT_EQ(pass.at(0, 1919, y), clear);
    }
}

TEST_F(PresenterTest, APictureTwiceTheWindowsSizeShowsTheAverageOfEachTwoByTwoBlock) {
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(640, 480));
    ASSERT_TRUE(presenter.create(context, pass.pass)) << presenter.error;
    std::vector<std::uint32_t> picture(1280 * 960);
    // Each channel follows its own formula, with red in the lowest byte, so a swapped channel or a
    // block shifted by one pixel changes the result. Pixel (1, 0), for example, has red 37, green
    // 5 and blue 1.
    for (std::uint32_t y = 0; y < 960; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x)
            picture[y * 1280 + x] = ((x * 37 + y * 11) & 0xFF) | ((x * 5 ^ y * 3) & 0xFF) << 8 |
                                    ((x + 2 * y) & 0xFF) << 16 | 0xFF000000u;
    ASSERT_TRUE(show(pass, 0, picture, 1280, 960));
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {1, 0}, {17, 9}, {320, 240}, {639, 479}, {411, 97}}) {
        int sum[3] = {};
        for (std::uint32_t j = 0; j < 2; ++j)
            for (std::uint32_t i = 0; i < 2; ++i) {
                // Window pixel (x, y) covers two columns from 2x and two rows from 2y: (17, 9)
                // averages columns 34 and 35 of rows 18 and 19.
                const std::uint32_t p = picture[(2 * y + j) * 1280 + 2 * x + i];
                for (int c = 0; c < 3; ++c) sum[c] += int(p >> (8 * c) & 0xFF);
            }
        // Adding 2 rounds to the nearest value. At (0, 0) the reds are 0, 37, 11 and 48, so (96 +
        // 2) / 4 = 24. The comparison allows a difference of 1 for the device's own rounding.
        const Rgba expected{(sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, 255};
        EXPECT_TRUE(near(pass.at(0, x, y), expected, 1)) << x << "," << y;
    }
}

TEST_F(PresenterTest, UploadsOfTwoFramesInFlightKeepTheirOwnPixels) {
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(64, 48));
    ASSERT_TRUE(presenter.create(context, pass.pass)) << presenter.error;
    // The first frame's copy waits for an event the host sets only after the second frame has
    // been recorded, so its staging buffer is read after the second upload was written.
    VkEvent gate = VK_NULL_HANDLE;
    VkEventCreateInfo event_info{VK_STRUCTURE_TYPE_EVENT_CREATE_INFO};
    ASSERT_EQ(vkCreateEvent(context.device, &event_info, nullptr, &gate), VK_SUCCESS);

    const std::vector<std::uint32_t> red(64 * 48, 0xFF0000FFu);
    const std::vector<std::uint32_t> green(64 * 48, 0xFF00FF00u);
    VkCommandBuffer c = pass.begin(0);
    presenter.begin_slot(0);
    // Recorded ahead of the upload, so the copy, a transfer command, is held back while the rest
    // of the frame can already be recorded and submitted.
    vkCmdWaitEvents(c, 1, &gate, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                    nullptr, 0, nullptr, 0, nullptr);
    ASSERT_TRUE(presenter.upload(c, red.data(), 64, 48));
    pass.begin_pass(c);
    presenter.draw_uploaded(c, 64, 48);
    ASSERT_TRUE(pass.submit(0));

    c = pass.begin(1);
    presenter.begin_slot(1);
    ASSERT_TRUE(presenter.upload(c, green.data(), 64, 48));
    // By now the second upload has written its green pixels. A staging buffer shared by the slots
    // would hold green, and the first frame would show it. The gate must also open before at(0)
    // below, which waits for the frame it holds back.
    vkSetEvent(context.device, gate);
    pass.begin_pass(c);
    presenter.draw_uploaded(c, 64, 48);
    ASSERT_TRUE(pass.submit(1));

    EXPECT_EQ(pass.at(0, 10, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pass.at(1, 10, 10), (Rgba{0, 255, 0, 255}));
    // Both at() calls waited for their frames, so no running command buffer refers to the event
    // any more.
    vkDestroyEvent(context.device, gate, nullptr);
}

TEST_F(PresenterTest, DrawingAnotherViewWhileTheLastFrameRunsLeavesItsSetAlone) {
    // Two pictures sampled straight from their render targets, one per frame, both in flight;
    // the validation layer reports a descriptor set rewritten while a frame still uses it.
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(64, 48));
    ASSERT_TRUE(presenter.create(context, pass.pass)) << presenter.error;
    OffscreenTarget a, b;
    // The presenter samples these targets directly, so they need no copy for the host.
    a.readback = b.readback = false;
    ASSERT_TRUE(a.create(context, 64, 48)) << a.error;
    ASSERT_TRUE(b.create(context, 64, 48)) << b.error;
    ASSERT_TRUE(renderer.init(context, a.render_pass)) << renderer.error;
    renderer.set_memory(vram.data(), vram.size(), palette_ram.data(), 0);
    // With an empty list the targets hold just their background, the opaque black expected below,
    // which differs from the window's blue clear colour.
    list.clear();
    ASSERT_TRUE(a.render(renderer, list, params)) << a.error;
    ASSERT_TRUE(b.render(renderer, list, params)) << b.error;

    // Each slot draws both pictures in turn, so each slot's set is rewritten once its own
    // frame has finished.
    OffscreenTarget* order[] = {&a, &b, &b, &a};
    // Slot 0 draws a and then b, slot 1 draws b and then a. The view therefore changes from one
    // frame of a slot to the next, and each set must be rewritten, but only after begin() has
    // waited for that slot.
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        const std::uint32_t slot = frame % 2;
        const VkCommandBuffer c = pass.begin(slot);
        presenter.begin_slot(slot);
        pass.begin_pass(c);
        OffscreenTarget& t = *order[frame];
        EXPECT_TRUE(presenter.draw_view(c, t.colour.view, t.width, t.height, 64, 48));
        ASSERT_TRUE(pass.submit(slot));
    }
    EXPECT_EQ(pass.at(0, 5, 5), (Rgba{0, 0, 0, 255}));
    // at(0) has waited for slot 0 and this waits for slot 1, so no frame still samples a or b when
    // they are released.
    pass.wait(1);
    take_stderr();
    b.release();
    a.release();
}

TEST_F(PresenterTest, AReplacedImageOutlivesTheFrameThatStillSamplesIt) {
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(64, 48));
    ASSERT_TRUE(presenter.create(context, pass.pass)) << presenter.error;
    const std::vector<std::uint32_t> big(64 * 48, 0xFFFFFFFFu);
    const std::vector<std::uint32_t> small(32 * 24, 0xFF0000FFu);
    ASSERT_TRUE(show(pass, 0, big, 64, 48));
    // A new size in the other slot while the first frame may still sample the old image.
    ASSERT_TRUE(show(pass, 1, small, 32, 24));
    // The old image is kept with slot 0, whose frame samples it, and not with slot 1, whose upload
    // replaced it. Slot 1 can finish first, so tying the image to that slot could free it too
    // early.
    EXPECT_EQ(presenter.slots[0].retired.size(), 1u);
    ASSERT_TRUE(show(pass, 0, small, 32, 24));
    // begin() waited for slot 0's first frame, so the image could be dropped when the slot was
    // taken up again. This upload has the same size as the last one, so it retires nothing new.
    EXPECT_TRUE(presenter.slots[0].retired.empty());
    // (40, 30) lies outside 32x24, so red here also shows that the small picture is stretched over
    // the window.
    EXPECT_EQ(pass.at(0, 40, 30), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pass.at(1, 40, 30), (Rgba{255, 0, 0, 255}));
    take_stderr();
}

TEST_F(PresenterTest, NothingToDrawRecordsNothing) {
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(64, 48));
    ASSERT_TRUE(presenter.create(context, pass.pass)) << presenter.error;
    const VkCommandBuffer c = pass.begin(0);
    presenter.begin_slot(0);
    const std::vector<std::uint32_t> none;
    // A null picture and a zero width are both turned down with false but leave the error text
    // empty: having nothing to show is not a failure.
    EXPECT_FALSE(presenter.upload(c, nullptr, 64, 48));
    EXPECT_FALSE(presenter.upload(c, none.data(), 0, 48));
    EXPECT_TRUE(presenter.error.empty());
    pass.begin_pass(c);
    // No upload succeeded, so there is no picture to draw, and a null view is refused in the same
    // way. The pass still submits and keeps its clear colour.
    EXPECT_FALSE(presenter.draw_uploaded(c, 64, 48));
    EXPECT_FALSE(presenter.draw(c, VK_NULL_HANDLE, 64, 48, 64, 0));
    ASSERT_TRUE(pass.submit(0));
    EXPECT_EQ(pass.at(0, 10, 10), (Rgba{0, 0, 255, 255}));
}

TEST_F(PresenterTest, CreationFailuresNameTheCall) {
    WindowPass pass(context);
    ASSERT_TRUE(pass.create(64, 48));
    for (const char* call :
         {"vkCreateDescriptorSetLayout", "vkCreateDescriptorPool", "vkAllocateDescriptorSets",
          "vkCreateSampler", "vkCreatePipelineLayout", "vkCreateGraphicsPipelines"}) {
        // One call is made to fail per round, with a new Presenter each time, so creation stops at
        // a different depth and the destructor meets a different set of finished objects. The
        // failure is cleared before the next round so that the message names the right call.
        inject_failure(call);
        Presenter p;
        EXPECT_FALSE(p.create(context, pass.pass));
        EXPECT_EQ(p.error, std::string(call) + " failed for the presenter");
        clear_injected_failures();
    }
    // Shader loading reports its own text instead of the call's name, so it is checked apart from
    // the loop.
    inject_failure("vkCreateShaderModule");
    Presenter p;
    EXPECT_FALSE(p.create(context, pass.pass));
    EXPECT_EQ(p.error, "the presentation shaders would not load");
}

}  // namespace
}  // namespace korvid::render::vk::test

// The SDL window on a real X display with the CPU Vulkan device and the validation layer: its
// creation failures, the frame slots after a failed acquire or submit, the copy of a presented
// image, the fall-back from DXGI, and the hand-over of events and requests between threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "render/vk/check.h"
#include "tests/render/vk/vk_test.h"
#include "window/sdl/events.h"
#include "window/sdl/sdl.h"
#include "window/vk/window.h"

namespace korvid::render::vk {
namespace {

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        test::keep_drivers_loaded();
        setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT",
               1);
        clear_injected_failures();
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        clear_injected_failures();
        window.destroy();
        const std::string err = take_stderr();
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("vulkan: ", 0) == 0 || line.find("VUID") != std::string::npos)
                ADD_FAILURE() << line;
    }

    std::string take_stderr() {
        if (!capturing_) return {};
        capturing_ = false;
        return testing::internal::GetCapturedStderr();
    }

    // One frame cleared to the colour; false when a step failed.
    bool frame(float r, float g, float b, bool copy = false) {
        std::uint32_t index = 0;
        VkCommandBuffer commands = VK_NULL_HANDLE;
        if (!window.begin_frame(index, commands)) return false;
        VkClearValue clears[2]{};
        clears[0].color = {{r, g, b, 1.0f}};
        VkRenderPassBeginInfo pass{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        pass.renderPass = window.render_pass;
        pass.framebuffer = window.framebuffers[index];
        pass.renderArea = {{0, 0}, window.extent};
        pass.clearValueCount = 2;
        pass.pClearValues = clears;
        vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdEndRenderPass(commands);
        if (copy) window.copy_out_this_frame();
        return window.end_frame(index);
    }

    Window window;

private:
    bool capturing_ = true;
};

TEST_F(WindowTest, CreationFailuresNameTheCall) {
    struct Case {
        const char* call;
        unsigned skip;  // calls of that name that still succeed first
        const char* error;
    };
    const Case cases[] = {
        {"vkCreateCommandPool", 0, "vkCreateCommandPool failed for the window"},
        {"vkAllocateCommandBuffers", 0, "vkAllocateCommandBuffers failed for the window"},
        {"vkCreateSemaphore", 0, "vkCreateSemaphore failed for the window"},
        {"vkCreateFence", 1, "vkCreateFence failed for the window"},
        {"vkCreateSwapchainKHR", 0, "vkCreateSwapchainKHR failed"},
        {"vkCreateImageView", 0, "could not create the depth buffer"},
        {"vkCreateRenderPass", 0, "vkCreateRenderPass failed for the window"},
        {"vkCreateImageView", 1, "vkCreateImageView failed for the window"},
        {"vkCreateFramebuffer", 1, "vkCreateFramebuffer failed for the window"},
    };
    for (const Case& c : cases) {
        inject_failure(c.call, c.skip);
        Window w;
        EXPECT_FALSE(w.create("korvid window test", 320, 240, true)) << c.call;
        EXPECT_EQ(w.error, c.error);
        w.destroy();
        clear_injected_failures();
    }
}

TEST_F(WindowTest, AFailedSubmitLeavesTheSlotReadyForItsNextFrame) {
    ASSERT_TRUE(window.create("korvid window test", 320, 240, true)) << window.error;
    ASSERT_TRUE(frame(0, 0, 0));
    ASSERT_TRUE(frame(0, 0, 0));
    inject_failure("vkQueueSubmit");
    EXPECT_FALSE(frame(1, 0, 0));
    EXPECT_EQ(window.error, "vkQueueSubmit failed");
    ASSERT_TRUE(window.recreate_swapchain()) << window.error;
    // Both slots come round again without waiting on a fence nothing will signal: such a wait
    // would end in the GPU time-out and fail its frame.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame(0, 1, 0)) << i << ": " << window.error;
}

TEST_F(WindowTest, AFailedAcquireKeepsTheSlotsFence) {
    ASSERT_TRUE(window.create("korvid window test", 320, 240, true)) << window.error;
    inject_failure("vkAcquireNextImageKHR");
    std::uint32_t index = 0;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    EXPECT_FALSE(window.begin_frame(index, commands));
    EXPECT_EQ(window.error, "vkAcquireNextImageKHR failed");
    EXPECT_TRUE(frame(0, 0, 1)) << window.error;
}

TEST_F(WindowTest, APresentedImageIsCopiedInItsOwnFrameAndReadAsRgb) {
    ASSERT_TRUE(window.create("korvid window test", 320, 240, true)) << window.error;
    std::vector<std::uint8_t> rgb;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(frame(1, 0, 0));
    EXPECT_FALSE(window.read_back_swapchain_image(rgb, w, h));  // that frame was not copied
    // Red, then green into the other slot's frame: each copy holds its own frame.
    ASSERT_TRUE(frame(1, 0, 0, true));
    ASSERT_TRUE(window.read_back_swapchain_image(rgb, w, h));
    EXPECT_EQ(w, window.extent.width);
    EXPECT_EQ(h, window.extent.height);
    ASSERT_EQ(rgb.size(), std::size_t(w) * h * 3);
    const std::size_t centre = (std::size_t(h / 2) * w + w / 2) * 3;
    EXPECT_EQ(rgb[centre], 255);
    EXPECT_EQ(rgb[centre + 1], 0);
    EXPECT_EQ(rgb[centre + 2], 0);
    ASSERT_TRUE(frame(0, 1, 0, true));
    ASSERT_TRUE(window.read_back_swapchain_image(rgb, w, h));
    EXPECT_EQ(rgb[centre], 0);
    EXPECT_EQ(rgb[centre + 1], 255);
}

TEST_F(WindowTest, TheDxgiPathFallsBackToTheVulkanSwapchainWithoutAWindowHandle) {
    window.present_path = 2;
    ASSERT_TRUE(window.create("korvid window test", 320, 240, true)) << window.error;
    EXPECT_EQ(window.dxgi, nullptr);
    EXPECT_EQ(window.presentation_name(), "Vulkan swapchain");
    EXPECT_TRUE(frame(0, 0, 0));
    window.destroy();
    EXPECT_EQ(take_stderr(), "window: not presenting through DXGI: no HWND\n");
}

TEST_F(WindowTest, EventsAndRequestsCrossBetweenTheThreads) {
    ASSERT_TRUE(window.create("korvid window test", 320, 240, true)) << window.error;
    window.threaded = true;
    // A request posted from the game thread runs in the main thread's pump, also when the wait
    // for events times out.
    std::thread::id ran_on;
    std::thread game([&ran_on] {
        sdl::post_to_main_thread([&ran_on] { ran_on = std::this_thread::get_id(); });
    });
    game.join();
    sdl::Event drained;
    while (sdl::poll_event(drained)) {
    }
    window.pump_events(5);
    EXPECT_EQ(ran_on, std::this_thread::get_id());

    sdl::Event key;
    key.type = sdl::EventType::key_down;
    key.keycode = sdl::key::escape;
    key.scancode = 41;
    ASSERT_EQ(sdl::push_event(key), 0);
    window.pump_events(5);
    {
        std::lock_guard<std::mutex> lock(window.event_queue->mutex);
        ASSERT_FALSE(window.event_queue->events.empty());
    }
    // The game thread's poll takes the queued Escape, which closes the window.
    bool open = true;
    std::thread poller([&] { open = window.poll(); });
    poller.join();
    EXPECT_FALSE(open);
    std::lock_guard<std::mutex> lock(window.event_queue->mutex);
    EXPECT_TRUE(window.event_queue->events.empty());
}

}  // namespace
}  // namespace korvid::render::vk

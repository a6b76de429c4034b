/*
 * These tests drive one offscreen target through creation, rendering and readback, and check its
 * state after Vulkan calls that are made to fail. A test builds list words, hands them to
 * render_words or to target.render, and reads the result through pixel or target.pixels. Between
 * submitting and reading, pending says whether the frame's fence still has to be waited for, and
 * several tests turn on when that wait happens. Failures are injected by the name of the Vulkan
 * call, so the messages in target.error can be compared exactly.
 */
#include <cstring>

#include "tests/render/vk/texels.h"

namespace korvid::render::vk::test {
namespace {

using OffscreenTargetTest = VkTest;

// The quad covers x 100 to 300 and y 100 to 200, so (150, 150) lies inside it and (50, 50)
// outside.
std::vector<std::uint32_t> quad_words(std::uint32_t colour) {
    TaBuilder ta;
    flat_quad(ta, {.isp = isp_word(7)}, 100, 100, 300, 200, 1, colour);
    ta.end_of_list();
    return ta.words;
}

// A 4444 texture of one colour at 0x1000, drawn over (0, 0)-(8, 8).
std::vector<std::uint32_t> textured_words(std::vector<std::uint8_t>& vram) {
    const Tcw t{.address = 0x1000, .format = 2};
    // Each texel is 0xFC63 stored low byte first: alpha F, red C, green 6, blue 3. All 64 are
    // equal, so the order of texels in memory does not matter.
    for (int i = 0; i < 64; ++i) {
        vram[t.address + i * 2] = 0x63;
        vram[t.address + i * 2 + 1] = 0xFC;
    }
    TaBuilder ta;
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp_for(8, 8), .tcw = t.word()}, 0, 0, 8, 8);
    ta.end_of_list();
    return ta.words;
}
// A 4-bit channel becomes 8 bits by multiplying by 17, so that 15 gives 255; red C becomes 204.
constexpr Rgba texel_colour{12 * 17, 6 * 17, 3 * 17, 255};

TEST_F(OffscreenTargetTest, ValidationLayerReportsHazards) {
    // The check every rendering test relies on: an unsynchronised pair of copies is reported.
    ASSERT_TRUE(start());
    ASSERT_TRUE(render_words({}));
    VkCommandBuffer cmd = target.command_buffer;
    vkResetCommandBuffer(cmd, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    vkBeginCommandBuffer(cmd, &begin);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {target.width, target.height, 1};
    // Both copies write the same bytes of the readback buffer with no barrier between them. The
    // command buffer is not submitted here, so the report has to come from recording alone.
    for (int i = 0; i < 2; ++i)
        vkCmdCopyImageToBuffer(cmd, target.colour.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               target.readback_buffer.buffer, 1, &region);
    vkEndCommandBuffer(cmd);
    const std::string text = take_stderr_unchecked();
    EXPECT_NE(text.find("vulkan: "), std::string::npos);
    EXPECT_NE(text.find("SYNC-HAZARD-WRITE-AFTER-WRITE"), std::string::npos) << text;
}

TEST_F(OffscreenTargetTest, CreateRefusesAnEmptySize) {
    // Each dimension is zero once while the other is valid, so a check of only one of them would
    // not pass.
    for (auto [w, h] : {std::pair{0u, 480u}, {640u, 0u}}) {
        EXPECT_FALSE(target.create(context, w, h));
        EXPECT_EQ(target.error, "an offscreen target needs a non-empty size");
    }
}

// skip is the number of calls let through before the failure: 1 with vkCreateImage spares the
// colour image and fails the depth image.
struct CreationFailure {
    const char* call;
    unsigned skip;
    const char* message;
};

TEST_F(OffscreenTargetTest, FailedCreationNamesWhatFailed) {
    const CreationFailure failures[] = {
        {"vkCreateImage", 0, "could not create the offscreen colour attachment"},
        {"vkCreateImage", 1, "could not create the offscreen depth attachment"},
        {"vkCreateRenderPass", 0, "vkCreateRenderPass failed for the offscreen target"},
        {"vkCreateFramebuffer", 0, "vkCreateFramebuffer failed for the offscreen target"},
        {"vkCreateCommandPool", 0, "vkCreateCommandPool failed for the offscreen target"},
        {"vkAllocateCommandBuffers", 0, "vkAllocateCommandBuffers failed for the offscreen target"},
        {"vkCreateFence", 0, "vkCreateFence failed for the offscreen target"},
        {"vkCreateBuffer", 0, "could not allocate the readback buffer"},
    };
    for (const CreationFailure& f : failures) {
        inject_failure(f.call, f.skip);
        EXPECT_FALSE(target.create(context, 64, 64)) << f.call;
        EXPECT_EQ(target.error, f.message);
        // A failure can leave earlier objects behind, so each round releases them before the next
        // create. The create after the loop shows that the same target is still usable.
        target.release();
    }
    clear_injected_failures();
    EXPECT_TRUE(target.create(context, 64, 64)) << target.error;
}

// With no frame submitted there is nothing to wait for or copy, so both readback modes give null.
TEST_F(OffscreenTargetTest, NeverRenderedTargetHasNoPixels) {
    ASSERT_TRUE(start());
    EXPECT_EQ(target.pixels(), nullptr);
    target.readback = false;
    EXPECT_EQ(target.pixels(), nullptr);
}

TEST_F(OffscreenTargetTest, PixelsTwiceReturnTheSameMemoryWithoutWaiting) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(target.render(renderer, list, params));
    const std::uint8_t* first = target.pixels();
    ASSERT_NE(first, nullptr);
    // The first pixels call has already waited for the fence, which is why the second needs no
    // wait.
    EXPECT_FALSE(target.pending);
    // Any further wait would fail now.
    inject_failure("vkWaitForFences", 0, 100);
    EXPECT_EQ(target.pixels(), first);
}

TEST_F(OffscreenTargetTest, WithoutReadbackPixelsCopyTheImageOnRequest) {
    ASSERT_TRUE(start());
    target.readback = false;
    // Two colours in turn show that the second request copies the new frame and does not return
    // the bytes of the first.
    for (std::uint32_t colour : {0xFFFF0000u, 0xFF0000FFu}) {
        ASSERT_TRUE(render_words(quad_words(colour))) << target.error;
        EXPECT_FALSE(target.last_copied);
        // Colours are ARGB words: 0xFFFF0000 gives red 255 and blue 0. Neither colour has any
        // green.
        const Rgba expected{int(colour >> 16 & 0xFF), 0, int(colour & 0xFF), 255};
        EXPECT_EQ(pixel(150, 150), expected);
        EXPECT_EQ(pixel(50, 50), (Rgba{0, 0, 0, 255}));
    }
}

TEST_F(OffscreenTargetTest, TimedOutWaitKeepsTheSubmissionPending) {
    ASSERT_TRUE(start());
    // This render returns with its submission pending, so the wait that fails is the one the next
    // render makes before reusing the command buffer.
    ASSERT_TRUE(target.render(renderer, list, params));
    inject_failure("vkWaitForFences");
    EXPECT_FALSE(render_words(quad_words(0xFFFF0000)));
    EXPECT_EQ(target.error, "the GPU did not finish the frame within a second");
    // The command buffer is still the GPU's until its fence is seen: the next render waits.
    EXPECT_TRUE(target.pending);
    ASSERT_TRUE(render_words(quad_words(0xFFFF0000))) << target.error;
    EXPECT_EQ(pixel(150, 150), (Rgba{255, 0, 0, 255}));
}

TEST_F(OffscreenTargetTest, FailedSubmitLeavesTheFenceSignalledAndDropsItsTextures) {
    ASSERT_TRUE(start());
    const std::vector<std::uint32_t> words = textured_words(vram);
    inject_failure("vkQueueSubmit");
    EXPECT_FALSE(render_words(words));
    EXPECT_EQ(target.error, "vkQueueSubmit failed");
    EXPECT_FALSE(target.pending);
    ASSERT_NE(target.fence, VK_NULL_HANDLE);
    // No submission will signal this fence any more. Left unsignalled, it would make the next
    // render wait until the timeout.
    EXPECT_EQ(vkGetFenceStatus(context.device, target.fence), VK_SUCCESS);
    // The texture recorded into the lost submission was never uploaded: it is made again.
    EXPECT_TRUE(renderer.textures.entries.empty());
    ASSERT_TRUE(render_words(words)) << target.error;
    EXPECT_EQ(pixel(3, 3), texel_colour);
    EXPECT_EQ(renderer.textures.entries.size(), 1u);
    EXPECT_EQ(renderer.textures.textures_created, 2u);  // decoded for each attempt
}

TEST_F(OffscreenTargetTest, FiveTargetsInFlightKeepTheirOwnVertices) {
    // More submissions in flight than the renderer's four vertex buffers: the fifth render
    // waits for the first one's buffer instead of overwriting it.
    ASSERT_TRUE(start(64, 64));
    params.view_width = params.view_height = 64;
    // Each target has its own command buffer and fence, but all five share one renderer and so its
    // vertex buffers.
    OffscreenTarget targets[5];
    const std::uint32_t colours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
    std::vector<DisplayList> lists(5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(targets[i].create(context, 64, 64)) << targets[i].error;
        TaBuilder ta;
        // Strip i fills columns 10i to 10i + 9 only. A target drawn with another's vertices would
        // show the clear colour at its own probe.
        flat_quad(ta, {.isp = isp_word(7)}, float(i * 10), 0, float(i * 10 + 10), 64, 1,
                  colours[i]);
        ta.end_of_list();
        lists[i].parse(ta.words.data(), ta.words.size());
        ASSERT_TRUE(targets[i].render(renderer, lists[i], params)) << targets[i].error;
    }
    // Reading starts only after all five renders, because pixels waits for its frame and would
    // take it out of flight.
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t* p = targets[i].pixels();
        ASSERT_NE(p, nullptr);
        // Row 10, column 10i + 5, four bytes per pixel: for target 2 the offset is (640 + 25) * 4
        // = 2660.
        const std::uint8_t* at = p + (10 * 64 + i * 10 + 5) * 4;
        EXPECT_EQ(at[0], colours[i] >> 16 & 0xFF) << "target " << i;
        EXPECT_EQ(at[1], colours[i] >> 8 & 0xFF) << "target " << i;
        EXPECT_EQ(at[2], colours[i] & 0xFF) << "target " << i;
        targets[i].release();
    }
}

}  // namespace
}  // namespace korvid::render::vk::test

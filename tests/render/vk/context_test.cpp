/*
 * Checks how the Vulkan context is planned, created and torn down, and how its buffers and images
 * behave. The planning and selection functions get hand-made lists and property tables, so their
 * results do not depend on the installed driver. The later tests use real Vulkan objects, most of
 * them through the fixture's context, and inject_failure() makes a named Vulkan call fail so that
 * the clean-up can be checked. A failed create() must leave null handles and an error naming the
 * call.
 */
#include <algorithm>
#include <string>

#include "render/vk/memory.h"
#include "tests/render/vk/vk_test.h"

namespace korvid::render::vk::test {
namespace {

// Comparing with a std::string compares the text; two const char* would compare addresses.
bool has(const std::vector<const char*>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// validation, extensions and layers are the input, that is, what is asked for and what the system
// offers. The last four flags are the expected plan.
struct PlanCase {
    const char* what;
    bool validation;
    std::vector<std::string> extensions, layers;
    bool layer, debug_utils, messenger, portability;
};

TEST(InstancePlan, ValidationAndPortabilityFollowWhatIsOffered) {
    const std::string utils = "VK_EXT_debug_utils", layer = "VK_LAYER_KHRONOS_validation",
                      portability = "VK_KHR_portability_enumeration";
    // The two validation parts are not symmetric: without the debug-utils extension the layer is
    // dropped as well, but without the layer the extension and messenger stay.
    const PlanCase cases[] = {
        {"no validation asked", false, {utils}, {layer}, false, false, false, false},
        {"validation", true, {utils}, {layer}, true, true, true, false},
        {"no debug-utils extension", true, {}, {layer}, false, false, false, false},
        {"no layer", true, {utils}, {}, false, true, true, false},
        {"portability implementation", false, {portability}, {}, false, false, false, true},
    };
    for (const PlanCase& c : cases) {
        const InstancePlan plan = plan_instance({"VK_KHR_surface"}, c.validation, c.extensions, c.layers);
        EXPECT_TRUE(has(plan.extensions, "VK_KHR_surface")) << c.what;
        EXPECT_EQ(has(plan.layers, layer), c.layer) << c.what;
        EXPECT_EQ(plan.layers.size(), c.layer ? 1u : 0u) << c.what;
        EXPECT_EQ(has(plan.extensions, utils), c.debug_utils) << c.what;
        EXPECT_EQ(plan.messenger, c.messenger) << c.what;
        EXPECT_EQ(has(plan.extensions, portability), c.portability) << c.what;
        // Vulkan lists portability implementations only if the instance flag is set along with the
        // extension, so the two must appear together.
        EXPECT_EQ(plan.flags != 0, c.portability) << c.what;
    }
}

// Fragment stores weigh more than the device type: even a CPU device with them scores 4, against 2
// for a discrete GPU without them.
TEST(DeviceChoice, FragmentStoresOutweighTheDeviceType) {
    const int integrated_stores = device_score(VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, true);
    const int discrete = device_score(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, false);
    EXPECT_EQ(integrated_stores, 5);
    EXPECT_EQ(discrete, 2);
    EXPECT_EQ(device_score(VK_PHYSICAL_DEVICE_TYPE_CPU, true), 4);
    // The result is an index into the scores, not a score. On a tie the first device wins, so {4,
    // 5, 5} gives 1.
    EXPECT_EQ(choose_device({discrete, integrated_stores}), 1u);
    EXPECT_EQ(choose_device({6, 6}), 0u);
    EXPECT_EQ(choose_device({4, 5, 5}), 1u);
}

// Either extension alone is of no use, so with only one offered neither is enabled. The enabled
// order is fixed: the mutex is offered first here but comes out last.
TEST(DeviceChoice, SharingWithDirect3DNeedsBothExtensions) {
    struct Case {
        std::vector<std::string> offered;
        std::vector<std::string> enabled;
        bool interop;
    };
    const Case cases[] = {
        {{}, {"VK_KHR_swapchain"}, false},
        {{"VK_KHR_external_memory_win32"}, {"VK_KHR_swapchain"}, false},
        {{"VK_KHR_win32_keyed_mutex", "VK_KHR_external_memory_win32"},
         {"VK_KHR_swapchain", "VK_KHR_external_memory_win32", "VK_KHR_win32_keyed_mutex"}, true},
        {{"VK_KHR_portability_subset"}, {"VK_KHR_swapchain", "VK_KHR_portability_subset"}, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value proves that the call writes its output in both
        // outcomes.
        bool interop = !c.interop;
        const std::vector<const char*> enabled = device_extensions(c.offered, interop);
        EXPECT_EQ(std::vector<std::string>(enabled.begin(), enabled.end()), c.enabled);
        EXPECT_EQ(interop, c.interop);
    }
}

TEST(MemoryType, LowestAllowedTypeWithEveryWantedFlag) {
    VkPhysicalDeviceMemoryProperties props{};
    props.memoryTypeCount = 3;
    props.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    props.memoryTypes[1].propertyFlags =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    props.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT |
                                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                         VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const VkMemoryPropertyFlags host =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // Bit i of the mask allows type i. With all three allowed, type 1 is the lowest that has both
    // host flags; without it the answer is type 2, whose extra device-local flag does no harm.
    // Type 0 alone has neither, which gives no_memory_type.
    EXPECT_EQ(find_memory_type(props, 0b111, host), 1u);
    EXPECT_EQ(find_memory_type(props, 0b101, host), 2u);
    EXPECT_EQ(find_memory_type(props, 0b001, host), no_memory_type);
    EXPECT_EQ(find_memory_type(props, 0b111, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT), 0u);
}

TEST(VkContextCreate, WithoutValidationNoMessenger) {
    keep_drivers_loaded();
    VkContext context;
    ASSERT_TRUE(context.create({"VK_KHR_surface"}, false)) << context.error;
    EXPECT_EQ(context.debug_messenger, VK_NULL_HANDLE);
    EXPECT_NE(context.queue, VK_NULL_HANDLE);
    EXPECT_FALSE(context.dxgi_interop);
    EXPECT_FALSE(context.device_name.empty());
    EXPECT_GT(context.max_image_dimension_2d, 0u);
    context.destroy();
    // The second call finds handles that are already null and must do nothing.
    context.destroy();
    EXPECT_EQ(context.instance, VK_NULL_HANDLE);
    EXPECT_EQ(context.device, VK_NULL_HANDLE);
}

using VkContextTest = VkTest;

// When vkCreateDevice fails an instance already exists, so create() has to destroy it before it
// returns. The first check shows that the fixture's own context does have a messenger, so a null
// one below means something.
TEST_F(VkContextTest, FailuresLeaveAnEmptyContext) {
    EXPECT_NE(context.debug_messenger, VK_NULL_HANDLE);
    const std::pair<const char*, const char*> failures[] = {
        {"vkCreateInstance", "vkCreateInstance failed (no Vulkan driver?)"},
        {"vkCreateDevice", "vkCreateDevice failed"},
    };
    for (const auto& [call, message] : failures) {
        VkContext other;
        inject_failure(call);
        EXPECT_FALSE(other.create({"VK_KHR_surface"}, true)) << call;
        EXPECT_EQ(other.error, message);
        EXPECT_EQ(other.instance, VK_NULL_HANDLE);
        EXPECT_EQ(other.device, VK_NULL_HANDLE);
        EXPECT_EQ(other.debug_messenger, VK_NULL_HANDLE);
    }
}

// The callback is called directly with hand-made data. It returns VK_FALSE at each severity
// because VK_TRUE would tell the layer to abort the Vulkan call that caused the message.
TEST_F(VkContextTest, DebugMessagesAboveInfoArePrinted) {
    VkDebugUtilsMessengerCallbackDataEXT data{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT};
    data.pMessage = "a message";
    take_stderr();
    for (auto severity : {VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT,
                          VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT})
        EXPECT_EQ(vk_debug_callback(severity, 0, &data, nullptr), VK_FALSE);
    EXPECT_EQ(take_stderr_unchecked(), "");
    EXPECT_EQ(vk_debug_callback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 0, &data, nullptr),
              VK_FALSE);
    EXPECT_EQ(take_stderr_unchecked(), "vulkan: a message\n");
}

using BufferTest = VkTest;

TEST_F(BufferTest, HostBufferOnlyGrows) {
    HostBuffer buffer;
    // Size zero succeeds without creating a Vulkan buffer, whose size may not be zero.
    EXPECT_TRUE(buffer.create(context, 0, VK_BUFFER_USAGE_TRANSFER_SRC_BIT));
    EXPECT_EQ(buffer.buffer, VK_NULL_HANDLE);
    ASSERT_TRUE(buffer.create(context, 1024, VK_BUFFER_USAGE_TRANSFER_SRC_BIT)) << buffer.error;
    const VkBuffer first = buffer.buffer;
    ASSERT_NE(buffer.mapped, nullptr);
    const std::uint32_t word = 0x12345678;
    // Writes the last four bytes, 1020 to 1023. Finding them after the smaller request shows that
    // the buffer and its mapping were kept.
    buffer.write(&word, 4, 1020);
    EXPECT_TRUE(buffer.create(context, 512, VK_BUFFER_USAGE_TRANSFER_SRC_BIT));
    EXPECT_EQ(buffer.buffer, first);
    EXPECT_EQ(buffer.size, 1024u);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(static_cast<std::uint8_t*>(buffer.mapped) + 1020), word);
    // A larger request replaces the buffer. Nothing here promises that the old contents survive,
    // so callers should write them again.
    ASSERT_TRUE(buffer.create(context, 4096, VK_BUFFER_USAGE_TRANSFER_SRC_BIT));
    EXPECT_EQ(buffer.size, 4096u);
    buffer.release();
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.mapped, nullptr);
    buffer.release();
}

// The calls fail in the order create() makes them, so each round has more to undo: when
// vkMapMemory fails, both buffer and memory exist. The same object is used throughout and must be
// ready for another create() each time.
TEST_F(BufferTest, FailedAllocationLeavesTheBufferReleased) {
    HostBuffer buffer;
    for (const char* call : {"vkCreateBuffer", "vkAllocateMemory", "vkMapMemory"}) {
        inject_failure(call);
        EXPECT_FALSE(buffer.create(context, 1024, VK_BUFFER_USAGE_TRANSFER_SRC_BIT)) << call;
        // rfind with position 0 is a prefix test: the error must begin with the name of the failed
        // call.
        EXPECT_EQ(buffer.error.rfind(call, 0), 0u) << buffer.error;
        EXPECT_EQ(buffer.buffer, VK_NULL_HANDLE);
        EXPECT_EQ(buffer.memory, VK_NULL_HANDLE);
        EXPECT_EQ(buffer.mapped, nullptr);
        EXPECT_EQ(buffer.size, 0u);
    }
}

TEST_F(BufferTest, DeviceImageAndDepthFormat) {
    const VkFormat depth = choose_depth_format(context.physical_device);
    // The depth format must carry stencil bits as well, whichever one the device supports.
    EXPECT_TRUE(has_stencil(depth)) << depth;
    DeviceImage image;
    ASSERT_TRUE(image.create(context, VK_FORMAT_R8G8B8A8_UNORM, 16, 16, VK_IMAGE_USAGE_SAMPLED_BIT,
                             VK_IMAGE_ASPECT_COLOR_BIT))
        << image.error;
    EXPECT_NE(image.view, VK_NULL_HANDLE);
    // The second create() runs on an object that already holds an image, and fails at the view,
    // after the new image was made. The null handle shows that neither image is kept.
    inject_failure("vkCreateImageView");
    EXPECT_FALSE(image.create(context, VK_FORMAT_R8G8B8A8_UNORM, 16, 16, VK_IMAGE_USAGE_SAMPLED_BIT,
                              VK_IMAGE_ASPECT_COLOR_BIT));
    EXPECT_EQ(image.error, "vkCreateImageView failed");
    EXPECT_EQ(image.image, VK_NULL_HANDLE);
    // Releasing after a failed create() must cope with handles that are already null.
    image.release();
}

}  // namespace
}  // namespace korvid::render::vk::test

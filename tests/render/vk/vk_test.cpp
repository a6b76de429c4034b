/*
 * Runs the life cycle shared by the rendering tests and turns validation messages into test
 * failures. `SetUp` starts capturing standard error before it creates the context, and `start`
 * then adds the target and the renderer. Words pass through `list` into the target, whose pixels
 * `pixel` reads. Captured text is checked on each `take_stderr` and once more in `TearDown`.
 */
#include "tests/render/vk/vk_test.h"
#include "tests/support/render/texture_writer.h"

#include <dlfcn.h>

#include <cstdlib>
#include <sstream>

namespace korvid::render::vk::test {

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
    const bool ok = std::abs(actual.r - expected.r) <= tolerance &&
                    std::abs(actual.g - expected.g) <= tolerance &&
                    std::abs(actual.b - expected.b) <= tolerance &&
                    std::abs(actual.a - expected.a) <= tolerance;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of "
                                         << expected;
}

void keep_drivers_loaded() {
    static const bool done = [] {
        // RTLD_NODELETE keeps a library mapped even after its last dlclose. The result is ignored,
        // so a library that is not installed is simply not pinned.
        for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        return true;
    }();
    (void)done;
}

// Sanitizer builds: what the driver and the layer keep until exit is not reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libVkLayer_khronos_validation.so\nleak:libvulkan_lvp.so\nleak:libLLVM\n";
}

void VkTest::SetUp() {
    keep_drivers_loaded();
    // The validation layer reads its switches from the environment when the instance is made.
    setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 1);
    // A failure left armed by an earlier test would otherwise strike while the context is being
    // created.
    clear_injected_failures();
    ::testing::internal::CaptureStderr();
    capturing_ = true;
    ASSERT_TRUE(context.create({"VK_KHR_surface"}, true)) << context.error;
}

void VkTest::TearDown() {
    clear_injected_failures();
    // The renderer and the target hold objects of the context's device, so they must go before it.
    // The captured text is read last, so messages raised during destruction count too.
    renderer.release();
    target.release();
    context.destroy();
    if (capturing_) {
        capturing_ = false;
        check_validation(::testing::internal::GetCapturedStderr());
    }
}

void VkTest::check_validation(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    // `rfind` with position 0 matches only at the start of a line.
    while (std::getline(lines, line))
        if (line.rfind("vulkan: ", 0) == 0) ADD_FAILURE() << "validation: " << line;
}

std::string VkTest::take_stderr() {
    std::string text = take_stderr_unchecked();
    check_validation(text);
    return text;
}

std::string VkTest::take_stderr_unchecked() {
    if (!capturing_) return {};
    // Reading the captured text also ends the capture, so a new one has to start for the output
    // that follows.
    std::string text = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    return text;
}

bool VkTest::start(std::uint32_t width, std::uint32_t height) {
    if (!target.create(context, width, height)) {
        ADD_FAILURE() << target.error;
        return false;
    }
    // The renderer is built against the target's render pass, so the target has to exist first.
    if (!renderer.init(context, target.render_pass)) {
        ADD_FAILURE() << renderer.error;
        return false;
    }
    renderer.set_memory(vram.data(), vram.size(), palette_ram.data(), 0);
    return true;
}

bool VkTest::render_list() {
    // Cleared first, so that after a failed render `pixel` cannot return colours from an earlier
    // one.
    pixels = nullptr;
    if (!target.render(renderer, list, params)) return false;
    pixels = target.pixels();
    return pixels != nullptr;
}

bool VkTest::render_words(const std::vector<std::uint32_t>& words) {
    list.clear();
    list.parse(words.data(), words.size());
    return render_list();
}

Rgba VkTest::pixel(std::uint32_t x, std::uint32_t y) {
    // No stored channel can be -1, so a missing render or a position outside the target fails a
    // comparison with any real colour.
    if (!pixels || x >= target.width || y >= target.height) return {-1, -1, -1, -1};
    // Rows are tightly packed at 4 bytes per pixel: on a 64-wide target, (4, 4) is at byte (4 * 64
    // + 4) * 4 = 1040.
    const std::uint8_t* p = pixels + (std::size_t(y) * target.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void VkTest::write_vram16(std::uint32_t address, std::uint16_t value) {
    korvid::test::put16(vram, address, value);
}

}  // namespace korvid::render::vk::test

// The presenter where Direct3D does not exist: a Vulkan device here never has the Win32 sharing
// extensions, so creation stops at its first step.
#include <cstdio>

#include "render/vk/context.h"
#include "window/dxgi/dxgi_presenter.h"

namespace korvid::render::vk {

// Empty, but it must be a complete type before the destructor below, because unique_ptr needs the
// full type to delete an Impl.
struct DxgiPresenter::Impl {};

DxgiPresenter::DxgiPresenter() = default;
DxgiPresenter::~DxgiPresenter() = default;

std::unique_ptr<DxgiPresenter> DxgiPresenter::create(VkContext& context, void* hwnd,
                                                     std::string& message) {
    // Both outcomes return null; the message differs by how far the checks got.
    if (!context.dxgi_interop || !hwnd) {
        message = "the Vulkan device lacks VK_KHR_external_memory_win32 / VK_KHR_win32_keyed_mutex";
        return nullptr;
    }
    message = "Direct3D 11 is not available on this system";
    return nullptr;
}

// The size is ignored and the image list stays as it was.
bool DxgiPresenter::resize(int, int, std::string& message) {
    message = "Direct3D 11 is not available on this system";
    return false;
}

void DxgiPresenter::release_images() {
    images.clear();
}
// A null pointer ends a Vulkan pNext chain, so chaining this result adds nothing to a submission.
const void* DxgiPresenter::submit_sync(std::uint32_t) const {
    return nullptr;
}
const void* DxgiPresenter::readback_sync(std::uint32_t) const {
    return nullptr;
}
bool DxgiPresenter::present(std::uint32_t, std::uint32_t) {
    return false;
}
std::int32_t DxgiPresenter::queue_depth() const {
    return 0;
}
std::string DxgiPresenter::name() const {
    return "DXGI flip model (unavailable)";
}

// The buffer size bounds the text, so snprintf cuts a long call name short. A result of 5 is shown
// as 0x00000005.
std::string dxgi_error(const char* call, long result) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (0x%08lx)", call, result);
    return text;
}

}  // namespace korvid::render::vk

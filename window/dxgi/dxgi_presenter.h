#pragma once

// Frames drawn by Vulkan shown through a Direct3D 11 flip-model swap chain: two textures shared
// with Vulkan through keyed mutexes are the window's presentable images, and each present copies
// one into the swap chain's back buffer, limiting the present queue with QueueDepth. It needs
// Windows and a Vulkan device with the Win32 external-memory and keyed-mutex extensions; on any
// other system `create` always fails.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvid::render::vk {

class VkContext;

class DxgiPresenter {
public:
    struct Impl;

    DxgiPresenter(const DxgiPresenter&) = delete;
    DxgiPresenter& operator=(const DxgiPresenter&) = delete;
    ~DxgiPresenter();

    // The presenter for the window `hwnd` on the context's device; null with `message` set.
    static std::unique_ptr<DxgiPresenter> create(VkContext& context, void* hwnd,
                                                 std::string& message);

    // Resizes the swap chain's buffers and rebuilds the two shared images at that size.
    bool resize(int width, int height, std::string& message);
    void release_images();
    // The keyed-mutex record to chain into a frame's or a read-back's submission; null for an
    // index above 1.
    const void* submit_sync(std::uint32_t index) const;
    const void* readback_sync(std::uint32_t index) const;
    // Presents shared image `index` in mode 0 vsync, 1 latest or 2 immediate.
    bool present(std::uint32_t index, std::uint32_t mode);
    std::int32_t queue_depth() const;
    std::string name() const;

    std::unique_ptr<Impl> impl;
    std::vector<VkImage> images;

private:
    DxgiPresenter();
};

// "<call> failed (0x<result>)".
std::string dxgi_error(const char* call, long result);

}  // namespace korvid::render::vk

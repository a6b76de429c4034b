#pragma once

// The window of a windowed run: the SDL window with its Vulkan context and surface, the chain of
// presentable images with the render pass the presenters draw in, two frame slots, the hand-over
// of window events from the main thread to the game thread, the gamepads, the player's bindings
// resolved into SDL codes, fullscreen and the display's refresh rate.
//
// The main thread creates and destroys it and pumps events into `event_queue`; while `threaded`
// is set every other operation belongs to the game thread.

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/host/aim_input.h"
#include "render/vk/context.h"
#include "render/vk/memory.h"
#include "window/input/input_poller.h"
#include "window/input/sdl_input_devices.h"
#include "window/sdl/events.h"
#include "window/sdl/gamepad.h"
#include "window/sdl/sdl.h"

namespace korvid::render::vk {

class DxgiPresenter;

// The sixteen host keys the window reports, as indexes of key_held and key_pressed.
namespace host_key = input::host_key;

// A swapchain or shared image's pixels as packed RGB, whatever the chain's byte order; false for
// a format that is not 8-bit RGBA or BGRA.
bool presentable_to_rgb(VkFormat format, const std::uint8_t* pixels, std::size_t count,
                        std::vector<std::uint8_t>& rgb);

// The window's render pass: colour cleared and stored, ending in `final_layout`, and a cleared
// depth attachment.
VkRenderPass create_window_render_pass(VkDevice device, VkFormat format, VkFormat depth_format,
                                       VkImageLayout final_layout, std::string& error);

// The input side (events, host keys, mouse, the four controllers, capture and rumble) is the
// poller's, over this window's keyboard, gamepads, focus, fullscreen and relative mouse.
class Window : public input::InputPoller {
public:
    struct EventQueue {
        std::mutex mutex;
        std::vector<sdl::Event> events;
    };

    Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Main thread, before the game thread starts: SDL, the window, the Vulkan context and
    // surface, the frame slots, the gamepads, the default bindings and the presentation chain.
    bool create(const std::string& title, int width, int height, bool validation);
    // Releases everything create made; safe to repeat and on a window never created.
    void destroy();

    // Main thread: waits up to `timeout_ms` for events and queues every pending one for `poll`,
    // then runs the requests the game thread posted.
    void pump_events(int timeout_ms);

    void refresh_gamepads();
    void set_fullscreen(bool on);
    float display_refresh_hz() const;
    // The compositor's last vertical blank and refresh period; only where the system reports it.
    static bool display_timing(std::int64_t& vblank_ns, std::int64_t& period_ns);

    // Presentation chain and frame slots.
    bool create_swapchain();
    void destroy_swapchain();
    bool recreate_swapchain();
    // Waits for the slot's previous frame, takes an image and begins the slot's commands.
    bool begin_frame(std::uint32_t& index, VkCommandBuffer& commands);
    // Records a copy of this frame's image for read_back_swapchain_image, after the caller's
    // render pass and before the present.
    void copy_out_this_frame() { copy_requested_ = true; }
    // Submits the slot's commands and presents; false asks for a new chain.
    bool end_frame(std::uint32_t index);
    // The last presented image as packed RGB, rows top to bottom; only when that frame was
    // copied out (copy_out_this_frame).
    bool read_back_swapchain_image(std::vector<std::uint8_t>& rgb, std::uint32_t& width,
                                   std::uint32_t& height);
    std::string presentation_name() const;

    // Input on the game thread: takes the queued events (or SDL's, unthreaded) and updates host
    // keys, mouse and the four controllers; false once the window should close.
    bool poll();
    void rumble(unsigned port, float strength, unsigned milliseconds) {
        InputPoller::rumble(input_devices_, port, strength, milliseconds);
    }

    sdl::Window* sdl_window = nullptr;
    VkContext context;
    VkSurfaceKHR surface = VK_NULL_HANDLE;

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{0, 0};
    std::vector<VkImage> images;
    std::vector<VkImageView> image_views;
    std::vector<VkFramebuffer> framebuffers;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    DeviceImage depth;
    VkFormat depth_format = VK_FORMAT_UNDEFINED;

    VkCommandPool command_pool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> command_buffers;
    std::vector<VkFence> fences;
    std::vector<VkSemaphore> image_available;
    std::vector<VkSemaphore> render_finished;
    std::uint32_t frame_slot = 0;
    std::uint32_t presented_image = 0;

    bool threaded = false;
    std::shared_ptr<EventQueue> event_queue;
    bool fullscreen = false;
    std::string error;
    std::vector<sdl::Gamepad*> gamepads;  // gamepad i drives controller port i
    std::vector<std::string> device_names;
    bool relative_mouse = false;
    std::uint32_t present_mode = 0;  // 0 vsync (FIFO), 1 mailbox, 2 immediate
    std::uint32_t present_path = 0;  // 2: DXGI flip model; anything else the Vulkan swapchain
    std::unique_ptr<DxgiPresenter> dxgi;

    // The surface lacked the asked-for present mode at the last chain creation.
    bool present_mode_fell_back = false;

private:
    // The poller's view of this window.
    class InputDevices final : public input::SdlInputDevices {
    public:
        explicit InputDevices(Window& window)
            : SdlInputDevices(window.gamepads, window.device_names), window_(window) {}
        bool has_window() const override { return window_.sdl_window != nullptr; }
        bool has_input_focus() const override {
            return sdl::window_has_input_focus(window_.sdl_window);
        }
        bool fullscreen() const override { return window_.fullscreen; }
        void set_fullscreen(bool on) override { window_.apply_fullscreen(on); }
        bool relative_mouse() const override { return window_.relative_mouse; }
        void set_relative_mouse(bool on) override { window_.apply_relative_mouse(on); }

    private:
        Window& window_;
    };

    bool create_vk_swapchain(std::uint32_t& image_count);
    VkPresentModeKHR choose_present_mode();
    bool create_framebuffers(std::uint32_t image_count);
    bool create_frame_slots();
    // Replaces the slot's fence with a signalled one and its semaphore with a fresh one after a
    // submission that never reached the queue.
    void renew_slot(std::uint32_t slot);
    // Fullscreen and relative mouse mode under the main-thread rule.
    void apply_fullscreen(bool on);
    void apply_relative_mouse(bool on);

    bool copy_requested_ = false;
    // The copy of a presented image and what it holds.
    HostBuffer copy_buffer_;
    bool copy_recorded_ = false;
    std::uint32_t copy_slot_ = 0;
    std::uint32_t copy_width_ = 0;
    std::uint32_t copy_height_ = 0;
    VkFormat copy_format_ = VK_FORMAT_UNDEFINED;
    InputDevices input_devices_{*this};
};

}  // namespace korvid::render::vk

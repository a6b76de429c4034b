/*
 * Brings a window and its Vulkan objects up in dependency order, tears them down again, and
 * carries work between the main thread and the game thread. Creation runs from SDL through the
 * instance, surface and frame slots to the presentation chain; a failing step leaves its text in
 * `error` and returns with the earlier objects still in the members, for `destroy` to release.
 * Events travel to the game thread through a mutex-guarded queue, while fullscreen and mouse-mode
 * requests travel back as tasks that `pump_events` runs.
 */
#include "window/vk/window.h"

#include <cstdio>
#include <utility>

#include "render/vk/check.h"
#include "window/dxgi/dxgi_presenter.h"
#include "window/sdl/vulkan.h"

namespace korvid::render::vk {

namespace {

constexpr std::uint32_t slot_count = 2;
constexpr std::uint32_t render_finished_count = 8;

bool create_semaphore(VkDevice device, VkSemaphore& semaphore, std::string& error) {
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    semaphore = VK_NULL_HANDLE;
    return checked(error, "vkCreateSemaphore", " for the window",
                   [&] { return vkCreateSemaphore(device, &info, nullptr, &semaphore); });
}

// The fence starts signalled so that the first wait on a slot, before anything was submitted with
// it, returns at once instead of blocking.
bool create_signalled_fence(VkDevice device, VkFence& fence, std::string& error) {
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    fence = VK_NULL_HANDLE;
    return checked(error, "vkCreateFence", " for the window",
                   [&] { return vkCreateFence(device, &info, nullptr, &fence); });
}

}  // namespace

Window::Window() = default;

Window::~Window() {
    destroy();
}

bool Window::create(const std::string& title, int width, int height, bool validation) {
    error.clear();
    // Missing gamepad support is not fatal. Its message is cleared so that it can't show up in a
    // later sdl::error() report.
    if (sdl::init_subsystem(sdl::init_gamepad) != 0) sdl::clear_error();
    if (sdl::init_window_video() != 0) {
        error = "SDL_Init: " + sdl::error();
        return false;
    }
    sdl_window =
        sdl::create_window(title, width, height, sdl::window_vulkan | sdl::window_resizable);
    event_queue = std::make_shared<EventQueue>();
    if (!sdl_window) {
        error = "SDL_CreateWindow: " + sdl::error();
        return false;
    }

    std::vector<std::string> names;
    if (!sdl::vulkan_instance_extensions(sdl_window, names)) {
        error = "SDL_Vulkan_GetInstanceExtensions: " + sdl::error();
        return false;
    }
    std::vector<const char*> extensions;
    // These pointers borrow the strings in `names`, which must stay alive and unchanged until
    // context.create returns.
    for (const std::string& name : names) extensions.push_back(name.c_str());
    if (!context.create(extensions, validation)) {
        error = context.error;
        return false;
    }
    if (!sdl::vulkan_create_surface(sdl_window, context.instance, surface)) {
        error = "SDL_Vulkan_CreateSurface: " + sdl::error();
        return false;
    }
    VkBool32 supported = VK_FALSE;
    // The context picked its queue family before the surface existed, so presenting from that
    // family to this surface has to be confirmed here.
    if (!checked(error, "vkGetPhysicalDeviceSurfaceSupportKHR", "", [&] {
            return vkGetPhysicalDeviceSurfaceSupportKHR(context.physical_device,
                                                        context.queue_family, surface, &supported);
        }))
        return false;
    if (!supported) {
        error = "the graphics queue cannot present to this surface";
        return false;
    }
    if (!create_frame_slots()) return false;

    refresh_gamepads();
    set_bindings(input::default_bindings());

    if (present_path == 2) {
        void* hwnd = sdl::native_window_handle(sdl_window);
        std::string message;
        // A failure here only leaves `dxgi` null: the reason goes to stderr and creation carries
        // on with the Vulkan swapchain.
        if (hwnd) dxgi = DxgiPresenter::create(context, hwnd, message);
        if (!dxgi) {
            std::fprintf(stderr, "window: not presenting through DXGI: %s\n",
                         hwnd ? message.c_str() : "no HWND");
        }
    }
    bool made = create_swapchain();
    // The second attempt happens only if DXGI was in use. What the first one built is removed
    // while the presenter still exists, and `error` is emptied so that a successful retry doesn't
    // keep the old message.
    if (!made && dxgi) {
        std::fprintf(stderr, "window: DXGI presentation failed (%s); using the Vulkan swapchain\n",
                     error.c_str());
        destroy_swapchain();
        dxgi.reset();
        error.clear();
        made = create_swapchain();
    }
    return made;
}

bool Window::create_frame_slots() {
    const VkDevice device = context.device;
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets one slot's command buffer be reset on its own while the other slot's may still be
    // executing.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = context.queue_family;
    if (!checked(error, "vkCreateCommandPool", " for the window",
                 [&] { return vkCreateCommandPool(device, &pool, nullptr, &command_pool); })) {
        command_pool = VK_NULL_HANDLE;
        return false;
    }
    command_buffers.assign(slot_count, VK_NULL_HANDLE);
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = command_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = slot_count;
    if (!checked(error, "vkAllocateCommandBuffers", " for the window", [&] {
            return vkAllocateCommandBuffers(device, &alloc, command_buffers.data());
        })) {
        command_buffers.clear();
        return false;
    }
    for (std::uint32_t i = 0; i < render_finished_count; ++i) {
        VkSemaphore semaphore;
        if (!create_semaphore(device, semaphore, error)) return false;
        render_finished.push_back(semaphore);
    }
    // Handles are stored as soon as they are made, so `destroy` can find them after a later
    // failure. If slot 1's semaphore fails, `fences` holds two entries and `image_available` one,
    // which is why the vectors are walked separately there.
    for (std::uint32_t slot = 0; slot < slot_count; ++slot) {
        VkFence fence;
        if (!create_signalled_fence(device, fence, error)) return false;
        fences.push_back(fence);
        VkSemaphore semaphore;
        if (!create_semaphore(device, semaphore, error)) return false;
        image_available.push_back(semaphore);
    }
    return true;
}

// A fence that was reset but never submitted would never signal, and a semaphore signalled by an
// acquire but never waited on can't serve another acquire; hence both are replaced. A failed
// replacement leaves a null handle, which `destroy` skips.
void Window::renew_slot(std::uint32_t slot) {
    const VkDevice device = context.device;
    std::string ignored;
    // Reported before the fence is destroyed, since the driver may give the new fence the same
    // handle value.
    context.submissions.signalled(fences[slot]);
    vkDestroyFence(device, fences[slot], nullptr);
    if (!create_signalled_fence(device, fences[slot], ignored)) fences[slot] = VK_NULL_HANDLE;
    vkDestroySemaphore(device, image_available[slot], nullptr);
    if (!create_semaphore(device, image_available[slot], ignored))
        image_available[slot] = VK_NULL_HANDLE;
}

void Window::destroy() {
    const VkDevice device = context.device;
    if (device) {
        // Vulkan objects must not be destroyed while the GPU still uses them, so the wait comes
        // before any release.
        vkDeviceWaitIdle(device);
        context.submissions.all_finished();
        destroy_swapchain();
        dxgi.reset();
        copy_buffer_.release();
        for (VkFence fence : fences)
            if (fence) vkDestroyFence(device, fence, nullptr);
        for (VkSemaphore s : image_available)
            if (s) vkDestroySemaphore(device, s, nullptr);
        for (VkSemaphore s : render_finished)
            if (s) vkDestroySemaphore(device, s, nullptr);
        // Destroying the pool also frees its command buffers, so their vector only needs clearing.
        if (command_pool) vkDestroyCommandPool(device, command_pool, nullptr);
    }
    fences.clear();
    image_available.clear();
    render_finished.clear();
    command_buffers.clear();
    command_pool = VK_NULL_HANDLE;
    // The surface has to go after the swapchain built on it and before the instance that owns it.
    if (surface && context.instance) vkDestroySurfaceKHR(context.instance, surface, nullptr);
    surface = VK_NULL_HANDLE;
    context.destroy();
    input::close_gamepads(gamepads, device_names);
    device_names.clear();
    if (sdl_window) {
        if (relative_mouse) apply_relative_mouse(false);
        aim_active = false;
        clear_mouse();
        sdl::destroy_window(sdl_window);
        sdl_window = nullptr;
        // Quitting inside the window check keeps a repeated `destroy` from dropping SDL's
        // reference-counted subsystems twice.
        sdl::quit_subsystem(sdl::init_gamepad | sdl::init_video);
    }
}

void Window::pump_events(int timeout_ms) {
    if (!event_queue) return;
    sdl::Event event;
    // The wait happens without the lock, so the game thread can take queued events meanwhile; the
    // lock is held only while the pending events are appended in order.
    if (sdl::wait_event_timeout(event, timeout_ms)) {
        std::lock_guard<std::mutex> lock(event_queue->mutex);
        event_queue->events.push_back(event);
        while (sdl::poll_event(event)) event_queue->events.push_back(event);
    }
    // Runs even when no event came, so a posted request isn't held up until the next input.
    sdl::run_main_thread_tasks();
}

void Window::refresh_gamepads() {
    input::open_gamepads(gamepads, device_names);
}

void Window::apply_fullscreen(bool on) {
    // On this direct path the flag changes only if SDL accepts the switch.
    if (!threaded || sdl::is_main_thread()) {
        if (sdl::set_window_fullscreen(sdl_window, on) == 0) fullscreen = on;
        return;
    }
    // A posted request can't report its result here, so the flag takes the requested state at
    // once. The task captures the window pointer by value and never touches this object from the
    // main thread.
    fullscreen = on;
    sdl::Window* window = sdl_window;
    sdl::post_to_main_thread([window, on] { sdl::set_window_fullscreen(window, on); });
}

void Window::apply_relative_mouse(bool on) {
    if (!threaded || sdl::is_main_thread()) {
        if (sdl::set_relative_mouse_mode(on) == 0) relative_mouse = on;
        return;
    }
    // As with fullscreen, the flag records the request before the main thread has carried it out.
    relative_mouse = on;
    sdl::post_to_main_thread([on] { sdl::set_relative_mouse_mode(on); });
}

void Window::set_fullscreen(bool on) {
    if (!sdl_window) return;
    apply_fullscreen(on);
}

float Window::display_refresh_hz() const {
    return float(sdl::display_refresh_hz(sdl_window));
}

// Both arguments stay untouched, so a caller may use them only after a true result.
bool Window::display_timing(std::int64_t&, std::int64_t&) {
    // Only the Windows compositor reports its vertical-blank times.
    return false;
}

}  // namespace korvid::render::vk

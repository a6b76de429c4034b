// Input polling: the events the main thread queued (or SDL's own queue in an unthreaded run),
// handed to the input poller with this window's devices.
#include <mutex>
#include <utility>

#include "window/vk/window.h"

namespace korvid::render::vk {

bool Window::poll() {
    std::vector<sdl::Event> events;
    if (threaded) {
        if (event_queue) {
            std::lock_guard<std::mutex> lock(event_queue->mutex);
            events = std::move(event_queue->events);
            event_queue->events.clear();
        }
    } else {
        sdl::Event event;
        while (sdl::poll_event(event)) events.push_back(event);
    }
    return update(input_devices_, events);
}

}  // namespace korvid::render::vk

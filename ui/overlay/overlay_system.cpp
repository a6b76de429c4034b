/*
 * Turns SDL's nanosecond ticks into seconds, so 2500000000 becomes 2.5, and prints library
 * messages except info and debug, returning true either way.
 */
#include "ui/overlay/overlay_system.h"

#include <cstdio>

#include "window/sdl/sdl.h"

namespace lanterix::frontend {

double OverlaySystem::elapsed_time() {
    return double(korvid::sdl::ticks_ns()) * 1e-9;
}

bool OverlaySystem::log_message(ui::LogType type, const std::string& message) {
    if (type == ui::LogType::info || type == ui::LogType::debug) return true;
    std::fprintf(stderr, "overlay: %s\n", message.c_str());
    return true;
}

}  // namespace lanterix::frontend

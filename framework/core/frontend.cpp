/*
 * Keeps the overlay and launcher functions registered by the frontend shell and forwards calls to
 * them, with a defined result when none is registered.
 */
#include "framework/core/frontend.h"

namespace lanterix::frontend {

namespace {

struct Entries {
    OverlayMaker overlay = nullptr;
    LauncherEntry launcher = nullptr;
};

Entries& entries() {
    // Built on first use, so registration from another file's static initialiser works in whatever
    // order those run.
    static Entries e;
    return e;
}

}  // namespace

Overlay::~Overlay() = default;

void set_overlay_maker(OverlayMaker maker) {
    entries().overlay = maker;
}

std::unique_ptr<Overlay> make_overlay(const OverlayConfig& config) {
    return entries().overlay ? entries().overlay(config) : nullptr;
}

void set_launcher(LauncherEntry entry) {
    entries().launcher = entry;
}

int run_launcher(const LauncherOptions& options, std::string& error) {
    if (!entries().launcher) {
        error = "no launcher is available in this build";
        return launcher_error;
    }
    return entries().launcher(options, error);
}

}  // namespace lanterix::frontend

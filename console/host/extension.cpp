/*
 * Supplies the do-nothing behaviour behind the run harness's plug-in interface, and the one list
 * that plug-ins join. The defaults decline: no option is consumed, no event taken, no overlay or
 * pause requested. The list holds raw pointers and deletes none of them, so a registered extension
 * must outlive its use.
 */
#include "console/host/extension.h"

namespace korvid::host {

Extension::~Extension() = default;
void Extension::prepare_args(std::vector<std::string>&) {}
int Extension::parse_option(int, int, char**) {
    return 0;
}
void Extension::print_usage(FILE*) {}
void Extension::on_start(System&) {}
void Extension::on_frame(System&) {}
void Extension::on_render(render::DisplayList&) {}
void Extension::on_stop(System&, const char*) {}
bool Extension::wants_overlay() {
    return false;
}
bool Extension::handle_event(const sdl::Event*) {
    return false;
}
bool Extension::overlay_visible() {
    return false;
}
bool Extension::wants_pause() {
    return false;
}
void Extension::tick_paused() {}
const uint32_t* Extension::overlay_image(unsigned, unsigned, bool*) {
    // The changed flag is left unwritten here, so a caller must not read it after a null result.
    return nullptr;
}
void Extension::draw_overlay(uint32_t*, unsigned, unsigned, unsigned, unsigned) {}

ExtensionRegistry& extensions() {
    // A function-local static so that any static initialiser may register, whatever the order.
    static ExtensionRegistry registry;
    return registry;
}

}  // namespace korvid::host

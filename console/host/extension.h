#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korvid {
class System;
namespace render {
struct DisplayList;
}
namespace sdl {
struct Event;
}
}  // namespace korvid

namespace korvid::host {

// A plug-in that the run harness calls at fixed points of a run; every operation has a neutral
// default so an extension overrides only what it uses.
class Extension {
public:
    virtual ~Extension();
    virtual const char* name() const = 0;
    // May rewrite the whole argument vector, the program name first, before any parsing.
    virtual void prepare_args(std::vector<std::string>& args);
    // Returns how many arguments from argv[index] on it consumed; 0 or less: not its option.
    virtual int parse_option(int index, int argc, char** argv);
    virtual void print_usage(FILE* out);
    virtual void on_start(System& system);
    virtual void on_frame(System& system);
    virtual void on_render(render::DisplayList& list);
    virtual void on_stop(System& system, const char* stop_reason);
    virtual bool wants_overlay();
    // A window event; true when the extension consumed it.
    virtual bool handle_event(const sdl::Event* event);
    virtual bool overlay_visible();
    virtual bool wants_pause();
    virtual void tick_paused();
    // A premultiplied RGBA image of exactly width x height pixels, or null.
    virtual const uint32_t* overlay_image(unsigned width, unsigned height, bool* changed);
    virtual void draw_overlay(uint32_t* pixels, unsigned width, unsigned height,
                              unsigned view_width, unsigned view_height);
};

using ExtensionRegistry = std::vector<Extension*>;

// The process-wide extensions in registration order; static initialisers append to it.
ExtensionRegistry& extensions();

}  // namespace korvid::host

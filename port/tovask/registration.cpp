// The game's descriptor, version and icon, registered with the framework before main runs.
// Linked into the program as an object so that the registration is never left out.
#include "framework/core/registration.h"
#include "port/tovask/icon.h"
#include "port/tovask/port_module.h"

namespace tovask {

namespace {

struct Registration {
    Registration() {
        lanterix::register_game(descriptor());
        lanterix::set_port_version("0.1.0");
        lanterix::set_embedded_icon(icon_png, icon_png_size);
    }
};

Registration registration;

}  // namespace

}  // namespace tovask

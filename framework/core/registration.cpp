/*
 * Keeps one process-wide record of the port's game descriptor, held by address, and of its
 * version, held as a copy, and builds the version text and the id from it. Until a descriptor with
 * a title or an id is registered, both texts fall back to the framework's own name.
 */
#include "framework/core/registration.h"

namespace lanterix {

namespace {

struct Registrations {
    const GameDescriptor* descriptor = nullptr;
    std::string version;
};

// Built on first use, so a port's static initialiser may run before the framework's.
Registrations& registrations() {
    static Registrations r;
    return r;
}

}  // namespace

void register_game(const GameDescriptor& descriptor) {
    registrations().descriptor = &descriptor;
}

void set_port_version(const char* version) {
    registrations().version = version ? version : "";
}

const GameDescriptor* registered_game() {
    return registrations().descriptor;
}

std::string version_text() {
    std::string text = "lanterix 0.1.0";
    const Registrations& r = registrations();
    if (r.descriptor && r.descriptor->title && r.descriptor->title[0] != '\0') {
        text += "  \xC2\xB7  ";
        text += r.descriptor->title;
        if (!r.version.empty()) text += " " + r.version;
    }
    return text;
}

std::string game_id() {
    const GameDescriptor* d = registered_game();
    return d && d->id && d->id[0] != '\0' ? d->id : "lanterix";
}

void clear_registrations() {
    // Assigning a fresh record drops descriptor and version together; the icon is kept elsewhere
    // and needs its own reset.
    registrations() = Registrations{};
    set_embedded_icon(nullptr, 0);
}

}  // namespace lanterix

#include "framework/core/registration.h"

namespace lanterix {

namespace {

struct Registrations {
    const GameDescriptor* descriptor = nullptr;
    std::string version;
    const void* icon = nullptr;
    std::size_t icon_size = 0;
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

void set_embedded_icon(const void* data, std::size_t size) {
    registrations().icon = data;
    registrations().icon_size = size;
}

const GameDescriptor* registered_game() {
    return registrations().descriptor;
}

bool embedded_icon(const void** data, std::size_t* size) {
    const Registrations& r = registrations();
    if (!r.icon || r.icon_size == 0) return false;
    *data = r.icon;
    *size = r.icon_size;
    return true;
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
    registrations() = Registrations{};
}

}  // namespace lanterix

/*
 * Keeps one pointer and size for the whole process; nothing is copied, and a later registration
 * replaces the earlier one.
 */
#include "framework/icon/embedded_icon.h"

namespace lanterix {

namespace {

const void* icon_data = nullptr;
size_t icon_size = 0;

}  // namespace

void set_embedded_icon(const void* data, size_t size) {
    icon_data = data;
    icon_size = size;
}

bool embedded_icon(const void** data, size_t* size) {
    if (!icon_data || icon_size == 0) return false;
    *data = icon_data;
    *size = icon_size;
    return true;
}

}  // namespace lanterix

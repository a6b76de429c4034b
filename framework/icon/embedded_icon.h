#pragma once

#include <cstddef>

namespace lanterix {

// Stores pointer and size of the port's PNG icon; the bytes must outlive the program's use.
void set_embedded_icon(const void* data, size_t size);
// False, writing nothing, when no icon was registered or the pointer is null or the size 0.
bool embedded_icon(const void** data, size_t* size);

}  // namespace lanterix

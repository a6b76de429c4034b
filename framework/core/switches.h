#pragma once

#include <cstdlib>

namespace lanterix {

// A switch that counts whenever the variable is present, whatever its value.
inline bool switch_present(const char* name) {
    return std::getenv(name) != nullptr;
}

// A switch that counts when the variable is set, not empty and does not start with "0".
inline bool switch_on(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0' && value[0] != '0';
}

}  // namespace lanterix

// Readers for the KORVID_ environment switches; numbers follow the C library's base-0 rules
// (decimal, 0x hexadecimal, 0 octal) and never fail.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace korvid {

// The variable's text, or null when it does not exist.
inline const char* env_text(const char* name) {
    return std::getenv(name);
}

// The variable exists, whatever its value.
inline bool env_present(const char* name) {
    return std::getenv(name) != nullptr;
}

// The variable exists, is not empty and does not begin with '0'.
inline bool env_switch(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] != '\0' && v[0] != '0';
}

// A base-0 number at the start of text (0 when none); *end, when given, is set past it.
inline uint64_t parse_number(const char* text, const char** end = nullptr) {
    char* stop = nullptr;
    uint64_t value = std::strtoull(text, &stop, 0);
    if (end) *end = stop;
    return value;
}

// The variable read as a base-0 number, or fallback when it does not exist.
inline uint64_t env_number(const char* name, uint64_t fallback = 0) {
    const char* v = std::getenv(name);
    return v ? parse_number(v) : fallback;
}

}  // namespace korvid

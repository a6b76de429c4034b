#pragma once

#include <cstddef>
#include <string>

// SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string sha1_hex(const void* data, size_t size);

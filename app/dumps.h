#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvid::mem {
class DcMemory;
}

// The --dump ADDR:LEN rows of four 32-bit words; RAM is read directly while the direct path is
// on, anything else as a guest read. A text without a colon is refused on err.
void print_memory_dump(const std::string& text, korvid::mem::DcMemory& memory, std::FILE* out,
                       std::FILE* err);

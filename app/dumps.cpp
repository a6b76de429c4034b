/*
 * Prints a range of guest memory as rows of hexadecimal words, each led by its address. The text
 * is split at the colon, and every word comes either straight from the RAM array or through the
 * guest read path.
 */
#include "app/dumps.h"

#include <cstring>

#include "console/core/dc_memory.h"
#include "guest/runtime/env.h"

namespace {

constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kLastRamWord = 0xFFFFFC;

bool in_ram_area(uint32_t address) {
    // The mask ignores the top three bits, so 0x8C010000 and 0x0C010000 both match. The last-word
    // limit keeps a four-byte copy inside the 16 MiB array.
    return (address & 0x1C000000) == 0x0C000000 && address < 0xE0000000 &&
           (address & 0xFFFFFF) <= kLastRamWord;
}

uint32_t read_word(korvid::mem::DcMemory& memory, uint32_t address) {
    if (memory.ram && in_ram_area(address)) {
        uint32_t v;
        std::memcpy(&v, memory.ram + (address & 0xFFFFFF), 4);
        return v;
    }
    return memory.read32(address);
}

}  // namespace

void print_memory_dump(const std::string& text, korvid::mem::DcMemory& memory, std::FILE* out,
                       std::FILE* err) {
    const size_t colon = text.find(':');
    // Without a colon the address would double as the length, a dump of gigabytes.
    if (colon == std::string::npos) {
        std::fprintf(err, "--dump %s: expected ADDR:LEN\n", text.c_str());
        return;
    }
    const auto address = static_cast<uint32_t>(korvid::parse_number(text.substr(0, colon).c_str()));
    const auto length = static_cast<uint32_t>(korvid::parse_number(text.c_str() + colon + 1));
    // A 64-bit offset cannot wrap when the length is near 4 GiB. A length of 20 gives one row of
    // four words and one of a single word.
    for (uint64_t offset = 0; offset < length; offset += kRowBytes) {
        std::fprintf(out, "%08x:", static_cast<uint32_t>(address + offset));
        for (uint64_t o = offset; o < offset + kRowBytes && o < length; o += 4) {
            std::fprintf(out, " %08x", read_word(memory, static_cast<uint32_t>(address + o)));
        }
        std::fputc('\n', out);
    }
}

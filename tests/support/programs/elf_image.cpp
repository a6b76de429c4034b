/*
 * Loads a whole ELF file into memory, checks its header and copies each loadable segment into a
 * buffer of its full memory size. Header fields are read through le16 and le32, which throw when a
 * field runs past the end of the data, so a cut-off program header table ends in an exception.
 */
#include "tests/support/programs/elf_image.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvid::test {
namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("truncated ELF file");
    // The top byte is widened before its shift because as an int it could reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("truncated ELF file");
    return b[at] | (b[at + 1] << 8);
}

}  // namespace

ElfImage read_elf_image(const std::string& path, std::uint16_t machine, const char* machine_name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    if (b.size() < 52 ||
        std::memcmp(b.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        b[4] != 1 || b[5] != 1)
        throw std::runtime_error(path + " is not a 32-bit little-endian ELF file");
    if (le16(b, 18) != machine)
        throw std::runtime_error(path + " is not an " + machine_name + " ELF file");
    ElfImage image;
    image.entry = le32(b, 24);
    const std::uint32_t phoff = le32(b, 28);
    const std::uint32_t phentsize = le16(b, 42), phnum = le16(b, 44);
    for (std::uint32_t i = 0; i < phnum; ++i) {
        const std::size_t ph = phoff + static_cast<std::size_t>(i) * phentsize;
        if (le32(b, ph) != 1) continue;  // PT_LOAD only
        const std::uint32_t offset = le32(b, ph + 4), vaddr = le32(b, ph + 8);
        const std::uint32_t filesz = le32(b, ph + 16), memsz = le32(b, ph + 20);
        // The sum is taken in 64 bits: an offset of 0xFFFFFFFF with a filesz of 2 would wrap to 1
        // in 32 bits and pass.
        if (filesz > memsz || offset + static_cast<std::uint64_t>(filesz) > b.size())
            throw std::runtime_error(path + ": bad segment");
        ElfSegment segment;
        segment.address = vaddr;
        // Zero filling covers what the file does not supply: filesz 0x100 with memsz 0x180 leaves
        // 0x80 zero bytes at the end.
        segment.bytes.assign(memsz, 0);
        std::memcpy(segment.bytes.data(), b.data() + offset, filesz);
        image.segments.push_back(std::move(segment));
    }
    return image;
}

}  // namespace korvid::test

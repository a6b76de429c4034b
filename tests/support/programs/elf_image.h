// The loadable part of a static 32-bit little-endian ELF program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvid::test {

struct ElfSegment {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;  // the whole memory size, zero past the file's part
};

struct ElfImage {
    std::uint32_t entry = 0;
    std::vector<ElfSegment> segments;  // PT_LOAD segments in file order
};

// Reads path, which must be an ELF file for the given machine (e_machine); throws
// std::runtime_error naming the file and the fault otherwise.
ElfImage read_elf_image(const std::string& path, std::uint16_t machine, const char* machine_name);

inline constexpr std::uint16_t elf_machine_arm = 40;
inline constexpr std::uint16_t elf_machine_sh = 42;

}  // namespace korvid::test

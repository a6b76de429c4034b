#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/disc/disc.h"

namespace korvid::gdrom::test {

// The test disc built at build time, and the files it was made from.
std::filesystem::path disc_dir();
std::filesystem::path source_dir();

std::vector<uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& data);
void write_text(const std::filesystem::path& path, const std::string& text);

// A fresh empty folder for one test.
std::filesystem::path scratch_dir(const std::string& name);

// Standard output of a shell command, and its exit status.
std::string run(const std::string& command, int* status = nullptr);

// A disc held in memory: one track of 2048-byte sectors.
class MemDisc final : public Disc {
public:
    MemDisc(uint32_t start, uint32_t sectors);
    bool read_sector(uint32_t lba, uint8_t* out) override;
    uint8_t* sector(uint32_t lba);

    std::vector<uint8_t> bytes;
};

}  // namespace korvid::gdrom::test

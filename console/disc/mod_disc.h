#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/disc/disc.h"

namespace korvid::gdrom {

struct FileSlice {
    std::string path;
    uint64_t offset = 0;  // a multiple of 2048
    uint32_t length = 0;  // 1 to 2048; the rest of the sector reads as zeros
};

// A disc whose files are replaced by mod files, the wrapped image left untouched.
class ModDisc final : public Disc {
public:
    ~ModDisc() override;
    bool read_sector(uint32_t lba, uint8_t* out) override;

    std::unique_ptr<Disc> base;
    std::map<uint32_t, std::vector<uint8_t>> patched;
    std::map<uint32_t, FileSlice> slices;
    std::map<std::string, std::FILE*> open_files;
};

// Lays the mod folders (first wins) over the image; logs one "mods: " line per mod file.
std::unique_ptr<Disc> apply_mods(std::unique_ptr<Disc> image,
                                 const std::vector<std::filesystem::path>& folders,
                                 std::string& log);

}  // namespace korvid::gdrom

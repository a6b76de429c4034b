#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/maple/device.h"

namespace korvid::maple {

// The memory card: 256 blocks of 512 bytes kept in memory and saved whole to its file after
// every block write.
class MemoryCard : public Device {
public:
    static constexpr std::uint32_t block_bytes = 512;
    static constexpr std::uint32_t blocks = 256;
    static constexpr std::uint32_t image_bytes = block_bytes * blocks;  // 131,072
    static constexpr std::uint32_t phase_bytes = 128;                   // a block write's unit
    static constexpr std::uint32_t fat_block = 254;                     // allocation table
    static constexpr std::uint32_t root_block = 255;                    // root block
    static constexpr std::uint32_t media_info_offset = 0x40;            // in the root block
    static constexpr std::uint32_t media_info_bytes = 24;

    // Results of load.
    static constexpr int load_ok = 0;
    static constexpr int load_missing = 1;
    static constexpr int load_wrong_size = 2;
    static constexpr int load_unreadable = 3;

    std::uint32_t function_code() const override { return 0x0E000000; }
    std::uint8_t handle(std::uint8_t command, const std::uint32_t* payload, std::uint32_t count,
                        std::vector<std::uint8_t>& reply) override;

    int load(const std::string& file);
    // Writes the image through a temporary file; on failure the old file stays as it was.
    bool save();
    bool save_as(const std::string& file);
    void format();
    bool is_formatted() const;

    std::uint64_t block_reads = 0;
    std::uint64_t block_writes = 0;
    std::uint64_t media_info_reads = 0;
    std::uint64_t screen_writes = 0;
    std::array<std::uint8_t, image_bytes> image{};
    std::string path;

private:
    std::uint8_t media_info(const std::uint32_t* payload, std::uint32_t count,
                            std::vector<std::uint8_t>& reply);
    std::uint8_t block_read(const std::uint32_t* payload, std::uint32_t count,
                            std::vector<std::uint8_t>& reply);
    std::uint8_t block_write(const std::uint32_t* payload, std::uint32_t count);
};

}  // namespace korvid::maple

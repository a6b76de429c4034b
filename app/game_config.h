#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A region of guest code that the game copies out of its image and runs from another address.
struct Relocation {
    std::optional<std::filesystem::path> file;  // holds the region's code instead of the boot file
    uint32_t source = 0;                        // link-space address inside the boot file
    uint32_t size = 0;
    uint32_t dest = 0;
    std::vector<uint32_t> entries;
    bool no_fold = false;
    bool overlay = false;
};

// The game's configuration file, shared with the offline translator.
struct GameConfig {
    std::filesystem::path config_dir;
    std::string id;
    std::string title;
    std::string region;
    std::string product;
    std::string sha1_1st_read;
    std::string chd_sha1;
    std::optional<std::filesystem::path> disc_image;
    std::filesystem::path binary_path;
    uint32_t load_address = 0;
    uint32_t link_address = 0;
    uint32_t entry = 0;
    std::vector<Relocation> relocations;
    std::vector<uint32_t> extra;
    std::vector<uint32_t> exclude;
    std::optional<std::filesystem::path> symbols;
    bool pointers = true;
    bool sweep = true;
    std::map<uint32_t, std::string> hle;
    std::map<uint32_t, std::string> hooks;
};

// Reads and validates the file; on failure leaves one line (path, ": ", message) in error.
bool load_game_config(const std::filesystem::path& path, GameConfig& config, std::string& error);

// The same for a text in memory whose relative paths are taken from config_dir.
bool parse_game_config(const std::string& text, const std::filesystem::path& config_dir,
                       GameConfig& config, std::string& error);

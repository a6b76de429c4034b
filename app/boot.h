#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/game_config.h"
#include "app/options.h"
#include "console/disc/disc.h"

// What the configuration, disc and boot-file stage hands to the assembly.
struct BootStage {
    GameConfig config;
    std::unique_ptr<korvid::gdrom::Disc> disc;  // the mod overlay when mods are given
    std::vector<uint8_t> boot_image;
};

// Reads the configuration, opens the disc, takes and checks the boot file and lays the mods
// over the disc. Returns -1 to go on, or the exit code (2, or 3 for another release).
int prepare_boot(const RunSettings& settings, BootStage& out);

// The whole content of a regular file; false for anything else (a directory, nothing at all).
bool read_whole_file(const std::filesystem::path& path, std::vector<uint8_t>& out);

// The boot file's digest against the configured one; empty accepts any, case does not matter.
bool digest_matches(const std::string& computed, const std::string& configured);

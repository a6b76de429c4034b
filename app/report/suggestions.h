#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "app/game_config.h"
#include "console/core/system.h"

// The [functions] fragment: every untranslated call target inside the boot image, written in
// the link address's alias with its call count, leaving out those already in extra. Empty
// when nothing is left to suggest.
std::string suggest_call_targets(const korvid::System& system, std::uint32_t link_address,
                                 std::uint64_t image_size, std::span<const std::uint32_t> extra);

// The [[relocations]] blocks for stretches of low RAM below the load offset (and the first
// 64 KB) that reproduce 48 or more image bytes; ram is the 16 MB main RAM, ip_bin the copy of
// RAM 0x8000-0xFFFF taken right after the BIOS boot. Empty when nothing is found.
std::string suggest_relocations(const std::uint8_t* ram, std::span<const std::uint8_t> image,
                                std::uint32_t link_address, std::uint32_t load_address,
                                std::span<const std::uint8_t> ip_bin,
                                std::span<const Relocation> relocations);

// Prints the fragments and, when config_path is not empty, writes them as the configuration
// file to paste from; a file that cannot be written is reported on err and changes nothing
// else.
void write_suggestions(const char* program, const char* stop_reason, const std::string& config_path,
                       const std::string& relocations, const std::string& call_targets,
                       std::FILE* out = stdout, std::FILE* err = stderr);

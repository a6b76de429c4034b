#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvid::render {

// One square level of a mip chain: size x size RGBA pixels.
struct MipLevelView {
    std::uint32_t size = 0;
    const std::uint32_t* pixels = nullptr;
};

// The KORVID_DUMP_MIPS debugging aid: writes the mip chains of the first 64 mipmapped textures
// decoded in a run into the folder the variable names, as "<address>_l<level>_<size>.png".
class MipDumper {
public:
    static constexpr unsigned max_textures = 64;

    // The folder from KORVID_DUMP_MIPS; empty (off) when it is unset or empty.
    static MipDumper from_environment();

    bool enabled() const { return !dir.empty() && textures < max_textures; }

    // Writes the top level (width x height) and the further levels `levels` (level 1 first).
    // Does nothing once 64 textures were written or when off; write failures are not reported.
    void write(std::uint32_t address, std::uint32_t width, std::uint32_t height,
               const std::uint32_t* top, const std::vector<MipLevelView>& levels);

    std::filesystem::path dir;
    unsigned textures = 0;
};

}  // namespace korvid::render

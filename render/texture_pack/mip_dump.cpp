/*
 * Writes a decoded texture's mip chain as one PNG per level while dumping is on. The top level may
 * be any width by height, but further levels are square, so their single size serves as both.
 */
#include "render/texture_pack/mip_dump.h"

#include <cstdio>
#include <cstdlib>

#include "png/png.h"

namespace korvid::render {

MipDumper MipDumper::from_environment() {
    MipDumper dumper;
    if (const char* dir = std::getenv("KORVID_DUMP_MIPS"); dir && *dir) dumper.dir = dir;
    return dumper;
}

void MipDumper::write(std::uint32_t address, std::uint32_t width, std::uint32_t height,
                      const std::uint32_t* top, const std::vector<MipLevelView>& levels) {
    if (!enabled() || !top) return;
    // Counted once per chain and before the files are written, so a failed write still uses up one
    // of the allowed textures.
    ++textures;
    char name[64];
    std::snprintf(name, sizeof name, "%06x_l0_%u.png", address, width);
    png_write_rgba(dir / name, top, width, height);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (!levels[i].pixels) continue;
        std::snprintf(name, sizeof name, "%06x_l%zu_%u.png", address, i + 1, levels[i].size);
        png_write_rgba(dir / name, levels[i].pixels, levels[i].size, levels[i].size);
    }
}

}  // namespace korvid::render

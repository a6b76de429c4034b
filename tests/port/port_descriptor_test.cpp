#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/core/game_descriptor.h"
#include "png/png.h"
#include "port/tovask/icon.h"
#include "port/tovask/port_module.h"
#include "port/tovask/title_preset.h"
#include "tests/support/console/test_system.h"

namespace {

TEST(PortDescriptor, TheGamesValues) {
    const lanterix::GameDescriptor& d = tovask::descriptor();
    EXPECT_STREQ(d.id, "tovask");
    EXPECT_STREQ(d.title, "Tovask");
    EXPECT_EQ(d.players, 4);
    EXPECT_FALSE(d.mods);
    EXPECT_TRUE(d.independent_aim);
    EXPECT_EQ(d.apply_aspect, &tovask::apply_aspect);
    EXPECT_TRUE(d.render_aspect);
    EXPECT_EQ(d.max_aspect, 3.5555556f);
    EXPECT_TRUE(d.hud.enabled);
    EXPECT_EQ(d.hud.min_same_depth, 2u);
    EXPECT_EQ(d.hud.near_depth, 1000.0f);
    EXPECT_EQ(d.hud.max_width, 600.0f);
    EXPECT_FALSE(d.hud.polygons);
    EXPECT_EQ(d.hud.max_area, 0.6f);
    EXPECT_EQ(d.on_frame, &tovask::on_frame);
    EXPECT_EQ(d.on_start, &tovask::on_start);
}

// The console's memory map takes the game's two addresses to the same RAM as the area-3 ones.
TEST(PortDescriptor, AspectThroughTheConsolesMemory) {
    korvid::System& system = korvid::test::test_system();
    tovask::aspect_state() = {};
    system.memory.write32(0x0C017C58, 0x3ACCCCCD);
    system.memory.write32(0x0C017F20, 0x3ACCCCCD);
    tovask::apply_aspect(system, 1.7777778f);
    EXPECT_EQ(system.memory.read32(0x8C017C58), 0x3A99999Au);
    EXPECT_EQ(system.memory.read32(0x0C017F20), 0x3A99999Au);
}

TEST(PortPreset, EveryControlOnceThenTheSecondSlots) {
    std::set<std::uint32_t> primary, second;
    for (const tovask::PresetSlot& s : tovask::title_preset) {
        EXPECT_TRUE((s.second ? second : primary).insert(s.control).second) << s.name;
        EXPECT_TRUE(s.kind == tovask::preset_key || s.kind == tovask::preset_mouse) << s.name;
    }
    EXPECT_EQ(primary.size(), 15u);
    EXPECT_EQ(second, (std::set<std::uint32_t>{10, 11, 12, 13, 14}));
    auto find = [](std::uint32_t control, bool in_second) {
        for (const tovask::PresetSlot& s : tovask::title_preset) {
            if (s.control == control && s.second == in_second) {
                return std::to_string(s.kind) + ":" + s.name;
            }
        }
        return std::string();
    };
    EXPECT_EQ(find(2, false), "4:left") << "x fires on the left mouse button";
    EXPECT_EQ(find(9, false), "4:right");
    EXPECT_EQ(find(10, false), "1:E");
    EXPECT_EQ(find(10, true), "1:Right Ctrl");
    EXPECT_EQ(find(11, false), "1:W");
    EXPECT_EQ(find(14, true), "1:Right");
}

TEST(PortIcon, A256SquareRgbaPng) {
    PngImage image;
    std::string error;
    ASSERT_TRUE(png_decode_rgba(tovask::icon_png, tovask::icon_png_size, image, &error)) << error;
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    EXPECT_EQ(image.pixels[0] >> 24, 0u) << "rounded corners are clear";
    EXPECT_EQ(image.pixels[128 * 256 + 128] >> 24, 255u);
}

}  // namespace

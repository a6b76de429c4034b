/*
 * Pins what the port hands to the framework and the player: the descriptor's values, the aspect
 * change in console memory, the keyboard and mouse layout, and the icon. The descriptor, layout
 * and icon tests stand alone, while the aspect test works on a system and an aspect state reached
 * by reference, so it sets up both before its call.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/core/game_descriptor.h"
#include "png/png.h"
#include "port/tovask/icon.h"
#include "port/tovask/port_module.h"
#include "port/tovask/title_bindings.h"
#include "window/input/bindings.h"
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
    // 32:9 as a float.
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
    // Cleared so that nothing kept from an earlier call can affect this one.
    tovask::aspect_state() = {};
    system.memory.write32(0x0C017C58, 0x3ACCCCCD);
    system.memory.write32(0x0C017F20, 0x3ACCCCCD);
    tovask::apply_aspect(system, 1.7777778f);
    // As floats, the words go from 0.0015625 to 0.001171875. The factor 0.75 is 4:3 divided by
    // 16:9.
    EXPECT_EQ(system.memory.read32(0x8C017C58), 0x3A99999Au);
    EXPECT_EQ(system.memory.read32(0x0C017F20), 0x3A99999Au);
}

TEST(PortPreset, TheGamesKeyboardAndMouseLayoutReplacesBothTables) {
    using korvid::input::PadControl;
    korvid::input::BindingTable primary, second;
    // Both tables start full of bindings the preset does not use, with direction -1 in the second,
    // so a slot it failed to overwrite or clear would show.
    for (int i = 0; i < korvid::input::pad_control_count; ++i) {
        primary[PadControl(i)] = {korvid::input::BindingKind::button, "a", 1};
        second[PadControl(i)] = {korvid::input::BindingKind::axis, "lefty", -1};
    }
    ASSERT_EQ(tovask::descriptor().bindings_preset, &title_bindings);
    title_bindings(primary, second);

    // Control by control in file order: the first slot, then the second ("" for an empty slot).
    const char* const expected[][2] = {
        {"key:Space", ""},      {"key:Left Shift", ""}, {"mouse:left", ""},
        {"key:Q", ""},          {"key:Return", ""},     {"key:Up", ""},
        {"key:Down", ""},       {"key:Left", ""},       {"key:Right", ""},
        {"mouse:right", ""},    {"key:E", "key:Right Ctrl"},
        {"key:W", "key:Up"},    {"key:S", "key:Down"},  {"key:A", "key:Left"},
        {"key:D", "key:Right"},
    };
    // The loop indexes expected by control number, so a new control needs a row at its place in
    // the enum.
    for (int i = 0; i < korvid::input::pad_control_count; ++i) {
        const char* control = korvid::input::control_key(PadControl(i));
        EXPECT_EQ(korvid::input::binding_to_text(primary[PadControl(i)]), expected[i][0]) << control;
        EXPECT_EQ(korvid::input::binding_to_text(second[PadControl(i)]), expected[i][1]) << control;
        EXPECT_EQ(primary[PadControl(i)].direction, 1) << control;
        EXPECT_EQ(second[PadControl(i)].direction, 1) << control;
    }
}

TEST(PortIcon, A256SquareRgbaPng) {
    PngImage image;
    std::string error;
    ASSERT_TRUE(png_decode_rgba(tovask::icon_png, tovask::icon_png_size, image, &error)) << error;
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    // Alpha is the top byte of a pixel. Pixel 0 is the top left corner, and 128 * 256 + 128 is the
    // centre.
    EXPECT_EQ(image.pixels[0] >> 24, 0u) << "rounded corners are clear";
    EXPECT_EQ(image.pixels[128 * 256 + 128] >> 24, 255u);
}

}  // namespace

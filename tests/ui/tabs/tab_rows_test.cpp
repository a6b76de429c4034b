// The Graphics, Sound and Mods tabs' rows: which rows, which choices are selected and enabled,
// and the texts that follow the game's descriptor and the pending edits.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files/scratch.h"
#include "tests/ui/tabs/tabs_fixture.h"
#include "ui/menu/markup.h"
#include "ui/shell/utf8_path.h"

namespace lanterix::frontend::test {
namespace {

// These tests ask the menu for a tab's markup as one string and compare pieces of it, so they
// depend on exact ids, classes and attribute order. Row texts are read apart from that, through
// descriptions() keyed by row id, after the tab has been built. What a game supports reaches the
// menu through a descriptor and what the player stored through settings text, and each test varies
// one or both. The empty function only gives the descriptor an aspect callback; no test calls it
// itself.
void widen(korvid::System&, float) {}

// A descriptor shaped like this port's: a widening view, a render target that follows it, a
// widest aspect of 32:9 and a HUD correction.
GameDescriptor widening() {
    GameDescriptor d;
    d.apply_aspect = widen;
    d.render_aspect = true;
    d.max_aspect = 3.5555556f;
    d.hud.enabled = true;
    return d;
}

// A plain substring search: a match proves the piece occurs, not where or how often. Tests of
// order or count call find themselves.
bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

TEST(GraphicsTab, FollowsTheDescriptorAndThePendingAspect) {
    // The fixture takes the descriptor by pointer, so it is declared before the menu and outlives
    // it.
    const GameDescriptor d = widening();
    TabsMenu t(&d, MenuUi::launcher_mode, "scale = 2\n");
    std::string page = t.menu->graphics_tab();
    // Expanded is the default aspect of a widening game, and the HUD layout is offered.
    EXPECT_TRUE(has(page, "<div id=\"o-aspect-expanded\" class=\"opt sel focusable\" "
                          "act=\"set:aspect=expanded\">Expanded</div>"));
    EXPECT_TRUE(has(page, "<div id=\"o-hud_layout-edges\" class=\"opt sel focusable\" "
                          "act=\"set:hud_layout=edges\">Expanded</div>"));
    // Scale 2 gives 2 x 480 = 960 lines, and 960 x 16 / 9 = 1706.67 is shown rounded as 1707.
    EXPECT_TRUE(has(t.menu->descriptions().at("r-scale").text,
                    "Now: 2\u00D7  \u2014  1707\u00D7960 at 16:9; the width follows the window"));

    // This changes only the pending value. The page is a copy of the earlier markup, so it has to
    // be built again to show the effect.
    t.menu->set_setting("aspect", "original");
    page = t.menu->graphics_tab();
    EXPECT_TRUE(has(page, "<div id=\"o-hud_layout-center\" class=\"opt off\" act=\"\">Original</div>"));
    // The disabled box keeps its sel class: the original aspect blocks the HUD choice without
    // changing what was chosen.
    EXPECT_TRUE(has(page, "<div id=\"o-hud_layout-edges\" class=\"opt sel off\" act=\"\">Expanded</div>"));
    const std::string text = t.menu->descriptions().at("r-scale").text;
    const std::string end = "Now: 2\u00D7  \u2014  1280\u00D7960";
    // The tail is compared because the text has to stop after the size: 960 x 4 / 3 = 1280, with
    // no "at 16:9" behind it. The length is tested first so that the subtraction cannot wrap below
    // zero.
    EXPECT_TRUE(text.size() >= end.size() && text.substr(text.size() - end.size()) == end)
        << text;
}

TEST(GraphicsTab, AGameWithoutAWideViewOffersOnlyTheOriginalPicture) {
    GameDescriptor d;
    // Stored values need not match a choice literally: 12 is expected to select the 8x box and
    // "yes" the true box.
    TabsMenu t(&d, MenuUi::launcher_mode, "scale = 12\nfullscreen = yes\n");
    const std::string page = t.menu->graphics_tab();
    EXPECT_TRUE(has(page, "<div id=\"o-aspect-original\" class=\"opt sel focusable\""));
    EXPECT_TRUE(has(page, "<div id=\"o-aspect-expanded\" class=\"opt off\" act=\"\">"));
    EXPECT_TRUE(has(page, "<div id=\"o-scale-8\" class=\"opt sel focusable\" act=\"set:scale=8\">8x</div>"));
    EXPECT_TRUE(has(page, "<div id=\"o-fullscreen-true\" class=\"opt sel focusable\""));
    // The expanded aspect stays visible as a disabled box, but the HUD row is left out altogether.
    EXPECT_FALSE(has(page, "r-hud_layout"));
    EXPECT_EQ(t.menu->descriptions().at("r-aspect").text,
              "This port shows the original 4:3 picture only.");
    EXPECT_FALSE(has(t.menu->descriptions().at("r-scale").text, "16:9"));

    // The fixture's default descriptor is null, and the tab still has to build without one.
    TabsMenu bare;
    EXPECT_FALSE(has(bare.menu->graphics_tab(), "r-hud_layout"));
}

TEST(GraphicsTab, OnlyLatencyWaitsForTheNextStartInGame) {
    const GameDescriptor d = widening();
    TabsMenu t(&d, MenuUi::in_game_mode);
    const std::string page = t.menu->graphics_tab();
    const std::string badge = "<span class=\"badge\">Next start</span>";
    // Occurrences are counted because has() would also pass with several. Each search starts one
    // past the last hit, so the loop moves on and ends.
    size_t badges = 0;
    for (size_t at = page.find(badge); at != std::string::npos; at = page.find(badge, at + 1)) {
        ++badges;
    }
    EXPECT_EQ(badges, 1u);
    // With exactly one badge on the page, finding it right behind this label shows that no other
    // row carries it.
    EXPECT_TRUE(has(page, "Latency" + badge));
    EXPECT_FALSE(t.menu->descriptions().at("r-latency").live);
}

TEST(SoundTab, ShowsTheVolumeSliderAndTheClipChoice) {
    // 150 is above the range and is expected to show as 100 %. "loud" names neither clip choice,
    // so neither box below has the sel class.
    TabsMenu t(nullptr, MenuUi::launcher_mode, "volume = 150\nclip = loud\n");
    const std::string page = t.menu->sound_tab();
    // The whole tab is compared, so a change in row order or in any attribute fails here.
    EXPECT_EQ(page,
              "<div id=\"r-volume\" class=\"prow focusable\" act=\"slider:volume\"><div "
              "class=\"plabel\">Master volume</div><div class=\"pvalue\"><div class=\"slider\" "
              "id=\"volume-slider\"><div class=\"track\"><div class=\"fill\" style=\"width: "
              "100%;\"></div></div></div><span class=\"slider-val\">100 %</span></div><span "
              "class=\"pend\"></span></div>"
              "<div id=\"r-clip\" class=\"orow\"><div class=\"oname\">Loud sounds<span "
              "class=\"pend\"></span></div><div class=\"oopts\"><div id=\"o-clip-hard\" "
              "class=\"opt focusable\" act=\"set:clip=hard\">Original</div><div "
              "id=\"o-clip-soft\" class=\"opt focusable\" act=\"set:clip=soft\">Softened</div>"
              "</div></div>");
    EXPECT_TRUE(t.menu->descriptions().at("r-volume").live);
    EXPECT_TRUE(t.menu->descriptions().at("r-clip").live);

    // A negative volume ends at the bottom of the range, where the label reads Off instead of a
    // percentage.
    TabsMenu low(nullptr, MenuUi::in_game_mode, "volume = -5\n");
    EXPECT_TRUE(has(low.menu->sound_tab(), "<span class=\"slider-val\">Off</span>"));
    EXPECT_FALSE(has(low.menu->sound_tab(), "badge"));
}

TEST(ModsTab, ListsTheModsInLoadOrderWithTheirArrows) {
    TabsMenu t(nullptr, MenuUi::in_game_mode, "mods = beta\ntexture_pack = off\n");
    // The folders are made after the menu exists, so the list has to come from reading the disk no
    // earlier than the tab's first build.
    const std::filesystem::path mods = t.dir.path() / "mods";
    for (const char* name : {"zeta", "Alpha", "beta", "My mod!"}) {
        std::filesystem::create_directories(mods / name);
    }
    const std::string page = t.menu->mods_tab();
    const size_t beta = page.find("id=\"m-beta\""), alpha = page.find("id=\"m-Alpha\""),
                 zeta = page.find("id=\"m-zeta\"");
    ASSERT_NE(beta, std::string::npos);
    // Alpha would sort before beta by name, but beta is the enabled mod and leads; the others
    // follow by name.
    EXPECT_LT(beta, alpha);
    EXPECT_LT(alpha, zeta);
    EXPECT_TRUE(has(page, "<span class=\"mod-order\">1</span><div id=\"m-beta\" class=\"prow "
                          "focusable\" act=\"mod:beta\"><div class=\"plabel\">beta<span "
                          "class=\"badge\">Next start</span></div><div class=\"pvalue\"><span "
                          "class=\"switch-label\">On</span><span class=\"switch on\"><span "
                          "class=\"knob\"></span></span></div></div>"));
    // The first entry has no way up, and the next one is off, so no way down either.
    EXPECT_TRUE(has(page, "<div id=\"mu-beta\" class=\"mini off\" act=\"\">\u25B2</div>"));
    EXPECT_TRUE(has(page, "<div id=\"md-beta\" class=\"mini off\" act=\"\">\u25BC</div>"));
    // The id replaces the space and the exclamation mark with underscores, while the action keeps
    // the folder's name unchanged.
    EXPECT_TRUE(has(page, "id=\"m-My_mod_\""));
    EXPECT_TRUE(has(page, "act=\"mod:My mod!\""));
    EXPECT_TRUE(has(page, "id=\"mu-My_mod_\""));
    EXPECT_FALSE(t.menu->descriptions().at("m-beta").live);
    // An "off" pack still names the default folder.
    EXPECT_TRUE(has(t.menu->descriptions().at("r-texture_pack").text,
                    escape(utf8_of(t.dir.path() / "textures"))));
    EXPECT_TRUE(has(page, "<div id=\"o-texture_pack-false\" class=\"opt sel focusable\""));
}

TEST(ModsTab, AnEmptyFolderSaysSo) {
    // Neither the test nor the fixture creates a mods folder, so this covers a missing folder too.
    TabsMenu t;
    const std::string page = t.menu->mods_tab();
    EXPECT_TRUE(has(page, "<div class=\"psection\">Mods</div><div class=\"pnote\">No mods "
                          "installed.</div><div id=\"r-openmods\""));
    EXPECT_FALSE(has(page, "badge"));
}

TEST(ModsTab, TwoEnabledModsCanMoveTowardEachOther) {
    // The stored order runs against the alphabet, so the arrows below can only be right if they
    // follow the stored list.
    TabsMenu t(nullptr, MenuUi::launcher_mode, "mods = b,a\n");
    std::filesystem::create_directories(t.dir.path() / "mods" / "a");
    std::filesystem::create_directories(t.dir.path() / "mods" / "b");
    const std::string page = t.menu->mods_tab();
    EXPECT_TRUE(has(page, "<div id=\"md-b\" class=\"mini focusable\" act=\"moddown:b\">"));
    EXPECT_TRUE(has(page, "<div id=\"mu-a\" class=\"mini focusable\" act=\"modup:a\">"));
    // The first mod has nowhere to go up and the last nowhere to go down, so both outer arrows are
    // disabled.
    EXPECT_TRUE(has(page, "<div id=\"mu-b\" class=\"mini off\" act=\"\">"));
    EXPECT_TRUE(has(page, "<div id=\"md-a\" class=\"mini off\" act=\"\">"));
}

}  // namespace
}  // namespace lanterix::frontend::test

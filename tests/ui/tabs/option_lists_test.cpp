// The option lists the menu steps settings through, the resolution text, and the mods folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "ui/menu/mods_folder.h"
#include "ui/menu/option_lists.h"

namespace lanterix::frontend {
namespace {

// Keeps only the stored values, in order, so that a list can be compared in one line; the few
// labels that matter are checked by themselves.
std::vector<std::string> values(const std::vector<MenuUi::Option>& options) {
    std::vector<std::string> out;
    for (const auto& option : options) out.push_back(option.value);
    return out;
}

struct LabelRow {
    const char* name;
    int multiplier;
    float aspect;
    bool widen;
    const char* label;
};

void PrintTo(const LabelRow& row, std::ostream* out) {
    *out << row.name;
}

class ResolutionLabel : public testing::TestWithParam<LabelRow> {};

// The size is 480 lines times the multiplier, and the width follows from the aspect only when
// widening is on.
TEST_P(ResolutionLabel, GivesTheMultiplierAndTheDrawnSize) {
    const LabelRow& row = GetParam();
    EXPECT_EQ(resolution_label(row.multiplier, row.aspect, row.widen), row.label);
}

// The multiplier is held between 1 and 8. Widths are rounded at the very end: 960 lines at 16:9
// are 1706.67, shown as 1707, where doubling a rounded 853 would give 1706. At 1.34 the width
// stays 640 and not 643, so a tiny excess over 4:3 does not count as wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolutionLabel,
    testing::Values(
        LabelRow{"2x at 4:3", 2, 1.3333334f, false, "2\u00D7  \u2014  1280\u00D7960"},
        LabelRow{"2x widened to 16:9", 2, 1.7777778f, true, "2\u00D7  \u2014  1707\u00D7960"},
        LabelRow{"3x at 16:9 not widened", 3, 1.7777778f, false,
                 "3\u00D7  \u2014  1920\u00D71440"},
        LabelRow{"0 counts as 1", 0, 1.3333334f, false, "1\u00D7  \u2014  640\u00D7480"},
        LabelRow{"12 counts as 8", 12, 1.3333334f, false, "8\u00D7  \u2014  5120\u00D73840"},
        LabelRow{"a hair over 4:3 is not widened", 1, 1.34f, true,
                 "1\u00D7  \u2014  640\u00D7480"},
        LabelRow{"32:9 widened", 1, 3.5555556f, true, "1\u00D7  \u2014  1707\u00D7480"}),
    korvid::test::RowName());

// A choice is offered when its aspect is no wider than the widest one given, so 2.0 stops at 16:9
// and 2.3333 just admits 21:9. Without widening only 4:3 is left, whatever the width.
TEST(AspectOptions, OfferTheWideChoicesThatFitTheWidestAspect) {
    EXPECT_EQ(values(aspect_options(false, 3.5555556f)), (std::vector<std::string>{"4:3"}));
    EXPECT_EQ(values(aspect_options(true, 1.78f)), (std::vector<std::string>{"4:3", "16:9"}));
    EXPECT_EQ(values(aspect_options(true, 2.0f)), (std::vector<std::string>{"4:3", "16:9"}));
    EXPECT_EQ(values(aspect_options(true, 2.3333333f)),
              (std::vector<std::string>{"4:3", "16:9", "21:9"}));
    EXPECT_EQ(values(aspect_options(true, 3.5555556f)),
              (std::vector<std::string>{"4:3", "16:9", "21:9", "32:9"}));
    EXPECT_EQ(aspect_options(false, 0).front().label, "4:3  (original)");
}

// A value that is not in the list is treated as the first entry, so a step forward from it lands
// on the second: "120" here and "letterbox" below. An empty list returns the value it was given.
TEST(CycleOption, StepsWithWrapAroundFromTheCurrentValue) {
    const auto rates = frame_rate_options();
    EXPECT_EQ(values(rates), (std::vector<std::string>{"auto", "120", "60"}));
    EXPECT_EQ(rates[2].label, "60  (original)");
    EXPECT_EQ(cycle_option(rates, "120", -1), "auto");
    EXPECT_EQ(cycle_option(rates, "auto", -1), "60");
    EXPECT_EQ(cycle_option(rates, "60", +1), "auto");
    EXPECT_EQ(cycle_option(rates, "not listed", +1), "120");
    EXPECT_EQ(cycle_option({}, "kept", +1), "kept");
    const auto fits = fit_options();
    EXPECT_EQ(values(fits), (std::vector<std::string>{"crop", "letterbox", "stretch"}));
    EXPECT_EQ(fits[0].label, "Crop  (no bars)");
    EXPECT_EQ(cycle_option(fits, "bogus", +1), "letterbox");
}

// Byte order puts capitals before small letters. The folders are created in another order, so the
// result cannot simply be that of creation.
TEST(ModsFolder, ListsEnabledModsInTheirOrderThenTheOthersInByteOrder) {
    korvid::test::ScratchDir dir("mods");
    for (const char* name : {"zeta", "Alpha", "beta"}) {
        std::filesystem::create_directory(dir.path() / name);
    }
    // A plain file in the folder must not be listed as a mod.
    korvid::test::write_text(dir.path() / "readme.txt", "not a mod");
    const auto mods = scan_mods(dir.path(), "beta");
    ASSERT_EQ(mods.size(), 3u);
    EXPECT_EQ(mods[0].name, "beta");
    EXPECT_TRUE(mods[0].enabled);
    EXPECT_EQ(mods[1].name, "Alpha");
    EXPECT_FALSE(mods[1].enabled);
    EXPECT_EQ(mods[2].name, "zeta");
    EXPECT_FALSE(mods[2].enabled);
    // Joining writes back only the enabled names.
    EXPECT_EQ(join_mods(mods), "beta");
}

// The setting may hold spaces, repeats and names whose folder is gone. What is left keeps its
// first place and is joined again without spaces. A missing mods folder gives an empty list.
TEST(ModsFolder, DropsDuplicatesAndVanishedMods) {
    korvid::test::ScratchDir dir("mods");
    std::filesystem::create_directory(dir.path() / "beta");
    std::filesystem::create_directory(dir.path() / "zeta");
    const auto mods = scan_mods(dir.path(), "beta, zeta ,beta,gone");
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_TRUE(mods[0].enabled && mods[1].enabled);
    EXPECT_EQ(join_mods(mods), "beta,zeta");
    EXPECT_TRUE(scan_mods(dir.path() / "missing", "beta").empty());
}

// The real folder lies outside the scanned one, so the single entry can only come from the link,
// and it bears the link's name.
TEST(ModsFolder, FollowsLinksToFolders) {
    korvid::test::ScratchDir dir("mods");
    std::filesystem::create_directory(dir.path() / "real");
    std::filesystem::create_directory(dir.path() / "mods");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "mods" / "linked");
    const auto mods = scan_mods(dir.path() / "mods", "");
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0].name, "linked");
}

// Tabs are trimmed like spaces, and a text of nothing but separators gives no pieces.
TEST(SplitList, TrimsAndDropsEmptyPieces) {
    EXPECT_EQ(split_list("a, b,,c ,"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(split_list(" \t,"), std::vector<std::string>{});
    EXPECT_EQ(split_list("one"), std::vector<std::string>{"one"});
}

// The words for "off" are matched by exact case, so "Off" is taken for a folder name. Such a name
// is returned as it is, without the base put before it.
TEST(TexturesDir, NamesTheDefaultFolderForAnOffPack) {
    const std::filesystem::path base = "/base";
    for (const char* off : {"", "off", "none", "false"}) {
        EXPECT_EQ(textures_dir(off, base), base / "textures") << off;
    }
    EXPECT_EQ(textures_dir("/packs/mine", base), std::filesystem::path("/packs/mine"));
    EXPECT_EQ(textures_dir("Off", base), std::filesystem::path("Off"));
}

}  // namespace
}  // namespace lanterix::frontend

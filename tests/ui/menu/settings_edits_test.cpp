// Pending settings over the store: reading through the edits, dropping an edit that equals the
// saved value, applying into the file; the texture pack's toggle and the widened-picture test.
#include "ui/menu/settings_edits.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {
namespace {

// A stored empty string counts as a value: "empty" reads back as "" and only the absent key yields
// the fallback "x". Setting an edit hides the stored "crop" from reads through the edits but
// leaves the store itself as it was.
TEST(SettingsEdits, ReadsThePendingValueThenTheStoreThenTheDefault) {
    SettingsStore store;
    store.set("fit", "crop");
    store.set("empty", "");
    SettingsEdits edits(&store);
    EXPECT_EQ(edits.get("fit", "x"), "crop");
    EXPECT_EQ(edits.get("empty", "x"), "");
    EXPECT_EQ(edits.get("absent", "x"), "x");
    edits.set("fit", "stretch");
    EXPECT_EQ(edits.get("fit", "x"), "stretch");
    EXPECT_EQ(store.get("fit"), "crop");
}

// The comparison with the saved value is made per key at each set. Putting "fit" back to "crop"
// drops that edit alone, and has_pending stays true until "fps" is back at "auto" as well.
TEST(SettingsEdits, AnEditBackToTheSavedValueIsDropped) {
    SettingsStore store;
    store.set("fit", "crop");
    store.set("fps", "auto");
    SettingsEdits edits(&store);
    edits.set("fit", "stretch");
    edits.set("fps", "60");
    EXPECT_TRUE(edits.is_pending("fit"));
    edits.set("fit", "crop");
    EXPECT_FALSE(edits.is_pending("fit"));
    EXPECT_TRUE(edits.has_pending());
    edits.set("fps", "auto");
    EXPECT_FALSE(edits.has_pending());
}

// Absent and empty are different states. An edit is dropped only when the store holds the key with
// an equal value, so "" over a missing key has to be kept.
TEST(SettingsEdits, AKeyTheStoreLacksIsPendingEvenWhenEmpty) {
    SettingsStore store;
    SettingsEdits edits(&store);
    edits.set("texture_pack", "");
    EXPECT_TRUE(edits.is_pending("texture_pack"));
    EXPECT_EQ(edits.edits().at("texture_pack"), "");
}

// An expected value of -5 means the text was refused, because the test passes -5 as the fallback.
struct IntCase {
    const char* name;
    const char* text;
    int expected;
};

void PrintTo(const IntCase& row, std::ostream* out) {
    *out << row.name;
}

class SettingsEditsInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(SettingsEditsInt, ParsesTheWholeTextWithItsBase) {
    SettingsStore store;
    SettingsEdits edits(&store);
    // The text goes in as a pending edit over an empty store, so the number is parsed from the
    // edit and no saved value can stand in for it.
    edits.set("n", GetParam().text);
    EXPECT_EQ(edits.get_int("n", -5), GetParam().expected);
}

// The prefix picks the base: "0x10" is 16 and "010" is 8. The whole text must be used up, so "08"
// fails because 8 is no octal digit, and "42 " fails on its last blank although leading blanks
// pass. Numbers out of range clamp to the int limits and don't fall back, even past 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsEditsInt,
    ::testing::Values(IntCase{"hexadecimal", "0x10", 16}, IntCase{"octal", "010", 8},
                      IntCase{"decimal", "42", 42},
                      IntCase{"leading blanks and a sign", "  -7", -7},
                      IntCase{"plus sign", "+5", 5}, IntCase{"trailing letters", "12abc", -5},
                      IntCase{"trailing blank", "42 ", -5}, IntCase{"empty", "", -5},
                      IntCase{"not octal", "08", -5}, IntCase{"prefix only", "0x", -5},
                      IntCase{"too large saturates", "99999999999", INT_MAX},
                      IntCase{"too small saturates", "-99999999999", INT_MIN},
                      IntCase{"past 64 bits negative", "-999999999999999999999999", INT_MIN}),
    korvid::test::RowName{});

TEST(SettingsEdits, BooleansAreExactWords) {
    SettingsStore store;
    SettingsEdits edits(&store);
    // Each word is read with the opposite value as the fallback, so a word that wasn't recognised
    // would show up as a failure.
    for (const char* yes : {"1", "on", "yes", "true"}) {
        edits.set("b", yes);
        EXPECT_TRUE(edits.get_bool("b", false)) << yes;
    }
    for (const char* no : {"0", "false", "off", "no"}) {
        edits.set("b", no);
        EXPECT_FALSE(edits.get_bool("b", true)) << no;
    }
    // Text outside the two word lists gives the fallback, whichever it is. Case and blanks count:
    // "On" and " yes" are not recognised.
    for (const char* other : {"On", "TRUE", "", "2", " yes"}) {
        edits.set("b", other);
        EXPECT_TRUE(edits.get_bool("b", true)) << other;
        EXPECT_FALSE(edits.get_bool("b", false)) << other;
    }
}

TEST(SettingsEdits, ApplyWritesEveryEditAndForgetsThem) {
    korvid::test::ScratchDir dir;
    SettingsStore store;
    // Loading first ties the store to the path that apply later saves to.
    store.load(dir.path() / "settings.ini");
    store.set("fit", "crop");
    SettingsEdits edits(&store);
    edits.set("volume", "40");
    edits.set("fit", "stretch");
    EXPECT_TRUE(edits.apply());
    EXPECT_FALSE(edits.has_pending());
    EXPECT_EQ(store.get("fit"), "stretch");
    EXPECT_EQ(store.get("volume"), "40");
    const std::string text = korvid::test::read_text(dir.path() / "settings.ini");
    // The two lines must be adjacent with "fit" first, although "volume" was edited before it.
    EXPECT_NE(text.find("fit = stretch\nvolume = 40\n"), std::string::npos) << text;
}

TEST(SettingsEdits, ApplyThatCannotSaveStillForgetsTheEdits) {
    korvid::test::ScratchDir dir;
    // A plain file stands where the settings path needs a folder, so the save has to fail without
    // relying on permissions.
    korvid::test::write_text(dir.path() / "file", "x");
    SettingsStore store;
    store.load(dir.path() / "file" / "settings.ini");
    SettingsEdits edits(&store);
    edits.set("fit", "stretch");
    EXPECT_FALSE(edits.apply());
    EXPECT_FALSE(edits.has_pending());
    // The edit reached the store before the save failed, so the new value still holds in memory
    // although no file has it.
    EXPECT_EQ(store.get("fit"), "stretch");
}

// The act "set" and the switches, over a store holding `saved` for the key.
struct ToggleCase {
    const char* name;
    std::string key;
    const char* saved;   // null: the store lacks the key
    const char* before;  // a pending value set first, or null
    // For toggle_setting, +1 turns on, -1 turns off and 0 flips the value now in effect.
    int direction;       // 2: set_setting with `value` instead
    std::string value;
    // Null and "" differ here: "" is a recorded edit with empty text, null means that no edit may
    // remain.
    const char* expected;  // the pending value after, or null for none
};

void PrintTo(const ToggleCase& row, std::ostream* out) {
    *out << row.name;
}

class PendingToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(PendingToggle, RecordsTheEdit) {
    const ToggleCase& row = GetParam();
    SettingsStore store;
    if (row.saved) store.set(row.key, row.saved);
    FrontendContext context;
    context.store = &store;
    MenuUi menu(context, MenuUi::launcher_mode, {});
    // The earlier edit is set directly, past the toggle logic, so the row starts from exactly this
    // pending state.
    if (row.before) menu.edits().set(row.key, row.before);
    if (row.direction == 2) {
        menu.set_setting(row.key, row.value);
    } else {
        menu.toggle_setting(row.key, row.direction);
    }
    const auto& edits = menu.edits().edits();
    auto found = edits.find(row.key);
    if (row.expected) {
        ASSERT_NE(found, edits.end());
        EXPECT_EQ(found->second, row.expected);
    } else {
        // The message is evaluated only when the check fails, that is when found points at a real
        // entry; the end iterator is never dereferenced.
        EXPECT_EQ(found, edits.end()) << found->second;
    }
    // The menu must be dirty in every row, including those where the toggle leaves no pending
    // edit.
    EXPECT_TRUE(menu.dirty());
}

// Turning the pack on again takes the saved "/packs/hd", which equals the store, so the pending
// "off" is dropped and nothing is recorded. An absent texture_pack counts as on and flips to
// "off", while an absent vsync counts as off and flips to "true".
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingToggle,
    ::testing::Values(
        ToggleCase{"pack on from off takes the default folder", "texture_pack", "off", nullptr, +1,
                   "", ""},
        ToggleCase{"pack on again takes the saved folder", "texture_pack", "/packs/hd", "off", +1,
                   "", nullptr},
        ToggleCase{"pack off records off", "texture_pack", "/packs/hd", nullptr, -1, "", "off"},
        ToggleCase{"pack already off records nothing", "texture_pack", "off", nullptr, -1, "",
                   nullptr},
        ToggleCase{"pack flip of an absent key turns it off", "texture_pack", nullptr, nullptr, 0,
                   "", "off"},
        ToggleCase{"set pack true goes through the toggle", "texture_pack", "none", nullptr, 2,
                   "true", ""},
        ToggleCase{"set pack anything else turns it off", "texture_pack", "", nullptr, 2, "x",
                   "off"},
        ToggleCase{"flip of an absent key records true", "vsync", nullptr, nullptr, 0, "", "true"},
        ToggleCase{"off of an absent key records false", "vsync", nullptr, nullptr, -1, "",
                   "false"},
        ToggleCase{"on when saved on records nothing", "vsync", "true", nullptr, +1, "", nullptr},
        ToggleCase{"flip of a pending on", "vsync", "false", "true", 0, "", nullptr},
        ToggleCase{"flip reads words as booleans", "vsync", "yes", nullptr, 0, "", "false"},
        ToggleCase{"set keeps the rest after the first equals sign", "fit", "crop", nullptr, 2,
                   "crop=x", "crop=x"}),
    korvid::test::RowName{});

// The body is empty because only the presence of the function pointer in the descriptor matters to
// the test.
void widen(korvid::System&, float) {}

TEST(AspectExpanded, NeedsAPortThatAppliesTheAspect) {
    SettingsStore store;
    FrontendContext context;
    context.store = &store;
    GameDescriptor plain;
    GameDescriptor wide;
    wide.apply_aspect = &widen;
    struct Case {
        const GameDescriptor* descriptor;
        const char* saved;
        const char* pending;
        bool expected;
    };
    // An absent or empty aspect counts as widened, "4:3" and "original" don't, and a pending value
    // wins over the saved one: saved "4:3" with pending "16:9" gives true. Without a descriptor,
    // or without apply_aspect, the answer is false even for "16:9".
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},  {&plain, "16:9", nullptr, false},
        {&wide, nullptr, nullptr, true},     {&wide, "4:3", nullptr, false},
        {&wide, "original", nullptr, false}, {&wide, "4:3", "16:9", true},
        {&wide, "16:9", "original", false},  {&wide, "", nullptr, true},
    };
    for (const Case& c : cases) {
        // A store per row keeps one row's aspect from leaking into the next, which matters for the
        // rows that leave the key absent.
        SettingsStore s;
        if (c.saved) s.set("aspect", c.saved);
        context.store = &s;
        context.descriptor = c.descriptor;
        MenuUi menu(context, MenuUi::in_game_mode, {});
        if (c.pending) menu.edits().set("aspect", c.pending);
        EXPECT_EQ(menu.aspect_expanded(), c.expected)
            << (c.saved ? c.saved : "-") << " / " << (c.pending ? c.pending : "-");
    }
}

}  // namespace
}  // namespace lanterix::frontend

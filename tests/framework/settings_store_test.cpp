/*
 * Exercises the settings store from text to typed values and back to disk. A file is loaded into a
 * map of trimmed keys and values, get_bool and get_int interpret those values on request, and set
 * changes them and may mark the store dirty. load also fixes the path that save writes to later,
 * so most save tests load first, even where no file exists yet. The last tests cover trim and the
 * per-user folder chosen from environment variables.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/settings/settings_store.h"
#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"

namespace {

namespace fs = std::filesystem;
using lanterix::SettingsStore;
using korvid::test::ScopedEnv;
using korvid::test::ScratchDir;

// The save tests compare the whole file, so this text has to match what save writes byte for byte.
const std::string kHeader =
    "# lanterix settings. Edited by the game's menus; safe to edit by hand while the\n"
    "# game is closed. Delete the file to return to the defaults.\n";

// Because the text goes through a real file, the store also remembers dir/settings.ini, and a
// later save() overwrites that same file.
void load_text(SettingsStore& store, const ScratchDir& dir, const std::string& text) {
    const fs::path path = dir.path() / "settings.ini";
    korvid::test::write_text(path, text);
    store.load(path);
}

// A line is split at its first equals sign and both halves are trimmed, so "a = b = c \r\n" gives
// the key "a" with "b = c". "=x" is kept under the empty key, and of two rumble lines the later
// one wins. Loading does not count as a change.
TEST(SettingsFile, CommentsBlankLinesAndLinesWithoutEqualsAreSkipped) {
    ScratchDir dir;
    SettingsStore store;
    load_text(store, dir,
              "   # indented comment\n"
              "\n"
              "no equals sign here\n"
              "=x\n"
              "a = b = c \r\n"
              "rumble = 40\n"
              "rumble=60\n");
    EXPECT_EQ(store.values(), (std::map<std::string, std::string>{
                                  {"", "x"}, {"a", "b = c"}, {"rumble", "60"}}));
    EXPECT_FALSE(store.dirty());
}

// load replaces what the store held, even when there is no file to read: the stale key goes and
// the dirty mark stays clear. The path is kept all the same, which lets a first save create the
// file.
TEST(SettingsFile, MissingFileIsAnEmptyStoreWithItsPath) {
    ScratchDir dir;
    SettingsStore store;
    store.set("stale", "1");
    store.load(dir.path() / "absent.ini");
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(store.path(), dir.path() / "absent.ini");
    EXPECT_FALSE(store.dirty());
}

struct Read {
    // The default -7 is a number no row parses to, so a fallback can't be mistaken for a value
    // that was read.
    const char* name;
    const char* text;  // null: key absent
    bool bool_value;   // get_bool with the default false
    int int_value;     // get_int with the default -7
};

void PrintTo(const Read& row, std::ostream* os) {
    *os << row.name;
}

class SettingsRead : public testing::TestWithParam<Read> {};

TEST_P(SettingsRead, BoolAndInt) {
    SettingsStore store;
    // A null text leaves the key out, while "" stores an empty value; the first two rows show that
    // both end in the default.
    if (GetParam().text) store.set("k", GetParam().text);
    EXPECT_EQ(store.get_bool("k", false), GetParam().bool_value);
    EXPECT_EQ(store.get_int("k", -7), GetParam().int_value);
}

// Truth words match exactly, in lower case and without blanks. Integers take their base from the
// prefix: "0x10" is 16, "010" is 8, and "08" falls back because 8 is no octal digit. Leading
// blanks are accepted, but anything left after the number, even a space, gives the default. Values
// beyond 32 bits stop at the nearest limit instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRead,
    testing::Values(Read{"absent", nullptr, false, -7}, Read{"empty", "", false, -7},
                    Read{"one", "1", true, 1}, Read{"zero", "0", false, 0},
                    Read{"on", "on", true, -7}, Read{"yes", "yes", true, -7},
                    Read{"true", "true", true, -7}, Read{"upper_case_true", "TRUE", false, -7},
                    Read{"no", "no", false, -7}, Read{"off", "off", false, -7},
                    Read{"leading_space_bool", " true", false, -7},
                    Read{"leading_space_int", " 12", false, 12},
                    Read{"trailing_space_int", "12 ", false, -7},
                    Read{"octal_with_an_eight", "08", false, -7},
                    Read{"hexadecimal", "0x10", false, 16}, Read{"octal", "010", false, 8},
                    Read{"negative", "-5", false, -5}, Read{"plus_sign", "+3", false, 3},
                    Read{"above_32_bits", "99999999999", false, 2147483647},
                    Read{"below_32_bits", "-99999999999", false, -2147483647 - 1},
                    Read{"trailing_text", "12abc", false, -7}),
    korvid::test::RowName());

// An absent key compares like the empty text, so setting it to "" adds the key without marking the
// store dirty. From then on get returns "" and not the fallback.
TEST(SettingsStoreSet, DirtyOnlyWhenAValueChanges) {
    SettingsStore store;
    store.set("new", "");
    EXPECT_FALSE(store.dirty()) << "an absent key set to the empty text";
    EXPECT_EQ(store.values().count("new"), 1u);
    EXPECT_EQ(store.get("new", "fallback"), "");
    store.set("k", "1");
    EXPECT_TRUE(store.dirty());

    ScratchDir dir;
    SettingsStore same;
    // Starting from a loaded file gives the store a path, without which the save below would fail.
    load_text(same, dir, "k = 1\n");
    same.set("k", "1");
    EXPECT_FALSE(same.dirty());
    same.set("k", "2");
    ASSERT_TRUE(same.save());
    EXPECT_TRUE(same.dirty()) << "saving does not clear it";
}

// Byte order puts "Zed" before "disc", since upper case letters come before lower case ones. An
// empty value still gets its line, with the space after the equals sign, and the loaded rumble key
// is written along with the new ones.
TEST(SettingsSave, HeaderThenKeysInByteOrder) {
    ScratchDir dir;
    SettingsStore store;
    load_text(store, dir, "rumble = 40\n");
    store.set("disc", "/games/t.gdi");
    store.set("Zed", "upper case first");
    store.set("empty", "");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(korvid::test::read_text(dir.path() / "settings.ini"),
              kHeader + "Zed = upper case first\ndisc = /games/t.gdi\nempty = \nrumble = 40\n");
    EXPECT_FALSE(fs::exists(dir.path() / "settings.ini.tmp"));
}

TEST(SettingsSave, CreatesTheMissingFolders) {
    ScratchDir dir;
    SettingsStore store;
    // Neither a nor a/b exists at this point; load accepts that, and save has to make both.
    store.load(dir.path() / "a" / "b" / "settings.ini");
    store.set("k", "v");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(korvid::test::read_text(dir.path() / "a" / "b" / "settings.ini"), kHeader + "k = v\n");
}

TEST(SettingsSave, WithoutAPathNothingIsWritten) {
    ScratchDir dir;
    const fs::path before = fs::current_path();
    // The current folder is moved into the empty scratch folder so that a file written under a
    // relative name would show up in the check below. It is put back before dir goes out of scope.
    fs::current_path(dir.path());
    SettingsStore store;
    store.set("k", "v");
    std::string error;
    EXPECT_FALSE(store.save(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    fs::current_path(before);
}

// A save that cannot finish leaves the previous file exactly as it was and names the reason.
TEST(SettingsSave, FailureKeepsTheOldFile) {
    ScratchDir dir;
    const fs::path path = dir.path() / "settings.ini";
    std::string old = kHeader;
    for (int i = 0; i < 200; ++i) old += "key" + std::to_string(i) + " = value\n";
    korvid::test::write_text(path, old);

    {
        SettingsStore store;
        store.load(path);
        // One value of 100000 bytes is far more than the 4096 allowed below, so the write breaks
        // off partway.
        store.set("extra", std::string(100000, 'x'));
        std::string error;
        {
            // The inner block ends the limit before the file is read back and before the second
            // case creates its folder.
            korvid::test::DiskFullAfter full(4096);
            EXPECT_FALSE(store.save(&error));
        }
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_EQ(korvid::test::read_text(path), old);
    }
    {
        // A folder occupying the temporary name makes the save fail before any content is written;
        // the error then names the temporary file.
        fs::create_directory(dir.path() / "settings.ini.tmp");
        SettingsStore store;
        store.load(path);
        store.set("extra", "1");
        std::string error;
        EXPECT_FALSE(store.save(&error));
        EXPECT_NE(error.find("settings.ini.tmp"), std::string::npos) << error;
        EXPECT_EQ(korvid::test::read_text(path), old);
    }
}

// Only space, tab, carriage return and line feed are stripped, and only at the ends; a vertical
// tab stays.
TEST(SettingsText, Trim) {
    EXPECT_EQ(lanterix::trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(lanterix::trim(" \r\n\t"), "");
    EXPECT_EQ(lanterix::trim("\va\v"), "\va\v");
}

struct Folder {
    const char* name;
    const char* appdata;
    const char* xdg;
    const char* home;
    const char* expected;  // "@CWD" the current folder
};

void PrintTo(const Folder& row, std::ostream* os) {
    *os << row.name;
}

class SettingsFolder : public testing::TestWithParam<Folder> {};

TEST_P(SettingsFolder, PerUserFolderThenLanterixThenTheId) {
    const Folder& f = GetParam();
    ScopedEnv appdata("APPDATA", f.appdata);
    ScopedEnv xdg("XDG_CONFIG_HOME", f.xdg);
    ScopedEnv home("HOME", f.home);
    // The current folder is only looked up when the test runs, so the table uses a marker for it.
    const std::string root = std::string(f.expected) == "@CWD" ? fs::current_path().string()
                                                              : std::string(f.expected);
    EXPECT_EQ(lanterix::settings_dir("tovask"), fs::path(root) / "lanterix" / "tovask");
}

// The order is APPDATA, then XDG_CONFIG_HOME, then .config under HOME, then the current folder. An
// empty variable is passed over like an absent one, and so is a relative XDG_CONFIG_HOME: "rel"
// leads to /home/p/.config.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFolder,
    testing::Values(Folder{"appdata_first", "/roaming", "/xdg", "/home/p", "/roaming"},
                    Folder{"config_home", nullptr, "/xdg", "/home/p", "/xdg"},
                    Folder{"empty_appdata", "", "/xdg", "/home/p", "/xdg"},
                    Folder{"empty_config_home", nullptr, "", "/home/p", "/home/p/.config"},
                    Folder{"relative_config_home", nullptr, "rel", "/home/p", "/home/p/.config"},
                    Folder{"home", nullptr, nullptr, "/home/p", "/home/p/.config"},
                    Folder{"nothing", nullptr, nullptr, nullptr, "@CWD"},
                    Folder{"all_empty", nullptr, "", "", "@CWD"}),
    korvid::test::RowName());

}  // namespace

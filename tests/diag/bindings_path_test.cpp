/*
 * Checks where the key bindings file is looked for, by changing XDG_DATA_HOME and HOME for the
 * length of a test. A usable data folder wins, then the folder below HOME, and with neither the
 * path is empty.
 */
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/env/scoped_env.h"
#include "tests/support/files/scratch.h"
#include "window/input/bindings_path.h"

namespace {

using korvid::test::ScopedEnv;

TEST(DiagBindingsPath, PreferenceFolderOfKorvidRecomp) {
    const std::string data = ::testing::TempDir() + "diag-bindings-data";
    // TempDir() here is GoogleTest's function, whose result ends in a separator, so the name can
    // be appended directly.
    ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    EXPECT_EQ(korvid::input::bindings_path(), data + "/korvid-recomp/korvid-recomp/bindings.txt");
}

TEST(DiagBindingsPath, EmptyWithoutAPreferenceFolder) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(korvid::input::bindings_path(), "");
}

// An empty or relative XDG_DATA_HOME counts as unset: the folder is the one below the home
// folder, never one at the file-system root or below the current folder.
TEST(DiagBindingsPath, EmptyOrRelativeDataHomeCountsAsUnset) {
    korvid::test::ScratchDir home;
    const std::string expected =
        home.path().string() + "/.local/share/korvid-recomp/korvid-recomp/";
    // The cast gives the list one element type; a bare nullptr next to string literals would not
    // compile.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", value);
        ScopedEnv home_env("HOME", home.path().c_str());
        EXPECT_EQ(korvid::input::bindings_path(), expected + "bindings.txt");
        // Asking for the path also creates the folder: the scratch home is new and nothing in the
        // test makes it.
        EXPECT_TRUE(std::filesystem::is_directory(expected));
    }
    ScopedEnv xdg("XDG_DATA_HOME", "");
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv home_env("HOME", value);
        EXPECT_EQ(korvid::input::bindings_path(), "");
    }
}

}  // namespace

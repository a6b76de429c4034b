#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "window/input/bindings_path.h"

namespace {

// Sets or clears environment variables for one test and puts them back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(DiagBindingsPath, PreferenceFolderOfKorvidRecomp) {
    const std::string data = ::testing::TempDir() + "diag-bindings-data";
    ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    EXPECT_EQ(korvid::input::bindings_path(), data + "/korvid-recomp/korvid-recomp/bindings.txt");
}

TEST(DiagBindingsPath, EmptyWithoutAPreferenceFolder) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(korvid::input::bindings_path(), "");
}

}  // namespace

/*
 * Runs argument lists through prepare_arguments and then parse_command_line, and checks the
 * settings that come out. The fixture keeps one extension registered during each test, so the
 * tests also show how an extension adds arguments, takes its own option and prints its part of the
 * usage text. The fixture also owns the argument strings, because the parser works on raw pointers
 * into them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "console/host/extension.h"

namespace {

// Takes "--ext VALUE" and adds "--max-frames 9" to every argument vector.
struct OptionExtension : korvid::host::Extension {
    const char* name() const override { return "options"; }
    void prepare_args(std::vector<std::string>& args) override {
        args.push_back("--max-frames");
        args.push_back("9");
    }
    // Returns how many arguments were taken: 0 when the option is another one or its value is
    // missing at the end of the line, 2 for the option and its value.
    int parse_option(int index, int argc, char** argv) override {
        if (std::string(argv[index]) != "--ext" || index + 1 >= argc) return 0;
        value = argv[index + 1];
        return 2;
    }
    void print_usage(FILE* out) override { std::fputs("Extension:\n  --ext V\n", out); }
    std::string value;
};

class AppOptions : public testing::Test {
protected:
    void SetUp() override { korvid::host::extensions().push_back(&ext); }
    // Removes the last entry, so a test that registers more extensions must take them off itself.
    // The list holds a pointer to a member of the fixture, which must not stay behind once the
    // fixture is gone.
    void TearDown() override { korvid::host::extensions().pop_back(); }

    // Puts a program name in front and builds a null-terminated argv. The strings and pointers
    // live in the fixture, so settings that point into argv stay valid after the return, but only
    // until the next call replaces them.
    int parse(std::vector<std::string> args, RunSettings& s) {
        args.insert(args.begin(), "tovask");
        storage = args;
        pointers.clear();
        // Pointers are taken only once storage has its final contents, since a later change to the
        // vector could move the strings.
        for (std::string& a : storage) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        char** argv = pointers.data();
        // This step can change argc and argv: the extension's "--max-frames 9" is not in the list
        // passed in, yet the parser must see it.
        prepare_arguments(argc, argv);
        return parse_command_line(argc, argv, s);
    }
    OptionExtension ext;
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

TEST_F(AppOptions, ExtensionsRewriteAndTakeArguments) {
    RunSettings s;
    EXPECT_EQ(parse({"--config", "g.toml", "--ext", "x", "--scale", "0x8"}, s), -1);
    EXPECT_EQ(ext.value, "x");
    EXPECT_EQ(s.config, "g.toml");
    EXPECT_EQ(s.scale, 8u);
    EXPECT_EQ(s.max_frames, 9u);
}

// A repeated --config or --disc keeps the last value, while --mod collects values in order.
// Percentages are clamped, so -5 becomes 0 and 250 becomes 100. "5,3,5" becomes the set {3, 5}, a
// log range without a count has count 0, and "010" is read as octal 8.
TEST_F(AppOptions, ValuesDefaultsAndCollections) {
    RunSettings s;
    ASSERT_EQ(parse({"--config",
                     "a",
                     "--config",
                     "b",
                     "--rumble",
                     "-5",
                     "--volume",
                     "250",
                     "--screenshot-at",
                     "5,3,5",
                     "--mod",
                     "m1",
                     "--mod",
                     "m2",
                     "--disc",
                     "d1",
                     "--disc",
                     "d2",
                     "--write-log-range",
                     "100",
                     "--present-path",
                     "dxgi",
                     "--present-mode",
                     "fifo",
                     "--rtc-seed",
                     "010",
                     "--dump-ta-count",
                     "3"},
                    s),
              -1);
    EXPECT_EQ(s.config, "b");
    EXPECT_EQ(s.rumble, 0);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.screenshot_at, (std::set<uint64_t>{3, 5}));
    ASSERT_EQ(s.mods.size(), 2u);
    EXPECT_EQ(s.mods[0], "m1");
    EXPECT_EQ(s.mods[1], "m2");
    EXPECT_STREQ(s.disc, "d2");
    EXPECT_EQ(s.write_log_first, 100u);
    EXPECT_EQ(s.write_log_count, 0u);
    EXPECT_EQ(s.present_path, 2u);
    EXPECT_EQ(s.present_mode, 0u);
    EXPECT_EQ(s.rtc_seed, 8u);
    EXPECT_EQ(s.dump_ta_count, 3u);
    EXPECT_EQ(s.profile_interval, 1000u);

    RunSettings t;
    // Malformed values do not fail the parse: the list "5;3" ends at the semicolon and keeps 5,
    // "abc" counts as 0, and an unknown present path gives 0. "7:20" is a first entry and a count,
    // not a first and a last.
    ASSERT_EQ(parse({"--config", "a", "--screenshot-at", "5;3", "--volume", "abc", "--present-path",
                     "other", "--write-log-range", "7:20"},
                    t),
              -1);
    EXPECT_EQ(t.screenshot_at, (std::set<uint64_t>{5}));
    EXPECT_EQ(t.volume, 0);
    EXPECT_EQ(t.present_path, 0u);
    EXPECT_EQ(t.write_log_first, 7u);
    EXPECT_EQ(t.write_log_count, 20u);

    // Percentages past the int range clamp instead of wrapping.
    RunSettings u;
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits, so a volume of 100 shows that
    // the clamp comes before the narrowing.
    ASSERT_EQ(parse({"--config", "a", "--volume", "4294967296", "--rumble", "-99999999999"}, u),
              -1);
    EXPECT_EQ(u.volume, 100);
    EXPECT_EQ(u.rumble, 0);
}

TEST_F(AppOptions, PresentPathDefaultsFromTheEnvironment) {
    // Set before RunSettings is built, so the test holds whether the default is read there or
    // during the parse. It is unset at the end to keep it from later tests.
    setenv("KORVID_PRESENT_PATH", "vulkan", 1);
    RunSettings s;
    EXPECT_EQ(parse({"--config", "a"}, s), -1);
    EXPECT_EQ(s.present_path, 1u);
    unsetenv("KORVID_PRESENT_PATH");
}

TEST_F(AppOptions, UsageEndsWithEveryExtensionsSection) {
    std::FILE* f = std::tmpfile();
    usage("prog", f);
    // A stream open for both must be repositioned between writing and reading.
    std::rewind(f);
    std::string text;
    for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(f);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The next check wants the extension's section directly after the writeback line.
    EXPECT_EQ(text.rfind("usage: prog --config GAME.toml [options]\n", 0), 0u);
    EXPECT_NE(text.find("  --framebuffer-writeback  write rendered frames back into video "
                        "memory\nExtension:\n  --ext V\n"),
              std::string::npos);
}

}  // namespace

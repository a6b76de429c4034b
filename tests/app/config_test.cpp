/*
 * Feeds TOML texts to the configuration parser and checks either the filled record or the one
 * error message. Texts are put together from kGame and kBinary, so a row of the table differs from
 * a valid configuration in little more than the part it is about. parse_game_config works on a
 * string and is given the folder for relative paths; load_game_config reads a file, takes the
 * folder from its path and puts that path in front of messages. The tests of the second kind write
 * their files into a temporary folder, and the last one loads the configuration kept in the source
 * tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_config.h"
#include "tests/app/subprocess.h"

namespace {

namespace fs = std::filesystem;

const char kGame[] = "[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n";
const char kBinary[] =
    "[binary]\npath = \"1ST_READ.BIN\"\nload_address = 0x8C010000\nentry = 0x8C010000\n";

// extra follows [binary], so it has to begin with a table header or its keys would belong to that
// table. Root keys go in front of the whole text instead.
std::string valid(const std::string& extra = "") {
    return std::string(kGame) + kBinary + extra;
}

struct Invalid {
    const char* name;
    std::string text;
    const char* message;
};

// Lets GoogleTest name the row in a failure instead of printing its bytes.
void PrintTo(const Invalid& row, std::ostream* os) {
    *os << row.name;
}

class AppInvalidConfig : public testing::TestWithParam<Invalid> {};

TEST_P(AppInvalidConfig, GivesItsOneMessage) {
    GameConfig config;
    std::string error;
    EXPECT_FALSE(parse_game_config(GetParam().text, "cfg", config, error));
    // Compares the whole message, so a text with several faults must report just the one that is
    // checked first, and without any path in front.
    EXPECT_EQ(error, GetParam().message);
}

const std::string kNoBinary = kGame;

// Several rows fix the order of the checks. bad_id_and_no_title reports the title, so required
// keys are looked for before the id's characters are judged, and no_title lacks [binary] too but
// hears about game first. 0x100000000 is the first value past 32 bits. In link_not_aliasing the
// addresses differ in bit 16 or above but below the top three bits, so they are different RAM. The
// control byte in the last row must come out as the text \x1b, so that a key cannot send escape
// sequences to the terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, AppInvalidConfig,
    testing::Values(
        Invalid{"no_game_table", kBinary, "game.id is required"},
        Invalid{"game_is_a_number", std::string("game = 3\n") + kBinary, "game.id is required"},
        Invalid{"no_title", "[game]\nid = \"x\"\n", "game.title is required"},
        Invalid{"id_not_string", "[game]\nid = 5\ntitle = \"T\"\n", "game.id must be a string"},
        Invalid{"empty_id", "[game]\nid = \"\"\ntitle = \"T\"\n" + std::string(kBinary),
                "game.id must be [A-Za-z0-9_-]+"},
        Invalid{"id_with_stop", "[game]\nid = \"a.b\"\ntitle = \"T\"\n" + std::string(kBinary),
                "game.id must be [A-Za-z0-9_-]+"},
        Invalid{"bad_id_and_no_title", "[game]\nid = \"a.b\"\n", "game.title is required"},
        Invalid{"region_not_string", "[game]\nid = \"x\"\ntitle = \"T\"\nregion = 1\n",
                "game.region must be a string"},
        Invalid{"sha1_not_string", valid("[disc]\nsha1_1st_read = 1\n"),
                "disc.sha1_1st_read must be a string"},
        Invalid{"image_not_string", valid("[disc]\nimage = true\n"), "disc.image must be a string"},
        Invalid{"no_binary", kNoBinary, "binary.path is required"},
        Invalid{"no_load_address", std::string(kGame) + "[binary]\npath = \"b\"\nentry = 0\n",
                "binary.load_address is required"},
        Invalid{"no_entry", std::string(kGame) + "[binary]\npath = \"b\"\nload_address = 0\n",
                "binary.entry is required"},
        Invalid{"load_address_string",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = \"0x10\"\nentry = 0\n",
                "binary.load_address must be an unsigned 32-bit integer"},
        Invalid{"load_address_negative",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = -2\nentry = 0\n",
                "binary.load_address must be an unsigned 32-bit integer"},
        Invalid{
            "load_address_2_to_32",
            std::string(kGame) + "[binary]\npath = \"b\"\nload_address = 0x100000000\nentry = 0\n",
            "binary.load_address must be an unsigned 32-bit integer"},
        Invalid{"load_address_fraction",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = 2.5\nentry = 0\n",
                "binary.load_address must be an unsigned 32-bit integer"},
        Invalid{"load_address_infinite",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = inf\nentry = 0\n",
                "binary.load_address must be an unsigned 32-bit integer"},
        Invalid{"link_not_aliasing",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = 0x8C010000\n"
                                     "link_address = 0x8C020000\nentry = 0x8C010000\n",
                "binary.load_address and binary.link_address must alias the same RAM"},
        Invalid{"odd_load",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = 1\nentry = 0\n",
                "binary addresses must be even"},
        Invalid{"odd_entry",
                std::string(kGame) + "[binary]\npath = \"b\"\nload_address = 0\nentry = 3\n",
                "binary addresses must be even"},
        Invalid{"relocations_of_numbers", "relocations = [1, 2]\n" + valid(),
                "relocations entries must be tables"},
        Invalid{"relocation_empty_file", valid("[[relocations]]\nfile = \"\"\ndest = 0\n"),
                "relocations.file must not be empty"},
        Invalid{"relocation_file_and_source",
                valid("[[relocations]]\nfile = \"f\"\nsource = 0\ndest = 0\n"),
                "relocations.file and relocations.source cannot both be set"},
        Invalid{"relocation_file_not_string", valid("[[relocations]]\nfile = 1\n"),
                "relocations.file must be a string"},
        Invalid{"relocation_no_source", valid("[[relocations]]\nsize = 4\ndest = 0\n"),
                "relocations.source is required"},
        Invalid{"relocation_no_size", valid("[[relocations]]\nsource = 4\ndest = 0\n"),
                "relocations.size is required"},
        Invalid{"relocation_file_no_dest", valid("[[relocations]]\nfile = \"f\"\n"),
                "relocations.dest is required"},
        Invalid{"relocation_bad_entry",
                valid("[[relocations]]\nsource = 0\nsize = 4\ndest = 0\nentry = \"x\"\n"),
                "relocations.entry must be an unsigned 32-bit integer"},
        Invalid{"relocation_entries_not_array",
                valid("[[relocations]]\nsource = 0\nsize = 4\ndest = 0\nentries = 4\n"),
                "relocations.entries must be an array of addresses"},
        Invalid{"relocation_entries_bad_element",
                valid("[[relocations]]\nsource = 0\nsize = 4\ndest = 0\nentries = [1, -1]\n"),
                "relocations.entries entries must be unsigned 32-bit integers"},
        Invalid{"extra_not_array", valid("[functions]\nextra = 5\n"),
                "functions.extra must be an array of addresses"},
        Invalid{"exclude_bad_element", valid("[functions]\nexclude = [\"a\"]\n"),
                "functions.exclude entries must be unsigned 32-bit integers"},
        Invalid{"symbols_not_string", valid("[functions]\nsymbols = 1\n"),
                "functions.symbols must be a string"},
        Invalid{"hle_not_table", "hle = 1\n" + valid(),
                "hle must be a table of \"0xADDRESS\" = \"name\""},
        Invalid{"hle_empty_key", valid("[hle]\n\"\" = \"f\"\n"),
                "hle: key  must be an address and the value a name"},
        Invalid{"hle_trailing_character", valid("[hle]\n\"0x10g\" = \"f\"\n"),
                "hle: key 0x10g must be an address and the value a name"},
        Invalid{"hooks_value_number", valid("[hooks]\n\"0x10\" = 3\n"),
                "hooks: key 0x10 must be an address and the value a name"},
        Invalid{"hooks_key_control_bytes", valid("[hooks]\n\"\\u001b[2J\" = \"f\"\n"),
                "hooks: key \\x1b[2J must be an address and the value a name"}),
    [](const testing::TestParamInfo<Invalid>& info) { return info.param.name; });

TEST(AppGameConfig, SyntaxErrorNamesTheLine) {
    GameConfig config;
    // A marker for the check at the end: text that is not valid TOML must leave the record as it
    // was. A text that parses replaces old values, as ParseResetsAnEarlierRecord shows.
    config.title = "kept";
    std::string error;
    EXPECT_FALSE(parse_game_config("[game]\nid = \"x\"\ntitle = \n", "", config, error));
    EXPECT_EQ(error.rfind("TOML parse error: ", 0), 0u) << error;
    EXPECT_NE(error.find(" at line 3"), std::string::npos) << error;
    EXPECT_EQ(config.title, "kept");
}

TEST(AppGameConfig, ReadsEveryTable) {
    const std::string text =
        std::string(kGame) +
        "region = \"Europe\"\nproduct = \"T-1\"\n"
        "[disc]\nsha1_1st_read = \"ab\"\nchd_sha1 = \"cd\"\nimage = \"d.gdi\"\n"
        "[binary]\npath = \"1ST_READ.BIN\"\nload_address = 0x8C010000\n"
        "link_address = 0x0C010000\nentry = 0x8C010100\n"
        "[[relocations]]\nsource = 0x8C020000\nsize = 0x100\ndest = 0x8C300000\n"
        "entry = 0x8C300010\nentries = [0x8C300020, 0x8C300030]\nno_fold = 1\n"
        "[[relocations]]\nfile = \"/abs/ovl.bin\"\ndest = 0x8C400000\n"
        "overlay = true\n"
        "[functions]\nextra = [0x8C010200, 2.0, true]\nexclude = [4]\n"
        "symbols = \"syms.txt\"\npointers = 0\nsweep = \"yes\"\n"
        "[hle]\n\"0x10\" = \"hex\"\n\"16\" = \"decimal\"\n\"020\" = \"octal\"\n"
        "[hooks]\n\"0x8C0242E2\" = \"stick_to_digital\"\n"
        "[unknown]\nanything = 1\n";
    GameConfig c;
    std::string error;
    ASSERT_TRUE(parse_game_config(text, "cfg", c, error)) << error;
    EXPECT_EQ(c.config_dir, fs::path("cfg"));
    EXPECT_EQ(c.id, "tovask");
    EXPECT_EQ(c.title, "Tovask");
    EXPECT_EQ(c.region, "Europe");
    EXPECT_EQ(c.product, "T-1");
    EXPECT_EQ(c.sha1_1st_read, "ab");
    EXPECT_EQ(c.chd_sha1, "cd");
    // A relative path is joined to the folder given to the parser. The absolute /abs/ovl.bin
    // further down stays as written.
    EXPECT_EQ(c.disc_image, fs::path("cfg") / "d.gdi");
    EXPECT_EQ(c.binary_path, fs::path("cfg") / "1ST_READ.BIN");
    EXPECT_EQ(c.load_address, 0x8C010000u);
    EXPECT_EQ(c.link_address, 0x0C010000u);
    EXPECT_EQ(c.entry, 0x8C010100u);
    ASSERT_EQ(c.relocations.size(), 2u);
    EXPECT_EQ(c.relocations[0].source, 0x8C020000u);
    EXPECT_EQ(c.relocations[0].size, 0x100u);
    EXPECT_EQ(c.relocations[0].dest, 0x8C300000u);
    // The single entry comes first and the entries array is appended to it.
    EXPECT_EQ(c.relocations[0].entries,
              (std::vector<uint32_t>{0x8C300010, 0x8C300020, 0x8C300030}));
    // A number serves as a switch here: 1 is true, and pointers = 0 below is false.
    EXPECT_TRUE(c.relocations[0].no_fold);
    EXPECT_FALSE(c.relocations[0].overlay);
    EXPECT_FALSE(c.relocations[0].file);
    EXPECT_EQ(c.relocations[1].file, fs::path("/abs/ovl.bin"));
    // With a file the size may be left out and stays 0; without one, the row relocation_no_size
    // shows that it is required.
    EXPECT_EQ(c.relocations[1].size, 0u);
    EXPECT_TRUE(c.relocations[1].overlay);
    // Addresses may be given as a whole fraction or a boolean: 2.0 becomes 2 and true becomes 1.
    // The row load_address_fraction shows that 2.5 is refused.
    EXPECT_EQ(c.extra, (std::vector<uint32_t>{0x8C010200, 2, 1}));
    EXPECT_EQ(c.exclude, (std::vector<uint32_t>{4}));
    EXPECT_EQ(c.symbols, fs::path("cfg") / "syms.txt");
    EXPECT_FALSE(c.pointers);
    EXPECT_TRUE(c.sweep);
    // "0x10", "16" and "020" are different TOML keys but the same address 16, so one entry is
    // left. The name that stays is neither the first nor the last in the file; it belongs to "16",
    // which sorts last of the three as text.
    ASSERT_EQ(c.hle.size(), 1u);
    EXPECT_EQ(c.hle.at(16), "decimal");
    // The address keeps its top bits as written; it is not reduced to 0x0C0242E2.
    EXPECT_EQ(c.hooks.at(0x8C0242E2u), "stick_to_digital");
}

TEST(AppGameConfig, DefaultsWhenOptionalKeysAreAbsent) {
    GameConfig c;
    std::string error;
    ASSERT_TRUE(
        parse_game_config("relocations = 7\n" + valid("[disc]\nimage = \"\"\n"), "", c, error))
        << error;
    EXPECT_EQ(c.link_address, c.load_address);
    EXPECT_FALSE(c.disc_image);
    EXPECT_EQ(c.binary_path, fs::path("1ST_READ.BIN"));
    EXPECT_TRUE(c.relocations.empty());
    EXPECT_TRUE(c.pointers);
    EXPECT_TRUE(c.sweep);
    EXPECT_FALSE(c.symbols);
}

// 0x8C010000 and 0xAC010000 agree in the low 29 bits, both 0x0C010000, so they name the same RAM
// and are accepted. Compare the row link_not_aliasing.
TEST(AppGameConfig, LinkAddressMayDifferInTheTopBits) {
    GameConfig c;
    std::string error;
    EXPECT_TRUE(parse_game_config(std::string(kGame) +
                                      "[binary]\npath = \"\"\nload_address = 0x8C010000\n"
                                      "link_address = 0xAC010000\nentry = 0x8C010000\n",
                                  "dir", c, error))
        << error;
    // An empty binary path counts as present, unlike an empty relocations.file, and joins to the
    // folder with a trailing separator.
    EXPECT_EQ(c.binary_path, fs::path("dir") / "");
}

TEST(AppGameConfig, ParseResetsAnEarlierRecord) {
    GameConfig c;
    // Neither key occurs in the text parsed below, so old values could survive if the parser only
    // overwrote the keys it finds.
    c.extra = {1, 2, 3};
    c.region = "Japan";
    std::string error;
    ASSERT_TRUE(parse_game_config(valid(), "", c, error));
    EXPECT_TRUE(c.extra.empty());
    EXPECT_TRUE(c.region.empty());
}

class AppConfigFile : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so tests of this fixture do not meet each
        // other's files.
        dir = fs::temp_directory_path() /
              ("app_config_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test loads it.
        std::ofstream(p) << text;
        return p;
    }
    fs::path dir;
};

TEST_F(AppConfigFile, MissingFileIsCannotOpen) {
    GameConfig c;
    std::string error;
    const fs::path p = dir / "none.toml";
    EXPECT_FALSE(load_game_config(p, c, error));
    EXPECT_EQ(error, "cannot open " + p.string());
}

TEST_F(AppConfigFile, DirectoryIsCannotOpen) {
    GameConfig c;
    std::string error;
    // A directory must give the same message as a missing file, not a read error or the complaint
    // about an empty configuration.
    EXPECT_FALSE(load_game_config(dir, c, error));
    EXPECT_EQ(error, "cannot open " + dir.string());
}

// A file that opens but cannot be read gives the read error, not the message of an empty file.
TEST_F(AppConfigFile, ReadErrorIsNamed) {
    // On Linux this file opens, but reading from its start asks for address 0, which is not
    // mapped, and fails with an input/output error. Systems without it skip the test.
    const fs::path p = "/proc/self/mem";
    if (!fs::exists(p)) GTEST_SKIP() << "no " << p << " here";
    GameConfig c;
    std::string error;
    EXPECT_FALSE(load_game_config(p, c, error));
    EXPECT_EQ(error, "cannot read /proc/self/mem: Input/output error");
}

TEST_F(AppConfigFile, MessagesStartWithThePath) {
    const fs::path p = write("bad.toml", "[game]\nid = \"x\"\n");
    GameConfig c;
    std::string error;
    EXPECT_FALSE(load_game_config(p, c, error));
    // The loader adds the path and a colon; the rest is the parser's own message.
    EXPECT_EQ(error, p.string() + ": game.title is required");
}

TEST_F(AppConfigFile, RelativePathsAreTakenFromTheFilesFolder) {
    const fs::path p = write("game.toml", valid("[disc]\nimage = \"disc/x.gdi\"\n"));
    GameConfig c;
    std::string error;
    ASSERT_TRUE(load_game_config(p, c, error)) << error;
    EXPECT_EQ(c.config_dir, dir);
    EXPECT_EQ(c.binary_path, dir / "1ST_READ.BIN");
    // The folder inside the image's path is kept below the configuration's folder.
    EXPECT_EQ(c.disc_image, dir / "disc" / "x.gdi");
}

TEST_F(AppConfigFile, BareFileNameTakesPathsFromTheCurrentFolder) {
    write("game.toml", valid());
    // The current folder belongs to the whole process. It is put back right after the load and
    // before the ASSERT, which leaves the test on failure; otherwise later tests would run in a
    // folder that TearDown removes.
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    GameConfig c;
    std::string error;
    const bool ok = load_game_config("game.toml", c, error);
    fs::current_path(old);
    ASSERT_TRUE(ok) << error;
    // A bare name has no parent folder, so config_dir is empty and the paths stay relative to
    // wherever the process is.
    EXPECT_TRUE(c.config_dir.empty());
    EXPECT_EQ(c.binary_path, fs::path("1ST_READ.BIN"));
}

TEST(AppGameConfig, ShippedConfigurationIsValid) {
    GameConfig c;
    std::string error;
    // Reads the file from the source tree, so a change to its id, title or number of hooks has to
    // be matched here.
    ASSERT_TRUE(load_game_config(fs::path(KORVID_SOURCE_DIR) / "game" / "tovask.toml", c, error))
        << error;
    EXPECT_EQ(c.id, "tovask");
    EXPECT_EQ(c.title, "Tovask");
    EXPECT_EQ(c.hooks.size(), 3u);
    // at() looks for exactly this number, so the shipped key must be written without the top
    // address bits.
    EXPECT_EQ(c.hooks.at(0x0C0242E2u), "tovask::stick_to_digital");
}

}  // namespace

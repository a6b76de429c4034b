// The configuration's address keys and the tables its root keys must be.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/game_config.h"

namespace {

const std::string kBinary =
    "[binary]\npath = \"1ST_READ.BIN\"\nload_address = 0x8C010000\nentry = 0x8C010000\n";
// Ends inside [binary], so keys appended without a table header of their own belong to that table.
// Root keys such as "disc = 4" have to go in front, because TOML has no way back to the root after
// a header.
const std::string kValid = "[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n" + kBinary;

struct AddressKey {
    const char* name;
    const char* key;  // the key text inside its quotation marks
    bool accepted;
    // Compared only for accepted keys; the rejected rows hold 0 as filler.
    uint32_t address;
};

void PrintTo(const AddressKey& k, std::ostream* os) {
    *os << k.name;
}

class AppConfigAddressKey : public testing::TestWithParam<AddressKey> {};

// The keys of hle and hooks convert as a 32-bit strtoul with base 0 that must use the whole key.
TEST_P(AppConfigAddressKey, ConvertsLikeStrtoul) {
    const AddressKey& k = GetParam();
    GameConfig c;
    std::string error;
    const std::string text = kValid + "[hooks]\n\"" + k.key + "\" = \"f\"\n";
    const bool ok = parse_game_config(text, "", c, error);
    ASSERT_EQ(ok, k.accepted) << error;
    if (ok) {
        // Checked before begin() is used, which must not be dereferenced on an empty map.
        ASSERT_EQ(c.hooks.size(), 1u);
        EXPECT_EQ(c.hooks.begin()->first, k.address);
    } else {
        EXPECT_EQ(error,
                  std::string("hooks: key ") + k.key + " must be an address and the value a name");
    }
}

// Conversion works as if long had 32 bits. A minus sign negates within them, so -1 gives
// 0xFFFFFFFF and -4294967295 gives 1, while a magnitude past 32 bits gives 0xFFFFFFFF with either
// sign. Space may lead but not trail, and 08 fails because the octal number ends before the 8.
INSTANTIATE_TEST_SUITE_P(
    Table, AppConfigAddressKey,
    testing::Values(
        AddressKey{"hex_upper_prefix", "0X1f", true, 0x1F}, AddressKey{"octal", "017", true, 15},
        AddressKey{"zero", "0", true, 0}, AddressKey{"leading_space", " 16", true, 16},
        AddressKey{"plus_sign", "+16", true, 16},
        AddressKey{"minus_wraps", "-1", true, 0xFFFFFFFFu},
        AddressKey{"minus_largest", "-4294967295", true, 1},
        AddressKey{"largest", "0xFFFFFFFF", true, 0xFFFFFFFFu},
        AddressKey{"beyond_32_bits", "0x100000000", true, 0xFFFFFFFFu},
        AddressKey{"beyond_64_bits", "99999999999999999999999", true, 0xFFFFFFFFu},
        AddressKey{"negative_beyond_32_bits", "-4294967296", true, 0xFFFFFFFFu},
        AddressKey{"octal_with_eight", "08", false, 0}, AddressKey{"prefix_only", "0x", false, 0},
        AddressKey{"space_after_sign", "- 1", false, 0}, AddressKey{"two_signs", "+-1", false, 0},
        AddressKey{"trailing_space", "16 ", false, 0}, AddressKey{"only_space", " ", false, 0},
        AddressKey{"name", "main", false, 0}),
    [](const testing::TestParamInfo<AddressKey>& info) { return info.param.name; });

struct Text {
    const char* name;
    std::string text;
    const char* message;  // empty: the text is valid
};

void PrintTo(const Text& t, std::ostream* os) {
    *os << t.name;
}

class AppConfigRootKeys : public testing::TestWithParam<Text> {};

// Keys of game, disc, binary and functions exist only when their root key holds a table, and
// keys match with their case.
TEST_P(AppConfigRootKeys, FoundOnlyInTables) {
    GameConfig c;
    std::string error;
    const bool ok = parse_game_config(GetParam().text, "", c, error);
    // For valid texts the fields must still hold their defaults, which shows that a root key of
    // the wrong type was passed over and not half read.
    if (std::string(GetParam().message).empty()) {
        EXPECT_TRUE(ok) << error;
        EXPECT_TRUE(c.pointers);
        EXPECT_TRUE(c.extra.empty());
        EXPECT_TRUE(c.relocations.empty());
        EXPECT_TRUE(c.sha1_1st_read.empty());
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppConfigRootKeys,
    testing::Values(
        Text{"game_in_capitals", "[Game]\nid = \"tovask\"\ntitle = \"Tovask\"\n" + kBinary,
             "game.id is required"},
        Text{"key_in_capitals", "[game]\nID = \"tovask\"\ntitle = \"T\"\n", "game.id is required"},
        Text{"binary_is_a_string",
             "binary = \"1ST_READ.BIN\"\n[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n",
             "binary.path is required"},
        Text{"disc_is_a_number", "disc = 4\n" + kValid, ""},
        Text{"functions_is_an_array", "functions = [1, 2]\n" + kValid, ""},
        Text{"relocations_is_a_table", kValid + "[relocations]\nsource = 1\n", ""},
        Text{"unknown_keys_everywhere",
             "top = 1\n" + kValid + "colour = \"red\"\n[disc]\nlabel = 3\n", ""}),
    [](const testing::TestParamInfo<Text>& info) { return info.param.name; });

}  // namespace

/*
 * Drives a vibration pack through its command handler and checks the replies, the stored state and
 * the calls it makes to the host's rumble callback. The fixture wires that callback to a recorder,
 * and call() sends a command with a payload of 32-bit words and keeps the answer in reply. Setting
 * words are built bit by bit and checked against the intensity and duration they should produce.
 * The remaining tests cover the stop time, short payloads, reset and shutdown, and the device
 * information texts.
 */
#include "console/maple/vibration_pack.h"
#include "tests/support/gtest/row_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korvid::maple {
namespace {

// The arguments of the latest callback and the number of callbacks so far. Intensity starts at -1,
// outside the 0 to 1 the tests expect, so a callback with 0 can be told from no callback.
struct Rumble {
    float intensity = -1;
    std::uint32_t duration = 0;
    int calls = 0;
};

class VibrationPackTest : public ::testing::Test {
protected:
    VibrationPackTest() {
        pack.rumble = [this](float intensity, std::uint32_t duration) {
            last.intensity = intensity;
            last.duration = duration;
            ++last.calls;
        };
    }
    std::uint8_t call(std::uint8_t command, std::vector<std::uint32_t> payload) {
        // Clearing first keeps one command's bytes from showing up in the next command's reply.
        // The size passed on counts words, not bytes.
        reply.clear();
        return pack.handle(command, payload.data(), static_cast<std::uint32_t>(payload.size()),
                           reply);
    }

    VibrationPack pack;
    Rumble last;
    std::vector<std::uint8_t> reply;
};

// A setting word: c bits 8-10, d bits 12-14, f bits 16-23, i bits 24-31, plus flag bits.
constexpr std::uint32_t setting(std::uint32_t c, std::uint32_t d, std::uint32_t f, std::uint32_t i,
                                std::uint32_t flags = 0) {
    // For example setting(2, 3, 10, 4, ramp_up) is 0x200 | 0x3000 | 0xA0000 | 0x4000000 | 0x800 =
    // 0x040A3A00. Nothing is masked, so a field that is too large spills into its neighbours.
    return c << 8 | d << 12 | f << 16 | i << 24 | flags;
}
constexpr std::uint32_t ramp_up = 1u << 11;
constexpr std::uint32_t ramp_down = 1u << 15;
constexpr std::uint32_t continuous = 1u << 0;

struct SettingCase {
    const char* what;
    std::uint32_t word;
    float intensity;
    std::uint32_t duration;
};

void PrintTo(const SettingCase& row, std::ostream* os) {
    *os << row.what;
}

class VibrationSettingTest : public VibrationPackTest,
                             public ::testing::WithParamInterface<SettingCase> {};

TEST_P(VibrationSettingTest, DecodesIntensityAndDuration) {
    const SettingCase& c = GetParam();
    ASSERT_EQ(call(cmd::set_condition, {function_vibration, c.word}), cmd::acknowledge);
    EXPECT_EQ(last.calls, 1) << c.what;
    EXPECT_FLOAT_EQ(last.intensity, c.intensity) << c.what;
    EXPECT_EQ(last.duration, c.duration) << c.what;
    EXPECT_EQ(pack.last_condition, c.word) << c.what;
    EXPECT_EQ(pack.settings_received, 1u);
}

// The expected numbers can be worked by hand. Ramp up: (2 + 3) / 7 and 3 steps * 4 * 1000 / 10 =
// 1200 ms. Ramp down: (3 + 1) / 7 and 3 * 2 * 1000 / 4 = 1500 ms. Steady: 1000 / 4 = 250 ms. The
// long row would come to 7 * 9 * 1000 = 63000 ms, and the expected 5000 is what the rows without a
// computed time get.
INSTANTIATE_TEST_SUITE_P(
    Settings, VibrationSettingTest,
    ::testing::Values(
        SettingCase{"full power, no frequency", setting(7, 0, 0, 0), 1.0f, 5000},
        SettingCase{"ramp up", setting(2, 3, 10, 4, ramp_up), 5.0f / 7, 1200},
        SettingCase{"ramp down", setting(3, 1, 4, 2, ramp_down), 4.0f / 7, 1500},
        SettingCase{"steady with a frequency", setting(1, 0, 4, 0), 1.0f / 7, 250},
        SettingCase{"continuous without a ramp", setting(1, 0, 4, 0, continuous), 1.0f / 7, 5000},
        SettingCase{"long limit keeps the stop time", setting(7, 7, 1, 9, ramp_up), 1.0f, 5000},
        SettingCase{"no power", setting(0, 0, 10, 4, ramp_up), 0.0f, 0}),
    korvid::test::RowName());

TEST_F(VibrationPackTest, StopTimeIsSetAndReported) {
    // Bits 16-23 of the third word are byte 2 of that word, so 2 * 4 + 2 = byte 10. The block read
    // returns the 3 at byte 10 of its reply too.
    std::uint32_t third = 3u << 16;  // payload byte 10
    ASSERT_EQ(call(cmd::block_write, {function_vibration, 0, third}), cmd::acknowledge);
    EXPECT_EQ(pack.stop_time_ms, 1000u);
    ASSERT_EQ(call(cmd::block_read, {function_vibration}), cmd::data_transfer);
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 2, 0, 3, 0}));
    // This word has no frequency, so its duration is the stop time, now 1000 instead of the 5000
    // of an untouched pack.
    call(cmd::set_condition, {function_vibration, setting(7, 0, 0, 0)});
    EXPECT_EQ(last.duration, 1000u);

    ASSERT_EQ(call(cmd::block_write, {function_vibration, 0}), cmd::acknowledge);  // too short
    EXPECT_EQ(pack.stop_time_ms, 1000u);
}

TEST_F(VibrationPackTest, ConditionMediaResetAndOtherCommands) {
    ASSERT_EQ(call(cmd::set_condition, {function_vibration}), cmd::acknowledge);  // too short
    EXPECT_EQ(last.calls, 0);
    EXPECT_EQ(pack.settings_received, 0u);

    call(cmd::set_condition, {0, 0x12345678});  // the function code plays no part
    ASSERT_EQ(call(cmd::get_condition, {}), cmd::data_transfer);
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12}));
    ASSERT_EQ(call(cmd::get_media_info, {}), cmd::data_transfer);
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0x10, 0xE0, 0x07, 0x3B}));

    // The condition sent above has already reached the callback. Clearing the record makes the
    // counts below start at zero and puts intensity back to -1, so the 0 must come from the reset.
    last = {};
    EXPECT_EQ(call(cmd::reset, {}), cmd::acknowledge);
    EXPECT_EQ(last.calls, 1);
    EXPECT_EQ(last.intensity, 0.0f);
    EXPECT_EQ(last.duration, 0u);
    EXPECT_EQ(call(cmd::shutdown, {}), cmd::acknowledge);
    EXPECT_EQ(last.calls, 2);
    for (std::uint8_t c : {5, 6, 7, 8, 13, 15, 255}) EXPECT_EQ(call(c, {}), cmd::unknown_command);

    // Calling an empty std::function throws, so both commands that reach the callback have to test
    // for one first.
    pack.rumble = nullptr;  // a pack without a host callback still answers
    EXPECT_EQ(call(cmd::set_condition, {0, setting(7, 0, 0, 0)}), cmd::acknowledge);
    EXPECT_EQ(call(cmd::reset, {}), cmd::acknowledge);
}

TEST_F(VibrationPackTest, DeviceInformation) {
    ASSERT_EQ(call(cmd::all_status_request, {}), cmd::device_all_status);
    ASSERT_EQ(reply.size(), 192u);
    EXPECT_EQ(reply[2], 0x01);  // function code 0x00010000
    EXPECT_EQ(reply[4], 0x01);  // function data 0x00000101
    EXPECT_EQ(reply[5], 0x01);
    // The name fills a fixed 30 bytes, 18 to 47, and is padded with spaces rather than ended by a
    // zero.
    EXPECT_EQ(std::string(reply.begin() + 18, reply.begin() + 48),
              "Puru Puru Pack                ");
    // Two little-endian 16-bit values follow each other here. The shift binds tighter than the or,
    // so no brackets are needed.
    EXPECT_EQ(reply[108] | reply[109] << 8, 200);
    EXPECT_EQ(reply[110] | reply[111] << 8, 1600);
    EXPECT_EQ(std::string(reply.begin() + 112, reply.end()),
              "Version 1.000,1998/11/10,315-6211-AH   ,Vibration Motor:1,Fm:4 - 30Hz,Pow:7     ");
    EXPECT_EQ(call(cmd::device_request, {}), cmd::device_status);
    // The short form stops at byte 112, where the version text of the 192-byte form begins.
    EXPECT_EQ(reply.size(), 112u);
}

}  // namespace
}  // namespace korvid::maple

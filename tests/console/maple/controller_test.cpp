/*
 * Calls the controller directly, without a bus, and checks its replies as bytes in memory order,
 * where multi-byte values come low byte first. One part covers polls, refusals and device
 * information, the other the conversion of host input values to axis and trigger bytes.
 */
#include "console/maple/controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/maple/vibration_pack.h"

namespace korvid::maple {
namespace {

// Clears the reply first, so bytes left by an earlier call cannot pass for this answer.
std::uint8_t call(Device& device, std::uint8_t command, std::vector<std::uint32_t> payload,
                  std::vector<std::uint8_t>& reply) {
    reply.clear();
    return device.handle(command, payload.data(), static_cast<std::uint32_t>(payload.size()),
                         reply);
}

// The range must lie inside the reply, so callers assert its size beforehand.
std::string text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(ControllerTest, ConditionOfAPadAtRest) {
    Controller pad;
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(call(pad, cmd::get_condition, {function_controller}, reply), cmd::data_transfer);
    // The function code 0x01000000 comes first, then 0xFFFF for released buttons, two triggers at
    // 0 and four centred axes.
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00,
                                                0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(pad.pad_polls, 1u);
}

TEST(ControllerTest, ConditionCarriesTheHostsInputWithAbsentButtonsReleased) {
    Controller pad;
    // All button bits are 0, meaning pressed, yet the reply holds 0xF901: the bits for buttons
    // this pad lacks stay 1. The six analog bytes pass through in order.
    pad.condition = {0x0000, 0xFF, 0x10, 0x00, 0xFF, 0x81, 0x7F};
    std::vector<std::uint8_t> reply;
    // The extra word 7 changes nothing; the function code is what selects the poll.
    ASSERT_EQ(call(pad, cmd::get_condition, {function_controller, 7}, reply), cmd::data_transfer);
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01, 0x01, 0xF9, 0xFF, 0x10,
                                                0x00, 0xFF, 0x81, 0x7F}));
}

TEST(ControllerTest, WrongFunctionOrNoPayloadIsNotAPoll) {
    Controller pad;
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(call(pad, cmd::get_condition, {function_vibration}, reply),
              cmd::function_unsupported);
    EXPECT_EQ(call(pad, cmd::get_condition, {}, reply), cmd::function_unsupported);
    EXPECT_TRUE(reply.empty());
    // Refused requests must not be counted as polls.
    EXPECT_EQ(pad.pad_polls, 0u);
    EXPECT_EQ(call(pad, cmd::reset, {}, reply), cmd::acknowledge);
    EXPECT_EQ(call(pad, cmd::shutdown, {}, reply), cmd::acknowledge);
    EXPECT_EQ(call(pad, cmd::block_read, {}, reply), cmd::unknown_command);
    EXPECT_EQ(call(pad, cmd::device_status, {}, reply), cmd::unknown_command);
}

TEST(ControllerTest, DeviceInformationLayout) {
    Controller pad;
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(call(pad, cmd::device_request, {}, reply), cmd::device_status);
    // The fields add up to 16 bytes of function words, 2 single bytes, 30 and 60 characters and
    // two 16-bit values, 112 in all.
    ASSERT_EQ(reply.size(), 112u);
    EXPECT_EQ(reply[3], 0x01);  // function code 0x01000000
    EXPECT_EQ(reply[4], 0x00);  // function data 0xFE060F00
    EXPECT_EQ(reply[5], 0x0F);
    EXPECT_EQ(reply[7], 0xFE);
    EXPECT_EQ(reply[16], 0xFF);  // region
    EXPECT_EQ(reply[17], 0x00);  // connector
    EXPECT_EQ(text(reply, 18, 30), "Dreamcast Controller          ");
    EXPECT_EQ(text(reply, 48, 60), "Produced By or Under License From SEGA ENTERPRISES,LTD.     ");
    EXPECT_EQ(reply[108] | reply[109] << 8, 430);
    EXPECT_EQ(reply[110] | reply[111] << 8, 500);

    ASSERT_EQ(call(pad, cmd::all_status_request, {}, reply), cmd::device_all_status);
    // The longer answer appends 80 characters to the same 112 bytes.
    ASSERT_EQ(reply.size(), 192u);
    EXPECT_EQ(text(reply, 112, 80),
              "Version 1.010,1998/09/28,315-6211-AB   ,Analog Module : The 4th Edition.5/8  +DF");
}

// Two opposing half-axis inputs and the byte they combine to.
struct AxisCase {
    float negative;
    float positive;
    std::uint8_t byte;
};

TEST(ControllerTest, AxisAndTriggerConversions) {
    // Equal opposing inputs cancel to the centre, 128. Values beyond 1 are clamped, and NAN counts
    // as centred.
    const AxisCase axes[] = {
        {0, 0, 128}, {0.25f, 0.25f, 128}, {1, 0, 0},     {0, 1, 255},   {0, 2, 255},
        {5, 0, 0},   {0, 0.5f, 191},      {0.5f, 0, 64}, {NAN, 0, 128},
    };
    for (const AxisCase& a : axes) {
        EXPECT_EQ(axis_to_byte(a.negative, a.positive), a.byte) << a.negative << " " << a.positive;
    }
    // Halves round up: 0.5 x 255 = 127.5 gives 128. Out-of-range values are clamped, and NAN gives
    // 0.
    const std::pair<float, std::uint8_t> triggers[] = {
        {0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {-1.0f, 0}, {3.0f, 255}, {0.1f, 26}, {NAN, 0},
    };
    for (const auto& [value, byte] : triggers) EXPECT_EQ(trigger_to_byte(value), byte) << value;
}

}  // namespace
}  // namespace korvid::maple

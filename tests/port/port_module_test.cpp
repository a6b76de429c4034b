/*
 * Checks the tovask hooks against a fake guest memory: the projection scale for other aspect
 * ratios, stick-to-button conversion, and a camera driven by mouse and right stick. A test puts
 * words at fixed guest addresses, calls a hook, then reads memory, registers and module state
 * back. The camera depends on call order: the first aiming call only arms a hold, later ones turn
 * the view, the pitch hook applies a stored offset, and frame calls run the hold down. Module
 * state and the host hook table are global, so the fixture resets both before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/host/frontend_hooks.h"
#include "framework/core/game_descriptor.h"
#include "framework/settings/settings_store.h"
#include "guest/runtime/host_fpu.h"
#include "port/tovask/hooks.h"
#include "port/tovask/port_module.h"
#include "tests/port/fake_memory.h"
#include "tests/support/console/test_system.h"

namespace {

using tovask::test::Access;
using tovask::test::FakeMemory;

std::string access_name(const testing::TestParamInfo<Access>& info) {
    switch (info.param) {
    case Access::virtual_only: return "virtual";
    case Access::direct_reads: return "direct_reads";
    case Access::direct: return "direct";
    }
    // Reached only by a value outside the three cases. Google Test accepts just letters, digits
    // and underscores in these names, so a new Access value needs its own case.
    return "?";
}

// The two words holding the projection scale, 1 / (480 * aspect) as a float. Each is recognised
// and replaced on its own.
constexpr std::uint32_t kScaleA = 0x0C017C58;
constexpr std::uint32_t kScaleB = 0x0C017F20;
// Float bits of 1/640, the scale for 4:3, as 480 * 4 / 3 = 640.
constexpr std::uint32_t kGame43 = 0x3ACCCCCD;
// Float bits of 1 / (480 * 16 / 9), about 0.00117.
constexpr std::uint32_t kGame169 = 0x3A99999A;
constexpr std::uint32_t k329 = 0x3A19999A;  // 1 / (480 * 32 / 9)

// Every test starts from a fresh module state and an empty host table; each runs once per way
// of reaching the memory.
class PortModule : public testing::TestWithParam<Access> {
protected:
    void SetUp() override {
        tovask::aspect_state() = {};
        tovask::camera_state() = {};
        frontend_hooks() = FrontendHooks{};
    }
    void TearDown() override { frontend_hooks() = FrontendHooks{}; }
    // Writes from the hooks took the direct path exactly when the memory allows it.
    void expect_write_path() {
        // With direct_reads only the reads bypass the virtual call, so its writes are still
        // counted, as for virtual_only. Call this after a hook has written, or the second branch
        // fails.
        if (GetParam() == Access::direct) {
            EXPECT_EQ(mem.virtual_writes, 0);
        } else {
            EXPECT_GT(mem.virtual_writes, 0);
        }
    }
    // Google Test sets the parameter before it constructs the fixture, so GetParam() already works
    // in this initialiser.
    FakeMemory mem{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Memory, PortModule,
                         testing::Values(Access::virtual_only, Access::direct_reads,
                                         Access::direct),
                         access_name);

TEST_P(PortModule, AspectReplacesTheGamesProjectionScale) {
    mem.put(kScaleA, kGame43);
    mem.put(kScaleB, kGame169);
    tovask::apply_aspect_to(mem, 1.7777778f);
    EXPECT_EQ(mem.word(kScaleA), kGame169);
    EXPECT_EQ(mem.word(kScaleB), kGame169);
    expect_write_path();
    EXPECT_TRUE(tovask::aspect_state().written);

    // 8.0 is cut to 32/9. The words then hold no game value any more, so the next call can replace
    // them only because the module remembers what it wrote last.
    tovask::apply_aspect_to(mem, 8.0f);
    EXPECT_EQ(mem.word(kScaleA), k329) << "limited to 32:9";
    tovask::apply_aspect_to(mem, 21.0f / 9.0f);
    EXPECT_FLOAT_EQ(mem.real(kScaleB), 1.0f / (480.0f * 21.0f / 9.0f)) << "our own value again";
    tovask::apply_aspect_to(mem, 1.3333334f);
    EXPECT_EQ(mem.word(kScaleA), kGame43);
    EXPECT_EQ(mem.word(kScaleB), kGame43);
    tovask::apply_aspect_to(mem, 1.0f);
    EXPECT_EQ(mem.word(kScaleA), kGame43) << "never narrower than 4:3";
}

TEST_P(PortModule, AspectLeavesUnknownValuesAlone) {
    mem.put(kScaleA, kGame43);
    // This is 1.0, neither a game value nor the port's own, so it has to stay. One recognised word
    // is enough to set written.
    mem.put(kScaleB, 0x3F800000);
    tovask::apply_aspect_to(mem, 2.0f);
    const float ours = tovask::aspect_state().last;
    EXPECT_EQ(mem.real(kScaleA), ours);
    EXPECT_EQ(mem.word(kScaleB), 0x3F800000u);
    EXPECT_TRUE(tovask::aspect_state().written);

    // Once neither holds a known value, the port forgets its own and knows only the game's.
    mem.put(kScaleA, 0);
    tovask::apply_aspect_to(mem, 2.1f);
    EXPECT_FALSE(tovask::aspect_state().written);
    EXPECT_EQ(tovask::aspect_state().last, ours);
    // The state still has this value in last, but with written false it no longer counts as known.
    mem.put_real(kScaleA, ours);
    tovask::apply_aspect_to(mem, 2.1f);
    EXPECT_EQ(mem.real(kScaleA), ours);
    EXPECT_FALSE(tovask::aspect_state().written);
}

// The game thread runs with the guest's rounding; the projection scale must not depend on it.
TEST_P(PortModule, AspectIgnoresTheGuestsRoundingMode) {
    mem.put(kScaleA, kGame169);
    // Rounded to nearest, 1/640 ends in CD; rounded toward zero it would end in CC and miss
    // kGame43. The hook also has to leave both modes as it found them.
    korvid::host_fpu::set_round_toward_zero(true);
    korvid::host_fpu::set_flush_denormals(true);
    tovask::apply_aspect_to(mem, 1.3333334f);
    EXPECT_TRUE(korvid::host_fpu::round_toward_zero());
    EXPECT_TRUE(korvid::host_fpu::flush_modes().flush_to_zero);
    korvid::host_fpu::set_round_toward_zero(false);
    korvid::host_fpu::set_flush_denormals(false);
    EXPECT_EQ(mem.word(kScaleA), kGame43);
}

// The pad record: a capability word and the two axes.
constexpr std::uint32_t kPadPointer = 0x0C206084;
// The 0x8C view of main RAM, which the 0x0C addresses name too. The hooks must accept pointers in
// this form.
constexpr std::uint32_t kPad = 0x8C100000;

struct Stick {
    const char* name;
    // 0x40000 stands for the horizontal axis and 0x80000 for the vertical one.
    std::uint32_t caps;
    std::int16_t h, v;
    std::uint32_t r0_in, r0_out;
};

TEST_P(PortModule, StickDirectionsAtTheThreshold) {
    // An axis counts from 41 on, either way: right sets 0x0400, left 0x0800, down 0x1000 and up
    // 0x2000. The bits are ORed into r0, so 0x1234 pushed right becomes 0x1634. With both axes
    // present the upper half of r0 is cleared even at rest; with neither, r0 is not touched.
    const Stick cases[] = {
        {"centre", 0xC0000, 0, 0, 0x1234, 0x1234},
        {"forty", 0xC0000, 40, -40, 0x1234, 0x1234},
        {"forty_one_right", 0xC0000, 41, 0, 0x1234, 0x1634},
        {"forty_one_left", 0xC0000, -41, 0, 0x1234, 0x1A34},
        {"forty_one_down", 0xC0000, 0, 41, 0x0034, 0x1034},
        {"forty_one_up", 0xC0000, 0, -41, 0x0034, 0x2034},
        {"diagonal", 0xC0000, 127, -128, 0, 0x2400},
        {"upper_half_cleared", 0xC0000, 0, 0, 0xABCD0001, 0x0001},
        {"vertical_axis_only", 0x80000, 100, 100, 0, 0x1000},
        {"horizontal_axis_only", 0x40000, 100, 100, 0, 0x0400},
        {"no_axes", 0x30000, 100, 100, 0xABCD0000, 0xABCD0000},
    };
    mem.put(kPadPointer, kPad);
    for (const Stick& c : cases) {
        SCOPED_TRACE(c.name);
        mem.put(kPad, 1);
        mem.put(kPad + 4, c.caps);
        // The cast keeps the two's complement bits: -41 is stored as 0xFFD7 and must be read back
        // as signed.
        mem.put16(kPad + 28, std::uint16_t(c.h));
        mem.put16(kPad + 30, std::uint16_t(c.v));
        korvid::sh4::GuestContext ctx{};
        ctx.r[0] = c.r0_in;
        tovask::stick_to_digital(ctx, mem);
        EXPECT_EQ(ctx.r[0], c.r0_out);
    }
}

TEST_P(PortModule, StickNeedsAPadRecord) {
    korvid::sh4::GuestContext ctx{};
    // A conversion would clear these upper bits, so finding them at the end shows that neither
    // call got that far.
    ctx.r[0] = 0xABCD0000;
    mem.put(kPadPointer, 0x8D000000);  // outside main RAM
    tovask::stick_to_digital(ctx, mem);
    mem.put(kPadPointer, kPad);
    mem.put(kPad + 4, 0xC0000);
    mem.put16(kPad + 28, 100);
    mem.put(kPad, 0);  // no pad
    tovask::stick_to_digital(ctx, mem);
    EXPECT_EQ(ctx.r[0], 0xABCD0000u);
}

// Game state in which the camera may act, a player record at r4 and the camera record.
constexpr std::uint32_t kScenePointer = 0x0C458004;
constexpr std::uint32_t kScene = 0x0C300000;
constexpr std::uint32_t kPlayer = 0x8C400000;
constexpr std::uint32_t kCamera = 0x0C5FA1F0;
constexpr std::uint32_t kCameraAngle = 0x0C5FA25C;

class Camera : public PortModule {
protected:
    void SetUp() override {
        // Has to come first: the base empties the hook table and would discard the callbacks set
        // below. Both capture this, and the base TearDown drops them before the fixture is gone.
        PortModule::SetUp();
        mem.put(kScenePointer, kScene);
        mem.put8(kPlayer, 1);
        frontend_hooks().set_mouse_stick = [this](bool v) { stick.push_back(v); };
        frontend_hooks().aim_input = [this] { return input; };
        input.sensitivity = 50;
        input.active = true;
        ctx.r[4] = kPlayer;
        // Camera points and their centres (x, y, z).
        for (std::uint32_t p : {0x0C5FA1F0u, 0x0C5FA200u}) {
            // Each point lies 10 units from its centre along x and 0 along z, so a turn must give
            // x = 10 * cos(angle) and z = 10 * sin(angle).
            mem.put_real(p, 10.0f);
            mem.put_real(p + 4, 2.0f);
            mem.put_real(p + 8, 0.0f);
        }
        for (std::uint32_t c : {0x0C5FA220u, 0x0C5FA230u}) {
            mem.put_real(c, 0.0f);
            mem.put_real(c + 4, 1.0f);
            mem.put_real(c + 8, 0.0f);
        }
    }
    bool aim() { return tovask::twin_stick_aim(ctx, mem); }
    bool pitch() {
        korvid::sh4::GuestContext camera{};
        // The same record as kCamera, in the 0x8C view.
        camera.r[4] = 0x8C5FA1F0;
        return tovask::apply_camera_pitch(camera, mem);
    }

    korvid::sh4::GuestContext ctx{};
    korvid::host::AimInput input;
    std::vector<bool> stick;
};

// Camera is a suite of its own, so the PortModule instantiation does not run its tests.
INSTANTIATE_TEST_SUITE_P(Memory, Camera,
                         testing::Values(Access::virtual_only, Access::direct_reads,
                                         Access::direct),
                         access_name);

TEST_P(Camera, FirstCallOnlyArms) {
    input.dx = 3.0f;
    // With no hold running, the call sets it to 2 and discards this movement, so a pending dx
    // cannot make the view jump.
    EXPECT_FALSE(aim());
    EXPECT_EQ(tovask::camera_state().aim_hold, 2);
    EXPECT_EQ(stick, std::vector<bool>{false}) << "the mouse leaves the stick";
    EXPECT_EQ(mem.word(kPlayer + 0x70), 0u);
    EXPECT_EQ(mem.word(kCameraAngle), 0u);
}

TEST_P(Camera, MouseTurnsPlayerAndCamera) {
    aim();
    // 0x1FFF0 + 50 = 0x20022, kept to 16 bits as 0x0022. The camera angle goes the other way: 0x10
    // - 50 = -0x22, stored as 0xFFDE.
    mem.put(kPlayer + 0x70, 0x0001FFF0);
    mem.put(kPlayer + 0x1D0, 0x00000010);
    mem.put(kPlayer + 0xD8, 7);
    mem.put(kCameraAngle, 0x10);
    input.dx = -1.0f;  // yaw 50: a turn of +50 units
    EXPECT_FALSE(aim());
    EXPECT_EQ(mem.word(kPlayer + 0x70), 0x0022u) << "wraps at 65,536";
    EXPECT_EQ(mem.word(kPlayer + 0x1D0), 0x0042u);
    EXPECT_EQ(mem.word(kPlayer + 0xD8), 0u);
    EXPECT_EQ(mem.word(kCameraAngle), 0xFFDEu);
    // One unit is 2 * pi / 65,536 radians.
    const float angle = -50.0f * 9.58738e-5f;
    EXPECT_EQ(mem.real(kCamera), 10.0f * std::cos(angle));
    EXPECT_EQ(mem.real(kCamera + 8), 10.0f * std::sin(angle));
    EXPECT_EQ(mem.real(kCamera + 4), 2.0f) << "height stays";
    EXPECT_EQ(mem.real(0x0C5FA200 + 8), 10.0f * std::sin(angle));
    expect_write_path();
}

TEST_P(Camera, YawRoundsHalvesAwayFromZero) {
    aim();
    input.dx = -0.01f;  // yaw 0.5 at sensitivity 50
    aim();
    EXPECT_EQ(mem.word(kCameraAngle), 0xFFFFu);
    input.dx = 0.01f;
    // Yaw -0.5 becomes -1 in each of the two calls. The camera goes from 0xFFFF to 0 and then 1,
    // the player from 1 to -1.
    aim();
    aim();
    EXPECT_EQ(mem.word(kCameraAngle), 0x0001u);
    EXPECT_EQ(mem.word(kPlayer + 0x70), 0xFFFFu);
}

TEST_P(Camera, RightStickTurnsWithoutMouseAim) {
    aim();
    input.active = false;
    input.dx = 100.0f;     // ignored: mouse aim is off
    input.stick_x = 2.0f;  // limited to 1: yaw -520
    aim();
    EXPECT_EQ(mem.word(kCameraAngle), 520u);
    EXPECT_EQ(mem.word(kPlayer + 0x70), 0x10000u - 520u);
}

TEST_P(Camera, PitchStopsAtExactlyThirtyFive) {
    aim();
    input.stick_y = -1.0f;  // +1.8 per call
    // 19 calls give 34.2 and the 20th would give 36, so it stops at 35; the other ten show that it
    // holds.
    for (int i = 0; i < 30; ++i) aim();
    EXPECT_EQ(tovask::camera_state().pitch_offset, 35.0f);
    EXPECT_FALSE(pitch());
    EXPECT_EQ(mem.real(kCamera + 4), 2.0f - 35.0f);
    // 0x34 past the record is the y of the first centre, 0x0C5FA224. It moves opposite to the
    // camera point, which tilts the view.
    EXPECT_EQ(mem.real(kCamera + 0x34), 1.0f + 35.0f);
    pitch();
    EXPECT_EQ(mem.real(kCamera + 4), 2.0f - 70.0f) << "the offset stays and applies again";

    input.stick_y = 0.0f;
    input.dy = 1000.0f;
    aim();
    EXPECT_EQ(tovask::camera_state().pitch_offset, -35.0f);
}

TEST_P(Camera, NothingTurnsWithoutAnAimInput) {
    frontend_hooks().aim_input = nullptr;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(aim());
    EXPECT_EQ(tovask::camera_state().aim_hold, 2);
    EXPECT_EQ(mem.word(kCameraAngle), 0u);
    EXPECT_EQ(tovask::camera_state().pitch_offset, 0.0f);
    EXPECT_EQ(mem.real(kCamera), 10.0f);
}

struct Blocker {
    const char* name;
    std::uint32_t address;
    std::uint32_t value;
    int width;  // 8, 16 or 32
};

TEST_P(Camera, GameStatesThatKeepTheCameraStill) {
    const Blocker blockers[] = {
        {"mode_four", 0x0CFE016F, 4, 8},
        {"busy", 0x0CFE03D0, 1, 8},
        {"sequence_two", 0x0CFE21E3, 2, 8},
        {"scene_outside_ram", kScenePointer, 0x0D000000, 32},
        {"scene_blocker_set", kScene + 0x44, 0x0C310000, 32},
        {"scene_blocker_outside_ram", kScene + 0x44, 0x00010000, 32},
        {"player_empty", kPlayer, 0, 8},
        {"player_busy_half", kPlayer + 0xB2, 1, 16},
        {"player_busy_691", kPlayer + 0x691, 1, 8},
        {"player_busy_1d5", kPlayer + 0x1D5, 1, 8},
        {"player_busy_782", kPlayer + 0x782, 1, 8},
    };
    mem.put8(0x0C310000, 1);  // what the blocker points at is not clear
    for (const Blocker& b : blockers) {
        SCOPED_TRACE(b.name);
        tovask::camera_state() = {};
        // An 8 or 16-bit write changes only part of a word, so the aligned word around it is
        // saved: 0x0CFE016F lies in the one at 0x0CFE016C. Restoring it keeps the rows
        // independent.
        const std::uint32_t saved = mem.word(b.address & ~3u);
        if (b.width == 8) mem.put8(b.address, std::uint8_t(b.value));
        if (b.width == 16) mem.put16(b.address, std::uint16_t(b.value));
        if (b.width == 32) mem.put(b.address, b.value);
        EXPECT_FALSE(aim());
        // The hold is what tells a blocked call apart, since aim() returns false when it arms as
        // well.
        EXPECT_EQ(tovask::camera_state().aim_hold, 0);
        mem.put(b.address & ~3u, saved);
        EXPECT_EQ(tovask::in_play(mem), true);
    }
    mem.put8(0x0C310000, 0);
    mem.put(kScene + 0x44, 0x0C310000);
    EXPECT_TRUE(tovask::in_play(mem)) << "a blocker that is clear";
    ctx.r[4] = 0x0D400000;
    EXPECT_FALSE(aim());
    EXPECT_EQ(tovask::camera_state().aim_hold, 0);
}

TEST_P(Camera, PitchNeedsAnActiveCameraAndTheCameraRecord) {
    tovask::camera_state().pitch_offset = 5.0f;
    pitch();
    EXPECT_EQ(mem.real(kCamera + 4), 2.0f) << "not aiming";
    tovask::camera_state().aim_hold = 1;
    korvid::sh4::GuestContext other{};
    other.r[4] = 0x8C5FA200;
    tovask::apply_camera_pitch(other, mem);
    EXPECT_EQ(mem.real(0x0C5FA204), 2.0f) << "another record";
    pitch();
    EXPECT_EQ(mem.real(kCamera + 4), -3.0f);
}

TEST_P(Camera, FramesCountTheHoldDownAndGiveTheMouseBack) {
    lanterix::SettingsStore settings;
    // An empty settings store leaves the camera enabled. Nobody is aiming yet, so the mouse is
    // given to the stick.
    tovask::on_start(korvid::test::test_system(), settings);
    EXPECT_EQ(stick, std::vector<bool>{true});
    aim();
    input.stick_y = 1.0f;
    aim();
    EXPECT_NE(tovask::camera_state().pitch_offset, 0.0f);
    EXPECT_EQ(stick, (std::vector<bool>{true, false}));
    // The hold goes from 2 to 1 here and to 0 in the next frame. Only its end clears the pitch and
    // hands the mouse back, so one frame without aiming does not interrupt it.
    tovask::on_frame(korvid::test::test_system(), settings);
    EXPECT_EQ(tovask::camera_state().aim_hold, 1);
    EXPECT_EQ(stick.size(), 2u) << "an unchanged value is not sent again";
    tovask::on_frame(korvid::test::test_system(), settings);
    EXPECT_EQ(tovask::camera_state().aim_hold, 0);
    EXPECT_EQ(tovask::camera_state().pitch_offset, 0.0f);
    EXPECT_EQ(stick, (std::vector<bool>{true, false, true}));

    // A new stretch of aiming arms again before it turns anything.
    input.dx = -1.0f;
    aim();
    EXPECT_EQ(mem.word(kCameraAngle), 0u);

    settings.set("twin_stick_camera", "off");
    // The setting is read again in each frame call, so switching it off needs no new on_start and
    // does not wait for the hold armed above to run out.
    tovask::on_frame(korvid::test::test_system(), settings);
    EXPECT_EQ(stick.back(), true) << "without the camera the mouse drives the stick again";
    EXPECT_FALSE(aim());
    EXPECT_EQ(mem.word(kCameraAngle), 0u);
    tovask::on_start(korvid::test::test_system(), settings);
    EXPECT_FALSE(tovask::camera_state().camera_enabled);
    EXPECT_EQ(tovask::camera_state().aim_hold, 0);
}

}  // namespace

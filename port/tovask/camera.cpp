/*
 * Adds mouse and stick camera control to a running game by editing its player and camera records
 * in guest memory. The aim hook applies yaw at once but only accumulates pitch in the shared
 * CameraState; the pitch hook later adds that offset to the camera record. Each accepted aim call
 * renews a short hold, which the frame callback counts down, and when it runs out the pitch is
 * dropped and the mouse goes back to acting as a stick. The start callback resets this state.
 */
#include <algorithm>
#include <cmath>

#include "console/host/frontend_hooks.h"
#include "framework/settings/settings_store.h"
#include "guest/runtime/host_fpu.h"
#include "port/tovask/guest_data.h"
#include "port/tovask/hooks.h"
#include "port/tovask/port_module.h"

namespace tovask {

namespace {

// Game state the camera may act in.
constexpr std::uint32_t kSceneRecordPointer = 0x0C458004;
constexpr std::uint32_t kModeByte = 0x0CFE016F;       // 4: no camera control
constexpr std::uint32_t kBusyByte = 0x0CFE03D0;       // not 0: no camera control
constexpr std::uint32_t kSequenceByte = 0x0CFE21E3;   // 2: no camera control
constexpr std::uint32_t kSceneBlockerOffset = 0x44;   // pointer to a byte that must be 0

// Fields of the player record the aim hook receives in r4: a 16-bit one and three bytes that
// must all be 0 for the camera to act.
constexpr std::uint32_t kPlayerBusyHalf = 0xB2;
constexpr std::uint32_t kPlayerBusyBytes[] = {0x691, 0x1D5, 0x782};
constexpr std::uint32_t kPlayerTurnTarget = 0xD8;  // cleared when the camera turns the player
constexpr std::uint32_t kPlayerAngle = 0x70;       // 16-bit angles kept in 32-bit words
constexpr std::uint32_t kPlayerHeading = 0x1D0;

// The camera record.
constexpr std::uint32_t kCamera = 0x0C5FA1F0;        // eye point
constexpr std::uint32_t kCameraPoint2 = 0x0C5FA200;  // second point
constexpr std::uint32_t kCameraCentre = 0x0C5FA220;  // what the eye turns about
constexpr std::uint32_t kCameraCentre2 = 0x0C5FA230;
constexpr std::uint32_t kCameraAngle = 0x0C5FA25C;

// Not an angle: it limits an offset applied to the float at +4 of the camera points, between the x
// and z that the yaw rotation uses.
constexpr float kMaxPitch = 35.0f;
constexpr float kRadiansPerUnit = 9.58738e-5f;  // 2 pi / 65536
// Two frame callbacks in a row without an accepted aim call end the hold; a call between them sets
// it back to 2.
constexpr std::int32_t kHoldFrames = 2;

// The low 16 bits of word + delta, as a whole word.
std::uint32_t wrap_angle(std::uint32_t word, std::int64_t delta) {
    // A negative delta wraps through unsigned arithmetic: 0x0010 with a delta of -0x20 becomes
    // 0xFFF0.
    return (word + std::uint32_t(delta)) & 0xFFFF;
}

}  // namespace

CameraState& camera_state() {
    static CameraState state;
    return state;
}

// Pointers read from the guest are range-checked before they are followed. A null blocker means
// nothing blocks, while one outside RAM counts as not in play.
bool in_play(korvid::Memory& mem) {
    const std::uint32_t scene = read32(mem, kSceneRecordPointer);
    if (!points_into_ram(scene)) return false;
    if (read8(mem, kModeByte) == 4 || read8(mem, kBusyByte) != 0 || read8(mem, kSequenceByte) == 2) {
        return false;
    }
    const std::uint32_t blocker = read32(mem, scene + kSceneBlockerOffset);
    if (blocker == 0) return true;
    if (!points_into_ram(blocker)) return false;
    return read8(mem, blocker) == 0;
}

// The hook receives the inverse of `aiming`, and only when the value changes. `stick_sent` lets
// the first call through whatever `stick_last` holds; without a hook nothing is recorded, so the
// value is still sent once one exists.
void set_mouse_stick(bool aiming) {
    const FrontendHooks& hooks = frontend_hooks();
    if (!hooks.set_mouse_stick) return;
    CameraState& state = camera_state();
    const bool value = !aiming;
    if (state.stick_sent && value == state.stick_last) return;
    hooks.set_mouse_stick(value);
    state.stick_sent = true;
    state.stick_last = value;
}

// Turns a point about a centre in the x-z plane, leaving the float at +4 alone. Both coordinates
// are read before either is written, since each result needs both old values. A quarter turn takes
// an offset of (1, 0) to (0, 1).
void rotate_camera(korvid::Memory& mem, std::uint32_t point, std::uint32_t centre, float angle) {
    const float px = read_float(mem, point);
    const float pz = read_float(mem, point + 8);
    const float cx = read_float(mem, centre);
    const float cz = read_float(mem, centre + 8);
    const float dx = px - cx;
    const float dz = pz - cz;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    write_float(mem, point, dx * c - dz * s + cx);
    write_float(mem, point + 8, dx * s + dz * c + cz);
}

// Returns false on every path; its results are the guest memory writes and the shared state.
bool twin_stick_aim(korvid::sh4::GuestContext& ctx, korvid::Memory& mem) {
    const korvid::host_fpu::NearestRounding rounding;
    CameraState& state = camera_state();
    const std::uint32_t player = ctx.r[4];
    if (!state.camera_enabled || !in_play(mem) || !points_into_ram(player)) return false;
    if (read8(mem, player) == 0 || read16(mem, player + kPlayerBusyHalf) != 0) return false;
    for (const std::uint32_t offset : kPlayerBusyBytes) {
        if (read8(mem, player + offset) != 0) return false;
    }

    // The old hold is saved before it is renewed, because it tells whether aiming was already
    // under way.
    const std::int32_t held = state.aim_hold;
    state.aim_hold = kHoldFrames;
    set_mouse_stick(true);

    const FrontendHooks& hooks = frontend_hooks();
    if (!hooks.aim_input) return false;
    // The query also drops the motion gathered while the camera was not active.
    const korvid::host::AimInput input = hooks.aim_input();
    // The first call after a pause only starts the hold, so stale motion cannot make the view
    // jump.
    if (held == 0) return false;

    const float k = float(std::clamp(input.sensitivity, 1, 100)) / 100.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (input.active) {
        // At sensitivity 50 the factor is 50, so a dx of 10 turns by -500 angle units, about 2.7
        // degrees.
        if (input.dx != 0.0f) yaw = -input.dx * (80.0f * k + 10.0f);
        if (input.dy != 0.0f) pitch = -input.dy * (0.24f * k + 0.04f);
    }
    if (input.stick_x != 0.0f) {
        const float x = std::clamp(input.stick_x, -1.0f, 1.0f);
        // The response is gentler near the centre: half deflection gives 0.7 * 0.5 * 520 = 182
        // units, full deflection 520.
        yaw -= (0.6f * std::fabs(x) + 0.4f) * x * 520.0f;
    }
    if (input.stick_y != 0.0f) {
        const float y = std::clamp(input.stick_y, -1.0f, 1.0f);
        pitch -= (0.6f * std::fabs(y) + 0.4f) * y * 1.8f;
    }

    if (yaw != 0.0f) {
        // Yaw is rounded to whole angle units, and the rounded value drives both the angle words
        // and the point rotation so they stay in step. Less than half a unit turns nothing.
        const std::int64_t turn = std::llround(yaw);
        if (turn != 0) {
            if (read32(mem, player + kPlayerTurnTarget) != 0) {
                write32(mem, player + kPlayerTurnTarget, 0);
            }
            const std::uint32_t angle = read32(mem, player + kPlayerAngle);
            const std::uint32_t heading = read32(mem, player + kPlayerHeading);
            write32(mem, player + kPlayerAngle, wrap_angle(angle, turn));
            write32(mem, player + kPlayerHeading, wrap_angle(heading, turn));
            // The camera angle runs opposite to the player's angles, so it and both camera points
            // take the negated turn.
            write32(mem, kCameraAngle, wrap_angle(read32(mem, kCameraAngle), -turn));
            const float radians = float(-turn) * kRadiansPerUnit;
            rotate_camera(mem, kCamera, kCameraCentre, radians);
            rotate_camera(mem, kCameraPoint2, kCameraCentre2, radians);
        }
    }
    if (pitch != 0.0f) {
        state.pitch_offset = std::clamp(state.pitch_offset + pitch, -kMaxPitch, kMaxPitch);
    }
    return false;
}

bool apply_camera_pitch(korvid::sh4::GuestContext& ctx, korvid::Memory& mem) {
    const korvid::host_fpu::NearestRounding rounding;
    CameraState& state = camera_state();
    if (!state.camera_enabled || state.aim_hold == 0) return false;
    // The mask removes the SH-4 segment bits, so 0x8C5FA1F0 also matches the camera record.
    if ((ctx.r[4] & 0x1FFFFFFF) != kCamera || !in_play(mem) || state.pitch_offset == 0.0f) {
        return false;
    }
    const std::uint32_t camera = ctx.r[4];
    // +0x34 is the same coordinate of the centre point, so the two move apart by twice the offset.
    // The full offset is applied on every call, not just its change, so the record must hold fresh
    // values each time.
    write_float(mem, camera + 4, read_float(mem, camera + 4) - state.pitch_offset);
    write_float(mem, camera + 0x34, read_float(mem, camera + 0x34) + state.pitch_offset);
    return false;
}

void on_frame(korvid::System&, lanterix::SettingsStore& settings) {
    CameraState& state = camera_state();
    // Read every frame, so a changed setting takes effect without a restart.
    state.camera_enabled = settings.get_bool("twin_stick_camera", true);
    if (state.aim_hold == 0) {
        set_mouse_stick(false);
        return;
    }
    state.aim_hold -= 1;
    if (state.aim_hold > 0) {
        // If the setting is turned off during a hold, the mouse is handed back at once.
        set_mouse_stick(state.camera_enabled);
    } else {
        // The next aim then starts without leftover pitch.
        state.pitch_offset = 0.0f;
        set_mouse_stick(false);
    }
}

void on_start(korvid::System&, lanterix::SettingsStore& settings) {
    CameraState& state = camera_state();
    // Clearing `stick_sent` as well makes the call below reach the hook even if the value is
    // unchanged.
    state = CameraState{};
    state.camera_enabled = settings.get_bool("twin_stick_camera", true);
    set_mouse_stick(false);
}

}  // namespace tovask

/*
 * Rewrites two horizontal projection scales in guest memory to fit the picture's aspect. A word is
 * replaced only if it holds one of the game's own values or the value written last, which
 * AspectState remembers between calls. Other contents are left alone.
 */
#include <algorithm>
#include <bit>

#include "console/core/system.h"
#include "guest/runtime/host_fpu.h"
#include "port/tovask/guest_data.h"
#include "port/tovask/port_module.h"

namespace tovask {

namespace {

// The two floats of the game's projection that scale x by the picture's width: 1/(480 a).
constexpr std::uint32_t kProjectionScales[] = {0x8C017C58, 0x8C017F20};
// The values the game itself stores: 1/640 for 4:3 and 0.001171875 for 16:9.
constexpr std::uint32_t kGameFourThirds = 0x3ACCCCCD;
constexpr std::uint32_t kGameSixteenNinths = 0x3A99999A;

constexpr float kFourThirds = 1.3333334f;
constexpr float kWidest = 3.5555556f;  // 32:9

}  // namespace

AspectState& aspect_state() {
    static AspectState state;
    return state;
}

void apply_aspect_to(korvid::Memory& mem, float aspect) {
    const korvid::host_fpu::NearestRounding rounding;
    AspectState& state = aspect_state();
    const float a = std::clamp(aspect, kFourThirds, kWidest);
    // The numerator is 1/480, so 4:3 gives 1/640 and 16:9 gives about 0.001171875, the game's own
    // values.
    const float value = (kFourThirds * 0.0015625f) / a;
    bool found = false;
    for (const std::uint32_t address : kProjectionScales) {
        const std::uint32_t word = read32(mem, address);
        const bool ours = state.written && std::bit_cast<float>(word) == state.last;
        if (word != kGameFourThirds && word != kGameSixteenNinths && !ours) continue;
        found = true;
        if (std::bit_cast<float>(word) != value) write_float(mem, address, value);
    }
    // When neither word is recognised the remembered value stops counting, and the next call
    // accepts just the game's constants.
    state.written = found;
    if (found) state.last = value;
}

void apply_aspect(korvid::System& system, float aspect) {
    apply_aspect_to(system.memory, aspect);
}

}  // namespace tovask

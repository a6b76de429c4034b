#include "port/tovask/guest_data.h"
#include "port/tovask/hooks.h"

namespace tovask {

namespace {

constexpr std::uint32_t kPadRecordPointer = 0x0C206084;
// Capability bits of the pad record: it has a horizontal (bit 18) or vertical (bit 19) axis.
constexpr std::uint32_t kHasHorizontal = 1u << 18;
constexpr std::uint32_t kHasVertical = 1u << 19;
// Beyond this the stick also counts as a direction pad.
constexpr std::int32_t kThreshold = 40;

// The game's direction bits for each half of the two axes.
constexpr std::uint32_t kPlusX = 0x0400;
constexpr std::uint32_t kMinusX = 0x0800;
constexpr std::uint32_t kPlusY = 0x1000;
constexpr std::uint32_t kMinusY = 0x2000;

}  // namespace

void stick_to_digital(korvid::sh4::GuestContext& ctx, korvid::Memory& mem) {
    const std::uint32_t pad = read32(mem, kPadRecordPointer);
    if (!points_into_ram(pad) || read32(mem, pad) == 0) return;
    const std::uint32_t caps = read32(mem, pad + 4);
    if (!(caps & (kHasHorizontal | kHasVertical))) return;
    const std::int32_t h = (caps & kHasHorizontal) ? std::int16_t(read16(mem, pad + 28)) : 0;
    const std::int32_t v = (caps & kHasVertical) ? std::int16_t(read16(mem, pad + 30)) : 0;
    std::uint32_t bits = 0;
    if (h > kThreshold) bits |= kPlusX;
    if (h < -kThreshold) bits |= kMinusX;
    if (v > kThreshold) bits |= kPlusY;
    if (v < -kThreshold) bits |= kMinusY;
    ctx.r[0] = (ctx.r[0] & 0xFFFF) | bits;
}

}  // namespace tovask

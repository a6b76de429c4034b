/*
 * Serves guest access to the clock, picking the register by the low byte of the address; other
 * offsets read 0 and drop writes. A guest sets the low half before the high one, because a high
 * write clears the enable and later halves are then ignored.
 */
#include "sound/rtc/rtc.h"

namespace korvid::aica {

std::uint32_t Rtc::read(std::uint32_t address, std::uint32_t) {
    switch (address & 0xFF) {
        case reg_high:
            return seconds >> 16;
        case reg_low:
            return seconds & 0xFFFF;
        case reg_enable:
            return write_enable;
        default:
            return 0;
    }
}

void Rtc::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    switch (address & 0xFF) {
        case reg_high:
            if (write_enable) {
                seconds = (seconds & 0xFFFF) | (value & 0xFFFF) << 16;
                write_enable = 0;
            }
            break;
        case reg_low:
            if (write_enable) seconds = (seconds & 0xFFFF0000) | (value & 0xFFFF);
            break;
        case reg_enable:
            write_enable = value & 1;
            break;
        default:
            break;
    }
}

}  // namespace korvid::aica

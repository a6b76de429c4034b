/*
 * Collects device interrupts in three status words and turns them into three level signals for the
 * SH-4 controller. Devices change the status through raise() and clear(), while the guest
 * acknowledges bits and sets masks through write(). Each of these paths ends in update_irl(),
 * which works out all three lines again from the current status and masks. Code that changes the
 * public fields directly must call it too, or the SH-4 side keeps the old line state.
 */
#include "console/core/holly_intc.h"

namespace korvid::holly {

namespace {

constexpr std::uint32_t istnrm_ext_summary = 1u << 30;  // some ISTEXT bit is set
constexpr std::uint32_t istnrm_err_summary = 1u << 31;  // some ISTERR bit is set

}  // namespace

Intc::Intc(sh4::Intc& sh4_intc) : sh4_intc(sh4_intc) {}

void Intc::reset() {
    istnrm = istext = isterr = 0;
    iml2nrm = iml2ext = iml2err = 0;
    iml4nrm = iml4ext = iml4err = 0;
    iml6nrm = iml6ext = iml6err = 0;
    // With status and masks all zero, this lowers the three lines.
    update_irl();
}

void Intc::raise(unsigned bit) {
    if (bit < 32) {
        istnrm |= 1u << bit;
    } else if (bit < 64) {
        istext |= 1u << (bit - 32);
    } else {
        // The number wraps to a bit within the word: 79 AND 31 is 15, so err_g2_refused sets
        // ISTERR bit 15.
        isterr |= 1u << (bit & 31);
    }
    update_irl();
}

void Intc::clear(unsigned bit) {
    if (bit < 32) {
        istnrm &= ~(1u << bit);
    } else if (bit < 64) {
        istext &= ~(1u << (bit - 32));
    } else {
        isterr &= ~(1u << (bit & 31));
    }
    update_irl();
}

bool Intc::is_raised(unsigned bit) const {
    if (bit < 32) return (istnrm >> bit) & 1;
    if (bit < 64) return (istext >> (bit - 32)) & 1;
    return (isterr >> (bit & 31)) & 1;
}

void Intc::update_irl() {
    // One shared bit in any of the three pairs holds a line up. With vblank_in raised, istnrm has
    // 0x8, so an iml4nrm of 0x8 raises source_irl4 until the status or mask bit goes away.
    auto line = [this](std::uint32_t nrm, std::uint32_t ext, std::uint32_t err) {
        return (nrm & istnrm) != 0 || (ext & istext) != 0 || (err & isterr) != 0;
    };
    sh4_intc.set_source(sh4::Intc::source_irl6, line(iml6nrm, iml6ext, iml6err));
    sh4_intc.set_source(sh4::Intc::source_irl4, line(iml4nrm, iml4ext, iml4err));
    sh4_intc.set_source(sh4::Intc::source_irl2, line(iml2nrm, iml2ext, iml2err));
}

std::uint32_t Intc::read(std::uint32_t address, std::uint32_t) {
    switch (address) {
        case reg_istnrm:
            // The two summary bits are made up on each read and not stored: istnrm 0x8 with istext
            // 0x2 reads as 0x40000008. Writing them back therefore clears nothing in istext or
            // isterr.
            return (istnrm & 0x3FFFFFFF) | (istext ? istnrm_ext_summary : 0) |
                   (isterr ? istnrm_err_summary : 0);
        case reg_istext:
            return istext;
        case reg_isterr:
            return isterr;
        case reg_iml2nrm:
            return iml2nrm;
        case reg_iml2ext:
            return iml2ext;
        case reg_iml2err:
            return iml2err;
        case reg_iml4nrm:
            return iml4nrm;
        case reg_iml4ext:
            return iml4ext;
        case reg_iml4err:
            return iml4err;
        case reg_iml6nrm:
            return iml6nrm;
        case reg_iml6ext:
            return iml6ext;
        case reg_iml6err:
            return iml6err;
        default:
            return 0;
    }
}

void Intc::write(std::uint32_t address, std::uint32_t value, std::uint32_t) {
    switch (address) {
        case reg_istnrm:
            // Only the bits written as 1 are cleared, so an interrupt raised since the guest's
            // last read is not lost.
            istnrm &= ~value;
            break;
        case reg_istext:
            break;  // external bits are cleared only by their devices
        case reg_isterr:
            isterr &= ~value;
            break;
        case reg_iml2nrm:
            iml2nrm = value;
            break;
        case reg_iml2ext:
            iml2ext = value;
            break;
        case reg_iml2err:
            iml2err = value;
            break;
        case reg_iml4nrm:
            iml4nrm = value;
            break;
        case reg_iml4ext:
            iml4ext = value;
            break;
        case reg_iml4err:
            iml4err = value;
            break;
        case reg_iml6nrm:
            iml6nrm = value;
            break;
        case reg_iml6ext:
            iml6ext = value;
            break;
        case reg_iml6err:
            iml6err = value;
            break;
        default:
            return;
    }
    // A new mask takes effect at once: unmasking a bit that is already pending raises its line
    // here.
    update_irl();
}

}  // namespace korvid::holly

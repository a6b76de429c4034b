#pragma once

#include <cstdint>

#include "console/core/mmio.h"
#include "console/core/sh4_intc.h"

namespace korvid::holly {

// Interrupt bit numbers for Intc::raise/clear/is_raised: 0-31 ISTNRM, 32-63 ISTEXT,
// 64 and above ISTERR (number AND 31).
namespace irq {
inline constexpr unsigned render_video = 0;          // render done: video
inline constexpr unsigned render_isp = 1;            // render done: ISP
inline constexpr unsigned render_tsp = 2;            // render done: TSP
inline constexpr unsigned vblank_in = 3;             // VBlank in
inline constexpr unsigned vblank_out = 4;            // VBlank out
inline constexpr unsigned hblank = 5;                // HBlank
inline constexpr unsigned yuv_end = 6;               // end of a YUV transfer
inline constexpr unsigned opaque_end = 7;            // opaque list end
inline constexpr unsigned opaque_mod_end = 8;        // opaque modifier list end
inline constexpr unsigned translucent_end = 9;       // translucent list end
inline constexpr unsigned translucent_mod_end = 10;  // translucent modifier list end
inline constexpr unsigned maple_dma_end = 12;        // Maple DMA end
inline constexpr unsigned gdrom_dma_end = 14;        // GD-ROM DMA end
inline constexpr unsigned g2_dma0_end = 15;          // G2 DMA channel 0 end (channels 1-3 follow)
inline constexpr unsigned ch2_dma_end = 19;          // channel-2 DMA end
inline constexpr unsigned punch_through_end = 21;    // punch-through list end
inline constexpr unsigned ext_aica = 33;             // ISTEXT bit 1: sound processor
inline constexpr unsigned err_g2_refused = 79;       // ISTERR bit 15: refused G2 DMA
}  // namespace irq

// Holly's interrupt controller: three status registers, nine masks, three lines to the SH-4.
class Intc : public mem::MmioHandler {
public:
    // Register addresses (29-bit physical).
    static constexpr std::uint32_t reg_istnrm = 0x005F6900;   // ISTNRM: normal status, W1C
    static constexpr std::uint32_t reg_istext = 0x005F6904;   // ISTEXT: external status, read only
    static constexpr std::uint32_t reg_isterr = 0x005F6908;   // ISTERR: error status, W1C
    static constexpr std::uint32_t reg_iml2nrm = 0x005F6910;  // IML2NRM: level-2 normal mask
    static constexpr std::uint32_t reg_iml2ext = 0x005F6914;  // IML2EXT: level-2 external mask
    static constexpr std::uint32_t reg_iml2err = 0x005F6918;  // IML2ERR: level-2 error mask
    static constexpr std::uint32_t reg_iml4nrm = 0x005F6920;  // IML4NRM: level-4 normal mask
    static constexpr std::uint32_t reg_iml4ext = 0x005F6924;  // IML4EXT: level-4 external mask
    static constexpr std::uint32_t reg_iml4err = 0x005F6928;  // IML4ERR: level-4 error mask
    static constexpr std::uint32_t reg_iml6nrm = 0x005F6930;  // IML6NRM: level-6 normal mask
    static constexpr std::uint32_t reg_iml6ext = 0x005F6934;  // IML6EXT: level-6 external mask
    static constexpr std::uint32_t reg_iml6err = 0x005F6938;  // IML6ERR: level-6 error mask

    explicit Intc(sh4::Intc& sh4_intc);

    void reset();
    void raise(unsigned bit);
    void clear(unsigned bit);
    bool is_raised(unsigned bit) const;

    // Drives SH-4 sources 0, 1, 2 (levels 6, 4, 2) from the status and mask registers.
    void update_irl();

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    std::uint32_t istnrm = 0;
    std::uint32_t istext = 0;
    std::uint32_t isterr = 0;
    std::uint32_t iml2nrm = 0;
    std::uint32_t iml2ext = 0;
    std::uint32_t iml2err = 0;
    std::uint32_t iml4nrm = 0;
    std::uint32_t iml4ext = 0;
    std::uint32_t iml4err = 0;
    std::uint32_t iml6nrm = 0;
    std::uint32_t iml6ext = 0;
    std::uint32_t iml6err = 0;
    sh4::Intc& sh4_intc;
};

}  // namespace korvid::holly

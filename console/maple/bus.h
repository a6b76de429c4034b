#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/core/dma_bus.h"
#include "console/core/holly_intc.h"
#include "console/core/mmio.h"
#include "console/core/scheduler.h"
#include "console/maple/device.h"
#include "guest/runtime/memory.h"

namespace korvid::maple {

// The Maple controller: walks the guest's descriptor list at once (or, when an MDST write comes
// from inside another DMA copy, right after that copy), lets the addressed devices answer, and
// writes the replies when the bus would have finished.
class Bus : public mem::MmioHandler {
public:
    // Register addresses (29-bit physical).
    static constexpr std::uint32_t reg_mdstar = 0x005F6C04;  // MDSTAR: descriptor list address
    static constexpr std::uint32_t reg_mdtsel = 0x005F6C10;  // MDTSEL: 1 starts on vertical blank
    static constexpr std::uint32_t reg_mden = 0x005F6C14;    // MDEN: DMA enable
    static constexpr std::uint32_t reg_mdst = 0x005F6C18;    // MDST: start, reads 1 while busy
    static constexpr std::uint32_t reg_msys = 0x005F6C80;    // MSYS: bus speed and time-out
    static constexpr std::uint32_t reg_mshtcl = 0x005F6C88;  // MSHTCL: re-arms the one-shot start
    static constexpr std::uint32_t reg_mdapro = 0x005F6C8C;  // MDAPRO: DMA address protection
    static constexpr std::uint32_t reg_mmsel = 0x005F6CE8;   // MMSEL: bit 0 clear swaps bytes

    static constexpr std::uint32_t ports = 4;
    static constexpr std::uint32_t sub_units = 5;
    static constexpr std::uint32_t max_entries = 1024;
    static constexpr std::uint32_t main_unit_bit = 0x20;         // recipient address: main unit
    static constexpr std::uint32_t msys_single_shot = 1u << 12;  // one vertical-blank start
    static constexpr std::uint32_t mdapro_key = 0x6155;          // MDAPRO upper half to write it
    static constexpr std::uint32_t empty_reply = 0xFFFFFFFF;     // answer of an absent unit

    static constexpr std::uint64_t cycles_per_second = 200000000;
    static constexpr std::uint64_t send_bits_per_second = 2000000;
    static constexpr std::uint64_t reply_bits_per_second = 740000;

    struct PendingReply {
        std::uint32_t address = 0;
        std::vector<std::uint32_t> words;
    };

    Bus(sched::Scheduler& scheduler, holly::Intc& holly_intc, korvid::Memory& memory,
        mem::DmaBus& dma_bus);
    ~Bus() override;
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    void reset();
    void attach(std::uint32_t port, std::unique_ptr<Device> device);
    void attach_sub_unit(std::uint32_t port, std::uint32_t unit, std::unique_ptr<Device> device);
    void on_vblank();

    std::uint32_t read(std::uint32_t address, std::uint32_t size) override;
    void write(std::uint32_t address, std::uint32_t value, std::uint32_t size) override;

    void run_dma();
    void finish_dma();

    std::uint32_t mdstar = 0;
    std::uint32_t mdtsel = 0;
    std::uint32_t mden = 0;
    std::uint32_t mdst = 0;
    std::uint32_t msys = 0;
    std::uint32_t mshtcl = 0;
    std::uint32_t mdapro = 0;
    std::uint32_t mmsel = 0;

    std::uint64_t transfers = 0;
    std::uint64_t frames = 0;
    std::uint64_t empty_frames = 0;

    sched::Scheduler& scheduler;
    holly::Intc& holly_intc;
    korvid::Memory& memory;
    mem::DmaBus& dma_bus;

    std::array<std::unique_ptr<Device>, ports> main_units;
    std::array<std::array<std::unique_ptr<Device>, sub_units>, ports> sub_unit_devices;

    std::array<std::uint64_t, 256> frames_by_recipient{};
    std::array<std::uint64_t, 256> frames_by_command{};

    std::vector<PendingReply> pending;
    std::int32_t event = -1;
    bool vblank_once = false;
    bool completing = false;  // replies are being written: starts are ignored

private:
    std::uint32_t to_host(std::uint32_t word) const;
    Device* route(std::uint32_t port, std::uint32_t recipient, bool& main_unit) const;

    std::uint32_t bus_channel_ = 0;
};

}  // namespace korvid::maple

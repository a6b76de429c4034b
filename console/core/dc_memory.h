#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/core/fault_log.h"
#include "console/core/mmio.h"
#include "console/core/region_table.h"
#include "console/core/scheduler.h"
#include "console/core/zeroed_memory.h"
#include "guest/runtime/memory.h"

namespace korvid::mem {

inline constexpr std::uint32_t main_ram_size = 0x1000000;  // 16 MB
inline constexpr std::uint32_t vram_size = 0x800000;       // 8 MB
inline constexpr std::uint32_t sound_ram_size = 0x200000;  // 2 MB
inline constexpr std::uint32_t bios_area_size = 0x200000;  // 2 MB
inline constexpr std::uint32_t flash_size = 0x20000;       // 128 KB
inline constexpr std::uint32_t oc_ram_size = 0x2000;       // 8 KB
inline constexpr std::uint32_t vram_page_shift = 12;       // dirty pages of 4 KB
inline constexpr std::uint32_t vram_pages = vram_size >> vram_page_shift;

// Offset into DcMemory::vram (64-bit area order) of an address in the 32-bit access area:
// bit 22 picks the 32-bit half of each 64-bit unit, bits 2-21 the unit, bits 0-1 the byte.
constexpr std::uint32_t vram32_offset(std::uint32_t address) {
    return (((address >> 2) << 3) & 0x7FFFFF) | (address & 3) | ((address >> 20) & 4);
}

struct ResolvedAccess {
    enum class Kind { unmapped, direct, handler };
    Kind kind = Kind::unmapped;
    // Direct: the byte at host lies in the array [base, base + extent), which accesses wrap in.
    std::uint8_t* host = nullptr;
    std::uint8_t* base = nullptr;
    std::uint32_t extent = 0;
    // Direct: consecutive words of the guest address are 8 bytes apart (the 32-bit VRAM area).
    bool interleaved = false;
    // Handler: the region's handler and the address to pass to it.
    MmioHandler* handler = nullptr;
    std::uint32_t address = 0;
};

// The clock every register access brings the devices up to: the CPU's cycle count, the
// scheduler whose time moves to it, and the flag that says its events are running (no catch-up
// from inside them).
struct DeviceClock {
    const std::uint64_t* cycles = nullptr;
    sched::Scheduler* scheduler = nullptr;
    const bool* running_events = nullptr;
};

// The console's address space and the one implementation of korvid::Memory.
class DcMemory final : public korvid::Memory {
public:
    DcMemory();
    ~DcMemory() override;
    DcMemory(const DcMemory&) = delete;
    DcMemory& operator=(const DcMemory&) = delete;

    std::uint32_t read8(std::uint32_t address) override;
    std::uint32_t read16(std::uint32_t address) override;
    std::uint32_t read32(std::uint32_t address) override;
    std::uint64_t read64(std::uint32_t address) override;
    void write8(std::uint32_t address, std::uint32_t value) override;
    void write16(std::uint32_t address, std::uint32_t value) override;
    void write32(std::uint32_t address, std::uint32_t value) override;
    void write64(std::uint32_t address, std::uint64_t value) override;
    void sq_write(std::uint32_t address, std::uint32_t value) override;
    // Flushes the store queue that address bit 5 selects to the area QACR names.
    void prefetch(std::uint32_t address) override;

    // Area list (29-bit physical lo/hi) and P4 list (full addresses from 0xE4000000).
    void map(std::uint32_t lo, std::uint32_t hi, MmioHandler* handler);
    void map_p4(std::uint32_t lo, std::uint32_t hi, MmioHandler* handler);

    // Decodes one access; handler accesses run the sync hook, unmapped ones are reported.
    ResolvedAccess resolve(std::uint32_t address, std::uint32_t size, bool write);

    // Sets ram, fast_writes and store_queues from the switch and the tracking settings.
    void select_fast_paths();

    // Write hash, write log and watch of one direct write.
    void note_write(std::uint32_t address, std::uint64_t value, std::uint32_t size);

    // Marks the 4 KB video-memory pages of n bytes at vram offset o.
    void mark_vram_dirty(std::uint32_t offset, std::uint32_t bytes);

    // Runs the devices up to the current cycle; called before any handler access. With a device
    // clock an access that finds no event due only moves the scheduler's time, without the call.
    std::function<void()> sync_hook;
    DeviceClock device_clock;

    // Write tracking.
    std::uint32_t watch_lo = 1;  // watched physical range [watch_lo, watch_hi)
    std::uint32_t watch_hi = 0;
    std::function<void(std::uint32_t address, std::uint32_t value, std::uint32_t size)> watch_hook;
    bool track_writes = false;
    std::uint64_t write_hash = 0;
    std::uint64_t write_count = 0;
    std::uint64_t log_first = ~std::uint64_t{0};
    std::uint64_t log_end = 0;
    std::function<void(std::uint64_t index, std::uint32_t address, std::uint64_t value,
                       std::uint32_t size)>
        write_log_hook;
    bool mask_segment = false;
    std::function<void(std::uint32_t address, std::uint32_t size, bool write)> unmapped_hook;
    std::array<std::uint64_t, vram_pages / 64> vram_dirty{};
    bool vram_dirty_any = false;
    FaultLog faults;

    // CCN exception registers, also written by the System when it delivers an exception.
    std::uint32_t tra = 0;
    std::uint32_t expevt = 0;
    std::uint32_t intevt = 0;

    // The memories, zero at construction (fresh pages from the system, not a pass of zeros);
    // the pointers stay valid for the object's life.
    std::uint8_t* main_ram = nullptr;
    std::uint8_t* vram = nullptr;
    std::uint8_t* sound_ram = nullptr;
    std::uint8_t* bios_area = nullptr;
    std::uint8_t* flash = nullptr;
    std::uint8_t* oc_ram = nullptr;

    alignas(32) std::array<std::uint32_t, 16> store_queue_data{};  // queue 0, then queue 1
    std::array<std::uint32_t, 2> qacr{};
    std::array<std::uint32_t, 16> ccn_regs{};

    std::vector<MmioRegion> regions;
    std::vector<MmioRegion> p4_regions;

private:
    ResolvedAccess direct(std::uint8_t* base, std::uint32_t extent, std::uint32_t offset) const;
    ResolvedAccess unmapped(std::uint32_t address, std::uint32_t size, bool write);
    const RegionTable* region_list(std::uint32_t address, std::uint32_t& key) const;
    bool clock_moved();
    MmioHandler* device(const RegionTable& list, std::uint32_t key, std::uint32_t address,
                        std::uint32_t size, bool write);
    std::uint32_t read_after_sync(MmioHandler& handler, std::uint32_t key, std::uint32_t size);
    void write_after_sync(MmioHandler& handler, std::uint32_t key, std::uint32_t value,
                          std::uint32_t size);
    std::uint32_t read_unmapped(std::uint32_t address, std::uint32_t size);
    void write_unmapped(std::uint32_t address, std::uint32_t size);
    ResolvedAccess memory_at(std::uint32_t address);
    [[gnu::noinline]] std::uint32_t read_ccn(std::uint32_t address) const;
    template <typename T>
    std::uint32_t read_memory(std::uint32_t address);
    template <typename T>
    void write_memory(std::uint32_t address, T value);
    template <typename T>
    std::uint32_t read_sized(std::uint32_t address);
    template <typename T>
    void write_sized(std::uint32_t address, T value);
    void stored(const ResolvedAccess& r, std::uint32_t bytes);

    ZeroedMemory storage_;
    // The two region lists, indexed.
    RegionTable area_table_;
    RegionTable p4_table_;
};

}  // namespace korvid::mem

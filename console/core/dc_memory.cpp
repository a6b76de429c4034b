#include "console/core/dc_memory.h"

#include <cstring>

#include "guest/runtime/env.h"

#if defined(__GNUC__)
#define KORVID_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define KORVID_ALWAYS_INLINE __forceinline
#endif

namespace korvid::mem {

namespace {

constexpr std::uint32_t sq_base = 0xE0000000;    // store queues: 0xE0000000-0xE3FFFFFF
constexpr std::uint32_t p4_base = 0xE4000000;    // P4 register regions from here
constexpr std::uint32_t oc_ram_lo = 0x7C000000;  // operand-cache RAM window
constexpr std::uint32_t oc_ram_hi = 0x80000000;
constexpr std::uint32_t ccn_base = 0xFF000000;  // CCN registers, 64 bytes, 32-bit only
constexpr std::uint32_t store_queue_bytes = 64;
constexpr std::uint32_t area_list_end = 0x20000000;  // physical addresses
constexpr std::uint64_t p4_end = 0x100000000;

// CCN register offsets.
constexpr std::uint32_t ccn_tra = 0x20;     // TRA: TRAPA immediate << 2
constexpr std::uint32_t ccn_expevt = 0x24;  // EXPEVT: exception code
constexpr std::uint32_t ccn_intevt = 0x28;  // INTEVT: interrupt code
constexpr std::uint32_t ccn_qacr0 = 0x38;   // QACR0: store queue 0 area (bits 2-4)
constexpr std::uint32_t ccn_qacr1 = 0x3C;   // QACR1: store queue 1 area (bits 2-4)

bool is_ccn(std::uint32_t address) {
    return (address & 0xFFFFFFC0) == ccn_base;
}

// Main RAM in any mirror (area 3 below the store queues), decoded ahead of everything else: the
// most common access through the virtual operations. Accesses that would run past the end of
// the array take the general path, which wraps them.
template <typename T>
bool in_ram_whole(std::uint32_t address) {
    return (address & 0x1C000000) == 0x0C000000 && address < sq_base &&
           (address & 0xFFFFFF) <= main_ram_size - sizeof(T);
}

std::uint32_t host_offset(const ResolvedAccess& r) {
    return static_cast<std::uint32_t>(r.host - r.base);
}

// Direct loads and stores wrap inside their array, like the mirrors that repeat it.
template <typename T>
T load(const ResolvedAccess& r) {
    T v = 0;
    std::uint32_t off = host_offset(r);
    if (off + sizeof(T) <= r.extent) {
        std::memcpy(&v, r.host, sizeof(T));
        return v;
    }
    for (std::uint32_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<T>(T{r.base[(off + i) & (r.extent - 1)]} << (8 * i));
    }
    return v;
}

template <typename T>
void store(const ResolvedAccess& r, T v) {
    std::uint32_t off = host_offset(r);
    if (off + sizeof(T) <= r.extent) {
        std::memcpy(r.host, &v, sizeof(T));
        return;
    }
    for (std::uint32_t i = 0; i < sizeof(T); ++i) {
        r.base[(off + i) & (r.extent - 1)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

DcMemory::DcMemory()
    : storage_(std::size_t{main_ram_size} + vram_size + sound_ram_size + bios_area_size +
               flash_size + oc_ram_size),
      area_table_(0, area_list_end),
      p4_table_(p4_base, p4_end) {
    std::uint8_t* p = storage_.data();
    main_ram = p;
    vram = main_ram + main_ram_size;
    sound_ram = vram + vram_size;
    bios_area = sound_ram + sound_ram_size;
    flash = bios_area + bios_area_size;
    oc_ram = flash + flash_size;
    select_fast_paths();
}

DcMemory::~DcMemory() = default;

void DcMemory::map(std::uint32_t lo, std::uint32_t hi, MmioHandler* handler) {
    regions.push_back(MmioRegion{lo, hi, handler});
    area_table_.add(lo, hi, handler);
}

void DcMemory::map_p4(std::uint32_t lo, std::uint32_t hi, MmioHandler* handler) {
    p4_regions.push_back(MmioRegion{lo, hi, handler});
    p4_table_.add(lo, hi, handler);
}

inline ResolvedAccess DcMemory::direct(std::uint8_t* base, std::uint32_t extent,
                                       std::uint32_t offset) const {
    ResolvedAccess r;
    r.kind = ResolvedAccess::Kind::direct;
    r.base = base;
    r.extent = extent;
    r.host = base + offset;
    return r;
}

[[gnu::noinline, gnu::cold]] ResolvedAccess DcMemory::unmapped(std::uint32_t address,
                                                                std::uint32_t size, bool write) {
    if (unmapped_hook) unmapped_hook(address, size, write);
    faults.record(address, size, write);
    return ResolvedAccess{};
}

// Which region list serves an address and the key it is looked up with (the physical address
// in the area list, the whole address in P4); null for the memories and the store queues.
KORVID_ALWAYS_INLINE const RegionTable* DcMemory::region_list(std::uint32_t address,
                                                              std::uint32_t& key) const {
    if (address >= sq_base) {
        key = address;
        return address >= p4_base ? &p4_table_ : nullptr;
    }
    if (address >= oc_ram_lo && address < oc_ram_hi) return nullptr;
    const std::uint32_t physical = address & 0x1FFFFFFF;
    switch (physical >> 26) {
        case 1:
        case 3:
            return nullptr;
        case 0:
            if ((address & 0x3FFFFFF) <= 0x3FFFFF || (address & 0x3800000) == 0x800000) {
                return nullptr;
            }
            break;
        default:
            break;
    }
    key = physical;
    return &area_table_;
}

// Brings the device clock to the CPU's cycle where that runs no event; false when the sync hook
// must run first (an event is due, or there is no device clock to move).
KORVID_ALWAYS_INLINE bool DcMemory::clock_moved() {
    const DeviceClock& clock = device_clock;
    if (!clock.scheduler) return !sync_hook;
    const std::uint64_t now = *clock.cycles;
    sched::Scheduler& scheduler = *clock.scheduler;
    if (now <= scheduler.now || *clock.running_events) return true;
    if (scheduler.next_deadline() <= now) return false;
    scheduler.now = now;
    return true;
}

// The handler of a region access, after the sync hook; null (and reported) when unmapped.
KORVID_ALWAYS_INLINE MmioHandler* DcMemory::device(const RegionTable& list, std::uint32_t key,
                                                   std::uint32_t address, std::uint32_t size,
                                                   bool write) {
    MmioHandler* handler = list.find(key);
    if (!handler) [[unlikely]] {
        unmapped(address, size, write);
        return nullptr;
    }
    if (!clock_moved()) sync_hook();
    return handler;
}

// The register accesses that find an event due or no region, out of line: every call of the
// common path is then its last step, and it needs no registers saved.
[[gnu::noinline]] std::uint32_t DcMemory::read_after_sync(MmioHandler& handler, std::uint32_t key,
                                                         std::uint32_t size) {
    sync_hook();
    return handler.read(key, size);
}

[[gnu::noinline]] void DcMemory::write_after_sync(MmioHandler& handler, std::uint32_t key,
                                                  std::uint32_t value, std::uint32_t size) {
    sync_hook();
    handler.write(key, value, size);
}

[[gnu::noinline]] std::uint32_t DcMemory::read_unmapped(std::uint32_t address,
                                                       std::uint32_t size) {
    unmapped(address, size, false);
    return 0;
}

[[gnu::noinline]] void DcMemory::write_unmapped(std::uint32_t address, std::uint32_t size) {
    unmapped(address, size, true);
}

// An address that region_list gave no list for: one of the memories.
KORVID_ALWAYS_INLINE ResolvedAccess DcMemory::memory_at(std::uint32_t address) {
    if (address >= sq_base) {
        auto* queues = reinterpret_cast<std::uint8_t*>(store_queue_data.data());
        return direct(queues, store_queue_bytes, (address & 0x20) + (address & 0x1C));
    }
    if (address >= oc_ram_lo && address < oc_ram_hi) {
        // Address bit 13, not bit 12, picks the 4 KB half.
        return direct(oc_ram, oc_ram_size, ((address >> 1) & 0x1000) + (address & 0xFFF));
    }
    switch ((address & 0x1FFFFFFF) >> 26) {
        case 3:
            return direct(main_ram, main_ram_size, address & 0xFFFFFF);
        case 1:
            if (address & 0x1000000) {
                ResolvedAccess r = direct(vram, vram_size, vram32_offset(address));
                r.interleaved = true;
                return r;
            }
            return direct(vram, vram_size, address & 0x7FFFFF);
        default: {
            const std::uint32_t offset = address & 0x3FFFFFF;
            if (offset <= 0x1FFFFF) return direct(bios_area, bios_area_size, offset);
            if (offset <= 0x3FFFFF) return direct(flash, flash_size, address & 0x1FFFF);
            return direct(sound_ram, sound_ram_size, address & 0x1FFFFF);
        }
    }
}

ResolvedAccess DcMemory::resolve(std::uint32_t address, std::uint32_t size, bool write) {
    std::uint32_t key = 0;
    if (const RegionTable* list = region_list(address, key)) {
        MmioHandler* handler = device(*list, key, address, size, write);
        if (!handler) return ResolvedAccess{};
        ResolvedAccess r;
        r.kind = ResolvedAccess::Kind::handler;
        r.handler = handler;
        r.address = key;
        return r;
    }
    return memory_at(address);
}

void DcMemory::stored(const ResolvedAccess& r, std::uint32_t bytes) {
    if (r.base != vram) return;
    std::uint32_t off = host_offset(r);
    if (off + bytes <= vram_size) {
        mark_vram_dirty(off, bytes);
    } else {
        mark_vram_dirty(off, vram_size - off);
        mark_vram_dirty(0, off + bytes - vram_size);
    }
}

// The memories but main RAM, out of line: the RAM and register paths then need no frame for
// the decoded access.
template <typename T>
[[gnu::noinline]] std::uint32_t DcMemory::read_memory(std::uint32_t address) {
    return load<T>(memory_at(address));
}

template <typename T>
[[gnu::noinline]] void DcMemory::write_memory(std::uint32_t address, T value) {
    ResolvedAccess r = memory_at(address);
    store(r, value);
    stored(r, sizeof(T));
    note_write(address, value, sizeof(T));
}

// One access of sizeof(T) bytes: main RAM first, then the register regions, then the memories.
template <typename T>
KORVID_ALWAYS_INLINE std::uint32_t DcMemory::read_sized(std::uint32_t address) {
    if (in_ram_whole<T>(address)) {
        T v;
        std::memcpy(&v, main_ram + (address & 0xFFFFFF), sizeof(T));
        return v;
    }
    std::uint32_t key = 0;
    if (const RegionTable* list = region_list(address, key)) {
        MmioHandler* handler = list->find(key);
        if (!handler) [[unlikely]]
            return read_unmapped(address, sizeof(T));
        if (!clock_moved()) [[unlikely]]
            return read_after_sync(*handler, key, sizeof(T));
        return handler->read(key, sizeof(T));
    }
    return read_memory<T>(address);
}

template <typename T>
KORVID_ALWAYS_INLINE void DcMemory::write_sized(std::uint32_t address, T value) {
    if (in_ram_whole<T>(address)) {
        std::memcpy(main_ram + (address & 0xFFFFFF), &value, sizeof(T));
        note_write(address, value, sizeof(T));
        return;
    }
    std::uint32_t key = 0;
    if (const RegionTable* list = region_list(address, key)) {
        MmioHandler* handler = list->find(key);
        if (!handler) [[unlikely]]
            return write_unmapped(address, sizeof(T));
        if (!clock_moved()) [[unlikely]]
            return write_after_sync(*handler, key, value, sizeof(T));
        return handler->write(key, value, sizeof(T));
    }
    write_memory(address, value);
}

std::uint32_t DcMemory::read8(std::uint32_t address) {
    return read_sized<std::uint8_t>(address);
}

std::uint32_t DcMemory::read16(std::uint32_t address) {
    return read_sized<std::uint16_t>(address);
}

// The CCN registers, answered here without the sync hook.
std::uint32_t DcMemory::read_ccn(std::uint32_t address) const {
    switch (address & 0x3C) {
        case ccn_tra:
            return tra;
        case ccn_expevt:
            return expevt;
        case ccn_intevt:
            return intevt;
        case ccn_qacr0:
            return qacr[0];
        case ccn_qacr1:
            return qacr[1];
        default:
            return ccn_regs[(address & 0x3C) / 4];
    }
}

std::uint32_t DcMemory::read32(std::uint32_t address) {
    if (is_ccn(address)) [[unlikely]]
        return read_ccn(address);
    return read_sized<std::uint32_t>(address);
}

std::uint64_t DcMemory::read64(std::uint32_t address) {
    if (in_ram_whole<std::uint64_t>(address)) {
        std::uint64_t v;
        std::memcpy(&v, main_ram + (address & 0xFFFFFF), 8);
        return v;
    }
    std::uint32_t key = 0;
    if (const RegionTable* list = region_list(address, key)) {
        MmioHandler* handler = device(*list, key, address, 8, false);
        if (!handler) return 0;
        std::uint64_t low = handler->read(key, 4);
        std::uint64_t high = handler->read(key + 4, 4);
        return high << 32 | low;
    }
    ResolvedAccess r = memory_at(address);
    if (!r.interleaved) return load<std::uint64_t>(r);
    // Consecutive words of the 32-bit VRAM area lie 8 bytes apart.
    ResolvedAccess high = direct(vram, vram_size, vram32_offset(address + 4));
    return std::uint64_t{load<std::uint32_t>(high)} << 32 | load<std::uint32_t>(r);
}

void DcMemory::write8(std::uint32_t address, std::uint32_t value) {
    write_sized(address, static_cast<std::uint8_t>(value));
}

void DcMemory::write16(std::uint32_t address, std::uint32_t value) {
    write_sized(address, static_cast<std::uint16_t>(value));
}

void DcMemory::write32(std::uint32_t address, std::uint32_t value) {
    if (is_ccn(address)) {
        switch (address & 0x3C) {
            case ccn_tra:
                tra = value & 0x3FC;
                break;
            case ccn_expevt:
                expevt = value & 0xFFF;
                break;
            case ccn_intevt:
                intevt = value & 0xFFF;
                break;
            case ccn_qacr0:
                qacr[0] = value & 0x1C;
                break;
            case ccn_qacr1:
                qacr[1] = value & 0x1C;
                break;
            default:
                ccn_regs[(address & 0x3C) / 4] = value;
                break;
        }
        return;
    }
    write_sized(address, value);
}

void DcMemory::write64(std::uint32_t address, std::uint64_t value) {
    auto low = static_cast<std::uint32_t>(value);
    auto high = static_cast<std::uint32_t>(value >> 32);
    std::uint32_t key = 0;
    if (const RegionTable* list = region_list(address, key)) {
        if (MmioHandler* handler = device(*list, key, address, 8, true)) {
            handler->write(key, low, 4);
            handler->write(key + 4, high, 4);
        }
        return;
    }
    ResolvedAccess r = memory_at(address);
    if (r.interleaved) {
        ResolvedAccess second = direct(vram, vram_size, vram32_offset(address + 4));
        store(r, low);
        store(second, high);
        stored(r, 4);
        stored(second, 4);
    } else {
        store(r, value);
        stored(r, 8);
    }
    note_write(address, low, 4);
    note_write(address + 4, high, 4);
}

void DcMemory::sq_write(std::uint32_t address, std::uint32_t value) {
    store_queue_data[((address >> 5) & 1) * 8 + ((address >> 2) & 7)] = value;
}

void DcMemory::prefetch(std::uint32_t address) {
    std::uint32_t q = (address >> 5) & 1;
    std::uint32_t target = (qacr[q] << 24) | (address & 0x03FFFFE0);
    const std::uint32_t* words = store_queue_data.data() + q * 8;
    std::uint32_t key = 0;
    if (const RegionTable* list = region_list(target, key)) {
        if (MmioHandler* handler = device(*list, key, target, 4, true)) {
            handler->write_block(key, words);
        }
        return;
    }
    ResolvedAccess r = memory_at(target);
    if (r.interleaved) {
        // The 32-bit VRAM area spreads the block's words over both halves of the units.
        for (std::uint32_t i = 0; i < 8; ++i) {
            ResolvedAccess w = direct(vram, vram_size, vram32_offset(target + 4 * i));
            store(w, words[i]);
            stored(w, 4);
        }
    } else {
        for (std::uint32_t i = 0; i < 8; ++i) {
            ResolvedAccess w = r;
            w.host = r.base + ((host_offset(r) + 4 * i) & (r.extent - 1));
            store(w, words[i]);
        }
        stored(r, 32);
    }
    if (track_writes || (watch_hook && watch_lo < watch_hi)) {
        for (std::uint32_t i = 0; i < 8; ++i) note_write(target + 4 * i, words[i], 4);
    }
}

void DcMemory::select_fast_paths() {
    static const bool no_fastpath = env_switch("KORVID_NO_FASTPATH");
    if (no_fastpath) {
        ram = nullptr;
        fast_writes = false;
        store_queues = nullptr;
        return;
    }
    ram = main_ram;
    bool observe = track_writes || (watch_hook && watch_lo < watch_hi);
    fast_writes = !observe;
    store_queues = observe ? nullptr : store_queue_data.data();
}

}  // namespace korvid::mem

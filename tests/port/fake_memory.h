#pragma once

// A 16 MB main RAM reached through both of its mirrors (0x0C000000 and 0x8C000000), with or
// without the direct pointer that translated code and the hooks may take.

#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "guest/runtime/memory.h"

namespace tovask::test {

enum class Access {
    virtual_only,   // every access through the virtual operations
    direct_reads,   // reads through the RAM pointer, writes virtual
    direct,         // reads and writes through the RAM pointer
};

// Rows of the tests run once per way of reaching the memory print as that way's name.
inline void PrintTo(Access access, std::ostream* os) {
    switch (access) {
    case Access::virtual_only: *os << "virtual"; return;
    case Access::direct_reads: *os << "direct_reads"; return;
    case Access::direct: *os << "direct"; return;
    }
}

class FakeMemory final : public korvid::Memory {
public:
    explicit FakeMemory(Access access) : bytes_(16u << 20) {
        if (access != Access::virtual_only) ram = bytes_.data();
        fast_writes = access == Access::direct;
    }

    std::uint32_t read8(std::uint32_t a) override { return in_ram(a) ? bytes_[a & mask] : 0; }
    std::uint32_t read16(std::uint32_t a) override { return load<std::uint16_t>(a); }
    std::uint32_t read32(std::uint32_t a) override { return load<std::uint32_t>(a); }
    std::uint64_t read64(std::uint32_t a) override {
        return read32(a) | std::uint64_t(read32(a + 4)) << 32;
    }
    void write8(std::uint32_t a, std::uint32_t v) override {
        ++virtual_writes;
        store<std::uint8_t>(a, v);
    }
    void write16(std::uint32_t a, std::uint32_t v) override {
        ++virtual_writes;
        store<std::uint16_t>(a, v);
    }
    void write32(std::uint32_t a, std::uint32_t v) override {
        ++virtual_writes;
        store<std::uint32_t>(a, v);
    }
    void write64(std::uint32_t a, std::uint64_t v) override {
        write32(a, std::uint32_t(v));
        write32(a + 4, std::uint32_t(v >> 32));
    }
    void sq_write(std::uint32_t, std::uint32_t) override {}
    void prefetch(std::uint32_t) override {}

    // The test's own view, always through the area-3 mirror.
    std::uint32_t word(std::uint32_t a) { return load<std::uint32_t>(a); }
    float real(std::uint32_t a) { return std::bit_cast<float>(word(a)); }
    void put(std::uint32_t a, std::uint32_t v) { store<std::uint32_t>(a, v); }
    void put_real(std::uint32_t a, float v) { put(a, std::bit_cast<std::uint32_t>(v)); }
    void put8(std::uint32_t a, std::uint8_t v) { store<std::uint8_t>(a, v); }
    void put16(std::uint32_t a, std::uint16_t v) { store<std::uint16_t>(a, v); }

    // Writes that came through the virtual operations.
    int virtual_writes = 0;

private:
    static constexpr std::uint32_t mask = 0xFFFFFF;
    static bool in_ram(std::uint32_t a) { return (a & 0x1C000000) == 0x0C000000; }
    template <class T>
    std::uint32_t load(std::uint32_t a) {
        T v{};
        if (in_ram(a)) std::memcpy(&v, &bytes_[a & mask], sizeof v);
        return v;
    }
    template <class T>
    void store(std::uint32_t a, std::uint32_t v) {
        const T value = static_cast<T>(v);
        if (in_ram(a)) std::memcpy(&bytes_[a & mask], &value, sizeof value);
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace tovask::test

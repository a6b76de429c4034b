#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvid::mem {

// Bounded table of unique accesses (address, size, direction) with a count each.
class FaultLog {
public:
    struct Record {
        std::uint32_t address = 0;
        std::uint32_t size = 0;
        bool write = false;
        std::uint64_t count = 0;
    };

    static constexpr std::size_t limit = 4096;

    void record(std::uint32_t address, std::uint32_t size, bool write);

    // Sorted by address, then reads before writes, then by size.
    std::vector<Record> entries() const;

    // One "0x%08x %s%u x%llu" line per record, then the dropped line when some were dropped.
    std::string report() const;

    static constexpr std::uint64_t key(std::uint32_t address, std::uint32_t size, bool write) {
        return std::uint64_t{address} << 8 | std::uint64_t{size} << 1 | (write ? 1u : 0u);
    }

    std::unordered_map<std::uint64_t, Record> records;
    std::uint64_t total = 0;    // every recorded access
    std::uint64_t dropped = 0;  // accesses that would have added a record beyond the limit
};

}  // namespace korvid::mem

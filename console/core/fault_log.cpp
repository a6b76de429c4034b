/*
 * Counts accesses per address, size and direction in a table of limited size, and turns that table
 * into a sorted list and a text report.
 */
#include "console/core/fault_log.h"

#include <algorithm>
#include <cstdio>

namespace korvid::mem {

void FaultLog::record(std::uint32_t address, std::uint32_t size, bool write) {
    ++total;
    std::uint64_t k = key(address, size, write);
    // Looked up before the limit check, so known accesses keep counting when the table is full.
    if (auto it = records.find(k); it != records.end()) {
        ++it->second.count;
        return;
    }
    if (records.size() >= limit) {
        // The access is still in total, which equals the sum of all record counts plus dropped.
        ++dropped;
        return;
    }
    records.emplace(k, Record{address, size, write, 1});
}

std::vector<FaultLog::Record> FaultLog::entries() const {
    std::vector<Record> list;
    list.reserve(records.size());
    for (const auto& [k, r] : records) list.push_back(r);
    // A total order keeps reports of the same run identical byte for byte.
    std::sort(list.begin(), list.end(), [](const Record& a, const Record& b) {
        if (a.address != b.address) return a.address < b.address;
        if (a.write != b.write) return !a.write;
        return a.size < b.size;
    });
    return list;
}

std::string FaultLog::report() const {
    std::string out;
    // The longest record line, with a 10-digit size and a 20-digit count, takes 45 characters, so
    // nothing is cut off.
    char line[96];
    for (const Record& r : entries()) {
        std::snprintf(line, sizeof line, "0x%08x %s%u x%llu\n", r.address, r.write ? "w" : "r",
                      r.size, static_cast<unsigned long long>(r.count));
        out += line;
    }
    if (dropped != 0) {
        std::snprintf(line, sizeof line, "(%llu more unique faults not recorded)\n",
                      static_cast<unsigned long long>(dropped));
        out += line;
    }
    return out;
}

}  // namespace korvid::mem

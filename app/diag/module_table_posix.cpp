/*
 * Resolves a code address to a module's file name and an offset, using the segment list of the
 * dynamic loader. A lookup searches a sorted vector; on a miss the loader's load and unload
 * counters are compared with those of the last rebuild, and only a difference leads to a rebuild
 * and a second search. The first lookup builds the table. Returned names are views into the
 * table's own strings, so they hold only until the next rebuild.
 */
#include "app/diag/module_table_posix.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace korvid::diag {

namespace {

struct Counts {
    unsigned long long adds = 0;
    unsigned long long subs = 0;
};

// The counters belong to the whole loader, so the first entry is enough and returning 1 ends the
// walk. A loader with a shorter dl_phdr_info leaves both counts at 0.
int read_counts(dl_phdr_info* info, size_t size, void* data) {
    auto* counts = static_cast<Counts*>(data);
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        counts->adds = info->dlpi_adds;
        counts->subs = info->dlpi_subs;
    }
    return 1;
}

std::string file_part(std::string_view path) {
    const size_t cut = path.find_last_of('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The loader lists the program itself without a name.
std::string program_name() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return file_part(std::string_view(buf, static_cast<size_t>(n)));
#ifdef __GLIBC__
    return program_invocation_short_name;
#else
    return "?";
#endif
}

// Index i of ranges, biases and owners describes one segment; owners holds an index into names,
// which has one entry per module.
struct Collect {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    std::vector<uint64_t> biases;
    std::vector<size_t> owners;
    std::vector<std::string> names;
};

int collect(dl_phdr_info* info, size_t, void* data) {
    auto* c = static_cast<Collect*>(data);
    const size_t module = c->names.size();
    const char* name = info->dlpi_name;
    c->names.push_back(name && name[0] ? file_part(name) : program_name());
    for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
        // With a bias of 0x7f0000000000 and a p_vaddr of 0x1000, lo is 0x7f0000001000, and address
        // 0x7f0000001234 later gets offset 0x1234.
        const uint64_t lo = info->dlpi_addr + ph.p_vaddr;
        c->ranges.emplace_back(lo, lo + ph.p_memsz);
        c->biases.push_back(info->dlpi_addr);
        c->owners.push_back(module);
    }
    return 0;
}

}  // namespace

bool ModuleTable::name(uint64_t address, std::string_view& module, uint64_t& offset) {
    if (!built_) rebuild();
    if (find(address, module, offset)) return true;
    if (!loader_changed()) return false;
    rebuild();
    return find(address, module, offset);
}

bool ModuleTable::find(uint64_t address, std::string_view& module, uint64_t& offset) const {
    // Finds the first segment that starts above the address; the one before it is the only
    // candidate, and its hi is exclusive.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), address,
                               [](uint64_t a, const Segment& s) { return a < s.lo; });
    if (it == segments_.begin()) return false;
    --it;
    if (address >= it->hi) return false;
    module = names_[it->module];
    offset = address - it->bias;
    return true;
}

bool ModuleTable::loader_changed() {
    Counts counts;
    dl_iterate_phdr(read_counts, &counts);
    return counts.adds != adds_ || counts.subs != subs_;
}

void ModuleTable::rebuild() {
    Counts counts;
    // The counters are read before the list: a module loaded between the two walks then costs one
    // spare rebuild at the next miss instead of staying unnoticed.
    dl_iterate_phdr(read_counts, &counts);
    Collect c;
    dl_iterate_phdr(collect, &c);
    segments_.clear();
    for (size_t i = 0; i < c.ranges.size(); ++i) {
        segments_.push_back({c.ranges[i].first, c.ranges[i].second, c.biases[i], c.owners[i]});
    }
    std::sort(segments_.begin(), segments_.end(),
              [](const Segment& a, const Segment& b) { return a.lo < b.lo; });
    names_ = std::move(c.names);
    adds_ = counts.adds;
    subs_ = counts.subs;
    built_ = true;
}

}  // namespace korvid::diag

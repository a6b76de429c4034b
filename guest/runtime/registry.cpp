#include "guest/runtime/registry.h"

#include <algorithm>

namespace korvid::sh4 {

namespace {

// Longest backward scan of find_containing.
constexpr size_t containing_scan_limit = 1024;

struct Registry {
    std::vector<TranslatedFunction> functions;  // sorted by start, guarded before unguarded
    EntryCache cache{};
    uint32_t range_lo = 0;
    uint32_t range_hi = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // sorted by lo, then hi
};

// Constant-initialised, so it exists before any translation unit's static initialiser runs.
constinit Registry the_registry;

Registry& registry() {
    return the_registry;
}

void clear_cache(Registry& r) {
    for (auto& slot : r.cache.slots) slot = {0, nullptr};
}

bool sorts_before(const TranslatedFunction& a, const TranslatedFunction& b) {
    if (a.start != b.start) return a.start < b.start;
    return a.guard != nullptr && b.guard == nullptr;
}

// Guard opcodes are compared with memory at the address given.
bool guard_matches(const TranslatedFunction& f, Memory& mem, uint32_t addr) {
    for (uint32_t i = 0; i < f.guard_count; ++i) {
        if (guest_read16(mem, addr + 2 * i) != f.guard[i]) return false;
    }
    return true;
}

bool holds(const TranslatedFunction& f, uint32_t key) {
    return f.end != 0 && key < f.end && key >= f.start;
}

}  // namespace

void register_translated(const TranslatedFunction* table, size_t count) {
    Registry& r = registry();
    clear_cache(r);
    r.functions.reserve(r.functions.size() + count);
    for (size_t i = 0; i < count; ++i) {
        TranslatedFunction f = table[i];
        f.start &= physical_mask;
        f.end &= physical_mask;
        r.functions.push_back(f);
    }
    std::stable_sort(r.functions.begin(), r.functions.end(), sorts_before);
}

bool is_interpreted(uint32_t addr) {
    const Registry& r = registry();
    uint32_t a = addr & physical_mask;
    if (r.range_lo != r.range_hi && a >= r.range_lo && a < r.range_hi) return true;
    auto it = std::upper_bound(r.ranges.begin(), r.ranges.end(), a,
                               [](uint32_t v, const auto& p) { return v < p.first; });
    if (it == r.ranges.begin()) return false;
    --it;
    return a < it->second;
}

EntryFn find_entry(uint32_t pc, Memory* mem) {
    Registry& r = registry();
    uint32_t key = pc & physical_mask;
    if (EntryFn hit = r.cache.probe(pc)) return hit;
    if (is_interpreted(key)) return nullptr;
    auto it = std::lower_bound(r.functions.begin(), r.functions.end(), key,
                               [](const TranslatedFunction& f, uint32_t k) { return f.start < k; });
    // A start that also has guarded records is never cached, so a cache hit cannot hide an
    // overlay variant whose guard matches memory.
    bool has_guarded = false;
    for (; it != r.functions.end() && it->start == key; ++it) {
        if (!it->guard) {
            if (!has_guarded) r.cache.slots[EntryCache::slot_of(pc)] = {key, it->entry};
            return it->entry;
        }
        has_guarded = true;
        if (mem && guard_matches(*it, *mem, pc)) return it->entry;
    }
    return nullptr;
}

const TranslatedFunction* find_containing(uint32_t pc, Memory& mem) {
    const Registry& r = registry();
    uint32_t key = pc & physical_mask;
    const auto& fns = r.functions;
    if (fns.empty()) return nullptr;
    size_t above = static_cast<size_t>(
        std::upper_bound(fns.begin(), fns.end(), key,
                         [](uint32_t k, const TranslatedFunction& f) { return k < f.start; }) -
        fns.begin());
    if (above == 0) return nullptr;
    // Scan one start at a time, newest start first; within a start a matching guarded record
    // wins over the unguarded one, as in find_entry.
    size_t examined = 0;
    size_t group_end = above;
    while (group_end > 0 && examined < containing_scan_limit) {
        uint32_t start = fns[group_end - 1].start;
        size_t group_begin = group_end - 1;
        while (group_begin > 0 && fns[group_begin - 1].start == start &&
               examined + (group_end - group_begin) < containing_scan_limit) {
            --group_begin;
        }
        const TranslatedFunction* unguarded = nullptr;
        for (size_t i = group_begin; i < group_end; ++i) {
            const TranslatedFunction& f = fns[i];
            if (!holds(f, key)) continue;
            if (!f.guard) {
                if (!unguarded) unguarded = &f;
            } else if (guard_matches(f, mem, f.start)) {
                return &f;
            }
        }
        if (unguarded) return unguarded;
        examined += group_end - group_begin;
        group_end = group_begin;
    }
    return nullptr;
}

void set_interpret_range(uint32_t lo, uint32_t hi) {
    Registry& r = registry();
    r.range_lo = lo & physical_mask;
    r.range_hi = hi & physical_mask;
    clear_cache(r);
}

void set_interpret_functions(const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    Registry& r = registry();
    r.ranges.clear();
    for (const auto& [lo, hi] : ranges) {
        if (hi > lo) r.ranges.emplace_back(lo & physical_mask, hi & physical_mask);
    }
    std::sort(r.ranges.begin(), r.ranges.end());
    clear_cache(r);
}

const std::vector<TranslatedFunction>& translation_registry() {
    return registry().functions;
}

const EntryCache& entry_cache() {
    return registry().cache;
}

}  // namespace korvid::sh4

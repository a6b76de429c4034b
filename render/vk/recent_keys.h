#pragma once

// A small direct-mapped cache in front of a hash map keyed by texture keys: strips that take
// turns among a handful of textures find theirs without hashing into the map.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace korvid::render::vk {

template <typename Value, std::size_t Slots = 32>
class RecentKeys {
    static_assert(std::has_single_bit(Slots));

public:
    void clear() { used_.fill(false); }

    // The value kept for the key, or null.
    const Value* find(std::uint64_t key) const {
        const std::size_t i = slot(key);
        return used_[i] && keys_[i] == key ? &values_[i] : nullptr;
    }

    void put(std::uint64_t key, const Value& value) {
        const std::size_t i = slot(key);
        used_[i] = true;
        keys_[i] = key;
        values_[i] = value;
    }

private:
    static std::size_t slot(std::uint64_t key) {
        constexpr int shift = 64 - std::countr_zero(Slots);
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> shift);
    }

    std::array<std::uint64_t, Slots> keys_{};
    std::array<Value, Slots> values_{};
    std::array<bool, Slots> used_{};
};

}  // namespace korvid::render::vk

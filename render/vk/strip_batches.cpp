#include "render/vk/strip_batches.h"

#include <algorithm>
#include <bit>

namespace korvid::render::vk {

std::uint64_t state_signature(const StripState& state) {
    std::uint64_t h = std::bit_cast<std::uint64_t>(state.pipeline) * 0x9E3779B97F4A7C15ull;
    h = (h ^ std::bit_cast<std::uint64_t>(state.set)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ std::uint32_t(state.flags) ^ std::uint64_t(state.scissor.extent.width) << 32) *
        0x9E3779B97F4A7C15ull;
    h ^= std::uint32_t(state.scissor.offset.x) ^ std::uint64_t(state.scissor.offset.y) << 21 ^
         std::uint64_t(state.scissor.extent.height) << 42;
    // Handles are aligned: the high bits carry them into the low ones the table reads.
    h = (h ^ h >> 31) * 0xBF58476D1CE4E5B9ull;
    return h ^ h >> 29;
}

void StripBatches::start(std::uint32_t width, std::uint32_t height) {
    batches.clear();
    members.clear();
    floor_ = 0;
    index_count_ = 0;
    columns_per_pixel_ = float(grid_columns) / std::max(float(width), 1.0f);
    rows_per_pixel_ = float(grid_rows) / std::max(float(height), 1.0f);
    grid_.fill(0);
    latest_.fill({});
}

void StripBatches::add(const StripState& state, std::uint32_t first, std::uint32_t count,
                       const PixelBox& box) {
    const auto member = std::uint32_t(members.size());
    members.push_back({first, count, none});

    // The cells the strip may reach. A pixel's centre lies in the box when the pixel is
    // covered; one pixel more on each side leaves room for the device's own rounding.
    const float fx0 = (box.x0 - 1) * columns_per_pixel_, fx1 = (box.x1 + 1) * columns_per_pixel_;
    const float fy0 = (box.y0 - 1) * rows_per_pixel_, fy1 = (box.y1 + 1) * rows_per_pixel_;
    constexpr float last_column = float(grid_columns - 1), last_row = float(grid_rows - 1);
    const auto x0 = std::uint32_t(std::min(std::max(fx0, 0.0f), last_column));
    const auto x1 = std::uint32_t(std::min(std::max(fx1, 0.0f), last_column));
    const auto y0 = std::uint32_t(std::min(std::max(fy0, 0.0f), last_row));
    const auto y1 = std::uint32_t(std::min(std::max(fy1, 0.0f), last_row));
    // A box that cannot be placed (not a number), or one over a quarter of the grid, orders
    // everything around it, as a barrier does.
    const bool wide =
        !(fx0 <= fx1 && fy0 <= fy1) || (x1 - x0 + 1) * (y1 - y0 + 1) > grid_columns * grid_rows / 4;

    const auto batch_count = std::uint32_t(batches.size());
    std::uint32_t target = none;
    std::uint64_t signature = 0;
    Latest* slot = nullptr;
    if (batch_count > floor_ && same_state(batches[batch_count - 1].state, state)) {
        // The latest batch: nothing was drawn after it.
        target = batch_count - 1;
    } else {
        signature = state_signature(state);
        for (std::uint32_t probe = 0; probe < latest_probes; ++probe) {
            Latest& at = latest_[(signature + probe) & (latest_slots - 1)];
            if (at.batch == none || at.signature == signature) {
                slot = &at;
                break;
            }
        }
        const std::uint32_t b = slot ? slot->batch : none;
        if (!wide && b != none && b >= floor_ && same_state(batches[b].state, state)) {
            // An earlier batch only when no batch after it reached the strip's cells.
            target = b;
            for (std::uint32_t y = y0; target != none && y <= y1; ++y)
                for (std::uint32_t x = x0; x <= x1; ++x)
                    if (grid_[y * grid_columns + x] > b + 1) {
                        target = none;
                        break;
                    }
        }
    }
    if (target == none) {
        target = batch_count;
        batches.push_back({state, member, member, 0, 0});
        if (slot) *slot = {signature, target};
    } else {
        members[batches[target].tail].next = member;
        batches[target].tail = member;
    }
    Batch& batch = batches[target];
    if (++batch.strips == 2) {
        batch.indices = members[batch.head].count + 1 + count;
        index_count_ += batch.indices;
    } else if (batch.strips > 2) {
        batch.indices += count + 1;
        index_count_ += count + 1;
    }

    if (wide) {
        floor_ = target;
        return;
    }
    for (std::uint32_t y = y0; y <= y1; ++y)
        for (std::uint32_t x = x0; x <= x1; ++x) grid_[y * grid_columns + x] = target + 1;
}

void StripBatches::write_indices(const Batch& batch, std::uint32_t* out) const {
    bool first = true;
    for (std::uint32_t m = batch.head; m != none; m = members[m].next) {
        if (!first) *out++ = restart;
        first = false;
        const Member& strip = members[m];
        for (std::uint32_t v = 0; v < strip.count; ++v) *out++ = strip.first + v;
    }
}

}  // namespace korvid::render::vk

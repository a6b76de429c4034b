// How textures leave the cache: retirement after guest writes, recycling of their images,
// eviction of the least recently used, and destruction only once no submission can read them.

#include <algorithm>
#include <utility>

#include "render/vk/context.h"
#include "render/vk/texture_cache.h"

namespace korvid::render::vk {

// Nothing here checks the entry's serial, so the caller must know that the GPU is done with it.
// The set is freed before the view it refers to. Clearing the handles leaves no stale one for a
// second call to free.
void TextureCache::destroy_texture(CacheEntry& entry) {
    if (device_ready()) {
        const VkDevice device = context->device;
        if (entry.set && pool) vkFreeDescriptorSets(device, pool, 1, &entry.set);
        ImageParts parts{entry.image, entry.memory, entry.view};
        destroy_image(device, parts);
    }
    entry.set = VK_NULL_HANDLE;
    entry.image = VK_NULL_HANDLE;
    entry.memory = VK_NULL_HANDLE;
    entry.view = VK_NULL_HANDLE;
    entry.staging.release();
}

// Destroys at once if the last submission that used the entry has finished. Otherwise the
// graveyard takes ownership, and destroy_finished_graveyard tries again at the end of later
// frames.
void TextureCache::discard_texture(CacheEntry&& entry) {
    if (context->submissions.finished(entry.used_serial)) {
        destroy_texture(entry);
    } else {
        graveyard_.push_back(std::move(entry));
    }
}

void TextureCache::destroy_finished_graveyard() {
    std::erase_if(graveyard_, [this](CacheEntry& entry) {
        if (!context->submissions.finished(entry.used_serial)) return false;
        destroy_texture(entry);
        return true;
    });
}

// Unless forced, a texture waits both for its age in frames and for its last submission. force
// skips both and recycles nothing, so the GPU must be idle, as clear() ensures before it passes
// true.
void TextureCache::collect_retired(bool force) {
    std::erase_if(retired, [&](RetiredTexture& r) {
        CacheEntry& e = r.entry;
        if (force) {
            destroy_texture(e);
            return true;
        }
        // With retire_frames at 2, an entry retired in frame 10 is still kept in frame 12, since
        // 10 + 2 >= 12, and can go from frame 13 on.
        if (r.retired_frame + retire_frames >= frame ||
            !context->submissions.finished(e.used_serial))
            return false;
        if (e.image && e.memory && e.view && e.set && recycled.size() < max_recycled) {
            recycled.push_back({e.image, e.memory, e.view, e.set, e.upload_width, e.upload_height,
                                e.levels});
            // The handles now belong to recycled. Clearing them leaves destroy_texture only the
            // staging buffer to release; otherwise it would destroy an image that upload() may
            // hand out again.
            e.image = VK_NULL_HANDLE;
            e.memory = VK_NULL_HANDLE;
            e.view = VK_NULL_HANDLE;
            e.set = VK_NULL_HANDLE;
        }
        destroy_texture(e);
        return true;
    });
}

void TextureCache::end_frame() {
    ++frame;
    ring_index = (ring_index + 1) % 4;
    ring_offset = 0;
    ring_reused_ = true;
    if (!device_ready()) return;
    collect_retired(false);
    destroy_finished_graveyard();
    if (entries.size() <= evict_above) return;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> ages;  // (last used, key)
    ages.reserve(entries.size());
    for (const auto& [key, entry] : entries) ages.emplace_back(entry.last_used, key);
    std::sort(ages.begin(), ages.end());
    // frame has already advanced, so a texture used in the render just ended has last_used + 1 ==
    // frame. The list runs from oldest to newest, so the first such entry ends the eviction.
    for (const auto& [last_used, key] : ages) {
        // Textures of the last render stay, however many there are.
        if (entries.size() <= evict_to || last_used + 1 >= frame) break;
        auto it = entries.find(key);
        discard_texture(std::move(it->second));
        entries.erase(it);
    }
}

// Moves textures that overlap [start, end) to retired and returns how many. Their images stay
// alive there, because recorded or running work may still read them.
std::uint64_t TextureCache::invalidate(std::uint32_t start, std::uint32_t end,
                                       bool from_writeback) {
    if (!device_ready() || end <= start) return 0;
    if (from_writeback && (!pack.pack_files.empty() || !pack.dump_dir.empty())) {
        const bool known = std::any_of(written_ranges.begin(), written_ranges.end(),
                                       [&](const WrittenRange& r) {
                                           return r.start == start && r.end == end;
                                       });
        if (!known && written_ranges.size() < max_written_ranges)
            written_ranges.push_back({start, end});
    }
    std::uint64_t count = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        const TextureInfo& info = it->second.info;
        // The whole extent counts, the bytes by which a mip chain's top level overhangs its
        // nominal size included: a write to a page holding only that tail changes the texture.
        const std::uint64_t first = info.address, last = first + texture_extent(info);
        const bool overlaps = info.vram_size() != 0 && first < end && last > start;
        // After an ordinary write, an equal content hash keeps the entry. For a write-back, or an
        // entry without a hash, overlap alone decides.
        const bool unchanged = !from_writeback && it->second.has_hash &&
                               content_hash(info, vram, vram_size) == it->second.hash;
        if (!overlaps || unchanged) {
            ++it;
            continue;
        }
        retired.push_back({frame, std::move(it->second)});
        it = entries.erase(it);
        ++count;
    }
    textures_invalidated += std::uint32_t(count);
    return count;
}

void TextureCache::abandon(std::uint64_t serial) {
    if (!device_ready()) return;
    // Nothing of that recording reached the GPU, so its textures can go at once.
    for (auto it = entries.begin(); it != entries.end();) {
        // An older texture that the recording merely used has another created_serial and stays,
        // since its contents arrived earlier.
        if (it->second.created_serial == serial) {
            destroy_texture(it->second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    if (white.created_serial == serial && white.image) {
        destroy_texture(white);
        white = CacheEntry{};
    }
}

void TextureCache::clear() {
    if (!device_ready()) return;
    // Everything below is destroyed without a look at its serial, so the GPU has to be idle first.
    // The white texture is left for release().
    context->wait_idle();
    for (auto& [key, entry] : entries) destroy_texture(entry);
    entries.clear();
    collect_retired(true);
    for (CacheEntry& entry : graveyard_) destroy_texture(entry);
    graveyard_.clear();
    for (RecycledImage& r : recycled) {
        CacheEntry entry;
        entry.image = r.image;
        entry.memory = r.memory;
        entry.view = r.view;
        entry.set = r.set;
        destroy_texture(entry);
    }
    recycled.clear();
}

void TextureCache::release() {
    if (!device_ready()) {
        context = nullptr;
        return;
    }
    clear();
    const VkDevice device = context->device;
    // The white texture's set isn't freed on its own, because destroying the pool frees the sets
    // allocated from it. clear() has to run before that, since it returns sets to the pool.
    ImageParts parts{white.image, white.memory, white.view};
    destroy_image(device, parts);
    white = CacheEntry{};
    for (HostBuffer& ring : staging_ring) ring.release();
    for (auto& [key, sampler] : samplers) vkDestroySampler(device, sampler, nullptr);
    samplers.clear();
    if (pool) vkDestroyDescriptorPool(device, pool, nullptr);
    pool = VK_NULL_HANDLE;
    context = nullptr;
}

}  // namespace korvid::render::vk

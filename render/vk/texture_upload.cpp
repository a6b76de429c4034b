/*
 * Puts 32-bit pixels into sampled images by way of mapped staging memory. upload() gets space from
 * staging_for, either in the current ring buffer or in a buffer the entry owns, writes the mip
 * levels there, finds an image and records the copy into the caller's command buffer. The copy
 * happens only when that buffer is executed, so the staged bytes must stay untouched until then.
 * white_texture sends its single pixel down the same path on first use.
 */
#include <algorithm>

#include "render/vk/check.h"
#include "render/vk/context.h"
#include "render/vk/texture_cache.h"

namespace korvid::render::vk {

namespace {

std::uint64_t align16(std::uint64_t n) { return (n + 15) & ~std::uint64_t(15); }

}  // namespace

// Returns a mapped buffer and the offset to write at, or null when neither source can be had. An
// upload that doesn't fit in the rest of the ring, or whose ring can't be created or waited for,
// gets the entry's own buffer at offset 0.
HostBuffer* TextureCache::staging_for(CacheEntry& entry, std::uint64_t bytes,
                                      std::uint64_t& offset) {
    const std::uint64_t start = align16(ring_offset);
    if (start + bytes <= staging_size) {
        HostBuffer& ring = staging_ring[ring_index];
        bool usable = ring.create(*context, staging_size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT) &&
                      ring.mapped;
        // A ring buffer comes round again after four frames; what its last frame staged must
        // have been copied before it is overwritten.
        if (usable && ring_reused_) {
            usable = context->submissions.wait_through(context->device, ring_serial_[ring_index]);
            // The flag falls only after a successful wait, so later uploads in the frame skip it,
            // while a failed wait is tried again by the next upload.
            if (usable) ring_reused_ = false;
        }
        if (usable) {
            offset = start;
            ring_offset = start + bytes;
            ring_serial_[ring_index] = context->submissions.recording();
            return &ring;
        }
    }
    if (!entry.staging.create(*context, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT) ||
        !entry.staging.mapped)
        return nullptr;
    offset = 0;
    return &entry.staging;
}

bool TextureCache::upload(VkCommandBuffer cmd, CacheEntry& entry, const std::uint32_t* pixels,
                          std::uint32_t width, std::uint32_t height,
                          std::span<const std::vector<std::uint32_t>> levels) {
    const std::uint32_t level_count = std::uint32_t(levels.size()) + 1;
    // Each level is padded on its own, so the sum matches the offsets used below: 4x4 with two
    // smaller levels takes 64 + 16 + 16 = 96 bytes, though the last pixel fills only 4.
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < level_count; ++i) {
        const std::uint64_t w = std::max(width >> i, 1u), h = std::max(height >> i, 1u);
        total += align16(w * h * 4);
    }
    std::uint64_t base = 0;
    HostBuffer* staging = staging_for(entry, total, base);
    if (!staging) return false;

    VkBufferImageCopy regions[16]{};
    std::uint64_t at = base;
    for (std::uint32_t i = 0; i < level_count && i < 16; ++i) {
        const std::uint32_t w = std::max(width >> i, 1u), h = std::max(height >> i, 1u);
        const std::uint32_t* source = i == 0 ? pixels : levels[i - 1].data();
        staging->write(source, std::uint64_t(w) * h * 4, at);
        regions[i].bufferOffset = at;
        regions[i].imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
        regions[i].imageExtent = {w, h, 1};
        at += align16(std::uint64_t(w) * h * 4);
    }
    entry.upload_width = width;
    entry.upload_height = height;
    entry.levels = level_count;

    // An image of the same shape from a retired texture, else a new one.
    auto same_shape = std::find_if(recycled.rbegin(), recycled.rend(), [&](const RecycledImage& r) {
        return r.width == width && r.height == height && r.levels == level_count;
    });
    if (same_shape != recycled.rend()) {
        entry.image = same_shape->image;
        entry.memory = same_shape->memory;
        entry.view = same_shape->view;
        entry.set = same_shape->set;
        // A reverse iterator's base() points one element further on, hence the step before
        // converting.
        recycled.erase(std::next(same_shape).base());
    } else if (!entry.image) {
        ImageParts parts;
        std::string ignored;
        if (!create_image(*context, VK_FORMAT_R8G8B8A8_UNORM, width, height, level_count,
                          VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                          VK_IMAGE_ASPECT_COLOR_BIT, parts, ignored))
            return false;
        entry.image = parts.image;
        entry.memory = parts.memory;
        entry.view = parts.view;
    }

    // Starting from UNDEFINED drops the old contents, which suits a new image as well as a
    // recycled one still in the shader-read layout. A recycled image needs no wait either, since
    // collect_retired takes it only after its last submission has finished.
    const VkImageMemoryBarrier to_transfer =
        colour_barrier(entry.image, level_count, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                         0, nullptr, 0, nullptr, 1, &to_transfer);
    vkCmdCopyBufferToImage(cmd, staging->buffer, entry.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           std::min(level_count, 16u), regions);
    // Makes the copied texels visible to the fragment stage alone; a shader read in another stage
    // would need that stage named in the barrier.
    const VkImageMemoryBarrier to_shader = colour_barrier(
        entry.image, level_count, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                         0, 0, nullptr, 0, nullptr, 1, &to_shader);
    return true;
}

VkDescriptorSet TextureCache::white_texture(VkCommandBuffer cmd) {
    if (white.set) return white.set;
    if (!device_ready()) return VK_NULL_HANDLE;
    const std::uint32_t pixel = 0xFFFFFFFF;
    // The serial lets abandon() find this texture if the recording is dropped and the pixel never
    // arrives.
    white.created_serial = white.used_serial = context->submissions.recording();
    if (!upload(cmd, white, &pixel, 1, 1, {})) return VK_NULL_HANDLE;
    white.sampler = sampler_of_key(0);
    if (!white.sampler || !allocate_and_write_set(white)) return VK_NULL_HANDLE;
    return white.set;
}

}  // namespace korvid::render::vk

/*
 * Turns a strip's texture words into a descriptor set, decoding and uploading only on a miss. The
 * lookup key mixes the words with hashes of the palette banks a palette texture reads, so those
 * hashes must be refreshed whenever the palette changes. A miss runs through pack replacement,
 * decoding, mip levels, upload, sampler and descriptor set in that order, and a failure on the way
 * is cached as an entry with a null set. The context and the video memory must both be set first;
 * until then requests return null and leave nothing in the cache.
 */
#include "render/vk/texture_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "guest/runtime/env.h"
#include "render/vk/check.h"
#include "render/vk/context.h"

namespace korvid::render::vk {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ns(Clock::time_point since) {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count());
}

}  // namespace

TextureCache::TextureCache() : mip_dumper(MipDumper::from_environment()) {}

// Unset or empty text gives -1. Text that is not a number parses as 0, which reports practically
// every decode.
double TextureCache::slow_decode_ms() {
    static const double threshold = [] {
        const char* text = std::getenv("KORVID_TEX_SLOW");
        return text && *text ? std::strtod(text, nullptr) : -1.0;
    }();
    return threshold;
}

bool TextureCache::device_ready() const { return context && context->device; }

// The context is kept by pointer and must outlive the cache's use of the device. It stays set when
// the pool cannot be made; allocate_and_write_set then refuses on the null pool.
bool TextureCache::create_descriptor_pool(VkContext& ctx, VkDescriptorSetLayout layout) {
    context = &ctx;
    set_layout = layout;
    const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2048};
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Sets can be freed one by one only with this flag. Of the 2048 sets, eviction above 1535
    // entries leaves 513 for textures held outside the map, such as retired or recycled ones.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = 2048;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    if (!checked(error, "vkCreateDescriptorPool", "",
                 [&] { return vkCreateDescriptorPool(ctx.device, &info, nullptr, &pool); })) {
        pool = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Bank 3, for example, covers palette entries 48 to 63. Must follow every change of the palette,
// or get would go on finding textures decoded with the old colours.
void TextureCache::recompute_bank_hashes() {
    for (std::uint32_t b = 0; b < palette_banks; ++b) bank_hashes[b] = bank_hash(&palette[b * 16]);
}

// The video memory is referenced, not copied, and is read again on later misses. A null
// palette_ram leaves the previous palette in force.
void TextureCache::set_memory(const std::uint8_t* memory, std::uint64_t size,
                              const std::uint32_t* palette_ram, std::uint32_t palette_format) {
    vram = memory;
    vram_size = size;
    if (palette_ram) convert_palette(palette_ram, palette_format, palette.data());
    recompute_bank_hashes();
    // Keys say nothing about which memory a texture came from, so entries of the old memory would
    // otherwise be hit.
    clear();
}

// Compares converted colours, so a new format that yields the same colours is no change. No
// texture is dropped here: those of the old palette stay under their old keys and are found again
// if it returns.
bool TextureCache::update_palette(const std::uint32_t* palette_ram, std::uint32_t palette_format) {
    if (!palette_ram) return false;
    std::array<std::uint32_t, palette_size> converted;
    convert_palette(palette_ram, palette_format, converted.data());
    if (converted == palette) return false;
    palette = converted;
    recompute_bank_hashes();
    return true;
}

VkSampler TextureCache::sampler_of_key(std::uint32_t key) {
    if (auto it = samplers.find(key); it != samplers.end()) return it->second;
    const VkSamplerCreateInfo info = sampler_create_info(key);
    VkSampler sampler = VK_NULL_HANDLE;
    // A sampler that could not be made is not remembered: the next texture asks again.
    if (!checked(error, "vkCreateSampler", "",
                 [&] { return vkCreateSampler(context->device, &info, nullptr, &sampler); }))
        return VK_NULL_HANDLE;
    samplers.emplace(key, sampler);
    return sampler;
}

VkSampler TextureCache::sampler_for(std::uint32_t tsp, bool out_of_range) {
    return sampler_of_key(sampler_key(tsp, out_of_range));
}

// Needs the entry's view and sampler in place. An entry that already has a set keeps it and has it
// rewritten, which Vulkan allows only while no pending command buffer uses that set.
bool TextureCache::allocate_and_write_set(CacheEntry& entry) {
    if (!entry.set) {
        VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        alloc.descriptorPool = pool;
        alloc.descriptorSetCount = 1;
        alloc.pSetLayouts = &set_layout;
        std::string ignored;
        if (!pool || !checked(ignored, "vkAllocateDescriptorSets", "", [&] {
                return vkAllocateDescriptorSets(context->device, &alloc, &entry.set);
            })) {
            entry.set = VK_NULL_HANDLE;
            error = "the descriptor pool is exhausted";
            return false;
        }
    }
    VkDescriptorImageInfo image{entry.sampler, entry.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = entry.set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(context->device, 1, &write, 0, nullptr);
    return true;
}

VkDescriptorSet TextureCache::get(VkCommandBuffer cmd, std::uint32_t tcw, std::uint32_t tsp,
                                  bool out_of_range, std::uint32_t stride) {
    if (!vram || !device_ready()) return VK_NULL_HANDLE;

    std::uint64_t key = texture_base_key(tcw, tsp, out_of_range, stride);
    // Filed under the key without its palette part, so the words are decoded for the format once
    // and a hit costs only lookups. Invalid words count as no palette and keep the plain key.
    auto [format, first_sight] = formats.try_emplace(key);
    if (first_sight) {
        TextureInfo info;
        FormatInfo& f = format->second;
        f.valid = decode_texture_words(tcw, tsp, stride, info);
        f.palette = f.valid && (info.format == texture_pal4 || info.format == texture_pal8);
        f.palette_base = info.palette_base;
        f.palette_size = info.format == texture_pal4 ? 16 : 256;
    }
    // Only the banks the texture reads go into its key. A 4-bit texture at base 48 depends on bank
    // 3 alone, so a change to bank 4 still finds it.
    if (format->second.palette)
        key ^= palette_key_part(bank_hashes.data(), format->second.palette_base,
                                format->second.palette_size);

    const std::uint64_t serial = context->submissions.recording();
    // Tagging a hit with the current serial keeps its image alive until this recording has
    // finished. A cached failure is found here too and returns its null set without another
    // attempt.
    if (auto it = entries.find(key); it != entries.end()) {
        it->second.last_used = frame;
        it->second.used_serial = serial;
        return it->second.set;
    }

    CacheEntry entry;
    entry.last_used = frame;
    entry.created_serial = serial;
    entry.used_serial = serial;
    // The entry moves into the map with whatever handles it has gained, so an image uploaded
    // before a later step failed still has an owner. Neither entry nor info may be used after
    // this.
    auto fail = [&]() -> VkDescriptorSet {
        ++textures_failed;
        entries.emplace(key, std::move(entry));
        return VK_NULL_HANDLE;
    };
    if (!decode_texture_words(tcw, tsp, stride, entry.info)) return fail();
    const TextureInfo& info = entry.info;

    // Texture packs and dumps, for textures no framebuffer write-back has touched.
    const bool pack_loaded = !pack.pack_files.empty();
    const bool dumping = !pack.dump_dir.empty();
    std::uint64_t texture_id = 0;
    bool keyed = false;
    const PngImage* replacement = nullptr;
    if (pack_loaded || dumping) {
        // Both ranges are half-open: a texture ending at 0x2000 is not touched by a write starting
        // there.
        const std::uint64_t begin = info.address, end = begin + texture_extent(info);
        const bool written = std::any_of(written_ranges.begin(), written_ranges.end(),
                                         [&](const WrittenRange& r) {
                                             return begin < r.end && end > r.start;
                                         });
        if (!written) {
            const auto t0 = Clock::now();
            keyed = texture_key(info, vram, vram_size, palette.data(), texture_id);
            pack.key_ms += double(elapsed_ns(t0)) / 1e6;
            if (keyed) ++pack.hashed;
            if (keyed && pack_loaded) replacement = pack.load_replacement(info, texture_id);
            // A replacement that is empty or too large for the GPU is dropped, and the texture is
            // decoded as usual. A limit of 0 skips the size check.
            const std::uint32_t limit = context->max_image_dimension_2d;
            if (replacement && (replacement->width == 0 || replacement->height == 0)) {
                replacement = nullptr;
            } else if (replacement && limit &&
                       (replacement->width > limit || replacement->height > limit)) {
                std::fprintf(stderr, "texture pack: %ux%u is larger than this GPU allows (%u)\n",
                             replacement->width, replacement->height, limit);
                replacement = nullptr;
            }
        }
    }

    // The buffer is reused between calls. With a replacement and no dumping the decode is skipped
    // and it still holds an earlier texture, so the upload below must take the replacement's
    // pixels.
    std::vector<std::uint32_t>& pixels = scratch_;
    if (!replacement || dumping) {
        const auto t0 = Clock::now();
        const bool decoded = decode_texture(info, vram, vram_size, palette.data(), pixels);
        const std::uint64_t ns = elapsed_ns(t0);
        decode_ns += ns;
        if (slow_decode_ms() >= 0 && double(ns) / 1e6 > slow_decode_ms())
            std::fprintf(stderr, "texture decode %.2f ms: %s\n", double(ns) / 1e6,
                         describe_texture(info).c_str());
        if (!decoded) return fail();
    }
    if (keyed && dumping) pack.write(info, texture_id, pixels);

    std::size_t level_count = 0;
    const bool mips = !replacement && info.mipmapped && !env_present("KORVID_NO_MIPMAPS");
    if (mips) {
        // Halves down to 8: a width of 64 gives levels of 32, 16 and 8, a width of 8 gives none. A
        // level that fails to decode ends the chain, and the texture keeps the levels before it.
        for (std::uint32_t s = info.width / 2; info.width >= 16 && s >= 8; s /= 2) {
            TextureInfo level = info;
            level.width = level.height = s;
            // levels_ only grows, so buffers beyond level_count may hold another texture's levels
            // and must not be uploaded.
            if (levels_.size() <= level_count) levels_.emplace_back();
            if (!decode_texture(level, vram, vram_size, palette.data(), levels_[level_count]))
                break;
            ++level_count;
        }
        if (mip_dumper.enabled()) {
            std::vector<MipLevelView> views;
            for (std::size_t i = 0; i < level_count; ++i)
                views.push_back({info.width >> (i + 1), levels_[i].data()});
            mip_dumper.write(info.address, info.width, info.height, pixels.data(), views);
        }
    }

    // Vulkan forbids buffer-to-image copies inside a render pass, so a miss must be recorded
    // before the pass that draws with the texture.
    const auto t0 = Clock::now();
    const bool uploaded =
        replacement ? upload(cmd, entry, replacement->pixels.data(), replacement->width,
                             replacement->height, {})
                    : upload(cmd, entry, pixels.data(), info.width, info.height,
                             std::span(levels_.data(), level_count));
    upload_ns += elapsed_ns(t0);
    if (!uploaded) return fail();

    if (replacement) ++pack.replaced;
    entry.sampler = sampler_for(tsp, out_of_range);
    if (!entry.sampler) return fail();
    // The hash covers the bytes in video memory, not the decoded pixels, so a later write can be
    // checked without decoding. A replaced texture has none.
    if (!replacement) {
        entry.hash = content_hash(info, vram, vram_size);
        entry.has_hash = true;
    }
    if (!allocate_and_write_set(entry)) return fail();
    ++textures_created;
    const VkDescriptorSet set = entry.set;
    entries.emplace(key, std::move(entry));
    return set;
}

}  // namespace korvid::render::vk

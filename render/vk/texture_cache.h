#pragma once

// Textures decoded from the console's video memory, uploaded once with their mip levels and
// kept until the guest writes over them, the cache grows too large or the device goes away.
// Each is handed to the renderer as a descriptor set (a combined image sampler).

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/texture/texture.h"
#include "render/texture_pack/mip_dump.h"
#include "render/texture_pack/texture_pack.h"
#include "render/vk/memory.h"
#include "render/vk/texture_keys.h"

namespace korvid::render::vk {

class TextureCache {
public:
    // Eviction runs above this many entries and leaves `evict_to`.
    static constexpr std::size_t evict_above = 1535;
    static constexpr std::size_t evict_to = 1024;
    static constexpr std::size_t max_recycled = 64;
    static constexpr std::size_t max_written_ranges = 64;
    static constexpr std::uint64_t staging_size = 0x800000;
    // A retired texture lives this many frames more before its image is reused or destroyed.
    static constexpr std::uint64_t retire_frames = 4;

    struct FormatInfo {
        bool valid = false;
        bool palette = false;
        std::uint32_t palette_base = 0;
        std::uint32_t palette_size = 256;
    };

    struct CacheEntry {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkSampler sampler = VK_NULL_HANDLE;  // shared, owned by `samplers`
        VkDescriptorSet set = VK_NULL_HANDLE;  // null while the texture is unusable
        HostBuffer staging;                    // only for uploads that do not fit the ring
        TextureInfo info;
        std::uint64_t last_used = 0;
        std::uint32_t upload_width = 0;
        std::uint32_t upload_height = 0;
        std::uint32_t levels = 1;
        std::uint64_t hash = 0;
        bool has_hash = false;
        // Submissions: the one recorded when the texture was made, and the last one that used it.
        std::uint64_t created_serial = 0;
        std::uint64_t used_serial = 0;
    };

    struct RetiredTexture {
        std::uint64_t retired_frame = 0;
        CacheEntry entry;
    };

    struct RecycledImage {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkDescriptorSet set = VK_NULL_HANDLE;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t levels = 0;
    };

    struct WrittenRange {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };

    TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache() { release(); }

    bool create_descriptor_pool(VkContext& context, VkDescriptorSetLayout set_layout);
    // Keeps the memory (video memory is 8 MB, palette RAM 1024 words or null) and empties the cache.
    void set_memory(const std::uint8_t* vram, std::uint64_t vram_size,
                    const std::uint32_t* palette_ram, std::uint32_t palette_format);
    // True when the converted palette changed (new keys follow for the banks that changed).
    bool update_palette(const std::uint32_t* palette_ram, std::uint32_t palette_format);
    // The descriptor set of a strip's texture, decoding and recording its upload on a miss; null
    // when the texture cannot be made. `out_of_range`: a strip of it leaves the texture's area.
    VkDescriptorSet get(VkCommandBuffer cmd, std::uint32_t tcw, std::uint32_t tsp,
                        bool out_of_range, std::uint32_t stride);
    // The 1 x 1 white texture bound for untextured strips.
    VkDescriptorSet white_texture(VkCommandBuffer cmd);
    // Once per render: the frame counter, the staging ring, retired textures and eviction.
    void end_frame();
    // Retires the textures overlapping [start, end) of video memory; a guest write keeps those
    // whose bytes did not change. Returns how many were retired.
    std::uint64_t invalidate(std::uint32_t start, std::uint32_t end, bool from_writeback);
    // The recording with this serial will not be submitted: textures made in it are dropped.
    void abandon(std::uint64_t serial);
    void clear();
    void release();

    // KORVID_TEX_SLOW in milliseconds, read once; -1 when off.
    static double slow_decode_ms();

    std::uint32_t textures_created = 0;
    std::uint32_t textures_failed = 0;
    std::uint64_t decode_ns = 0;
    std::uint64_t upload_ns = 0;
    std::uint32_t textures_invalidated = 0;

    std::unordered_map<std::uint64_t, FormatInfo> formats;
    std::array<std::uint64_t, palette_banks> bank_hashes{};
    std::uint64_t frame = 1;
    std::array<HostBuffer, 4> staging_ring;
    std::vector<RetiredTexture> retired;
    std::vector<RecycledImage> recycled;
    std::uint32_t ring_index = 0;
    std::uint64_t ring_offset = 0;
    VkContext* context = nullptr;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    std::unordered_map<std::uint64_t, CacheEntry> entries;
    std::unordered_map<std::uint32_t, VkSampler> samplers;
    CacheEntry white;
    const std::uint8_t* vram = nullptr;
    std::uint64_t vram_size = 0;
    std::array<std::uint32_t, palette_size> palette{};
    std::string error;
    TexturePack pack;
    std::vector<WrittenRange> written_ranges;
    MipDumper mip_dumper;

private:
    VkSampler sampler_for(std::uint32_t tsp, bool out_of_range);
    VkSampler sampler_of_key(std::uint32_t key);
    // Stages the top level and the further levels (level 1 first), gives the entry an image and
    // records the copies with their layout changes.
    bool upload(VkCommandBuffer cmd, CacheEntry& entry, const std::uint32_t* pixels,
                std::uint32_t width, std::uint32_t height,
                std::span<const std::vector<std::uint32_t>> levels);
    // Staging memory for `bytes` bytes of this frame: the frame's ring buffer when they fit, else
    // the entry's own buffer. Null when neither can be had.
    HostBuffer* staging_for(CacheEntry& entry, std::uint64_t bytes, std::uint64_t& offset);
    bool allocate_and_write_set(CacheEntry& entry);
    // Gives retired textures whose time has come to `recycled` or destroys them.
    void collect_retired(bool force);
    void destroy_texture(CacheEntry& entry);
    // Destroys the entry now when no pending submission can use it, else when one has finished.
    void discard_texture(CacheEntry&& entry);
    void destroy_finished_graveyard();
    void recompute_bank_hashes();
    bool device_ready() const;

    // Textures that left the cache while a submission may still read them.
    std::vector<CacheEntry> graveyard_;
    // The serial of the last recording that read each staging ring buffer, and whether the
    // current one may still be read by a submission of its previous frame.
    std::array<std::uint64_t, 4> ring_serial_{};
    bool ring_reused_ = true;
    std::vector<std::uint32_t> scratch_;
    std::vector<std::vector<std::uint32_t>> levels_;
};

}  // namespace korvid::render::vk

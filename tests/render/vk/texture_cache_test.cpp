/*
 * Exercises the texture cache through its lookup, invalidation, frame-end and replacement-pack
 * paths, then the key, sampler and hash functions on their own. Cache tests call `get`, which
 * records uploads into a command buffer that must be open, so each round runs `begin`, lookups,
 * `finish`, and only then changes memory or ends frames. Tests that check pixels close that
 * recording first, then render a quad with the same texture words and read back one pixel.
 * Expectations come mostly from the cache's public counters and containers: `entries`, `retired`,
 * `recycled`, `samplers` and the pack's totals.
 */
#include <cstdio>

#include "png/png.h"
#include "render/texture_pack/texture_pack.h"
#include "render/vk/texture_keys.h"
#include "tests/render/vk/texels.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"

namespace korvid::render::vk::test {
namespace {

// The cache driven directly, with its uploads recorded into the target's command buffer.
class TextureCacheTest : public VkTest {
protected:
    // The view size is set to match the 64x64 target, and the command buffer is left recording, so
    // a test body can call `get` at once.
    void SetUp() override {
        VkTest::SetUp();
        ASSERT_TRUE(start(64, 64));
        params.view_width = params.view_height = 64;
        begin();
    }
    // Resetting requires that the buffer's last submission has completed, which `finish` ensures
    // by waiting. The one-time flag means that the commands must be recorded again before another
    // submit.
    void begin() {
        vkResetCommandBuffer(target.command_buffer, 0);
        VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(target.command_buffer, &info);
    }
    // Submits what was recorded and waits for it.
    void finish() {
        vkEndCommandBuffer(target.command_buffer);
        // A fence must be unsignalled when it is handed to a queue submission, and the previous
        // round left it signalled.
        vkResetFences(context.device, 1, &target.fence);
        std::string error;
        ASSERT_TRUE(context.submissions.submit(context.queue, target.command_buffer, target.fence, error));
        ASSERT_TRUE(wait_fence(context.device, target.fence));
        // Reached only after a successful wait, because a failed ASSERT returns from this helper.
        // The caller's test body still goes on after such a return.
        context.submissions.signalled(target.fence);
    }
    // A null handle means that the texture could not be made, so tests compare with VK_NULL_HANDLE
    // before they use the result.
    VkDescriptorSet get(std::uint32_t tcw, std::uint32_t tsp, bool out_of_range = false) {
        return cache().get(target.command_buffer, tcw, tsp, out_of_range, params.stride);
    }
    TextureCache& cache() { return renderer.textures; }

    // An 8x8 565 texture at `address`.
    static std::uint32_t small_tcw(std::uint32_t address) {
        // For 0x1000 the address field is 0x1000 / 8 = 0x200 and format 1 sits at bit 27, which
        // gives the word 0x08000200.
        return Tcw{.address = address, .format = 1}.word();
    }
    // Size code 0 stands for 8 texels, so this word is 0 and bits ORed into it are the only ones
    // set.
    const std::uint32_t tsp8 = tsp_for(8, 8);
};

TEST_F(TextureCacheTest, SameWordsGiveOneTexture) {
    const VkDescriptorSet first = get(small_tcw(0x1000), tsp8);
    ASSERT_NE(first, VK_NULL_HANDLE);
    // Shading instruction (TSP bits 6-7) and blending or fog bits (19-31) do not take part.
    const std::uint32_t same[] = {tsp8, tsp8 | tsp_shading(3), tsp8 | tsp_blend(4, 5) | tsp_fog(2),
                                  tsp8 | tsp_use_alpha | tsp_ignore_texture_alpha};
    // With `tsp8` being 0, the four words are 0, 0xC0, 0x94800000 and 0x00180000. Each must return
    // the very same descriptor set.
    for (std::uint32_t tsp : same) EXPECT_EQ(get(small_tcw(0x1000), tsp), first) << std::hex << tsp;
    // The counter shows that the repeats were hits, and not textures rebuilt behind an equal
    // handle.
    EXPECT_EQ(cache().textures_created, 1u);
    // The out-of-range flag changes the sampler's address modes: a second texture.
    const VkDescriptorSet wrapped = get(small_tcw(0x1000), tsp8, true);
    // A null handle would also differ from `first`, so it is ruled out separately.
    EXPECT_NE(wrapped, VK_NULL_HANDLE);
    EXPECT_NE(wrapped, first);
    EXPECT_EQ(cache().textures_created, 2u);
    finish();
}

TEST_F(TextureCacheTest, PaletteChangesRenewOnlyTexturesOfChangedBanks) {
    const std::uint32_t pal8 = Tcw{.address = 0x2000, .format = 6}.word();  // entries 0-255
    // Selector 5 puts this texture on entries 5 * 16 = 80 to 95, which lie inside the 0-255 that
    // the 8-bit texture uses. The two therefore overlap in bank 5 but not in bank 3.
    const std::uint32_t pal4 = Tcw{.address = 0x3000, .format = 5, .palette_selector = 5}.word();
    const VkDescriptorSet p8 = get(pal8, tsp8), p4 = get(pal4, tsp8);
    ASSERT_NE(p8, VK_NULL_HANDLE);
    ASSERT_NE(p4, VK_NULL_HANDLE);
    // Entry 3 * 16 + 2 = 50 belongs to the 8-bit texture's range but not to 80-95, so just one of
    // the two textures depends on it.
    palette_ram[3 * 16 + 2] = 0x1234;  // bank 3
    EXPECT_TRUE(cache().update_palette(palette_ram.data(), 0));
    // The second call sees the same contents as the first and must report no change, or textures
    // would be renewed without need.
    EXPECT_FALSE(cache().update_palette(palette_ram.data(), 0));
    EXPECT_NE(get(pal8, tsp8), p8);
    EXPECT_EQ(get(pal4, tsp8), p4);
    // Two first uploads plus the renewed 8-bit texture make three. A fourth would mean that the
    // unaffected 4-bit texture was rebuilt too.
    EXPECT_EQ(cache().textures_created, 3u);
    finish();
}

// Ranges given to `invalidate` exclude their end, and the result is the number of textures
// retired. The last argument tells a framebuffer write-back (true) from a guest write (false), and
// only the guest write is excused when the bytes turn out equal.
TEST_F(TextureCacheTest, GuestWritesRetireOnlyChangedTextures) {
    const std::uint32_t address = 0x4000;
    ASSERT_NE(get(small_tcw(address), tsp8), VK_NULL_HANDLE);
    finish();
    // A write that ends exactly at the texture, or rewrites its bytes unchanged, keeps it.
    EXPECT_EQ(cache().invalidate(address - 0x1000, address, false), 0u);
    // The range covers all 128 bytes of the texture, so only a comparison of contents can keep it.
    EXPECT_EQ(cache().invalidate(address, address + 0x1000, false), 0u);
    // The framebuffer write-back retires it even so.
    EXPECT_EQ(cache().invalidate(address, address + 0x1000, true), 1u);
    EXPECT_EQ(cache().textures_invalidated, 1u);
    EXPECT_TRUE(cache().entries.empty());
    // After a changed byte a guest write retires it as well.
    begin();
    ASSERT_NE(get(small_tcw(address), tsp8), VK_NULL_HANDLE);
    finish();
    // XOR with 0xFF changes the byte whatever it held, and offset 5 is well inside the 128 bytes.
    vram[address + 5] ^= 0xFF;
    EXPECT_EQ(cache().invalidate(address, address + 0x1000, false), 1u);
}

TEST_F(TextureCacheTest, WriteToTheTailOfAMipChainRetiresIt) {
    // An 8x8 mipmapped 565 texture: its nominal size is 172 bytes, but the top level's last
    // texels lie at bytes 172-175.
    const std::uint32_t address = 0x5000;
    // The 8x8 level takes 64 * 2 = 128 bytes and ends at offset 176, so it starts at 48. An
    // overlap test against the nominal 172 bytes would miss its last four.
    const std::uint32_t tcw = Tcw{.address = address, .format = 1, .mipmapped = true}.word();
    ASSERT_NE(get(tcw, tsp8), VK_NULL_HANDLE);
    finish();
    TextureInfo info;
    ASSERT_TRUE(decode_texture_words(tcw, tsp8, 0, info));
    // Guards the premise: if this size reached 176, the write below would no longer land past the
    // nominal end.
    ASSERT_EQ(info.vram_size(), 172u);
    vram[address + 174] ^= 0xFF;
    // The written range starts exactly at the nominal end, so the texture is found only if the
    // cache looks at the real extent.
    EXPECT_EQ(cache().invalidate(address + 172, address + 176, false), 1u);
}

// `left` is the entry count expected after the last frame end. In both rows it equals the larger
// of 1024 and `new_textures`.
struct EvictionCase {
    std::uint32_t old_textures;
    std::uint32_t new_textures;
    std::size_t left;
};

TEST_F(TextureCacheTest, EvictionLeavesTheLastRendersTextures) {
    // Both rows make 1600 textures. In the first, 576 old ones have to go to reach 1024, leaving
    // room for 14 beside the 1010 new. In the second, all 100 old ones go, and the 1500 new ones
    // stay although they exceed 1024, because the last render used them.
    const EvictionCase cases[] = {{590, 1010, 1024}, {100, 1500, 1500}};
    for (const EvictionCase& c : cases) {
        renderer.set_memory(vram.data(), vram.size(), palette_ram.data(), 0);
        // The address runs on through both loops in steps of 128 bytes, the size of one 8x8 565
        // texture, so no two lookups share a key. The 1600 textures take 204,800 bytes, well
        // within video memory.
        std::uint32_t address = 0;
        for (std::uint32_t i = 0; i < c.old_textures; ++i, address += 128)
            ASSERT_NE(get(small_tcw(address), tsp8), VK_NULL_HANDLE);
        finish();
        // Frames end here without the old textures being looked up again, so they no longer belong
        // to the last render when the new ones arrive.
        cache().end_frame();
        cache().end_frame();
        begin();
        for (std::uint32_t i = 0; i < c.new_textures; ++i, address += 128)
            ASSERT_NE(get(small_tcw(address), tsp8), VK_NULL_HANDLE);
        finish();
        cache().end_frame();
        EXPECT_EQ(cache().entries.size(), c.left) << c.old_textures << " old";
        // Opens the recording for the next row. After the last row, the `finish` below the loop
        // closes it.
        begin();
    }
    finish();
}

TEST_F(TextureCacheTest, RetiredImageServesTheNextTextureOfItsShape) {
    ASSERT_NE(get(small_tcw(0x6000), tsp8), VK_NULL_HANDLE);
    // The cache holds a single entry here, so `begin()` is certain to be the texture just made.
    const VkImage image = cache().entries.begin()->second.image;
    finish();
    // The bytes have not changed, so the write-back flag is needed to force the retirement.
    ASSERT_EQ(cache().invalidate(0x6000, 0x7000, true), 1u);
    // A retired image is not reusable at once. It passes from `retired` to `recycled` as frames
    // end, and five are enough when its submission has already been waited for.
    for (int i = 0; i < 5; ++i) cache().end_frame();
    ASSERT_EQ(cache().recycled.size(), 1u);
    begin();
    ASSERT_NE(get(small_tcw(0x8000), tsp8), VK_NULL_HANDLE);
    // The new texture differs in address but not in size or format, so it must take over the old
    // image, which leaves the recycling list empty.
    EXPECT_EQ(cache().entries.begin()->second.image, image);
    EXPECT_TRUE(cache().recycled.empty());
    finish();
}

TEST_F(TextureCacheTest, RetiredTextureOutlivesTheSubmissionThatReadsIt) {
    // A render that has not been waited for still samples the texture: neither its image nor
    // its descriptor set may go, however many frames pass.
    const Tcw t{.address = 0x9000, .format = 1};
    TaBuilder ta;
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp8, .tcw = t.word()}, 0, 0, 8, 8);
    ta.end_of_list();
    finish();
    // Parsed and rendered by hand because `render_words` would go on to call `target.pixels()`,
    // the very wait that this test has to put off.
    list.parse(ta.words.data(), ta.words.size());
    target.readback = false;
    ASSERT_TRUE(target.render(renderer, list, params)) << target.error;
    ASSERT_EQ(cache().invalidate(0x9000, 0xA000, true), 1u);
    // One frame more than was enough in the recycling test above. The texture must still be held,
    // since the count of frames alone does not release it.
    for (int i = 0; i < 6; ++i) cache().end_frame();
    EXPECT_EQ(cache().retired.size(), 1u);
    EXPECT_TRUE(cache().recycled.empty());
    // Asking for the pixels waits for the render. From then on a single frame end moves the image
    // from `retired` to `recycled`.
    ASSERT_NE(target.pixels(), nullptr);
    cache().end_frame();
    EXPECT_TRUE(cache().retired.empty());
    EXPECT_EQ(cache().recycled.size(), 1u);
    begin();
}

TEST_F(TextureCacheTest, MipChainHasItsLevelsUnlessSwitchedOff) {
    const std::uint32_t tcw = Tcw{.address = 0x10000, .format = 1, .mipmapped = true}.word();
    const std::uint32_t tsp = tsp_for(64, 64);
    ASSERT_NE(get(tcw, tsp), VK_NULL_HANDLE);
    EXPECT_EQ(cache().entries.begin()->second.levels, 4u);  // 64, 32, 16, 8
    // The value is "0" on purpose: a variable set to 0 still switches the smaller levels off.
    setenv("KORVID_NO_MIPMAPS", "0", 1);
    // The out-of-range flag gives a different key. Without it, this lookup would return the
    // four-level texture made above.
    ASSERT_NE(get(tcw, tsp, true), VK_NULL_HANDLE);
    unsetenv("KORVID_NO_MIPMAPS");
    std::uint32_t single = 0;
    // Counts the entries with one level. The first texture keeps its four, as the variable acts
    // only on textures made while it is set.
    for (const auto& [key, entry] : cache().entries) single += entry.levels == 1;
    EXPECT_EQ(single, 1u);
    finish();
}

TEST_F(TextureCacheTest, UploadsBeyondTheFramesStagingBufferUseTheirOwn) {
    // Two 1024x1024 mipmapped textures: 5.6 MB of levels each, 8 MB of staging per frame.
    const std::uint32_t tsp = tsp_for(1024, 1024);
    ASSERT_NE(get(Tcw{.address = 0, .format = 1, .mipmapped = true}.word(), tsp), VK_NULL_HANDLE);
    ASSERT_NE(get(Tcw{.address = 0x400000, .format = 1, .mipmapped = true}.word(), tsp),
              VK_NULL_HANDLE);
    // The first upload fits into the 8 MB. Together they would need about 11.2 MB, so the second
    // has to bring its own buffer, and that shows as a non-zero `staging.size`.
    std::uint32_t own = 0;
    for (const auto& [key, entry] : cache().entries) own += entry.staging.size > 0;
    EXPECT_EQ(own, 1u);
    finish();
}

TEST_F(TextureCacheTest, FailedSamplerFailsItsTextureAndIsNotKept) {
    // The injected failure hits one call only, so the second lookup below can create its sampler
    // normally.
    inject_failure("vkCreateSampler");
    EXPECT_EQ(get(small_tcw(0x1000), tsp8), VK_NULL_HANDLE);
    EXPECT_EQ(cache().textures_failed, 1u);
    // A failed sampler left in the map would be handed to each later texture with the same state.
    EXPECT_TRUE(cache().samplers.empty());
    // The next texture with the same sampler state gets a working sampler.
    const Tcw t{.address = 0x2000, .format = 1};
    // 0xF800 has all five red bits set, which widen to 255. With 64 equal texels, the twiddled
    // order makes no difference to the picture.
    for (int i = 0; i < 64; ++i) write_vram16(t.address + i * 2, 0xF800);
    ASSERT_NE(get(t.word(), tsp8), VK_NULL_HANDLE);
    EXPECT_EQ(cache().samplers.size(), 1u);
    finish();
    TaBuilder ta;
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp8, .tcw = t.word()}, 0, 0, 8, 8);
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(pixel(4, 4), (Rgba{255, 0, 0, 255}));
    begin();
}

TEST_F(TextureCacheTest, PackImagesReplaceTexturesWithinTheDevicesLimit) {
    finish();
    korvid::test::ScratchDir pack_dir("pack"), dump_dir("dump");
    const Tcw t{.address = 0x1000, .format = 1};
    for (int i = 0; i < 64; ++i) write_vram16(t.address + i * 2, 0xF800);  // red
    TextureInfo info;
    ASSERT_TRUE(decode_texture_words(t.word(), tsp8, 0, info));
    // The file name must carry this key as 16 hex digits, so the key is computed only after the
    // texels are written.
    std::uint64_t key = 0;
    ASSERT_TRUE(texture_key(info, vram.data(), vram.size(), cache().palette.data(), key));
    // A 16x16 green replacement, twice the texture's size.
    const std::vector<std::uint32_t> green(16 * 16, 0xFF00FF00);
    char name[64];
    std::snprintf(name, sizeof name, "any_%016llx.png", static_cast<unsigned long long>(key));
    ASSERT_TRUE(png_write_rgba(pack_dir.path() / name, green.data(), 16, 16));
    std::string error;
    // `scan` loads replacements and `open` sets the folder for dumps. Both are active in the
    // render below, so one texture is replaced and dumped at once.
    ASSERT_TRUE(cache().pack.scan(pack_dir.path(), &error)) << error;
    ASSERT_TRUE(cache().pack.open(dump_dir.path(), &error)) << error;

    TaBuilder ta;
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp8, .tcw = t.word()}, 0, 0, 8, 8);
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(pixel(4, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(cache().pack.replaced, 1u);
    EXPECT_EQ(cache().pack.hashed, 1u);
    EXPECT_EQ(cache().pack.dumped, 1u);  // the decoded original, for pack authors
    EXPECT_TRUE(std::filesystem::exists(dump_dir.path() / dump_file_name(info, key)));

    // On a device whose images may be at most 8 texels wide the replacement is refused.
    renderer.set_memory(vram.data(), vram.size(), palette_ram.data(), 0);
    // Lowered only after the first render has shown the replacement. The memory was set again just
    // before, so the next render builds its texture anew under this limit instead of showing the
    // cached green one.
    context.max_image_dimension_2d = 8;
    // Drops the output collected so far, so that the exact comparison below sees the refusal
    // message alone.
    take_stderr();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(take_stderr(), "texture pack: 16x16 is larger than this GPU allows (8)\n");
    // Refusing a replacement falls back to the game's own red texels and does not fail the
    // texture.
    EXPECT_EQ(pixel(4, 4), (Rgba{255, 0, 0, 255}));
    begin();
}

// A framebuffer write-back over any byte of a texture's video memory keeps it out of packs and
// dumps: its bytes may be a rendered picture rather than the game's. The texture is the 8x8 565
// texture at 0x1000, bytes 0x1000-0x107F; a range only next to it leaves it alone.
struct WrittenRange {
    const char* name;
    std::uint32_t start, end;  // end exclusive
    bool touches;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `WrittenRange`. Without it, a failing row would be printed as raw bytes.
void PrintTo(const WrittenRange& row, std::ostream* os) {
    *os << row.name;
}

class WrittenBackTexture : public TextureCacheTest,
                           public ::testing::WithParamInterface<WrittenRange> {
protected:
    // Red texels, a green replacement in the pack, and the quad that shows the texture.
    void SetUp() override {
        TextureCacheTest::SetUp();
        finish();
        // The texels come before the key because the key depends on their content.
        for (int i = 0; i < 64; ++i) write_vram16(texture.address + i * 2, 0xF800);
        ASSERT_TRUE(decode_texture_words(texture.word(), tsp8, 0, info));
        ASSERT_TRUE(texture_key(info, vram.data(), vram.size(), cache().palette.data(), key));
        textured_quad(ta, {.isp = isp_word(7), .tsp = tsp8, .tcw = texture.word()}, 0, 0, 8, 8);
        ta.end_of_list();
    }
    void TearDown() override {
        begin();
        TextureCacheTest::TearDown();
    }

    const Tcw texture{.address = 0x1000, .format = 1};
    TextureInfo info;
    std::uint64_t key = 0;
    TaBuilder ta;
};

// Rows that touch the texture must show red with nothing hashed, so the exclusion happens before
// any lookup in the pack. The other rows show the green replacement.
TEST_P(WrittenBackTexture, IsNotReplaced) {
    const WrittenRange& r = GetParam();
    korvid::test::ScratchDir pack_dir("pack");
    char name[64];
    std::snprintf(name, sizeof name, "green_%016llx.png", static_cast<unsigned long long>(key));
    const std::vector<std::uint32_t> green(8 * 8, 0xFF00FF00);
    ASSERT_TRUE(png_write_rgba(pack_dir.path() / name, green.data(), 8, 8));
    std::string error;
    ASSERT_TRUE(cache().pack.scan(pack_dir.path(), &error)) << error;
    // The texture is not in the cache yet, so nothing is retired here. What counts is that the
    // written range is remembered until the render creates the texture.
    cache().invalidate(r.start, r.end, true);
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(pixel(4, 4), r.touches ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(cache().pack.replaced, r.touches ? 0u : 1u);
    EXPECT_EQ(cache().pack.hashed, r.touches ? 0u : 1u);
}

// No replacements are scanned here, so the pixel is red in every row, and only the counter and the
// file tell the rows apart.
TEST_P(WrittenBackTexture, IsNotDumped) {
    const WrittenRange& r = GetParam();
    korvid::test::ScratchDir dump_dir("dump");
    std::string error;
    ASSERT_TRUE(cache().pack.open(dump_dir.path(), &error)) << error;
    cache().invalidate(r.start, r.end, true);
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(pixel(4, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(cache().pack.dumped, r.touches ? 0u : 1u);
    EXPECT_EQ(std::filesystem::exists(dump_dir.path() / dump_file_name(info, key)), !r.touches);
}

// Each edge is tested from both sides: an end of 0x1000 misses the texture and 0x1001 reaches its
// first byte, while a start of 0x107F hits its last byte and 0x1080 misses.
INSTANTIATE_TEST_SUITE_P(
    Ranges, WrittenBackTexture,
    ::testing::Values(WrittenRange{"ending where the texture starts", 0x0800, 0x1000, false},
                      WrittenRange{"over its first byte only", 0x0800, 0x1001, true},
                      WrittenRange{"over its last byte only", 0x107F, 0x2000, true},
                      WrittenRange{"starting where it ends", 0x1080, 0x2000, false},
                      WrittenRange{"inside it", 0x1010, 0x1020, true},
                      WrittenRange{"around it", 0x0000, 0x4000, true}),
    korvid::test::RowName());

TEST(TextureKeys, SamplerFollowsFilterClampFlipAndDAdjust) {
    const std::uint32_t clamp_u = 1u << 16, clamp_v = 1u << 15, flip_u = 1u << 18,
                        flip_v = 1u << 17;
    struct Case {
        std::uint32_t tsp;
        bool out_of_range;
        VkFilter filter;
        VkSamplerMipmapMode mipmap;
        VkSamplerAddressMode u, v;
        float bias;
    };
    const auto clamp = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    const auto repeat = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    const auto mirror = VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    // Clamp and flip bits count only with `out_of_range` set; otherwise both axes clamp. When set,
    // an axis repeats by default, mirrors with its flip bit, and clamps if its clamp bit is set,
    // even beside flip. Filter modes 2 and 3 also blend between mip levels. The field at bit 8
    // gives biases of -4, -2, -1 and 0 for 1 to 4, and 0 for 0.
    const Case cases[] = {
        {0, false, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, clamp, clamp, 0.0f},
        {0, true, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, repeat, repeat, 0.0f},
        {flip_u | clamp_v, true, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, mirror, clamp, 0},
        {clamp_u | flip_u | flip_v, true, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, clamp,
         mirror, 0},
        {flip_u | flip_v, false, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, clamp, clamp, 0},
        {tsp_filter(1), false, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST, clamp, clamp, 0},
        {tsp_filter(2) | 1u << 8, false, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR, clamp,
         clamp, -4.0f},
        {tsp_filter(3) | 2u << 8, false, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR, clamp,
         clamp, -2.0f},
        {3u << 8, false, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, clamp, clamp, -1.0f},
        {4u << 8, false, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST, clamp, clamp, 0.0f},
    };
    for (const Case& c : cases) {
        const VkSamplerCreateInfo info = sampler_create_info(sampler_key(c.tsp, c.out_of_range));
        EXPECT_EQ(info.magFilter, c.filter) << std::hex << c.tsp;
        EXPECT_EQ(info.minFilter, c.filter) << std::hex << c.tsp;
        EXPECT_EQ(info.mipmapMode, c.mipmap) << std::hex << c.tsp;
        EXPECT_EQ(info.addressModeU, c.u) << std::hex << c.tsp;
        EXPECT_EQ(info.addressModeV, c.v) << std::hex << c.tsp;
        EXPECT_EQ(info.mipLodBias, c.bias) << std::hex << c.tsp;
        // 1000 is Vulkan's "no clamp" value, so the sampler never hides levels that the image has.
        EXPECT_EQ(info.maxLod, 1000.0f);
    }
}

TEST(TextureKeys, BaseKeyLayout) {
    // TSP sizes in bits 0-5, F in 6, TSP bits 8-18 in 7-17, stride / 32 in 18-22, TCW on top.
    EXPECT_EQ(texture_base_key(0x12345678, 0xFFFFFFFF, false, 0),
              0x12345678ull << 32 | 0x7FFull << 7 | 0x3F);
    EXPECT_EQ(texture_base_key(0, 0, true, 0), 1ull << 6);
    // The stride 96 / 32 = 3 lands at bit 18 only because TCW bit 25 is set. The next check passes
    // the same stride without that bit and gets 0.
    EXPECT_EQ(texture_base_key(1u << 25, 0, false, 96), 3ull << 18 | (1ull << 25) << 32);
    EXPECT_EQ(texture_base_key(0, 0, false, 96), 0u);
    // The palette part never touches bits 0-6.
    std::uint64_t banks[64];
    // 64 banks of 16 entries cover the 1024 palette entries. Each bank gets a different value, so
    // key parts taken from different banks can be told apart.
    for (int i = 0; i < 64; ++i) banks[i] = 0x0123456789ABCDEFull * std::uint64_t(i + 1);
    EXPECT_EQ(palette_key_part(banks, 0, 256) & 0x7F, 0u);
    // Entries 0-255 are banks 0-15 and entries 256-511 are banks 16-31.
    EXPECT_NE(palette_key_part(banks, 0, 256), palette_key_part(banks, 256, 256));
}

TEST(TextureKeys, ContentHashCoversTheWholeExtent) {
    std::vector<std::uint8_t> memory(0x1000);
    TextureInfo info;
    info.address = 0x100;
    info.format = 1;
    info.mipmapped = true;
    EXPECT_EQ(texture_extent(info), 172u + 6u);
    const std::uint64_t before = content_hash(info, memory.data(), memory.size());
    // Offset 177 is the last byte of the 178-byte extent, so it must affect the hash.
    memory[0x100 + 177] = 1;
    EXPECT_NE(content_hash(info, memory.data(), memory.size()), before);
    // Restored first, so that the byte just past the extent is the only difference from `before`.
    memory[0x100 + 177] = 0;
    memory[0x100 + 178] = 1;
    EXPECT_EQ(content_hash(info, memory.data(), memory.size()), before);
    EXPECT_EQ(content_hash(info, nullptr, 0), 0u);
    info.address = 0x2000;
    // The address lies beyond the 0x1000 bytes of memory. As with null memory, the result is 0 and
    // nothing is read.
    EXPECT_EQ(content_hash(info, memory.data(), memory.size()), 0u);
}

}  // namespace
}  // namespace korvid::render::vk::test

/*
 * These tests check the Vulkan renderer at two levels. The first three call the pure translation
 * functions directly: strip words to a pipeline key, blend and culling codes to Vulkan enums, and
 * a clip rectangle to target pixels. The fixture tests build a scene with TaBuilder, render its
 * words and then inspect the renderer's vertices, textures, pipelines and pixels. The last two
 * inject failures into named Vulkan calls to see what is reported and what still works afterwards.
 */
#include "render/vk/pipeline_key.h"
#include "tests/render/vk/texels.h"

namespace korvid::render::vk::test {
namespace {

// The raw words and switches given to strip_pipeline_key, with the fields its key must hold.
// Fields a row leaves out of `expected` keep their defaults and are still compared, so a field
// that is set unexpectedly fails the row too.
struct KeyCase {
    const char* what;
    std::uint32_t isp, tsp, pcw;
    StripKind kind;
    bool sort_translucent, modvols;
    PipelineKeyFields expected;
};

TEST(PipelineKey, StripStateBecomesItsKey) {
    const std::uint32_t affected = 1u << 7;
    // Neighbouring rows mostly change one input to isolate a rule. The word isp_word(1) on a
    // translucent strip gives compare 6 when sorting is on and 1 when it is off. The
    // modifier-volume field needs the pcw bit, `modvols` and a strip that isn't translucent; the
    // last two rows each take away one of these.
    const KeyCase cases[] = {
        {"opaque keeps its compare mode and writes depth", isp_word(3), 0, 0, StripKind::opaque,
         true, true, {.compare = 3, .depth_write = true}},
        {"opaque with the depth-write-disable bit", isp_word(4, 0, true), 0, 0, StripKind::opaque,
         true, true, {.compare = 4}},
        {"punch-through always compares greater-or-equal and writes", isp_word(1), 0, 0,
         StripKind::punch_through, false, true, {.compare = 6, .depth_write = true}},
        {"sorted translucent ignores its compare mode", isp_word(1), 0, 0, StripKind::translucent,
         true, true, {.compare = 6, .blend = true}},
        {"unsorted translucent keeps it", isp_word(1), 0, 0, StripKind::translucent, false, true,
         {.compare = 1, .blend = true}},
        {"culling mode and blend instructions", isp_word(7, 3), tsp_blend(4, 5), 0,
         StripKind::translucent, true, true,
         {.compare = 6, .culling = 3, .src_blend = 4, .dst_blend = 5, .blend = true}},
        {"blend instructions are kept without blending", isp_word(7, 2), tsp_blend(1, 0), 0,
         StripKind::opaque, true, true,
         {.compare = 7, .depth_write = true, .culling = 2, .src_blend = 1}},
        {"affected by modifier volumes", isp_word(7), 0, affected, StripKind::opaque, true, true,
         {.compare = 7, .depth_write = true, .modifier_volume = true}},
        {"not on a device without stencil", isp_word(7), 0, affected, StripKind::opaque, true,
         false, {.compare = 7, .depth_write = true}},
        {"never for translucent strips", isp_word(7), 0, affected, StripKind::translucent, false,
         true, {.compare = 7, .blend = true}},
    };
    for (const KeyCase& c : cases) {
        const PipelineKey key =
            strip_pipeline_key(c.isp, c.tsp, c.pcw, c.kind, c.sort_translucent, c.modvols);
        EXPECT_EQ(key, make_pipeline_key(c.expected)) << c.what;
        // Checked apart from the equality, which would still hold if both ways of building a key
        // set the same bit outside the mask.
        EXPECT_EQ(key & ~pipeline_key_mask, 0u) << c.what;
    }
}

TEST(PipelineKey, BlendInstructionsAndCulling) {
    const VkBlendFactor source[8] = {VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE,
                                     VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
                                     VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                                     VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA};
    // Differs from the source table only at codes 2 and 3, which read the other operand's colour:
    // code 2 is DST_COLOR for a source and SRC_COLOR for a destination.
    const VkBlendFactor destination[8] = {
        VK_BLEND_FACTOR_ZERO,      VK_BLEND_FACTOR_ONE,
        VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
        VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(blend_factor(i, true), source[i]) << i;
        EXPECT_EQ(blend_factor(i, false), destination[i]) << i;
    }
    EXPECT_EQ(cull_mode(0), VK_CULL_MODE_NONE);
    EXPECT_EQ(cull_mode(1), VK_CULL_MODE_NONE);
    EXPECT_EQ(cull_mode(2), VK_CULL_MODE_FRONT_BIT);
    EXPECT_EQ(cull_mode(3), VK_CULL_MODE_BACK_BIT);
}

TEST(TileClip, RectangleScalesToTheTarget) {
    Strip strip;
    strip.clip_x0 = 0;
    strip.clip_y0 = 0;
    strip.clip_x1 = 320;
    strip.clip_y1 = 240;
    const FrameParams params;
    // With default frame parameters a 1280x960 target scales by 2, so the 320x240 clip becomes
    // 640x480.
    const ClipRect r = clip_rectangle(strip, params, 1280, 960);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 640u);
    EXPECT_EQ(r.height, 480u);
    // Cut at the target's edges.
    strip.clip_x0 = 600;
    // At 640 wide the scale is 1, so 600 to 1280 is cut at 640 and leaves a width of 40.
    strip.clip_x1 = 1280;
    const ClipRect cut = clip_rectangle(strip, params, 640, 480);
    EXPECT_EQ(cut.x, 600);
    EXPECT_EQ(cut.width, 40u);
}

using RendererTest = VkTest;

TEST_F(RendererTest, VerticesAreConvertedOnce) {
    ASSERT_TRUE(start());
    params.stride = 32;
    // A ramp makes the fog factor depend on depth, so the vertices at 1/w 2.0 and 1.0 can be told
    // apart.
    for (int i = 0; i < 128; ++i) params.fog.table_hi[i] = params.fog.table_lo[i] = std::uint8_t(i);
    TaBuilder ta;
    // A stride texture declared 64 wide over a stride of 32: its u is doubled.
    const Tcw stride{.address = 0x1000, .format = 1, .stride = true};
    textured_quad(ta, {.offset = true, .isp = isp_word(7), .tsp = tsp_for(64, 8) | tsp_fog(2), .tcw = stride.word()},
                  0, 0, 10, 10, 0, 0, 0.25f, 1, 2.0f, 0x80FF0000, 0x40102030);
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    // Vertex 1 has the quad's far u of 0.25, which becomes 0.25 * 64 / 32 = 0.5; at a u of 0 the
    // scaling would not show.
    const GpuVertex& v = renderer.gpu_vertices[1];
    EXPECT_EQ(v.u, 0.5f);
    EXPECT_EQ(v.base[0], 1.0f);
    EXPECT_EQ(v.base[1], 0.0f);
    EXPECT_EQ(v.base[3], 128 / 255.0f);
    EXPECT_EQ(v.offset[0], 0x10 / 255.0f);
    EXPECT_EQ(v.offset[3], 0x40 / 255.0f);
    EXPECT_EQ(v.fog, 0.0f);  // no strip uses table fog

    // One strip with table fog mode 2 anywhere gives every vertex its fog factor; a stride of
    // 0 scales nothing.
    params.stride = 0;
    TaBuilder fogged = ta;
    // Vertices 0 to 3 belong to the first quad, whose own fog setting is unchanged, and vertex 4
    // starts this one. Checking vertices 1 and 4 shows that both strips get a factor, each from
    // its own depth.
    flat_quad(fogged, {.isp = isp_word(7), .tsp = tsp_fog(3)}, 100, 100, 110, 110, 1, 0xFFFFFFFF);
    fogged.end_of_list();
    ASSERT_TRUE(render_words(fogged.words)) << target.error;
    EXPECT_EQ(renderer.gpu_vertices[1].u, 0.25f);
    EXPECT_EQ(renderer.gpu_vertices[1].fog, fog_factor(params.fog, 2.0f));
    EXPECT_EQ(renderer.gpu_vertices[4].fog, fog_factor(params.fog, 1.0f));
    // Without this, the equalities above would also pass if every factor were zero.
    EXPECT_GT(renderer.gpu_vertices[1].fog, 0.0f);
}

TEST_F(RendererTest, TextureEntriesPerTextureWordsAndSamplerBits) {
    ASSERT_TRUE(start());
    const std::uint32_t tcw = Tcw{.address = 0x1000, .format = 1}.word();
    TaBuilder ta;
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp_for(8, 8), .tcw = tcw}, 0, 0, 8, 8);
    // Another shading instruction: the same texture.
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp_for(8, 8, tsp_shading(2)), .tcw = tcw}, 10,
                  0, 18, 8);
    // Other filter bits: another texture.
    textured_quad(ta, {.isp = isp_word(7), .tsp = tsp_for(8, 8, tsp_filter(1)), .tcw = tcw}, 20,
                  0, 28, 8);
    ta.end_of_list();
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    // Three strips give two entries: the first two share one, and the changed filter bits add the
    // second.
    EXPECT_EQ(renderer.frame_textures.size(), 2u);
    EXPECT_EQ(renderer.textures.textures_created, 2u);
}

TEST_F(RendererTest, PipelineThatCannotBeMadeSkipsItsStripsUntilItCan) {
    ASSERT_TRUE(start());
    TaBuilder ta;
    flat_quad(ta, {.isp = isp_word(7)}, 0, 0, 100, 100, 1, 0xFFFF0000);
    ta.end_of_list();
    // The failure is spent on one call, so the second render succeeds without clearing it.
    inject_failure("vkCreateGraphicsPipelines");
    // The frame itself still succeeds; the failure shows only in `renderer.error` and in the
    // strip's missing pixels, which stay background black.
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(renderer.error, "vkCreateGraphicsPipelines failed");
    EXPECT_EQ(pixel(50, 50), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(renderer.pipelines_made, 0u);
    // The same words again: the failed key must not be remembered as unusable, or the quad would
    // stay missing.
    ASSERT_TRUE(render_words(ta.words)) << target.error;
    EXPECT_EQ(pixel(50, 50), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(renderer.pipelines_made, 1u);
}

struct InitFailure {
    const char* call;
    // How many calls to `call` succeed before one fails: 2 makes the third call fail.
    unsigned skip;
    const char* message;  // null: init still succeeds
};

TEST_F(RendererTest, InitFailuresNameTheirCall) {
    ASSERT_TRUE(target.create(context, 64, 64)) << target.error;
    const InitFailure failures[] = {
        {"vkCreateShaderModule", 0, "failed to create the geometry shader modules"},
        {"vkCreateShaderModule", 1, "failed to create the geometry shader modules"},
        {"vkCreateDescriptorSetLayout", 0, "vkCreateDescriptorSetLayout failed"},
        {"vkCreateDescriptorPool", 0, "vkCreateDescriptorPool failed"},
        {"vkCreatePipelineLayout", 0, "vkCreatePipelineLayout failed"},
        {"vkCreateShaderModule", 2, nullptr},  // the modifier-volume shaders
    };
    for (const InitFailure& f : failures) {
        // A new renderer for each row, so nothing a failed init left behind can affect the next
        // one.
        PvrRenderer r;
        inject_failure(f.call, f.skip);
        EXPECT_EQ(r.init(context, target.render_pass), f.message == nullptr) << f.call;
        if (f.message) {
            EXPECT_EQ(r.error, f.message);
        } else {
            EXPECT_FALSE(r.modvols_enabled);
        }
        // Stops a failure that was never reached from hitting a later row or the final init.
        clear_injected_failures();
    }
    // The control run: with nothing injected modifier volumes are enabled, so their absence in the
    // last row comes from the failed shader module and not from the device.
    PvrRenderer r;
    ASSERT_TRUE(r.init(context, target.render_pass)) << r.error;
    EXPECT_TRUE(r.modvols_enabled);  // the CPU device offers a depth format with stencil
}

}  // namespace
}  // namespace korvid::render::vk::test

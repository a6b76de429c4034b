/*
 * These tests cover the file that carries pipeline keys and Vulkan cache data from one run to the
 * next. The first group works on bytes alone: file_bytes makes sound or damaged files, and the
 * parser's keys, data and refusal text are checked. The second group goes through a renderer,
 * where the order matters: init, then load_pipeline_cache with the path, then rendering, then
 * release, which writes the file. Reading the file back is therefore done only after release.
 */
#include <set>
#include <string>
#include <utility>

#include "render/vk/pipeline_cache_file.h"
#include "tests/render/vk/texels.h"
#include "tests/support/files/scratch.h"

namespace korvid::render::vk::test {
namespace {

using korvid::test::read_bytes;
using korvid::test::ScratchDir;
using korvid::test::write_bytes;

// Least significant byte first, whatever the host's order: 0x2000 becomes 00 20 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The layout is magic, version, key count, keys, data size, data. count and data_size are written
// as given and not taken from keys and data_bytes, so a test can make a header that claims more
// than the file holds.
std::vector<std::uint8_t> file_bytes(const char* magic, std::uint32_t version, std::uint32_t count,
                                     std::vector<std::uint32_t> keys, std::uint32_t data_size,
                                     std::size_t data_bytes) {
    // Takes the four characters without the terminating zero.
    std::vector<std::uint8_t> out(magic, magic + 4);
    put32(out, version);
    put32(out, count);
    for (std::uint32_t k : keys) put32(out, k);
    put32(out, data_size);
    out.resize(out.size() + data_bytes, 0xAB);
    return out;
}

// keys and data are the numbers of entries and bytes the parser should return, not what the header
// claims.
struct ParseCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t keys;
    std::size_t data;
};

TEST(PipelineCacheFile, ParsesOnlyWhatIsWhole) {
    // The fixed header takes 12 bytes, so 11 is one too few. Five claimed keys need 20 bytes where
    // only 12 follow, and none is kept; data cut short loses only the data, and its three keys
    // stay. The largest count would wrap 12 + 4N to 8 in 32 bits.
    const ParseCase cases[] = {
        {"whole", file_bytes("KVPC", 1, 2, {7, 0x2000}, 3, 3), 2, 3},
        {"extra bytes ignored", file_bytes("KVPC", 1, 1, {7}, 2, 10), 1, 2},
        {"11 bytes", std::vector<std::uint8_t>(11, 0), 0, 0},
        {"other magic", file_bytes("KVPX", 1, 1, {7}, 0, 0), 0, 0},
        {"version 2", file_bytes("KVPC", 2, 1, {7}, 0, 0), 0, 0},
        {"key count beyond the file", file_bytes("KVPC", 1, 5, {1, 2}, 0, 0), 0, 0},
        {"data shorter than claimed", file_bytes("KVPC", 1, 3, {1, 2, 3}, 100, 10), 3, 0},
        // 12 + 4N wraps to 12 in 32 bits: the file would seem to hold its keys.
        {"huge key count", file_bytes("KVPC", 1, 0x40000000, {}, 0, 0), 0, 0},
        {"largest key count", file_bytes("KVPC", 1, 0xFFFFFFFF, {}, 0, 0), 0, 0},
    };
    for (const ParseCase& c : cases) {
        const PipelineCacheFile file = parse_pipeline_cache_file(c.bytes);
        EXPECT_EQ(file.keys.size(), c.keys) << c.what;
        EXPECT_EQ(file.data.size(), c.data) << c.what;
    }
    const PipelineCacheFile whole = parse_pipeline_cache_file(cases[0].bytes);
    EXPECT_EQ(whole.keys, (std::vector<std::uint32_t>{7, 0x2000}));
}

TEST(PipelineCacheFile, MoreKeysThanARunMakesOrAKeyListedTwiceIsRefused) {
    // Keys 0 to 511 are all different, so the full list is accepted at exactly the limit.
    std::vector<std::uint32_t> keys(max_pipeline_cache_keys);
    for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = i;
    const PipelineCacheFile most =
        parse_pipeline_cache_file(file_bytes("KVPC", 1, std::uint32_t(keys.size()), keys, 2, 2));
    EXPECT_EQ(most.keys, keys);
    EXPECT_EQ(most.data.size(), 2u);
    EXPECT_EQ(most.refusal, "");

    // The argument is read before the list grows, so the added key is 512, again a new one. The
    // count alone causes the refusal.
    keys.push_back(std::uint32_t(keys.size()));
    const PipelineCacheFile more =
        parse_pipeline_cache_file(file_bytes("KVPC", 1, std::uint32_t(keys.size()), keys, 2, 2));
    EXPECT_TRUE(more.keys.empty());
    EXPECT_TRUE(more.data.empty());
    EXPECT_EQ(more.refusal, "lists 513 pipelines, more than the 512 a run makes");

    // The reader keeps 14 bits of a key, so 0x4005 is key 5 again.
    const PipelineCacheFile twice =
        parse_pipeline_cache_file(file_bytes("KVPC", 1, 3, {5, 7, 0x4005}, 2, 2));
    EXPECT_TRUE(twice.keys.empty());
    EXPECT_TRUE(twice.data.empty());
    EXPECT_EQ(twice.refusal, "lists pipeline 0x0005 twice");
}

TEST(PipelineCacheFile, BuildsTheFormat) {
    // 0x1FFFF has bits above the 14 that are stored and is written as 0x3FFF.
    const std::uint32_t keys[] = {0x1FFFF, 3};
    const std::uint8_t data[] = {1, 2, 3};
    const std::vector<std::uint8_t> bytes = build_pipeline_cache_file(keys, data);
    // The size field says 3 but no filler is added, because the real data bytes are appended next.
    std::vector<std::uint8_t> expected = file_bytes("KVPC", 1, 2, {0x3FFF, 3}, 3, 0);
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(bytes, expected);
    const PipelineCacheFile back = parse_pipeline_cache_file(bytes);
    EXPECT_EQ(back.keys, (std::vector<std::uint32_t>{0x3FFF, 3}));
    EXPECT_EQ(back.data, (std::vector<std::uint8_t>{1, 2, 3}));
}

class PipelineCacheTest : public VkTest {
protected:
    // Renders opaque, punch-through and translucent strips, which makes three pipelines.
    void render_three_kinds(PvrRenderer& r) {
        // Each kind goes into its own list, closed by end_of_list before the next begins.
        TaBuilder ta;
        flat_quad(ta, {.isp = isp_word(7)}, 0, 0, 10, 10, 1, 0xFFFF0000);
        ta.end_of_list();
        flat_quad(ta, {.list = list_punch_through, .isp = isp_word(7)}, 20, 0, 30, 10, 1, 0xFFFF0000);
        ta.end_of_list();
        flat_quad(ta, {.list = list_translucent, .isp = isp_word(7), .tsp = tsp_blend(4, 5)}, 40, 0,
                  50, 10, 1, 0x80FF0000);
        ta.end_of_list();
        list.clear();
        list.parse(ta.words.data(), ta.words.size());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(target.render(r, list, params)) << target.error;
        // pixels waits for the frame, so the GPU is done with the pipelines before a caller
        // releases the renderer.
        ASSERT_NE(target.pixels(), nullptr);
    }
    // dir must stay above path: members are initialised in declaration order, and path is made
    // from dir.
    ScratchDir dir{"pipeline-cache"};
    const std::string path = dir.file("pipeline_cache.bin");
};

TEST_F(PipelineCacheTest, SecondRunPreparesWhatTheFirstMade) {
    ASSERT_TRUE(start());
    renderer.load_pipeline_cache(path);
    EXPECT_EQ(renderer.pipelines_prepared, 0u);
    render_three_kinds(renderer);
    // A set is used because only which keys were saved matters, not their order in the file.
    std::set<std::uint32_t> made;
    for (const auto& [key, p] : renderer.pipelines) made.insert(key);
    ASSERT_EQ(made.size(), 3u);
    renderer.release();

    const std::vector<std::uint8_t> bytes = read_bytes(path);
    // 16 bytes is the smallest whole file, the 12-byte header and the data size. It also guards
    // the indexing below.
    ASSERT_GE(bytes.size(), 16u);
    const PipelineCacheFile file = parse_pipeline_cache_file(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KVPC");
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(std::set<std::uint32_t>(file.keys.begin(), file.keys.end()), made);
    EXPECT_FALSE(file.data.empty());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    ASSERT_TRUE(renderer.init(context, target.render_pass)) << renderer.error;
    renderer.load_pipeline_cache(path);
    EXPECT_EQ(renderer.pipelines_prepared, 3u);
    // Loading alone makes the three pipelines; nothing has been drawn since init.
    EXPECT_EQ(renderer.pipelines_made, 3u);
}

TEST_F(PipelineCacheTest, DamagedFilePreparesNothingAndIsReplaced) {
    const std::vector<std::vector<std::uint8_t>> damaged = {
        std::vector<std::uint8_t>(11, 'K'),
        file_bytes("KVPC", 1, 9, {1, 2, 3}, 0, 0),
        file_bytes("KVPC", 1, 0x40000000, {}, 0, 0),
    };
    ASSERT_TRUE(start());
    for (const auto& bytes : damaged) {
        write_bytes(path, bytes);
        // Each damaged file gets a fresh renderer, built against the render pass of the target
        // that start has set up.
        PvrRenderer r;
        ASSERT_TRUE(r.init(context, target.render_pass)) << r.error;
        r.set_memory(vram.data(), vram.size(), palette_ram.data(), 0);
        r.load_pipeline_cache(path);
        EXPECT_EQ(r.pipelines_prepared, 0u);
        render_three_kinds(r);
        // release writes the three pipelines just made over the damaged file, so the file is read
        // only afterwards.
        r.release();
        EXPECT_EQ(parse_pipeline_cache_file(read_bytes(path)).keys.size(), 3u);
    }
}

// A file that would make start-up prepare thousands of pipelines, or the same one again and
// again, says so; the run starts with an empty cache and writes its own pipelines at the end.
TEST_F(PipelineCacheTest, RefusedFileSaysSoStartsEmptyAndIsReplaced) {
    // All 2048 keys fit in 14 bits and differ, so this file is refused for its length and not for
    // a repeat.
    std::vector<std::uint32_t> all(2048);
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::pair<std::vector<std::uint8_t>, std::string> refused[] = {
        {file_bytes("KVPC", 1, 2048, all, 4, 4),
         "lists 2048 pipelines, more than the 512 a run makes"},
        {file_bytes("KVPC", 1, 4, {0x1F, 0x1F, 0x1F, 0x1F}, 0, 0), "lists pipeline 0x001f twice"},
    };
    ASSERT_TRUE(start());
    for (const auto& [bytes, why] : refused) {
        write_bytes(path, bytes);
        PvrRenderer r;
        ASSERT_TRUE(r.init(context, target.render_pass)) << r.error;
        r.set_memory(vram.data(), vram.size(), palette_ram.data(), 0);
        // Drops what was printed before, so that the comparison below sees only the message from
        // loading.
        take_stderr();
        r.load_pipeline_cache(path);
        EXPECT_EQ(take_stderr(),
                  "pipelines: " + path + " " + why + "; starting with an empty cache\n");
        EXPECT_EQ(r.pipelines_prepared, 0u);
        EXPECT_TRUE(r.pipelines.empty());
        // Refusing the file still leaves a usable Vulkan cache object, only without earlier
        // contents.
        EXPECT_NE(r.pipeline_cache, VK_NULL_HANDLE);
        render_three_kinds(r);
        r.release();
        const PipelineCacheFile saved = parse_pipeline_cache_file(read_bytes(path));
        EXPECT_EQ(saved.keys.size(), 3u) << why;
        EXPECT_EQ(saved.refusal, "");
    }
}

TEST_F(PipelineCacheTest, ListedKeyPreparesExactlyThatPipeline) {
    // Bit 13: the strip is affected by modifier volumes (its stencil reference is 0x80).
    const std::uint32_t key = 0x2000 | 0xF;
    // The data part is empty: a key alone is enough to have its pipeline prepared.
    write_bytes(path, build_pipeline_cache_file(std::vector<std::uint32_t>{key}, {}));
    ASSERT_TRUE(start());
    renderer.load_pipeline_cache(path);
    EXPECT_EQ(renderer.pipelines_prepared, 1u);
    ASSERT_EQ(renderer.pipelines.size(), 1u);
    EXPECT_EQ(renderer.pipelines.begin()->first, key);
}

TEST_F(PipelineCacheTest, WithoutACachePathNothingIsWritten) {
    ASSERT_TRUE(start());
    // Pipelines exist by now, but load_pipeline_cache was not called, so release has no path to
    // save them to.
    render_three_kinds(renderer);
    renderer.release();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace korvid::render::vk::test

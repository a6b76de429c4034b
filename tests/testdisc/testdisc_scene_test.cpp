// The test disc's scene and sound as the rest of the system sees them, headless: two of its
// display lists read back with the renderer's parser, its textures decoded from the video memory
// of that render, its sound in a WAV capture, and a second run whose scripted presses move the
// player and save to the memory card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "render/display_list/display_list.h"
#include "render/display_list/fog.h"
#include "render/texture/texture.h"
#include "tests/app/subprocess.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "tests/testdisc/guest/scene_layout.h"
#include "tests/testdisc/guest/sound_layout.h"
#include "tests/testdisc/hud_pieces.h"
#include "tests/testdisc/sound_checks.h"

namespace {

namespace fs = std::filesystem;
using korvid::render::DisplayList;
using korvid::render::Strip;
using korvid::render::TaVertex;
using korvid::test::read_bytes;
using korvid::test::read_text;

constexpr uint32_t kVramBytes = 0x800000;
constexpr uint32_t kRegisterWords = 2048;
// The guest frame of the first render captured, well into the scene (which starts after the
// checks and the two-second test card, near frame 130); the second follows a field later.
constexpr const char* kCaptureFrame = "300";
// Held from these guest frames for eight frames each: the player goes 32 pixels right and 32
// down, then A saves.
constexpr const char* kPresses = "right@200,down@220,a@240";

std::vector<uint32_t> words_of(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* p = bytes.data() + 4 * i;
        words[i] = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    }
    return words;
}

// What one run left behind.
struct SceneRun {
    ProgramResult result;
    std::string report;
    std::vector<uint32_t> lists[2];  // the two captured renders' parameter words
    std::vector<uint8_t> vram;       // video memory at the first of them
    std::vector<uint32_t> regs;      // the PowerVR registers then
    testdisc::Stereo sound;
    std::vector<uint8_t> card;
};

std::unique_ptr<SceneRun> run_disc(const fs::path& dir, const char* presses) {
    auto run = std::make_unique<SceneRun>();
    const std::string ta = (dir / "ta").string();
    const std::string wav = (dir / "sound.wav").string();
    const std::string card = (dir / "card.bin").string();
    const std::string report = (dir / "report.txt").string();
    std::vector<std::string> args = {TESTDISC_PROGRAM,
                                     "--interpret",
                                     "--config",
                                     TESTDISC_CONFIG,
                                     "--disc",
                                     (fs::path(TESTDISC_IMAGE_DIR) / "disc.gdi").string(),
                                     "--vmu",
                                     card,
                                     "--report",
                                     report,
                                     "--max-seconds",
                                     "10",
                                     "--wav",
                                     wav,
                                     "--dump-ta",
                                     ta,
                                     "--dump-ta-at-frame",
                                     kCaptureFrame,
                                     "--dump-ta-count",
                                     "2",
                                     "--dump-vram",
                                     (dir / "stop.vram").string()};
    if (presses) {
        args.push_back("--press");
        args.push_back(presses);
    }
    run->result = run_command(args);
    run->report = read_text(report);
    run->lists[0] = words_of(read_bytes(ta + ".000"));
    run->lists[1] = words_of(read_bytes(ta + ".001"));
    run->vram = read_bytes(ta + ".000.vram");
    run->regs = words_of(read_bytes(ta + ".000.vram.regs"));
    run->card = read_bytes(card);
    run->sound = testdisc::read_wav(wav);
    return run;
}

// Both runs, made once for every test here, in a folder removed at exit.
struct Runs {
    korvid::test::ScratchDir dir{"testdisc-scene"};
    std::unique_ptr<SceneRun> quiet;
    std::unique_ptr<SceneRun> pressed;
    Runs() {
        fs::create_directories(dir.path() / "quiet");
        fs::create_directories(dir.path() / "pressed");
        quiet = run_disc(dir.path() / "quiet", nullptr);
        pressed = run_disc(dir.path() / "pressed", kPresses);
    }
};

class Scene : public testing::Test {
protected:
    void SetUp() override {
        static Runs runs;
        quiet_ = runs.quiet.get();
        pressed_ = runs.pressed.get();
    }

    static void expect_clean(const SceneRun& run) {
        ASSERT_EQ(run.result.code, 0) << run.result.out << run.result.err;
        ASSERT_EQ(run.regs.size(), kRegisterWords) << run.result.out;
        ASSERT_EQ(run.vram.size(), kVramBytes);
        ASSERT_FALSE(run.lists[0].empty());
    }

    const SceneRun* quiet_ = nullptr;
    const SceneRun* pressed_ = nullptr;
};

DisplayList parse(const SceneRun& run, int which, bool background) {
    DisplayList list;
    const std::vector<uint32_t>& words = run.lists[which];
    list.parse(words.data(), words.size());
    if (background) list.add_background(run.regs.data(), run.vram.data(), run.vram.size());
    return list;
}

uint32_t texture_address(const Strip& s) {
    return (s.tcw & 0x1FFFFF) * 8;
}

const Strip* strip_with_texture(const DisplayList& list, uint32_t list_type, uint32_t address) {
    for (const Strip& s : list.lists[list_type])
        if ((s.pcw & korvid::render::pcw::textured) && texture_address(s) == address) return &s;
    return nullptr;
}

// The smallest and largest x and y of a strip's vertices.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box box_of(const DisplayList& list, const Strip& s) {
    Box b;
    for (uint32_t i = s.first; i < s.first + s.count; ++i) {
        const TaVertex& v = list.vertices[i];
        b.x0 = std::min(b.x0, v.x);
        b.y0 = std::min(b.y0, v.y);
        b.x1 = std::max(b.x1, v.x);
        b.y1 = std::max(b.y1, v.y);
    }
    return b;
}

bool overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

uint32_t depth_compare(uint32_t isp) {
    return isp >> 29;
}
uint32_t fog_mode(uint32_t tsp) {
    return (tsp >> 22) & 3;
}

TEST_F(Scene, EveryKindOfGeometryReachesTheParser) {
    expect_clean(*quiet_);
    const DisplayList list = parse(*quiet_, 0, true);

    // Opaque: the background plane first (depth compare "always", widened to 1152 pixels), the
    // spinning square, the floor that the modifier volume may shadow and the fogged panel.
    const std::vector<Strip>& opaque = list.lists[korvid::render::list_opaque];
    ASSERT_EQ(opaque.size(), 4u);
    EXPECT_EQ(depth_compare(opaque[0].isp), 7u);
    const Box plane = box_of(list, opaque[0]);
    EXPECT_EQ(plane.x0, -256.0f);
    EXPECT_EQ(plane.x1, 896.0f);
    EXPECT_NE(list.vertices[opaque[0].first].base, list.vertices[opaque[0].first + 2].base)
        << "the plane shades from top to bottom";
    const Strip* floor = strip_with_texture(list, korvid::render::list_opaque, FLOOR_TEXTURE);
    const Strip* panel = strip_with_texture(list, korvid::render::list_opaque, PANEL_TEXTURE);
    ASSERT_TRUE(floor && panel);
    EXPECT_TRUE(floor->pcw & korvid::render::pcw::modvol_affected);
    EXPECT_EQ(fog_mode(panel->tsp), 0u) << "table fog on the panel";
    for (const Strip& s : opaque)
        if (&s != panel) {
            EXPECT_EQ(fog_mode(s.tsp), 2u) << "no fog elsewhere";
        }

    // Translucent: three alpha-blended quads, each overlapping the next, then the HUD's sprites.
    const std::vector<Strip>& translucent = list.lists[korvid::render::list_translucent];
    ASSERT_EQ(translucent.size(), 3u + HUD_PIECE_COUNT);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(translucent[i].tsp >> 29, 4u) << "source alpha";
        EXPECT_EQ((translucent[i].tsp >> 26) & 7, 5u) << "inverse source alpha";
        EXPECT_LT(list.vertices[translucent[i].first].base >> 24, 0xFFu);
        if (i > 0) {
            EXPECT_TRUE(overlap(box_of(list, translucent[i - 1]), box_of(list, translucent[i])));
        }
    }

    // Punch-through: the player's sprite, a quad centred where the player starts.
    const std::vector<Strip>& punch = list.lists[korvid::render::list_punch_through];
    ASSERT_EQ(punch.size(), 1u);
    EXPECT_EQ(punch[0].count, 4u);
    const Box sprite = box_of(list, punch[0]);
    EXPECT_EQ((sprite.x0 + sprite.x1) / 2, float(PLAYER_X));
    EXPECT_EQ((sprite.y0 + sprite.y1) / 2, float(PLAYER_Y));

    // The opaque modifier volume: eight triangles in two groups, the second closing the volume
    // ("inside, last"), reaching in front of and behind the floor over the floor's area.
    ASSERT_EQ(list.modvols.size(), 8u);
    float z0 = 1, z1 = 0;
    for (const korvid::render::ModVolTriangle& t : list.modvols) {
        EXPECT_EQ(t.translucent, 0u);
        for (float z : t.z) z0 = std::min(z0, z), z1 = std::max(z1, z);
    }
    EXPECT_EQ(list.modvols.front().isp >> 29, 0u);
    EXPECT_EQ(list.modvols.back().isp >> 29, 1u);
    EXPECT_NE(list.modvols.front().volume, list.modvols.back().volume);
    const float floor_z = list.vertices[floor->first].z;
    EXPECT_LT(z0, floor_z);
    EXPECT_GT(z1, floor_z);
    const Box floor_box = box_of(list, *floor);
    const korvid::render::ModVolTriangle& cap = list.modvols.front();
    Box cap_box;
    for (int i = 0; i < 3; ++i) {
        cap_box.x0 = std::min(cap_box.x0, cap.x[i]), cap_box.x1 = std::max(cap_box.x1, cap.x[i]);
        cap_box.y0 = std::min(cap_box.y0, cap.y[i]), cap_box.y1 = std::max(cap_box.y1, cap.y[i]);
    }
    EXPECT_TRUE(overlap(floor_box, cap_box));

    // The panel's depth puts it part-way into the fog.
    korvid::render::FogParams fog;
    korvid::render::read_fog_registers(quiet_->regs.data(), fog);
    const float f = korvid::render::fog_factor(fog, list.vertices[panel->first].z);
    EXPECT_GT(f, 0.25f);
    EXPECT_LT(f, 0.75f);
}

// The HUD as the port's HUD description sees it: flat sprites sharing a depth that nothing else
// of the scene has, where the table puts them, in their own colours.
TEST_F(Scene, TheHudIsFlatSpritesAtADepthOfItsOwn) {
    expect_clean(*quiet_);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        const DisplayList list = parse(*quiet_, which, false);
        const std::vector<Strip>& translucent = list.lists[korvid::render::list_translucent];
        ASSERT_EQ(translucent.size(), 3u + HUD_PIECE_COUNT);
        for (size_t i = 0; i < HUD_PIECE_COUNT; ++i) {
            SCOPED_TRACE(i);
            const Strip& s = translucent[3 + i];
            const testdisc::HudPiece& piece = testdisc::kHudPieces[i];
            EXPECT_EQ(s.pcw >> 29, 5u) << "a sprite";
            EXPECT_FALSE(s.pcw & korvid::render::pcw::textured);
            ASSERT_EQ(s.count, 4u);
            for (uint32_t v = s.first; v < s.first + s.count; ++v) {
                EXPECT_EQ(list.vertices[v].z, HUD_DEPTH);
                EXPECT_EQ(list.vertices[v].base, piece.colour);
            }
            const Box b = box_of(list, s);
            EXPECT_EQ(b.x0, piece.x0);
            EXPECT_EQ(b.y0, piece.y0);
            EXPECT_EQ(b.x1, piece.x1);
            EXPECT_EQ(b.y1, piece.y1);
        }
        for (const std::vector<Strip>& strips : list.lists)
            for (const Strip& s : strips) {
                if (&strips == &translucent && &s >= &translucent[3]) continue;
                for (uint32_t v = s.first; v < s.first + s.count; ++v)
                    EXPECT_NE(list.vertices[v].z, HUD_DEPTH);
            }
    }
    // Only the last piece, the rule across the screen, is wider than the port's widest HUD
    // piece (600 units).
    for (size_t i = 0; i < HUD_PIECE_COUNT; ++i) {
        const testdisc::HudPiece& piece = testdisc::kHudPieces[i];
        EXPECT_EQ(piece.x1 - piece.x0 > 600.0f, i + 1 == HUD_PIECE_COUNT) << i;
    }
}

TEST_F(Scene, ItMovesFromOneRenderToTheNext) {
    expect_clean(*quiet_);
    const DisplayList a = parse(*quiet_, 0, false);
    const DisplayList b = parse(*quiet_, 1, false);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    const Strip& square_a = a.lists[korvid::render::list_opaque][0];
    const Strip& square_b = b.lists[korvid::render::list_opaque][0];
    EXPECT_NE(a.vertices[square_a.first].x, b.vertices[square_b.first].x) << "the square turns";
    const Strip* floor_a = strip_with_texture(a, korvid::render::list_opaque, FLOOR_TEXTURE);
    const Strip* floor_b = strip_with_texture(b, korvid::render::list_opaque, FLOOR_TEXTURE);
    ASSERT_TRUE(floor_a && floor_b);
    EXPECT_EQ(a.vertices[floor_a->first].x, b.vertices[floor_b->first].x) << "the floor stays";
    EXPECT_NE(a.modvols.front().x[0], b.modvols.front().x[0]) << "the shadow slides";
}

// The three textures, each uploaded by another path, decoded as the renderer decodes them and
// compared with what the guest meant to write.
struct TextureCase {
    const char* name;
    uint32_t list_type;
    uint32_t address;
    uint32_t size;
};

void PrintTo(const TextureCase& c, std::ostream* os) {
    *os << c.name;
}

// The texel the guest computed for (x, y), as 16-bit texel or palette index.
uint32_t expected_texel(const TextureCase& c, uint32_t x, uint32_t y) {
    if (c.address == FLOOR_TEXTURE) return FLOOR_TEXEL(x, y);
    if (c.address == PANEL_TEXTURE) {
        const uint32_t t = (x & 1) << 1 | (y & 1);  // twiddled order inside the 2 x 2 block
        return PANEL_CODE_TEXEL(PANEL_BLOCK_CODE(x / 2, y / 2), t);
    }
    return SPRITE_COLOUR(SPRITE_INDEX(x, y));
}

class SceneTexture : public Scene, public testing::WithParamInterface<TextureCase> {};

TEST_P(SceneTexture, DecodesToWhatTheGuestWrote) {
    expect_clean(*quiet_);
    const TextureCase& c = GetParam();
    const DisplayList list = parse(*quiet_, 0, false);
    const Strip* s = strip_with_texture(list, c.list_type, c.address);
    ASSERT_NE(s, nullptr);
    korvid::render::TextureInfo info;
    ASSERT_TRUE(korvid::render::decode_texture_words(s->tcw, s->tsp, 0, info));
    ASSERT_EQ(info.width, c.size);
    ASSERT_EQ(info.height, c.size);
    std::vector<uint32_t> palette(korvid::render::palette_size);
    korvid::render::convert_palette(quiet_->regs.data() + 0x1000 / 4, quiet_->regs[0x108 / 4] & 3,
                                    palette.data());
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(korvid::render::decode_texture(info, quiet_->vram.data(), quiet_->vram.size(),
                                               palette.data(), pixels));

    // Every 16-bit texel (palette entries are ARGB1555) converted the decoder's way.
    std::vector<uint16_t> texels(c.size * c.size);
    for (uint32_t y = 0; y < c.size; ++y)
        for (uint32_t x = 0; x < c.size; ++x)
            texels[y * c.size + x] = static_cast<uint16_t>(expected_texel(c, x, y));
    std::vector<uint32_t> expected(texels.size());
    const uint32_t format =
        info.format == korvid::render::texture_pal4 ? korvid::render::texture_1555 : info.format;
    korvid::render::convert_texels(format, texels.data(), c.size, c.size, expected.data());
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) wrong += pixels[i] != expected[i];
    EXPECT_EQ(wrong, 0u) << korvid::render::describe_texture(info);
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, SceneTexture,
    testing::Values(TextureCase{"floor_twiddled_565_by_cpu", korvid::render::list_opaque,
                                FLOOR_TEXTURE, FLOOR_SIZE},
                    TextureCase{"panel_vq_by_dma", korvid::render::list_opaque, PANEL_TEXTURE,
                                PANEL_SIZE},
                    TextureCase{"sprite_palette_by_store_queue", korvid::render::list_punch_through,
                                SPRITE_TEXTURE, SPRITE_SIZE}),
    korvid::test::RowName());

uint32_t card_word(const std::vector<uint8_t>& card, uint32_t block, uint32_t word) {
    const uint8_t* p = card.data() + block * 512 + 4 * word;
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

TEST_F(Scene, PressesMoveThePlayerAndASaveReachesTheCard) {
    expect_clean(*pressed_);
    const int x = PLAYER_X + 8 * PLAYER_STEP, y = PLAYER_Y + 8 * PLAYER_STEP;
    const DisplayList list = parse(*pressed_, 0, false);
    ASSERT_EQ(list.lists[korvid::render::list_punch_through].size(), 1u);
    const Box sprite = box_of(list, list.lists[korvid::render::list_punch_through][0]);
    EXPECT_EQ((sprite.x0 + sprite.x1) / 2, float(x));
    EXPECT_EQ((sprite.y0 + sprite.y1) / 2, float(y));
    EXPECT_NE(pressed_->result.out.find("PASS scene: the player moved on 16 frames and ended at " +
                                        std::to_string(x) + ", " + std::to_string(y)),
              std::string::npos)
        << pressed_->result.out;

    ASSERT_EQ(pressed_->card.size(), 131072u);
    EXPECT_EQ(card_word(pressed_->card, SAVE_BLOCK, SAVE_WORD_MAGIC), SAVE_MAGIC);
    EXPECT_EQ(card_word(pressed_->card, SAVE_BLOCK, SAVE_WORD_X), uint32_t(x));
    EXPECT_EQ(card_word(pressed_->card, SAVE_BLOCK, SAVE_WORD_Y), uint32_t(y));
    EXPECT_EQ(card_word(pressed_->card, SAVE_BLOCK, SAVE_WORD_COUNT), 1u);
    uint32_t check = SAVE_CHECK_SEED;
    for (uint32_t w = 0; w < SAVE_WORD_CHECK; ++w)
        check ^= card_word(pressed_->card, SAVE_BLOCK, w);
    EXPECT_EQ(card_word(pressed_->card, SAVE_BLOCK, SAVE_WORD_CHECK), check);
    EXPECT_NE(pressed_->result.out.find("PASS card save 1 at scene frame "), std::string::npos);

    // Without presses the player stays and nothing is saved.
    ASSERT_EQ(quiet_->card.size(), 131072u);
    EXPECT_EQ(card_word(quiet_->card, SAVE_BLOCK, SAVE_WORD_MAGIC), 0u);
}

// What the driver asked of the sound, one check per row of testdisc::sound_checks.
class SceneSound : public Scene, public testing::WithParamInterface<testdisc::SoundCheck> {};

TEST_P(SceneSound, IsAsTheDriverAsked) {
    expect_clean(*quiet_);
    GetParam().check(quiet_->sound);
}

INSTANTIATE_TEST_SUITE_P(Capture, SceneSound, testing::ValuesIn(testdisc::sound_checks),
                         korvid::test::RowName());

// The report's counters that say the sound and the picture worked.
uint64_t figure(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return ~uint64_t{0};
    return std::stoull(m[1].str());
}

TEST_F(Scene, TheReportShowsTheSoundCpuKeyOnsAndRenders) {
    expect_clean(*quiet_);
    const std::string& r = quiet_->report;
    EXPECT_NE(r.find("AICA: arm7 running at pc "), std::string::npos) << r;
    const uint64_t fiqs = figure(r, "(\\d+) FIQs");
    EXPECT_GT(fiqs, 2 * SOUND_CYCLE_TICKS);
    EXPECT_GE(figure(r, "(\\d+) key-ons"), 2 * (fiqs / SOUND_CYCLE_TICKS));
    EXPECT_NE(r.find("dsp running"), std::string::npos);
    const uint64_t renders = figure(r, "(\\d+) renders \\(");
    EXPECT_GE(renders, SCENE_FRAMES);
    EXPECT_EQ(figure(r, "renders \\((\\d+) done\\)"), renders);
    EXPECT_GE(figure(r, "(\\d+) frame swaps"), SCENE_FRAMES - 1);
}

}  // namespace

// Screenshots and captures of the window host from the picture it holds, without a window:
// file names, sizes and contents, the picture's own size when the display changed under it,
// and messages that tell only of files actually written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/core/system.h"
#include "console/pvr/core.h"
#include "tests/support/files/scratch.h"
#include "window/live/live.h"

namespace {

using korvid::test::read_bytes;
using korvid::test::read_text;

// Runs in a scratch folder, where the window host writes its files.
class LiveShots : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        take_output();
        std::filesystem::current_path(previous_);
    }

    void take_output() {
        if (!capturing_) return;
        out += testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
        capturing_ = false;
    }

    // A picture decoded from video memory: w x h pixels with their coordinates in red and green.
    void show_from_video_memory(std::uint32_t w, std::uint32_t h) {
        live.decoded_pixels.resize(std::size_t(w) * h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                live.decoded_pixels[y * w + x] =
                    0xFF000000u | (x & 0xFF) | (y & 0xFF) << 8 | 0x40 << 16;
        live.decoded_width = w;
        live.decoded_height = h;
        live.display_image.width = w;
        live.display_image.height = h;
        live.display_image.address = 0x200000;
        live.display_image.enabled = true;
        live.have_image = true;
        live.image_from_renderer = false;
    }

    korvid::test::ScratchDir dir{"live-shots"};
    korvid::System system;
    korvid::pvr::Core pvr{system.scheduler, system.holly_intc, system.spg, system.memory};
    Live live{system.memory, pvr};
    std::string out, err;

private:
    std::filesystem::path previous_;
    bool capturing_ = true;
};

TEST_F(LiveShots, AScreenshotIsARawPpmOfThePicture) {
    show_from_video_memory(640, 480);
    live.frames_presented = 7;
    live.guest_frame = 9;
    live.write_screenshot();
    live.write_screenshot();
    take_output();
    EXPECT_EQ(out,
              "wrote screenshot-000.ppm: presented frame 7, guest frame 9\n"
              "wrote screenshot-001.ppm: presented frame 7, guest frame 9\n");
    const std::vector<std::uint8_t> file = read_bytes(dir.path() / "screenshot-000.ppm");
    ASSERT_EQ(file.size(), 921615u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 15), "P6\n640 480\n255\n");
    // Pixel (300, 20): red 300 & 0xFF, green 20, blue 0x40.
    const std::size_t at = 15 + (20 * 640 + 300) * 3;
    EXPECT_EQ(file[at], 300 & 0xFF);
    EXPECT_EQ(file[at + 1], 20);
    EXPECT_EQ(file[at + 2], 0x40);
}

TEST_F(LiveShots, ThePictureKeepsItsOwnSizeWhenTheDisplayRegistersSayMore) {
    // A renderer picture at scale 2 left the display image at 1280 x 960; the display then went
    // off and the earlier 640 x 480 framebuffer is what there is to show.
    show_from_video_memory(640, 480);
    live.display_image.width = 1280;
    live.display_image.height = 960;
    const Live::PictureSource source = live.picture_pixels();
    EXPECT_EQ(source.width, 640u);
    EXPECT_EQ(source.height, 480u);
    live.write_screenshot();
    const std::vector<std::uint8_t> file = read_bytes(dir.path() / "screenshot-000.ppm");
    ASSERT_EQ(file.size(), 921615u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 15), "P6\n640 480\n255\n");

    // Fewer decoded pixels than their size claims: nothing is read past them.
    live.decoded_pixels.resize(100);
    EXPECT_EQ(live.picture_pixels().pixels, nullptr);
    live.write_screenshot();
    take_output();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "screenshot-001.ppm"));
    EXPECT_EQ(err, "cannot write screenshot-001.ppm: no picture has been shown\n");
    EXPECT_EQ(out.find("screenshot-001"), std::string::npos);
}

TEST_F(LiveShots, ACaptureHoldsThePictureTheWordsVideoMemoryAndTheRegisters) {
    show_from_video_memory(640, 480);
    live.kept_words = {0x80800002u, 0x12345678u, 0xDEADBEEFu};
    for (std::uint32_t i = 0; i < 2048; ++i) pvr.regs[i] = i * 0x01010101u;
    system.memory.vram[0] = 0x5A;
    system.memory.vram[0x7FFFFF] = 0xA5;
    live.frames_presented = 4;
    live.guest_frame = 5;
    live.renders = 3;
    live.background_renders = 1;
    live.write_capture();
    take_output();
    EXPECT_EQ(out, "captured capture-000.{ppm,ta,vram,vram.regs,txt} at guest frame 5\n");
    EXPECT_EQ(read_bytes(dir.path() / "capture-000.ppm").size(), 921615u);
    EXPECT_EQ(read_bytes(dir.path() / "capture-000.ta"),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x80, 0x80, 0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE,
                                         0xAD, 0xDE}));
    const std::vector<std::uint8_t> vram = read_bytes(dir.path() / "capture-000.vram");
    ASSERT_EQ(vram.size(), 8388608u);
    EXPECT_EQ(vram[0], 0x5A);
    EXPECT_EQ(vram[0x7FFFFF], 0xA5);
    const std::vector<std::uint8_t> regs = read_bytes(dir.path() / "capture-000.vram.regs");
    ASSERT_EQ(regs.size(), 8192u);
    EXPECT_EQ(regs[4 * 3 + 0], 3);
    EXPECT_EQ(regs[4 * 2047 + 3], std::uint8_t((2047u * 0x01010101u) >> 24));
    EXPECT_EQ(read_text(dir.path() / "capture-000.txt"),
              "guest frame 5, presented frame 4\n"
              "renders 3, backgrounds 1, written back 0\n"
              "textures: 0 decoded, 0 failed, 0 overwritten\n"
              "display: 640x480 RGB565 at 0x200000, stride +0\n"
              "source: video memory\n"
              "parameter words: 3\n");
}

TEST_F(LiveShots, ACaptureBeforeAnyRenderHasNoParameterWords) {
    show_from_video_memory(64, 48);
    live.write_capture();
    take_output();
    EXPECT_EQ(out, "captured capture-000.{ppm,vram,vram.regs,txt} at guest frame 0\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "capture-000.ta"));
}

TEST_F(LiveShots, FilesThatCannotBeWrittenAreNamedAndNeverAnnounced) {
    show_from_video_memory(640, 480);
    {
        // Room for the summary but not for the picture, video memory or the registers.
        korvid::test::DiskFullAfter full(1024);
        live.write_screenshot();
        live.write_capture();
    }
    take_output();
    EXPECT_EQ(out, "captured capture-000.{txt} at guest frame 0\n");
    for (const char* name :
         {"screenshot-000.ppm", "capture-000.ppm", "capture-000.vram", "capture-000.vram.regs"}) {
        EXPECT_NE(err.find(std::string("cannot write ") + name + ": File too large"),
                  std::string::npos)
            << name << " in:\n"
            << err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "capture-000.txt"));
}

}  // namespace

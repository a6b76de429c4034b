// Screenshots (raw PPM files of the picture shown) and captures (the picture with the render's
// parameter words, video memory, the PVR registers and a summary, enough to reproduce the
// render offline). Every file goes through the checked writer: a line saying it was written
// appears only when it was, and a failure names the file and the reason.
#include <cstdio>
#include <string>
#include <vector>

#include "console/core/dc_memory.h"
#include "console/host/checked_file.h"
#include "console/pvr/core.h"
#include "guest/runtime/env.h"
#include "window/live/live.h"

namespace {

constexpr std::uint32_t vram_bytes = 0x800000;
// 2048 words make a register file of 8192 bytes, which takes in the palette words from byte offset
// 0x1000 on.
constexpr std::uint32_t register_words = 2048;

// The format must take exactly one unsigned number, and names are cut at 63 characters. With %03u,
// 7 becomes 007 and 1000 keeps its four digits.
std::string numbered(const char* format, std::uint32_t n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The PPM header and the RGB bytes of `count` RGBA pixels (red in the lowest byte).
std::vector<std::uint8_t> ppm_from_rgba(const std::uint32_t* pixels, std::uint32_t width,
                                        std::uint32_t height) {
    char header[48];
    // n leaves out the closing zero, so the file gets the header text alone. Two ten-digit sizes
    // make 29 characters, which fit the buffer.
    const int n = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
    std::vector<std::uint8_t> out(header, header + n);
    const std::size_t count = std::size_t(width) * height;
    out.reserve(out.size() + count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        // Each cast keeps the lowest byte: 0xFF332211 is stored as 11 22 33 and the alpha byte is
        // dropped.
        out.push_back(std::uint8_t(pixels[i]));
        out.push_back(std::uint8_t(pixels[i] >> 8));
        out.push_back(std::uint8_t(pixels[i] >> 16));
    }
    return out;
}

// The bytes are already packed and are copied unchanged, so rgb has to hold width * height * 3 of
// them to agree with the header.
std::vector<std::uint8_t> ppm_from_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                       std::uint32_t height) {
    char header[48];
    const int n = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", width, height);
    std::vector<std::uint8_t> out(header, header + n);
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
}

// Writes the file; on failure prints the checked writer's message on standard error.
bool write_whole(const std::string& path, const void* data, std::size_t size) {
    std::string error;
    if (korvid::host::write_file_checked(path, data, size, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

}  // namespace

// With screenshot_presented set, the file shows the window's image at the window's size, which
// present must have asked to be copied out before it ended the frame. Otherwise it holds the
// console's picture at its own size.
bool Live::write_presented_ppm(const std::string& path) {
    if (screenshot_presented) {
        std::vector<std::uint8_t> rgb;
        std::uint32_t width = 0, height = 0;
        if (!window.read_back_swapchain_image(rgb, width, height)) {
            std::fprintf(stderr, "could not read the presented image back\n");
            return false;
        }
        const std::vector<std::uint8_t> file = ppm_from_rgb(rgb, width, height);
        return write_whole(path, file.data(), file.size());
    }
    const PictureSource source = picture_pixels();
    // Null has two causes, told apart in the message: the renderer's pixels could not be fetched,
    // or nothing has been decoded from video memory.
    if (!source.pixels) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(),
                     image_from_renderer ? "the rendered picture could not be read back"
                                         : "no picture has been shown");
        return false;
    }
    const std::vector<std::uint8_t> file =
        ppm_from_rgba(source.pixels, source.width, source.height);
    return write_whole(path, file.data(), file.size());
}

void Live::write_screenshot() {
    // The number is used up before anything is written, so a failed screenshot leaves a gap and
    // the interpolated companion shares the number of its main picture.
    const std::uint32_t n = screenshot_counter++;
    // present has already raised frames_presented, so the number printed is that of the frame just
    // shown.
    const auto report = [this](const std::string& name) {
        std::printf("wrote %s: presented frame %llu, guest frame %llu\n", name.c_str(),
                    static_cast<unsigned long long>(frames_presented),
                    static_cast<unsigned long long>(guest_frame));
    };
    const std::string name = numbered("screenshot-%03u.ppm", n);
    if (write_presented_ppm(name)) report(name);
    // blended_frames is a running total, so it proves only that some blend was drawn. After a
    // camera cut the companion file can hold an in-between picture from an earlier render.
    if (!interpolation_enabled || blended_frames == 0 || !korvid::env_present("KORVID_SHOT_INTERP"))
        return;
    const std::uint8_t* pixels = interpolation_target.pixels();
    if (!pixels) return;
    const std::string interp = numbered("screenshot-%03u-interp.ppm", n);
    const std::vector<std::uint8_t> file =
        ppm_from_rgba(reinterpret_cast<const std::uint32_t*>(pixels), interpolation_target.width,
                      interpolation_target.height);
    if (write_whole(interp, file.data(), file.size())) report(interp);
}

// Each part is written on its own, and a failure only leaves its ending out of the list printed
// last. The words are those of the latest render, while video memory and the registers are saved
// as they stand at this moment.
void Live::write_capture() {
    const std::uint32_t n = capture_counter++;
    const std::string base = numbered("capture-%03u", n);
    std::vector<std::string> written;

    if (write_presented_ppm(base + ".ppm")) written.push_back("ppm");
    // Before the first render there are no words, and no .ta file is made.
    if (!kept_words.empty()) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(kept_words.size() * 4);
        for (std::uint32_t w : kept_words)
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(w >> shift));
        if (write_whole(base + ".ta", bytes.data(), bytes.size())) written.push_back("ta");
    }
    if (write_whole(base + ".vram", memory.vram, vram_bytes)) written.push_back("vram");
    {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(register_words * 4);
        for (std::uint32_t i = 0; i < register_words; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(std::uint8_t(pvr.regs[i] >> shift));
        if (write_whole(base + ".vram.regs", bytes.data(), bytes.size()))
            written.push_back("vram.regs");
    }
    {
        const korvid::render::vk::TextureCache& t = renderer.textures;
        char text[512];
        const int len = std::snprintf(
            text, sizeof text,
            "guest frame %llu, presented frame %llu\nrenders %llu, backgrounds %llu, written back "
            "%llu\ntextures: %u decoded, %u failed, %u overwritten\ndisplay: %s\nsource: %s\n"
            "parameter words: %zu\n",
            static_cast<unsigned long long>(guest_frame),
            static_cast<unsigned long long>(frames_presented),
            static_cast<unsigned long long>(renders),
            static_cast<unsigned long long>(background_renders),
            static_cast<unsigned long long>(frames_written_back), t.textures_created,
            t.textures_failed, t.textures_invalidated,
            korvid::render::describe_framebuffer(display_image).c_str(),
            image_from_renderer ? "the renderer" : "video memory", kept_words.size());
        if (write_whole(base + ".txt", text, std::size_t(len > 0 ? len : 0)))
            written.push_back("txt");
    }
    // The writer has already printed the reason for each failure, so an empty capture adds no line
    // of its own.
    if (written.empty()) return;
    std::string list;
    // A comma goes before every entry but the first: ppm, ta and txt give "ppm,ta,txt".
    for (const std::string& ext : written) list += (list.empty() ? "" : ",") + ext;
    std::printf("captured %s.{%s} at guest frame %llu\n", base.c_str(), list.c_str(),
                static_cast<unsigned long long>(guest_frame));
}

/*
 * Writes the word lists of chosen renders to files, with at most one video-memory snapshot for
 * each TaCapture. capture_ta_list selects in one of three ways: renders from a given frame on, a
 * single render by its number, or by default the larger lists until the numbered names run out.
 * TaCapture holds the progress, but the file numbers are process-wide, so a second TaCapture
 * continues the numbering of the first.
 */
#include "app/ta_capture.h"

#include <cstdio>

#include "app/output_file.h"
#include "console/core/dc_memory.h"
#include "console/core/system.h"
#include "console/pvr/core.h"
#include "console/pvr/registers.h"

namespace {

// Renders of this many words or fewer are clears and menus, not worth a file by default.
constexpr size_t kSmallListWords = 512;
// Numbers start at 0, so the default mode uses up to 64 names, .000 to .063.
constexpr uint32_t kLastNumberedFile = 63;
constexpr size_t kNameBytes = 512;
constexpr size_t kRegisterWords = 2048;
static_assert(korvid::pvr::reg::words == kRegisterWords);

// Process-wide file counters: the default mode's numbered files and the at-frame mode's files.
uint32_t g_numbered_files = 0;
uint32_t g_at_frame_files = 0;

// The words as little-endian bytes, whatever the host's order.
std::vector<uint8_t> le_bytes(const uint32_t* words, size_t count) {
    // 0x11223344 becomes the bytes 44 33 22 11.
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) {
        for (unsigned b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
    }
    return bytes;
}

bool write_words(const std::string& path, const uint32_t* words, size_t count) {
    const std::vector<uint8_t> bytes = le_bytes(words, count);
    return write_output_file(path, bytes.data(), bytes.size());
}

}  // namespace

bool write_vram_files(const std::string& path, const std::string& regs_path, const uint8_t* vram,
                      const uint32_t* regs) {
    const bool written = write_output_file(path, vram, korvid::mem::vram_size);
    write_words(regs_path, regs, kRegisterWords);
    return written;
}

void capture_ta_list(TaCapture& s, const std::vector<uint32_t>& words) {
    if (s.done) return;
    // Counted before any filter, so small lists also advance the number that s.frame is compared
    // with.
    ++s.render;
    // A list of exactly 512 words still counts as small. Either frame option turns this filter
    // off, so a render asked for is written whatever its size.
    if (words.size() <= kSmallListWords && s.frame == 0 && s.at_frame == 0) return;

    const uint64_t frame = s.system->spg.frame_count;
    char name[kNameBytes];
    // Tested first, so at_frame makes the choice when both options are given.
    if (s.at_frame != 0) {
        if (frame < s.at_frame) return;
        // A single capture keeps the plain path. With a count of 3, and no such files before, the
        // names end in .000, .001 and .002.
        if (s.count < 2) {
            std::snprintf(name, sizeof name, "%s", s.path.c_str());
        } else {
            std::snprintf(name, sizeof name, "%s.%03u", s.path.c_str(), g_at_frame_files);
        }
    } else if (s.frame != 0) {
        if (s.render != s.frame) return;
        std::snprintf(name, sizeof name, "%s", s.path.c_str());
    } else {
        if (g_numbered_files > kLastNumberedFile) return;
        std::snprintf(name, sizeof name, "%s.%03u", s.path.c_str(), g_numbered_files);
        ++g_numbered_files;
    }

    if (write_words(name, words.data(), words.size())) {
        // A chunk is 8 words, so 520 words are shown as 65 chunks.
        std::printf("wrote %s: render %llu at frame %llu, %zu parameter words (%zu chunks)\n", name,
                    static_cast<unsigned long long>(s.render),
                    static_cast<unsigned long long>(frame), words.size(), words.size() / 8);
    }

    if (!s.vram_path.empty() && !s.vram_written) {
        // Set before the write, so a snapshot that fails is not tried again at a later render.
        // vram_path only switches this on; the name comes from the list file, as in x.000.vram and
        // x.000.vram.regs.
        s.vram_written = true;
        const std::string vram = std::string(name) + ".vram";
        if (write_vram_files(vram, vram + ".regs", s.system->memory.vram, s.pvr->regs.data())) {
            std::printf("wrote %s: video memory as it was for that render\n", vram.c_str());
        }
    }

    if (s.frame != 0) {
        s.done = true;
    } else if (s.at_frame != 0) {
        // Counts attempts, so a list that could not be written still uses up one of s.count.
        ++g_at_frame_files;
        if (g_at_frame_files >= s.count) s.done = true;
    }
}

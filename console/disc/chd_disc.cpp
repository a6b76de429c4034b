/*
 * Presents a CHD image as a disc that is read by sector address. open_chd opens the container,
 * gathers track entries from its metadata, sorts them by track number and lays them out with two
 * running counters, one for the address on the disc and one for the frame inside the CHD.
 * read_sector then turns an address into a track, a frame and a hunk, and copies the sector out of
 * a one-hunk buffer. Reads change that buffer and its hunk number, so two threads must not read
 * one disc object at once.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "console/disc/chd_file.h"
#include "console/disc/readers.h"
#include "console/host/printable.h"

namespace korvid::gdrom::detail {

namespace {

// Stride between frames in a hunk; read_sector copies at most the first 2352 bytes of a frame and
// skips the rest.
constexpr uint32_t frame_bytes = 2448;
// Marks the buffer as holding nothing; read_sector refuses hunk numbers from this value up, so no
// real hunk can match it.
constexpr uint32_t no_hunk = UINT32_MAX;

struct ChdTrack {
    uint32_t number, start, count, sector_size;
    bool data;
    uint32_t frame;  // CHD frame of the sector at start
};

// Numbers stay 0 when their key is absent, and open_chd drops entries whose track number is still
// 0.
struct ChdTrackMeta {
    uint32_t track = 0, frames = 0, pad = 0, pregap = 0, postgap = 0;
    std::string type, pgtype;
};

class ChdDisc final : public Disc {
public:
    bool read_sector(uint32_t lba, uint8_t* out) override;

    std::unique_ptr<chd::File> chd;
    uint32_t hunk_bytes = 0;
    uint32_t frames_per_hunk = 0;
    uint32_t cached_hunk = no_hunk;
    std::vector<uint8_t> hunk;
    std::vector<ChdTrack> chd_tracks;
};

bool ChdDisc::read_sector(uint32_t lba, uint8_t* out) {
    const ChdTrack* t = nullptr;
    for (const ChdTrack& c : chd_tracks) {
        // The sum needs 64 bits because a track may end exactly at 2^32; addresses in gaps or
        // padding match no track.
        if (c.start <= lba && uint64_t(c.start) + c.count > lba) {
            t = &c;
            break;
        }
    }
    if (!t) return false;
    // With a track starting at sector 1000 and CHD frame 12, sector 1005 is frame 17; at 8 frames
    // per hunk that is hunk 2, place 1.
    const uint64_t f = uint64_t(lba - t->start) + t->frame;
    const uint64_t h = f / frames_per_hunk;
    if (h >= no_hunk) return false;
    if (h != cached_hunk) {
        // A failed read leaves the buffer half written, so it must not stay cached.
        cached_hunk = no_hunk;
        if (chd->read_hunk(uint32_t(h), hunk.data()) != chd::Error::none) return false;
        cached_hunk = uint32_t(h);
    }
    const uint8_t* src = &hunk[size_t(f % frames_per_hunk) * frame_bytes];
    if (t->data) {
        std::memcpy(out, src, t->sector_size);
    } else {
        // CHD stores audio samples high byte first, so the bytes of each pair are swapped: 12 34
        // comes out as 34 12.
        for (uint32_t i = 0; i + 1 < t->sector_size; i += 2) {
            out[i] = src[i + 1];
            out[i + 1] = src[i];
        }
    }
    return true;
}

// Bytes a frame holds for a data track type; mode-2 frames keep their 8-byte subheader.
uint32_t data_sector_size(const std::string& type) {
    // These names hold no text the searches below look for, so they are matched whole; MODE2_RAW
    // goes on to the RAW test and gets 2352, while MODE1 falls through to 2048.
    if (type == "MODE2" || type == "MODE2_FORM_MIX") return 2336;
    if (type.find("RAW") != std::string::npos || type.find("2352") != std::string::npos) {
        return 2352;
    }
    if (type.find("2336") != std::string::npos) return 2336;
    return 2048;
}

// The C library's base-10 unsigned conversion, refusing values without digits or past 32 bits.
bool parse_number(const std::string& value, uint32_t& out) {
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return false;
    uint64_t v = 0;
    for (char c : value) {
        // Conversion stops at the first other character, so 12x gives 12.
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + uint64_t(c - '0');
        // Tested after each digit, so v cannot wrap however long the text is.
        if (v > UINT32_MAX) return false;
    }
    out = uint32_t(v);
    return true;
}

// Splits text such as "TRACK:1 TYPE:AUDIO FRAMES:300" at white space and then at the first colon
// of each word. Unknown keys and words without a colon are ignored, a repeated key keeps its last
// value, and bad receives the whole offending word.
bool parse_meta(const std::string& text, ChdTrackMeta& meta, std::string& bad) {
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        size_t colon = word.find(':');
        if (colon == std::string::npos) continue;
        std::string key = word.substr(0, colon), value = word.substr(colon + 1);
        uint32_t* number = key == "TRACK"     ? &meta.track
                           : key == "FRAMES"  ? &meta.frames
                           : key == "PAD"     ? &meta.pad
                           : key == "PREGAP"  ? &meta.pregap
                           : key == "POSTGAP" ? &meta.postgap
                                              : nullptr;
        if (number) {
            if (!parse_number(value, *number)) {
                bad = word;
                return false;
            }
        } else if (key == "TYPE") {
            meta.type = value;
        } else if (key == "PGTYPE") {
            meta.pgtype = value;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Disc> open_chd(const std::string& path, std::string& error) {
    auto disc = std::make_unique<ChdDisc>();
    disc->name = path;
    chd::Error err = chd::File::open(path, disc->chd);
    if (err != chd::Error::none) {
        error = std::string("chd_open: ") + chd::error_string(err);
        return nullptr;
    }
    disc->hunk_bytes = disc->chd->header().hunk_bytes;
    disc->frames_per_hunk = disc->hunk_bytes / frame_bytes;
    if (disc->hunk_bytes < frame_bytes) {
        error = "CHD hunk smaller than one CD frame";
        return nullptr;
    }
    // Frames are found by hunk and place in it, which only whole frames per hunk allow.
    if (disc->hunk_bytes % frame_bytes != 0) {
        error = "CHD hunk is not a whole number of CD frames";
        return nullptr;
    }
    disc->hunk.resize(disc->hunk_bytes);

    std::vector<ChdTrackMeta> metas;
    for (const char* tag : {"CHTR", "CHT2", "CHGT", "CHGD"}) {
        const uint32_t code = chd::make_tag(tag[0], tag[1], tag[2], tag[3]);
        for (uint32_t index = 0;; ++index) {
            char buffer[512] = {};
            uint32_t length = 0, found = 0;
            uint8_t flags = 0;
            if (disc->chd->get_metadata(code, index, buffer, 511, &length, &found, &flags) !=
                chd::Error::none) {
                break;
            }
            // length is the stored size and can exceed the 511 bytes copied, hence the clamp; the
            // text then ends at its first NUL, if it has one.
            std::string text(buffer, std::min<uint32_t>(length, 511));
            text = text.substr(0, text.find('\0'));
            ChdTrackMeta meta;
            std::string bad;
            if (!parse_meta(text, meta, bad)) {
                error = "CHD track metadata has a bad number: " + host::printable(bad);
                return nullptr;
            }
            if (meta.track != 0) metas.push_back(meta);
        }
    }
    if (metas.empty()) {
        error = "CHD has no CD track metadata";
        return nullptr;
    }
    // The layout below adds up addresses track by track, so it needs track order whatever order
    // the entries had in the file.
    std::stable_sort(metas.begin(), metas.end(), [](const ChdTrackMeta& a, const ChdTrackMeta& b) {
        return a.track < b.track;
    });

    uint64_t lba = 0, pos = 0;
    for (const ChdTrackMeta& m : metas) {
        // A stored pregap (PGTYPE V...) is the first of the track's frames, before its
        // INDEX 01; a virtual one only moves the track on the disc.
        const bool stored_pregap = !m.pgtype.empty() && m.pgtype[0] == 'V';
        if (stored_pregap && m.pregap > m.frames) {
            error =
                "CHD track metadata has a pregap longer than its track: " + std::to_string(m.track);
            return nullptr;
        }
        if (!stored_pregap) lba += m.pregap;
        const uint32_t stored = stored_pregap ? m.pregap : 0;
        // For a stored pregap of 150 in a track of 300 frames without padding, 150 sectors remain,
        // and both the disc address and the CHD frame start 150 further on.
        const uint32_t frames = m.frames - stored;
        const uint64_t start = lba + stored;
        ChdTrack t{};
        t.number = m.track;
        t.count = frames > m.pad ? frames - m.pad : 0;
        // Has to come before the casts to 32 bits below, which would otherwise drop the high bits.
        if (start + t.count > (uint64_t(1) << 32) || pos + stored > UINT32_MAX) {
            error = "CHD track metadata places a track beyond the disc";
            return nullptr;
        }
        t.start = uint32_t(start);
        t.frame = uint32_t(pos + stored);
        if (m.type == "AUDIO") {
            t.data = false;
            t.sector_size = 2352;
        } else {
            t.data = true;
            t.sector_size = data_sector_size(m.type);
        }
        disc->chd_tracks.push_back(t);
        disc->tracks.push_back(DiscTrack{t.number, t.start, t.count, t.sector_size, t.data});
        // Tracks take up a multiple of four frames in the CHD but not on the disc: a track of 10
        // frames moves pos by 12 and lba by 10, plus any postgap.
        pos += (uint64_t(m.frames) + 3) / 4 * 4;
        lba += uint64_t(m.frames) + m.postgap;
    }
    finish_track_list(*disc);
    return disc;
}

}  // namespace korvid::gdrom::detail

/*
 * Opens a version-5 CHD file and returns its metadata and decompressed hunks. File::open reads the
 * header first, because the metadata chain, the hunk map and the codecs are all found through it,
 * and hands out the object only when each stage has succeeded. After that read_hunk looks a hunk
 * up in the map, resolves copies and leaves the reading, decompression and CRC check to decode.
 * Hunk reads share the file handle, the input buffer and the kept copy source, so calls on one
 * File must not overlap.
 */
#include "console/disc/chd_file.h"

#include <cstring>

#include "console/disc/chd_crc16.h"
#include "console/disc/file_io.h"

namespace korvid::gdrom::chd {

namespace {

constexpr uint32_t header_bytes = 124;
// Bounds the buffers sized from the header's hunk_bytes, which comes straight from the file.
constexpr uint32_t max_hunk_bytes = 16u << 20;
// A CD or GD-ROM cut into one-frame hunks has fewer than 600,000; the limit keeps the map of
// a forged header in tens of megabytes.
constexpr uint32_t max_hunks = 1u << 21;
constexpr size_t max_metadata_entries = 4096;

// Each byte is widened before its shift, since a plain int would overflow for a top byte of 0x80
// or more. Bytes 00 00 00 7C give 124.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t be64(const uint8_t* p) {
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

}  // namespace

// Without a default label, compilers can warn when an enumerator has no text here; the last return
// covers values outside the enumeration.
const char* error_string(Error error) {
    switch (error) {
        case Error::none:
            return "no error";
        case Error::file_not_found:
            return "file not found or not readable";
        case Error::read_error:
            return "read error";
        case Error::truncated:
            return "file is truncated";
        case Error::invalid_file:
            return "not a CHD file";
        case Error::invalid_header:
            return "invalid CHD header";
        case Error::unsupported_version:
            return "unsupported CHD version (only version 5 is read)";
        case Error::requires_parent:
            return "CHD needs a parent image, which is not supported";
        case Error::unsupported_codec:
            return "unsupported CHD compression codec";
        case Error::invalid_map:
            return "corrupt CHD hunk map";
        case Error::map_crc_mismatch:
            return "CHD hunk map CRC mismatch";
        case Error::hunk_out_of_range:
            return "hunk out of range";
        case Error::decompression_error:
            return "decompression error";
        case Error::hunk_crc_mismatch:
            return "hunk CRC mismatch";
        case Error::metadata_not_found:
            return "metadata not found";
    }
    return "unknown error";
}

// The early returns in open rely on this to close the file; file_ is still null if opening it
// failed.
File::~File() {
    if (file_) std::fclose(file_);
}

// Compares against the bytes left instead of adding, so a huge offset from the file cannot wrap.
// In a 100-byte file, 16 bytes at offset 90 are refused because only 10 remain.
bool File::read_at(uint64_t offset, void* out, size_t size) const {
    return offset <= file_size_ && size <= file_size_ - offset &&
           gdrom::detail::read_at(file_, offset, out, size);
}

// out is cleared first and set last, so it is null after any failure.
Error File::open(const std::string& path, std::unique_ptr<File>& out) {
    out.reset();
    std::unique_ptr<File> f(new File());
    f->file_ = gdrom::detail::open_binary(path);
    if (!f->file_) return Error::file_not_found;
    if (std::fseek(f->file_, 0, SEEK_END) != 0) return Error::read_error;
#ifdef _WIN32
    long long end = _ftelli64(f->file_);
#else
    long long end = ftello(f->file_);
#endif
    if (end < 0) return Error::read_error;
    f->file_size_ = uint64_t(end);
    Error e = f->read_header();
    if (e == Error::none) e = f->read_metadata_index();
    if (e == Error::none) {
        // An empty first codec slot marks an uncompressed file, whose map is a plain array of hunk
        // positions.
        e = f->header_.compressors[0] == 0 ? f->read_raw_map() : f->read_compressed_map();
    }
    if (e != Error::none) return e;
    // One hunk's size is enough: the compressed map refuses codec entries with a longer stored
    // length, and raw hunks are read directly into the caller's buffer.
    f->compressed_.resize(f->header_.hunk_bytes);
    out = std::move(f);
    return Error::none;
}

Error File::read_header() {
    uint8_t h[header_bytes];
    // Only the first 16 bytes are needed to judge signature, version and header length, so a file
    // of another kind or version gets its own error even when shorter than a full header.
    if (!read_at(0, h, 16)) return file_size_ < 16 ? Error::truncated : Error::read_error;
    if (std::memcmp(h, "MComprHD", 8) != 0) return Error::invalid_file;
    header_.version = be32(h + 12);
    if (header_.version != 5) return Error::unsupported_version;
    if (be32(h + 8) != header_bytes) return Error::invalid_header;
    if (!read_at(0, h, header_bytes)) return Error::truncated;
    for (int i = 0; i < 4; ++i) header_.compressors[size_t(i)] = be32(h + 16 + 4 * i);
    header_.logical_bytes = be64(h + 32);
    header_.map_offset = be64(h + 40);
    header_.meta_offset = be64(h + 48);
    header_.hunk_bytes = be32(h + 56);
    header_.unit_bytes = be32(h + 60);
    std::memcpy(header_.raw_sha1.data(), h + 64, 20);
    std::memcpy(header_.sha1.data(), h + 84, 20);
    std::memcpy(header_.parent_sha1.data(), h + 104, 20);
    for (uint8_t b : header_.parent_sha1) {
        if (b) return Error::requires_parent;
    }
    if (header_.hunk_bytes == 0 || header_.hunk_bytes > max_hunk_bytes) {
        return Error::invalid_header;
    }
    // Rounds up, so 5000 bytes in hunks of 2448 make 3. The sum may wrap for a huge logical size,
    // which is why the next test looks at logical_bytes itself as well.
    uint64_t hunks = (header_.logical_bytes + header_.hunk_bytes - 1) / header_.hunk_bytes;
    if (header_.logical_bytes > UINT64_MAX - header_.hunk_bytes || hunks > max_hunks) {
        return Error::invalid_header;
    }
    header_.hunk_count = uint32_t(hunks);
    for (size_t i = 0; i < 4; ++i) {
        uint32_t tag = header_.compressors[i];
        // An empty slot keeps a null codec; read_compressed_map rejects hunks that name such a
        // slot, so decode does not reach one.
        if (tag == 0) continue;
        codecs_[i] = make_codec(tag, header_.hunk_bytes);
        if (!codecs_[i]) return Error::unsupported_codec;
    }
    return Error::none;
}

// Walks the linked list of entries from meta_offset until a next offset of 0, keeping only where
// each payload lies. No metadata at all is valid here and leaves the list empty.
Error File::read_metadata_index() {
    uint64_t at = header_.meta_offset;
    while (at != 0) {
        // A chain that loops or never ends is a broken file.
        if (meta_.size() >= max_metadata_entries) return Error::invalid_file;
        uint8_t h[16];
        if (!read_at(at, h, sizeof(h))) return Error::truncated;
        // Entry header: 4 bytes of tag, 1 of flags, 3 of payload length, then 8 for the next
        // entry's offset. The payload follows directly at byte 16.
        MetaEntry m{be32(h), h[4], uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7], at + 16};
        if (m.offset > file_size_ || m.length > file_size_ - m.offset) return Error::truncated;
        meta_.push_back(m);
        at = be64(h + 8);
    }
    return Error::none;
}

Error File::get_metadata(uint32_t tag, uint32_t index, void* out, uint32_t capacity,
                         uint32_t* length, uint32_t* found_tag, uint8_t* flags) const {
    for (const MetaEntry& m : meta_) {
        // index drops only on entries whose tag matches, so index 1 means the second entry with
        // this tag, whatever lies between.
        if (m.tag != tag || index-- != 0) continue;
        uint32_t n = m.length < capacity ? m.length : capacity;
        if (n && !read_at(m.offset, out, n)) return Error::read_error;
        // The full length is reported even when capacity cut the copy short, so callers can detect
        // truncation but must not use it as the number of bytes written.
        if (length) *length = m.length;
        if (found_tag) *found_tag = m.tag;
        if (flags) *flags = m.flags;
        return Error::none;
    }
    return Error::metadata_not_found;
}

Error File::read_hunk(uint32_t hunk, uint8_t* out) {
    if (hunk >= header_.hunk_count) return Error::hunk_out_of_range;
    const HunkEntry& e = map_[hunk];
    // A copy's source is never a copy itself, because the map reader stores the final source; one
    // decode is therefore enough.
    if (e.type != 5) return decode(hunk, out);
    const uint32_t source = uint32_t(e.offset);
    // In a run of copies of one hunk, only the first is decoded and the others are served from
    // memory.
    if (source == copy_source_hunk_) {
        std::memcpy(out, copy_source_.data(), header_.hunk_bytes);
        return Error::none;
    }
    copy_source_hunk_ = UINT32_MAX;
    Error err = decode(source, out);
    if (err != Error::none) return err;
    copy_source_.assign(out, out + header_.hunk_bytes);
    copy_source_hunk_ = source;
    return Error::none;
}

// Expects a hunk number already checked by read_hunk and room for hunk_bytes in out. The CRC is
// tested after out is filled, so its contents count only when none is returned.
Error File::decode(uint32_t hunk, uint8_t* out) {
    const HunkEntry& e = map_[hunk];
    const uint32_t size = header_.hunk_bytes;
    switch (e.type) {
        case 0:
        case 1:
        case 2:
        case 3:
            if (!read_at(e.offset, compressed_.data(), e.length)) return Error::read_error;
            if (!codecs_[e.type]->decompress(compressed_.data(), e.length, out, size)) {
                return Error::decompression_error;
            }
            break;
        case 4:
            if (!read_at(e.offset, out, size)) return Error::read_error;
            break;
        case 15:
            std::memset(out, 0, size);
            // Leaves before the CRC test, as a zero hunk has no stored data or checksum.
            return Error::none;
        default:
            return Error::invalid_map;
    }
    // Uncompressed files carry no hunk CRCs.
    if (header_.compressors[0] != 0 && crc16(out, size) != e.crc) return Error::hunk_crc_mismatch;
    return Error::none;
}

}  // namespace korvid::gdrom::chd

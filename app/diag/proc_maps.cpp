/*
 * Parses memory-map text byte by byte in a fixed line buffer. Each newline makes feed parse the
 * collected line, and finish does the same for an unterminated last one. Between lines the finder
 * keeps the current run of one file's mappings and the result for the first file mapping that
 * holds the address. A line that breaks the expected format is skipped.
 */
#include "app/diag/proc_maps.h"

namespace korvid::diag {

namespace {

// Reads hexadecimal digits at p; advances p past them.
uint64_t read_hex(const char*& p, const char* end) {
    // Without a digit at p the result is 0 and p stays, so the caller's check of the next
    // separator decides whether the line is valid.
    uint64_t v = 0;
    for (; p < end; ++p) {
        const char c = *p;
        unsigned d;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        v = (v << 4) | d;
    }
    return v;
}

uint64_t read_dec(const char*& p, const char* end) {
    uint64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
    return v;
}

bool expect(const char*& p, const char* end, char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

void skip_spaces(const char*& p, const char* end) {
    while (p < end && *p == ' ') ++p;
}

}  // namespace

void MapsModuleFinder::reset(uint64_t address) {
    address_ = address;
    line_len_ = 0;
    run_dev_ = run_inode_ = run_start_ = run_end_ = 0;
    run_readable_ = false;
    found_ = false;
    path_[0] = '\0';
    base_ = base_end_ = 0;
    base_readable_ = false;
    executable_ = false;
}

void MapsModuleFinder::feed(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n') {
            line_done();
            continue;
        }
        // Overlong lines keep their beginning; only a path can be that long.
        if (line_len_ + 1 < kMaxLine) line_[line_len_++] = data[i];
    }
}

void MapsModuleFinder::finish() {
    if (line_len_) line_done();
}

void MapsModuleFinder::line_done() {
    const char* p = line_;
    const char* end = line_ + line_len_;
    // Cleared up front so that every early return below still leaves the buffer ready for the next
    // line.
    line_len_ = 0;

    const uint64_t start = read_hex(p, end);
    if (!expect(p, end, '-')) return;
    const uint64_t stop = read_hex(p, end);
    if (!expect(p, end, ' ') || end - p < 4) return;
    // The four permission characters look like "r-xp": read comes first and execute third.
    const bool readable = p[0] == 'r';
    const bool executable = p[2] == 'x';
    p += 4;
    if (!expect(p, end, ' ')) return;
    const uint64_t offset = read_hex(p, end);
    if (!expect(p, end, ' ')) return;
    const uint64_t major = read_hex(p, end);
    if (!expect(p, end, ':')) return;
    const uint64_t minor = read_hex(p, end);
    if (!expect(p, end, ' ')) return;
    const uint64_t inode = read_dec(p, end);
    skip_spaces(p, end);
    // Both halves fit one comparison: device 08:01 becomes 0x800000001.
    const uint64_t dev = (major << 32) | minor;

    // A file's mappings lie together; anonymous ones (its zero-filled data) do not end them.
    if (inode != 0 && (dev != run_dev_ || inode != run_inode_)) {
        run_dev_ = dev;
        run_inode_ = inode;
        run_start_ = start;
        run_end_ = stop;
        // Only a mapping at file offset 0 begins with the module's header.
        run_readable_ = readable && offset == 0;
    }
    // The run is updated before this test, so the mapping that holds the address can itself be the
    // base. The range excludes stop.
    if (found_ || address_ < start || address_ >= stop) return;
    // Anonymous memory and bracketed names such as [stack] are no modules.
    if (inode == 0 || p >= end || *p != '/') return;
    size_t n = 0;
    while (p < end && n + 1 < kMaxLine) path_[n++] = *p++;
    path_[n] = '\0';
    found_ = true;
    base_ = run_start_;
    base_end_ = run_end_;
    base_readable_ = run_readable_;
    executable_ = executable;
}

}  // namespace korvid::diag

#pragma once

#include <cstddef>
#include <cstdint>

namespace korvid::diag {

// Finds the file-backed module that holds one address in the text of a Linux process memory
// map ("start-end perms offset dev inode path" per line), fed in pieces of any size, without
// allocating. A module's base is the start of the first mapping of its file.
class MapsModuleFinder {
public:
    static constexpr size_t kMaxLine = 4096 + 160;

    explicit MapsModuleFinder(uint64_t address = 0) : address_(address) {}

    // Starts over for another address.
    void reset(uint64_t address);

    void feed(const char* data, size_t n);
    // Takes a last line that had no newline.
    void finish();

    bool found() const { return found_; }
    // The module's path (cut to the line buffer's size).
    const char* path() const { return path_; }
    uint64_t base() const { return base_; }
    // The base mapping's end and whether it starts the file and is readable, for reading the
    // module's header in place.
    uint64_t base_end() const { return base_end_; }
    bool base_readable() const { return base_readable_; }
    // Whether the mapping that holds the address may be executed.
    bool executable() const { return executable_; }

private:
    void line_done();

    uint64_t address_;
    char line_[kMaxLine];
    size_t line_len_ = 0;
    uint64_t run_dev_ = 0;
    uint64_t run_inode_ = 0;
    uint64_t run_start_ = 0;
    uint64_t run_end_ = 0;
    bool run_readable_ = false;
    bool found_ = false;
    char path_[kMaxLine] = {};
    uint64_t base_ = 0;
    uint64_t base_end_ = 0;
    bool base_readable_ = false;
    bool executable_ = false;
};

}  // namespace korvid::diag

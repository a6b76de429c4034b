#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvid::host {

// How the temporary file beside the target is named.
enum class TempName {
    // "<target>.tmp": a stale regular file or link there is removed first; anything else there
    // (a directory, say) makes the write fail and leaves the target alone.
    fixed,
    // "<target>.tmp.<unique>", never an existing name.
    unique,
};

// The one way the program writes a file: the bytes go to a temporary file created exclusively
// beside the target (never through a link planted there), every write is checked, the file is
// flushed to the disk and closed with its result checked, and only then renamed over the target.
// A failure leaves the target as it was, removes the temporary file and names the file and the
// system's reason in `error()`.
//
// A target that is a symbolic link is replaced where the link points, and a replaced file keeps
// its permissions; a target that exists but cannot be written is not replaced. A target that is
// a device, a pipe or a socket (/dev/null, a shell's process substitution) is written in place,
// with every write still checked.
class CheckedFile {
public:
    CheckedFile() = default;
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile();

    bool open(const std::filesystem::path& target, TempName naming = TempName::fixed);
    bool is_open() const { return fd_ >= 0; }

    // Appends at the current position; false after the first failure (later calls do nothing).
    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // printf into the file.
    bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Overwrites bytes at an absolute offset (a header patched at the end), then goes on at the end.
    bool write_at(std::uint64_t offset, const void* data, std::size_t size);
    std::uint64_t size() const { return size_; }

    // Syncs, closes and renames into place; true only when all of it succeeded.
    bool commit();
    // Removes the temporary file; the target is untouched.
    void discard();

    bool failed() const { return failed_; }
    // "cannot write <file>: <reason>" after a failure.
    const std::string& error() const { return error_; }
    const std::filesystem::path& target() const { return target_; }

private:
    bool fail(const std::string& what, const std::filesystem::path& file, int err);

    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t size_ = 0;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool replacing_ = false;
    bool in_place_ = false;
    unsigned mode_ = 0;
    std::string error_;
};

// The whole file in one call through CheckedFile; `error` receives its message on failure.
bool write_file_checked(const std::filesystem::path& target, const void* data, std::size_t size,
                        std::string& error, TempName naming = TempName::fixed);

}  // namespace korvid::host

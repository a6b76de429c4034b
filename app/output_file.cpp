#include "app/output_file.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Pieces are handed to the system in writes of about this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

bool OutputFile::open(const std::string& path) {
    buffer_.clear();
    path_ = path;
    return file_.open(path);
}

void OutputFile::write(const void* data, std::size_t size) {
    if (!file_.is_open()) return;
    buffer_.append(static_cast<const char*>(data), size);
    if (buffer_.size() >= kFlushBytes) flush();
}

void OutputFile::print(const char* format, ...) {
    if (!file_.is_open()) return;
    // Formatted straight into the buffer; a piece longer than the room guessed for it is
    // formatted again into the room it needs.
    constexpr std::size_t kGuess = 256;
    const std::size_t at = buffer_.size();
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    buffer_.resize(at + kGuess);
    const int n = std::vsnprintf(buffer_.data() + at, kGuess, format, args);
    if (n >= 0 && static_cast<std::size_t>(n) >= kGuess) {
        buffer_.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer_.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    }
    buffer_.resize(n >= 0 ? at + static_cast<std::size_t>(n) : at);
    va_end(again);
    va_end(args);
    if (buffer_.size() >= kFlushBytes) flush();
}

void OutputFile::flush() {
    // After the first failure the checked writer ignores further writes; commit() reports it.
    file_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

bool OutputFile::commit() {
    flush();
    return file_.commit();
}

void OutputFile::discard() {
    buffer_.clear();
    file_.discard();
}

bool write_output_file(const std::string& path, const void* data, std::size_t size) {
    std::string error;
    if (korvid::host::write_file_checked(path, data, size, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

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
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        write(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        write(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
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

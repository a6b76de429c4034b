/*
 * Loads the bindings at start and saves them after an edit, reporting problems on the terminal
 * instead of passing them to the caller. Loading gives usable bindings whatever the file holds: a
 * missing or unreadable one yields the defaults, and a readable one goes through the parser, whose
 * warnings are printed. An empty path means that there is no file.
 */
#include "window/input/bindings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "console/host/printable.h"
#include "window/input/bindings_file.h"

namespace korvid::input {

namespace {

// Far beyond any bindings file (the full one is under 2 KB); a larger one is no bindings file.
constexpr std::size_t max_file_bytes = 1 << 20;

// Missing is kept apart from failed because having no file yet is normal and gives the defaults
// silently, while a failure is reported.
enum class Read { ok, missing, failed };

// The whole file, byte for byte; `reason` says why not when it exists but cannot be read.
Read read_file(const std::string& path, std::string& text, std::string& reason) {
    // With an error code, a failed status query does not throw; fopen then finds the reason.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return Read::missing;
    // Some systems let fopen open a directory and fail only on reading, so it is caught
    // beforehand.
    if (status.type() == std::filesystem::file_type::directory) {
        reason = std::strerror(EISDIR);
        return Read::failed;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        // The file can still vanish after the status query.
        if (errno == ENOENT) return Read::missing;
        reason = std::strerror(errno);
        return Read::failed;
    }
    char buffer[16384];
    std::size_t n = 0;
    // The size is tested before each read, so the text passes the limit by at most one buffer,
    // enough to show that the file is too large.
    while (text.size() <= max_file_bytes && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, n);
    // Taken before fclose, which may change errno.
    const int error = std::ferror(in) ? errno : 0;
    std::fclose(in);
    if (error != 0) {
        reason = std::strerror(error);
        return Read::failed;
    }
    if (text.size() > max_file_bytes) {
        reason = "larger than 1 MB";
        return Read::failed;
    }
    return Read::ok;
}

void report_unreadable(const std::string& path, const char* reason) {
    std::fprintf(stderr, "cannot read the bindings from %s (%s); using the defaults\n",
                 host::printable(path).c_str(), host::printable(reason).c_str());
}

}  // namespace

Bindings load_bindings_file(const std::string& path) {
    if (path.empty()) return default_bindings();
    try {
        std::string text;
        std::string reason;
        switch (read_file(path, text, reason)) {
            case Read::missing:
                return default_bindings();
            case Read::failed:
                report_unreadable(path, reason.c_str());
                return default_bindings();
            case Read::ok:
                break;
        }
        std::string warnings;
        Bindings bindings = parse_bindings(text, &warnings);
        const std::string shown = host::printable(path);
        if (!warnings.empty()) std::fprintf(stderr, "%s:\n%s", shown.c_str(), warnings.c_str());
        std::printf("bindings: %s\n", shown.c_str());
        return bindings;
    } catch (const std::exception& e) {
        report_unreadable(path, e.what());
        return default_bindings();
    }
}

void save_edited_bindings(const std::string& path, const Bindings& bindings) {
    if (path.empty()) {
        std::printf("bindings changed for this run only: no file to save them in\n");
        return;
    }
    const std::string shown = host::printable(path);
    std::string error;
    bool saved = false;
    try {
        saved = save_bindings(path, bindings, error);
    } catch (const std::exception& e) {
        // An exception is reported like a failed write; the bindings in memory stay as edited.
        error = e.what();
    }
    if (saved) {
        std::printf("bindings saved to %s\n", shown.c_str());
    } else {
        std::fprintf(stderr, "cannot write the bindings to %s (%s)\n", shown.c_str(),
                     host::printable(error).c_str());
    }
}

}  // namespace korvid::input

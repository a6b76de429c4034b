#include "console/maple/card_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvid::maple {

namespace fs = std::filesystem;

namespace {

std::string describe(const std::string& file, const char* what, int err) {
    return file + ": " + what + ": " + std::strerror(err);
}

void remove_quietly(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

CardFileStatus read_card_file(const std::string& path, std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return CardFileStatus::missing;
    std::uintmax_t length = fs::file_size(path, ec);
    if (ec) return CardFileStatus::unreadable;
    if (length != size) return CardFileStatus::wrong_size;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return CardFileStatus::unreadable;
    std::size_t got = std::fread(data, 1, size, f);
    std::fclose(f);
    return got == size ? CardFileStatus::ok : CardFileStatus::unreadable;
}

bool write_card_file(const std::string& path, const std::uint8_t* data, std::size_t size,
                     std::string& error) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!ec && fs::exists(st)) {
        std::uintmax_t length = fs::is_regular_file(st) ? fs::file_size(path, ec) : 0;
        if (!fs::is_regular_file(st) || ec || length != size) {
            error = path + ": not a memory card image of " + std::to_string(size) +
                    " bytes, left untouched";
            return false;
        }
    }

    std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = describe(temp, "cannot create", errno);
        return false;
    }
    bool written = std::fwrite(data, 1, size, f) == size;
    int err = errno;
    if (written && std::fflush(f) != 0) {
        written = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        error = describe(temp, "cannot write", err);
        remove_quietly(temp);
        return false;
    }

    fs::rename(temp, path, ec);
    if (ec) {
        error = temp + ": cannot rename over " + path + ": " + ec.message();
        remove_quietly(temp);
        return false;
    }
    return true;
}

}  // namespace korvid::maple

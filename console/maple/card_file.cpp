#include "console/maple/card_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvid::maple {

namespace fs = std::filesystem;

namespace {

void remove_quietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// The file a save must replace: a symbolic link keeps pointing at the card it names.
fs::path save_target(const std::string& path) {
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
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
    const fs::path target = save_target(path);
    std::error_code ec;
    fs::file_status st = fs::status(target, ec);
    const bool replacing = !ec && fs::exists(st);
    if (replacing) {
        std::uintmax_t length = fs::is_regular_file(st) ? fs::file_size(target, ec) : 0;
        if (!fs::is_regular_file(st) || ec || length != size) {
            error = "not a memory card image of " + std::to_string(size) + " bytes, left untouched";
            return false;
        }
        // A write-protected card stays as it is, as it would for a write in place.
        if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) {
            error = "the file is write-protected";
            return false;
        }
    }

    fs::path temp = target;
    temp += ".tmp";
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(data, 1, size, f) == size;
    written = std::fflush(f) == 0 && written;
    int err = errno;
    written = std::fclose(f) == 0 && written;
    if (!written) {
        if (err == 0) err = errno;
        error = "cannot write " + temp.string() + ": " + std::strerror(err);
        remove_quietly(temp);
        return false;
    }
    // The card keeps the permissions its owner gave it.
    if (replacing) fs::permissions(temp, st.permissions(), ec);

    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + " over the card: " + ec.message();
        remove_quietly(temp);
        return false;
    }
    return true;
}

}  // namespace korvid::maple

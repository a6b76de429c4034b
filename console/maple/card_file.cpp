#include "console/maple/card_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "console/host/checked_file.h"

namespace korvid::maple {

namespace fs = std::filesystem;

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
    // Status and size follow a symbolic link to the card it names; so does the writer.
    const fs::path target = path;
    std::error_code ec;
    fs::file_status st = fs::status(target, ec);
    if (!ec && fs::exists(st)) {
        std::uintmax_t length = fs::is_regular_file(st) ? fs::file_size(target, ec) : 0;
        if (!fs::is_regular_file(st) || ec || length != size) {
            error = "not a memory card image of " + std::to_string(size) + " bytes, left untouched";
            return false;
        }
        // A write-protected card stays as it is, as it would for a write in place (also for a
        // user whom the system would let replace it).
        if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) {
            error = "the file is write-protected";
            return false;
        }
    }
    // A unique temporary name, created exclusively: nothing planted beside the card is written
    // through or stands in the way.
    return host::write_file_checked(target, data, size, error, host::TempName::unique);
}

}  // namespace korvid::maple

/*
 * Prepares the folder, then leaves the replacing and the reason for a failure to
 * write_file_checked. A bare file name has no parent, so no folder is created for it.
 */
#include "framework/settings/text_file.h"

#include "console/host/checked_file.h"

namespace lanterix {

bool write_text_file(const std::filesystem::path& path, const std::string& text,
                     std::string* error) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    std::string reason;
    if (korvid::host::write_file_checked(path, text.data(), text.size(), reason)) return true;
    if (error) *error = reason;
    return false;
}

}  // namespace lanterix

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvid::gdrom::test {

// Rewrites a CHD in a codec this machine's chdman cannot write: the hunks and metadata of
// source, each hunk recompressed with zstd ("zstd") or the CD form ("cdzs", stripping the
// ECC of every sector whose parity checks out), under a compressed map. Returns the number
// of sectors whose ECC was stripped. The hunk bad_crc_hunk, when given, records a wrong CRC.
uint32_t rewrite_chd_zstd(const std::filesystem::path& source, const std::filesystem::path& out,
                          bool cd_form, uint32_t bad_crc_hunk = UINT32_MAX);

}  // namespace korvid::gdrom::test

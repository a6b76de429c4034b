/*
 * Gives the disc tests their file access, scratch folders, shell commands and an in-memory disc.
 * The folders come from paths fixed at build time.
 */
#include "tests/console/disc/disc_test_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvid::gdrom::test {

namespace fs = std::filesystem;

fs::path disc_dir() {
    return KORVID_DISC_TEST_DIR;
}
fs::path source_dir() {
    return KORVID_DISC_SRC_DIR;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::vector<uint8_t>& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

void write_text(const fs::path& path, const std::string& text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Deletes what an earlier call with the same name left, so names must differ between folders
// needed at once.
fs::path scratch_dir(const std::string& name) {
    fs::path dir = fs::path(KORVID_BINARY_DIR) / "tests/console/disc/scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// If the shell cannot be started, the result is empty and status is left untouched.
std::string run(const std::string& command, int* status) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

MemDisc::MemDisc(uint32_t start, uint32_t sectors) : bytes(size_t(sectors) * 2048, 0) {
    tracks.push_back(DiscTrack{1, start, sectors, 2048, true});
    finish_track_list(*this);
}

// Testing lba < t.start first keeps the unsigned subtraction from wrapping. With start 100 and
// count 10, LBA 109 reads and 110 fails.
bool MemDisc::read_sector(uint32_t lba, uint8_t* out) {
    const DiscTrack& t = tracks[0];
    if (lba < t.start || lba - t.start >= t.count) return false;
    std::memcpy(out, sector(lba), 2048);
    return true;
}

// Does no range check: lba must lie inside the track. The pointer is into bytes, so writing
// through it changes what read_sector returns.
uint8_t* MemDisc::sector(uint32_t lba) {
    return &bytes[size_t(lba - tracks[0].start) * 2048];
}

}  // namespace korvid::gdrom::test

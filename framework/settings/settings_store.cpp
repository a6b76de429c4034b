/*
 * Keeps settings as text in a sorted map behind one mutex and moves them between memory and a file
 * of "key = value" lines. load replaces the map and remembers the path that save later writes to,
 * so save fails until a load has named a file. set turns away pairs that would break the line
 * format before it touches the map. The typed getters fetch the text through get and leave its
 * reading to setting_bool and setting_int.
 */
#include "framework/settings/settings_store.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "console/host/printable.h"
#include "framework/settings/text_file.h"

namespace lanterix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader[] = {
    "# lanterix settings. Edited by the game's menus; safe to edit by hand while the",
    "# game is closed. Delete the file to return to the defaults.",
};

// Why the file cannot hold the pair (so that loading it would give it back), or null.
const char* unstorable(const std::string& key, const std::string& value) {
    if (key.find_first_of("\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
        return "a line break would begin another line of the file";
    }
    // Tested in trimmed form because load trims keys: a key of blanks alone would read back as
    // empty, and "  #x" as a comment.
    const std::string read_back = trim(key);
    if (read_back.empty()) return "the key is empty";
    if (read_back[0] == '#') return "a key beginning with # reads back as a comment";
    // Only the key is checked, since load splits at the first "=": "a = b=c" reads back as key "a"
    // with value "b=c".
    if (key.find('=') != std::string::npos) return "the file would end the key at its =";
    return nullptr;
}

}  // namespace

std::string trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    // For " a b " first is 1 and last is 3, so three characters are kept, the inner blank among
    // them.
    return std::string(text.substr(first, last - first + 1));
}

void SettingsStore::load(const fs::path& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the file is read, so that save can create a file that does not exist yet.
    path_ = path;
    values_.clear();
    dirty_ = false;
    // Read through a bounded buffer, so that neither a huge file nor an endless device fills
    // memory.
    std::ifstream in(path, std::ios::binary);
    // The one extra byte tells a file of exactly the limit, which is accepted, from a larger one.
    std::string text(max_file_bytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A short read sets the stream's fail state but still counts its bytes. For a file that did
    // not open the count is 0, and the loop below does not run.
    text.resize(std::size_t(in.gcount()));
    if (text.size() > max_file_bytes) {
        std::fprintf(stderr,
                     "lanterix: %s is larger than a settings file may be (%ju bytes); starting "
                     "with no settings\n",
                     korvid::host::printable(path.string()).c_str(), max_file_bytes);
        return;
    }
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(std::string_view(text).substr(at, end - at));
        // When the last line has no line feed, end is text.size() and this steps past it, ending
        // the loop.
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // When a key appears twice, the later line wins.
        values_[trim(std::string_view(line).substr(0, equals))] =
            trim(std::string_view(line).substr(equals + 1));
    }
}

bool SettingsStore::save(std::string* error) {
    // Held until the file is written, so the text shows one state of the map; other threads' calls
    // wait meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty()) {
        if (error) *error = "no settings file was chosen";
        return false;
    }
    std::string text;
    for (const char* line : kHeader) text += std::string(line) + line_end;
    for (const auto& [key, value] : values_) text += key + " = " + value + line_end;
    return write_text_file(path_, text, error);
}

std::string SettingsStore::get(const std::string& key, const std::string& fallback) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(key);
    // Returned by value, so a set on another thread cannot change the text once the lock is
    // released.
    return it == values_.end() ? fallback : it->second;
}

bool SettingsStore::get_bool(const std::string& key, bool fallback) const {
    // Takes no lock here, because get does and the mutex is not recursive. An absent key arrives
    // as empty text, which gives the fallback.
    return setting_bool(get(key), fallback);
}

int SettingsStore::get_int(const std::string& key, int fallback) const {
    return setting_int(get(key), fallback);
}

bool setting_bool(const std::string& text, bool fallback) {
    if (text == "1" || text == "on" || text == "yes" || text == "true") return true;
    if (text == "0" || text == "false" || text == "off" || text == "no") return false;
    return fallback;
}

int setting_int(const std::string& text, int fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    // 64 bits even where long has 32, so that saturation keeps the sign of the text.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    // The first test catches text without a number, the second text left over: "12px" stops at the
    // p, and "08" is read as octal 0 and stops at the 8.
    if (end == text.c_str() || *end != '\0') return fallback;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool SettingsStore::set(const std::string& key, const std::string& value) {
    // Needs no lock, since it looks only at the arguments.
    if (const char* why = unstorable(key, value)) {
        std::fprintf(stderr, "lanterix: setting \"%s\" not stored: %s\n",
                     korvid::host::printable(key).c_str(), why);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string& stored = values_[key];
    if (stored == value) return true;
    stored = value;
    dirty_ = true;
    return true;
}

fs::path SettingsStore::path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

bool SettingsStore::dirty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dirty_;
}

std::map<std::string, std::string> SettingsStore::values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy, so the caller can walk it while other threads change the store.
    return values_;
}

SettingsStore& settings_store() {
    // Built on first use, so any static initialiser may reach it.
    static SettingsStore store;
    return store;
}

}  // namespace lanterix

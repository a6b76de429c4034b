#include "framework/settings/settings_store.h"

#include <climits>
#include <cstdlib>
#include <fstream>

#include "framework/settings/text_file.h"

namespace lanterix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader[] = {
    "# lanterix settings. Edited by the game's menus; safe to edit by hand while the",
    "# game is closed. Delete the file to return to the defaults.",
};

}  // namespace

std::string trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

void SettingsStore::load(const fs::path& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    values_.clear();
    dirty_ = false;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        values_[trim(std::string_view(text).substr(0, equals))] =
            trim(std::string_view(text).substr(equals + 1));
    }
}

bool SettingsStore::save(std::string* error) {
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
    return it == values_.end() ? fallback : it->second;
}

bool SettingsStore::get_bool(const std::string& key, bool fallback) const {
    const std::string text = get(key);
    if (text == "1" || text == "on" || text == "yes" || text == "true") return true;
    if (text == "0" || text == "false" || text == "off" || text == "no") return false;
    return fallback;
}

int SettingsStore::get_int(const std::string& key, int fallback) const {
    const std::string text = get(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0') return fallback;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void SettingsStore::set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string& stored = values_[key];
    if (stored == value) return;
    stored = value;
    dirty_ = true;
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
    return values_;
}

SettingsStore& settings_store() {
    // Built on first use, so any static initialiser may reach it.
    static SettingsStore store;
    return store;
}

}  // namespace lanterix

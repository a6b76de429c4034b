#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace lanterix {

// The player's settings as text keys with text values, the in-memory copy of "settings.ini".
// Every reader brings its own default and reads the text itself; keys no reader knows are kept
// and written back. Each operation locks the store for its own duration, so the main, game and
// overlay threads may share it.
class SettingsStore {
public:
    // A settings file larger than this is not read: the store starts empty.
    static constexpr std::uintmax_t max_file_bytes = 1 << 20;

    // Forgets everything, remembers the path and reads the file; a file that cannot be opened,
    // or one larger than max_file_bytes (which it says in one line), leaves the store empty.
    void load(const std::filesystem::path& path);
    // Writes every key in byte order beside the file and renames it over the file. False, with
    // the file untouched and the reason in `error` when one is given, if any step fails or no
    // file was loaded. Does not clear `dirty`.
    bool save(std::string* error = nullptr);

    // The stored value, also when it is empty; `fallback` when the key is absent.
    std::string get(const std::string& key, const std::string& fallback = {}) const;
    // "1", "on", "yes", "true" and "0", "false", "off", "no", exactly; anything else: fallback.
    bool get_bool(const std::string& key, bool fallback) const;
    // The whole text read as strtol with base 0 does (so "0x10" is 16 and "08" is not a number),
    // saturated to 32 bits; fallback when the text is empty or has anything after the number.
    int get_int(const std::string& key, int fallback) const;
    // Stores the value; the store becomes dirty only when the value changes. A key or value the
    // file cannot hold (a line break in either; a key that is empty, begins with "#" or holds
    // "=") is refused with one line naming the key, and false.
    bool set(const std::string& key, const std::string& value);

    std::filesystem::path path() const;
    // A `set` changed a value since the last load.
    bool dirty() const;
    std::map<std::string, std::string> values() const;

private:
    mutable std::mutex mutex_;
    std::filesystem::path path_;
    std::map<std::string, std::string> values_;
    bool dirty_ = false;
};

// How a value's text reads as a switch and as a number (the rules of get_bool and get_int).
bool setting_bool(const std::string& text, bool fallback);
int setting_int(const std::string& text, int fallback);

// The process-wide store, empty until the start-up arguments load it.
SettingsStore& settings_store();

// Without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string trim(std::string_view text);

// The default folder of the settings file: the per-user settings folder, then "lanterix", then
// the game's id. Composes the path only.
std::filesystem::path settings_dir(const std::string& id);

}  // namespace lanterix

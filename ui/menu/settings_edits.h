#pragma once

// Settings changed in a menu wait here until the player applies them. An entry exists only
// while its value differs from the store's: setting a key back to its saved value drops it.

#include <map>
#include <string>

namespace lanterix {
class SettingsStore;
}

namespace lanterix::frontend {

class SettingsEdits {
public:
    explicit SettingsEdits(SettingsStore* store = nullptr) : store_(store) {}

    // The pending value, else the store's, else the fallback.
    std::string get(const std::string& key, const std::string& fallback) const;
    // As the store reads integers (base detected, the whole text), over the pending value.
    int get_int(const std::string& key, int fallback) const;
    // "1", "on", "yes", "true" and "0", "false", "off", "no", exactly; anything else: fallback.
    bool get_bool(const std::string& key, bool fallback) const;
    void set(const std::string& key, const std::string& value);
    bool is_pending(const std::string& key) const;
    bool has_pending() const;
    // Writes every entry into the store in key order, forgets them all and saves the store;
    // the result of the save.
    bool apply();

    SettingsStore* store() const { return store_; }
    const std::map<std::string, std::string>& edits() const { return edits_; }

private:
    SettingsStore* store_;
    std::map<std::string, std::string> edits_;
};

}  // namespace lanterix::frontend

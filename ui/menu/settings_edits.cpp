/*
 * Lays a map of unapplied changes over the settings store, which may be null. get_int and get_bool
 * read through get and so see pending values first; set keeps the map down to real differences,
 * and apply empties it into the store.
 */
#include "ui/menu/settings_edits.h"

#include <climits>
#include <cstdlib>

#include "framework/settings/settings_store.h"

namespace lanterix::frontend {

std::string SettingsEdits::get(const std::string& key, const std::string& fallback) const {
    const auto found = edits_.find(key);
    if (found != edits_.end()) return found->second;
    return store_ ? store_->get(key, fallback) : fallback;
}

int SettingsEdits::get_int(const std::string& key, int fallback) const {
    const std::string text = get(key, "");
    if (text.empty()) return fallback;
    char* end = nullptr;
    // 64 bits even where long has 32, so that saturation keeps the sign of the text.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    // Refuses text without a number and text with anything after it, such as "12px". Base 0 reads
    // "0x10" as 16 and "010" as 8.
    if (end == text.c_str() || *end != '\0') return fallback;
    // Out-of-range numbers stop at the nearest limit: 3000000000 gives 2147483647, not the
    // fallback.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

bool SettingsEdits::get_bool(const std::string& key, bool fallback) const {
    const std::string text = get(key, "");
    if (text == "1" || text == "on" || text == "yes" || text == "true") return true;
    if (text == "0" || text == "false" || text == "off" || text == "no") return false;
    return fallback;
}

void SettingsEdits::set(const std::string& key, const std::string& value) {
    // A one-byte text no real value equals, so a key the store lacks never reads as saved.
    const std::string absent(1, '\x01');
    const std::string saved = store_ ? store_->get(key, absent) : absent;
    // With "hard" saved, setting "soft" adds an entry and setting "hard" again removes it.
    if (value == saved) {
        edits_.erase(key);
    } else {
        edits_[key] = value;
    }
}

bool SettingsEdits::is_pending(const std::string& key) const {
    return edits_.count(key) != 0;
}

bool SettingsEdits::has_pending() const {
    return !edits_.empty();
}

bool SettingsEdits::apply() {
    if (!store_) {
        edits_.clear();
        return false;
    }
    for (const auto& [key, value] : edits_) store_->set(key, value);
    // The entries go before the save, so nothing is pending afterwards even when the save fails.
    edits_.clear();
    return store_->save();
}

}  // namespace lanterix::frontend

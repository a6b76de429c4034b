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
    return setting_int(get(key, ""), fallback);
}

bool SettingsEdits::get_bool(const std::string& key, bool fallback) const {
    return setting_bool(get(key, ""), fallback);
}

void SettingsEdits::set(const std::string& key, const std::string& value) {
    // A one-byte text no real value equals, so a key the store lacks never reads as saved.
    const std::string absent(1, '\x01');
    const std::string saved = store_ ? store_->get(key, absent) : absent;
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
    edits_.clear();
    return store_->save();
}

}  // namespace lanterix::frontend

#include "app/diag/profile_table.h"

#include <cinttypes>
#include <cstdio>

namespace korvid::diag {

namespace {

void append_hex(std::string& out, uint64_t v) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%" PRIx64, v);
    out += digits;
}

}  // namespace

void ProfileTable::add_sample(const uint64_t* frames, unsigned count, ModuleNamer& namer) {
    if (count > kProfileMaxFrames) count = kProfileMaxFrames;
    key_.clear();
    for (unsigned i = 0; i < count; ++i) {
        if (i) key_ += ';';
        std::string_view module;
        uint64_t offset = 0;
        if (namer.name(frames[i], module, offset)) {
            key_ += module;
            key_ += '+';
            append_hex(key_, offset);
        } else {
            key_ += "?+";
            append_hex(key_, frames[i]);
        }
    }
    ++stacks_[key_];
    ++samples_;
}

bool ProfileTable::write(const std::string& path, double seconds, uint32_t interval_us) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "# lanterix host profile: %llu samples over %.2f s, interval %u us, %llu failed\n",
                 static_cast<unsigned long long>(samples_), seconds, interval_us,
                 static_cast<unsigned long long>(failed_));
    for (const auto& [key, count] : stacks_) {
        std::fprintf(f, "%llu %s\n", static_cast<unsigned long long>(count), key.c_str());
    }
    const bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

void finish_profile(const ProfileTable& table, const std::string& path, double seconds,
                    uint32_t interval_us) {
    const auto samples = static_cast<unsigned long long>(table.samples());
    if (table.write(path, seconds, interval_us)) {
        const double rate = seconds > 0 ? static_cast<double>(samples) / seconds : 0.0;
        std::printf("profile: %llu samples (%.0f per second, %llu failed) written to %s\n", samples,
                    rate, static_cast<unsigned long long>(table.failed()), path.c_str());
    } else {
        std::fprintf(stderr, "profile: cannot write %s (%llu samples lost)\n", path.c_str(),
                     samples);
    }
}

}  // namespace korvid::diag

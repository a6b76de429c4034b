/*
 * Counts identical host stacks and writes them out as text. Each sample becomes a key of
 * "module+offset" parts joined by semicolons, innermost frame first, and equal keys share one
 * counter. Writing puts a header before the stacks, and finish_profile wraps that step with a
 * report of the outcome.
 */
#include "app/diag/profile_table.h"

#include <cinttypes>
#include <cstdio>

#include "console/host/checked_file.h"
#include "guest/runtime/host_fpu.h"

namespace korvid::diag {

namespace {

void append_hex(std::string& out, uint64_t v) {
    // Sixteen digits hold the largest 64-bit value; the last byte is for the terminating zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%" PRIx64, v);
    out += digits;
}

}  // namespace

void ProfileTable::add_sample(const uint64_t* frames, unsigned count, ModuleNamer& namer) {
    if (count > kProfileMaxFrames) count = kProfileMaxFrames;
    // The key is a member so that its storage can be reused from one sample to the next.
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
            // An unnamed frame keeps its absolute address: a.so at offset 0x10 followed by an
            // unknown 0x20 gives "a.so+10;?+20".
            key_ += "?+";
            append_hex(key_, frames[i]);
        }
    }
    ++stacks_[key_];
    ++samples_;
}

bool ProfileTable::write(const std::string& path, double seconds, uint32_t interval_us) const {
    const korvid::host_fpu::NearestRounding rounding;
    char header[160];
    std::snprintf(
        header, sizeof header,
        "# lanterix host profile: %llu samples over %.2f s, interval %u us, %llu failed\n",
        static_cast<unsigned long long>(samples_), seconds, interval_us,
        static_cast<unsigned long long>(failed_));
    std::string text = header;
    // The map is unordered, so the stacks appear in no particular order, not by count.
    for (const auto& [key, count] : stacks_) {
        text += std::to_string(count);
        text += ' ';
        text += key;
        text += '\n';
    }
    std::string error;
    return korvid::host::write_file_checked(path, text.data(), text.size(), error);
}

void finish_profile(const ProfileTable& table, const std::string& path, double seconds,
                    uint32_t interval_us) {
    const korvid::host_fpu::NearestRounding rounding;
    const auto samples = static_cast<unsigned long long>(table.samples());
    if (table.write(path, seconds, interval_us)) {
        // A run of zero length reports a rate of 0 instead of dividing by zero.
        const double rate = seconds > 0 ? static_cast<double>(samples) / seconds : 0.0;
        std::printf("profile: %llu samples (%.0f per second, %llu failed) written to %s\n", samples,
                    rate, static_cast<unsigned long long>(table.failed()), path.c_str());
    } else {
        std::fprintf(stderr, "profile: cannot write %s (%llu samples lost)\n", path.c_str(),
                     samples);
    }
}

}  // namespace korvid::diag

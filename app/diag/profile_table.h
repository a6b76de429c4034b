#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvid::diag {

constexpr unsigned kProfileMaxFrames = 64;

// Names a code address by its module's file name and the offset within that module.
class ModuleNamer {
public:
    virtual ~ModuleNamer() = default;
    // False when the address lies in no module.
    virtual bool name(uint64_t address, std::string_view& module, uint64_t& offset) = 0;
};

// The counts of distinct host stacks and what the profile file says about them.
class ProfileTable {
public:
    // Counts one stack, innermost frame first; frames past the 64th are dropped.
    void add_sample(const uint64_t* frames, unsigned count, ModuleNamer& namer);
    void add_failure() { ++failed_; }

    uint64_t samples() const { return samples_; }
    uint64_t failed() const { return failed_; }
    const std::unordered_map<std::string, uint64_t>& stacks() const { return stacks_; }

    // Writes the header and one "%llu %s" line per stack; false when the file cannot be
    // written completely.
    bool write(const std::string& path, double seconds, uint32_t interval_us) const;

private:
    std::unordered_map<std::string, uint64_t> stacks_;
    std::string key_;
    uint64_t samples_ = 0;
    uint64_t failed_ = 0;
};

// Writes the profile file and reports it on standard output, or the loss on standard error.
void finish_profile(const ProfileTable& table, const std::string& path, double seconds,
                    uint32_t interval_us);

}  // namespace korvid::diag

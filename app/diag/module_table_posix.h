#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/diag/profile_table.h"

namespace korvid::diag {

// The loaded modules' segments, taken from the dynamic loader and taken again whenever an
// address misses and the loader's list has changed. Offsets count from the module's load bias,
// so they are the addresses in the module's own file.
class ModuleTable : public ModuleNamer {
public:
    bool name(uint64_t address, std::string_view& module, uint64_t& offset) override;

private:
    struct Segment {
        uint64_t lo;
        uint64_t hi;
        uint64_t bias;
        size_t module;
    };

    bool find(uint64_t address, std::string_view& module, uint64_t& offset) const;
    bool loader_changed();
    void rebuild();

    std::vector<Segment> segments_;
    std::vector<std::string> names_;
    unsigned long long adds_ = 0;
    unsigned long long subs_ = 0;
    bool built_ = false;
};

}  // namespace korvid::diag

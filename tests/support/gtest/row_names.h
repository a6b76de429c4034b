// Readable names for the rows of parameterised tests, in test names and in CTest's list,
// instead of the bytes of the row.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace korvid::test {

// A description as a test name: runs of anything but letters and digits become one '_'
// ("level 6 normal" -> "level_6_normal", "disc.gdi" -> "disc_gdi").
inline std::string test_name(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "unnamed" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for rows that describe themselves in a
// `name` or a `what`.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        if constexpr (requires { info.param.name; }) {
            return test_name(info.param.name);
        } else {
            return test_name(info.param.what);
        }
    }
};

}  // namespace korvid::test

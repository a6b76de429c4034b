/*
 * Checks that printable() turns control characters and malformed UTF-8 into visible \xNN text,
 * byte by byte, while valid text passes through unchanged. Each row pairs an input with its exact
 * output.
 */
#include "console/host/printable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/gtest/row_names.h"

namespace korvid::host {
namespace {

struct Row {
    const char* name;
    // A std::string can hold the NUL row, which is built with an explicit length of 4 because a
    // plain literal would end at the NUL.
    std::string text;
    std::string shown;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class Printable : public testing::TestWithParam<Row> {};

TEST_P(Printable, EscapesWhatATerminalWouldActOn) {
    EXPECT_EQ(printable(GetParam().text), GetParam().shown);
}

// Literals such as "\x9b" "31m" are split because a hex escape takes in all hex digits that
// follow. Backslashes are not escaped, so the output cannot always be turned back into the input.
INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    testing::Values(
        Row{"plain ASCII stays", "deadzone = 20 # ~", "deadzone = 20 # ~"},
        Row{"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        Row{"line breaks and tabs", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
        Row{"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        Row{"backslash stays", "C:\\games\\x1b", "C:\\games\\x1b"},
        Row{"UTF-8 letters stay", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xae",
            "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xae"},
        Row{"C1 control in UTF-8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
        Row{"lone C1 byte", "\x9b" "31m", "\\x9b31m"},
        Row{"truncated character", "ab\xe2\x82", "ab\\xe2\\x82"},
        Row{"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        Row{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        Row{"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        Row{"empty", "", ""}),
    test::RowName{});

}  // namespace
}  // namespace korvid::host

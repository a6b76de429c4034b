/*
 * Checks that printable_text writes control bytes and 0x7F as a backslash, an x and two lowercase
 * hex digits, and passes the rest through.
 */
#include "console/host/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvid::host {
namespace {

TEST(PrintableText, ControlBytesAndDeleteAreEscapedTheRestStays) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Explicit lengths carry the embedded zero byte, where a plain literal would end.
    const Case cases[] = {
        {"disc", "disc"},
        {"x\nvmu=/tmp/card", "x\\x0avmu=/tmp/card"},
        {std::string("\x1b[2J\r\t\x7f", 7), "\\x1b[2J\\x0d\\x09\\x7f"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"C:\\Users\\p\xc3\xa9", "C:\\Users\\p\xc3\xa9"},  // backslashes and UTF-8 as they are
    };
    for (const Case& c : cases) EXPECT_EQ(printable_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace korvid::host

#include <gtest/gtest.h>

#include "render/display_list/display_list.h"
#include "tests/support/render/ta_builder.h"

namespace korvid::render {
namespace {

using test::TaBuilder;

TEST(DisplayListParser, FiveVerticesMakeOneStrip) {
    TaBuilder ta;
    ta.polygon({});
    ta.strip({{.x = 0}, {.x = 1}, {.x = 2}, {.x = 3}, {.x = 4}});
    ta.end_of_list();
    DisplayList list;
    list.parse(ta.words.data(), ta.words.size());
    ASSERT_EQ(list.lists[list_opaque].size(), 1u);
    EXPECT_EQ(list.lists[list_opaque][0].count, 5u);
}

}  // namespace
}  // namespace korvid::render

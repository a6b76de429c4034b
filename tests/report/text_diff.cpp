/*
 * Splits both texts into lines, tabulates the longest common subsequence from their ends, then
 * walks the table from the start to write the diff in order.
 */
#include "tests/report/text_diff.h"

#include <algorithm>
#include <vector>

#include "tests/report/report_fixture.h"

std::string diff_lines(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = split_lines(expected);
    const std::vector<std::string> b = split_lines(actual);
    // Longest common subsequence of lines; report texts are small enough for the full table.
    std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Row a.size() and column b.size() stay 0 and serve as the base.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            lcs[i][j] =
                a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    std::string out;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out += "  " + a[i++] + "\n";
            ++j;
        } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
            // Ties take the actual line first, so \"x\" replaced by \"y\" gives \"+ y\" before \"-
            // x\".
            out += "+ " + b[j++] + "\n";
        } else {
            out += "- " + a[i++] + "\n";
        }
    }
    return out;
}

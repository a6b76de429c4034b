// Whole reports against their baselines in tests/report/golden/. After a deliberate change of
// the report, run the test with KORVID_REBASELINE=1 to rewrite the baselines, then review them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/report/report_fixture.h"
#include "tests/report/text_diff.h"

namespace {

bool rebaselining() {
    const char* value = std::getenv("KORVID_REBASELINE");
    // Unset, empty and any value starting with 0 mean off, so KORVID_REBASELINE=0 still compares.
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// Compares the report with its baseline, or writes the baseline when rebaselining. It has to
// return void, since ASSERT_TRUE and GTEST_SKIP return from it; they leave this function and not
// the calling test, so callers make it their last step.
void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(KORVID_SOURCE_DIR) + "/tests/report/golden/" + name;
    if (rebaselining()) {
        // Binary mode, here and when reading, keeps line breaks from being translated, so the
        // comparison is of the exact bytes.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        GTEST_SKIP() << "re-baselined " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing baseline " << path << " (KORVID_REBASELINE=1 writes it)";
    std::ostringstream expected;
    expected << in.rdbuf();
    if (expected.str() != actual) {
        ADD_FAILURE() << "the report differs from " << path
                      << " (- baseline, + now; KORVID_REBASELINE=1 re-baselines):\n"
                      << diff_lines(expected.str(), actual);
    }
}

TEST(ReportGolden, EveryCounterSet) {
    ReportFixture f;
    f.fill_counters();
    expect_golden("report_full.txt",
                  f.report("frame limit", 4.0, {3456789012, CpuTimeUnit::cycles}));
}

TEST(ReportGolden, FreshConsole) {
    ReportFixture f;
    expect_golden("report_fresh.txt", f.report("returned from the entry function", 0.25, {}));
}

// Logs filled in another order and a second console give the same text byte for byte.
TEST(ReportGolden, SameRunSameText) {
    ReportFixture a;
    a.fill_counters();
    ReportFixture b;
    b.fill_counters();
    // The logs from fill_counters are emptied and refilled with the same records in another order,
    // the repeated target now split by another one. untranslated_calls stays as it is, because the
    // report shows it in call order.
    b.system.untranslated_targets = {};
    b.system.memory.faults = {};
    b.system.untranslated_targets.record(0x8C300000, 4, false);
    b.system.untranslated_targets.record(b.link_address + 0x200, 4, false);
    b.system.untranslated_targets.record(0x8C004000, 4, false);
    b.system.untranslated_targets.record(b.link_address + 0x200, 4, false);
    b.system.memory.faults.record(0x005F7000, 2, true);
    b.system.memory.faults.record(0xA0600000, 4, false);
    b.system.memory.faults.record(0x005F7000, 2, true);
    const std::string first = a.report("frame limit", 4.0, {1, CpuTimeUnit::cycles});
    // Asking the same console twice shows that building a report changes nothing that the next one
    // prints.
    EXPECT_EQ(first, a.report("frame limit", 4.0, {1, CpuTimeUnit::cycles}));
    EXPECT_EQ(first, b.report("frame limit", 4.0, {1, CpuTimeUnit::cycles}))
        << diff_lines(first, b.report("frame limit", 4.0, {1, CpuTimeUnit::cycles}));
}

}  // namespace

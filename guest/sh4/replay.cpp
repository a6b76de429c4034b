/*
 * Stores and hands back one unowned, unsynchronised pointer to a replay harness.
 */
#include "guest/sh4/replay.h"

namespace korvid::sh4 {
namespace {
ReplayHarness* installed = nullptr;
}  // namespace

ReplayHarness::ReplayHarness(GuestContext& c, Memory& m) : ctx(c), mem(m) {}

ReplayHarness::~ReplayHarness() = default;

void set_replay_harness(ReplayHarness* harness) {
    // The harness replaced here is not deleted; passing null uninstalls it.
    installed = harness;
}

ReplayHarness* replay_harness() {
    return installed;
}

}  // namespace korvid::sh4

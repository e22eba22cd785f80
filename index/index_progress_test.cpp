#include "index/index_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TickRun {
  uint32_t start;
  std::vector<std::pair<unsigned, unsigned>> calls;  // (interval, how many calls)
  unsigned barSteps, messagePasses;
  uint32_t countAfter;
};

TEST(MainProgressTickTest, OneSharedCounterDrivesBarAndMessages) {
  const TickRun runs[] = {
      // The very first call steps the bar: 0 is a multiple of every interval.
      {0, {{1000, 1}}, 1, 0, 1},
      {0, {{10, 25}}, 3, 0, 25},
      // Messages follow the shared count alone (the 1000th and 2000th call);
      // the second loop's bar steps where the shared count meets its interval.
      {0, {{10000, 999}, {25, 1001}}, 1 + 40, 2, 2000},
      {0, {{1, 3}, {2, 3}}, 3 + 1, 0, 6},
      // The count wraps to 0, which lets messages through; the next call
      // then steps the bar.
      {0xFFFFFFFFu, {{10, 2}}, 1, 1, 1},
      {0, {{0, 2}}, 2, 0, 2},
  };
  for (const TickRun& r : runs) {
    unsigned bar = 0, messages = 0;
    MainProgressTick tick([&] { ++bar; }, [&] { ++messages; }, r.start);
    IndexProgressCallback = std::ref(tick);
    for (auto [interval, n] : r.calls) {
      for (unsigned i = 0; i < n; ++i) StepMainProgress(interval);
    }
    IndexProgressCallback = nullptr;
    EXPECT_EQ(bar, r.barSteps) << r.start << " " << r.calls.size();
    EXPECT_EQ(messages, r.messagePasses);
    EXPECT_EQ(tick.count(), r.countAfter);
  }
}

}  // namespace

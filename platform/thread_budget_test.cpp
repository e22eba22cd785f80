#include "platform/thread_budget.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The first `most` cores of the test's own affinity.
cpu_set_t FirstAllowed(unsigned most, unsigned& taken) {
  cpu_set_t allowed, first;
  CPU_ZERO(&allowed);
  CPU_ZERO(&first);
  taken = 0;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return first;
  for (int c = 0; c < CPU_SETSIZE && taken < most; ++c) {
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &first);
      ++taken;
    }
  }
  return first;
}

// Each case in a process of its own (the budget is read once a process),
// pinned as `taskset` would pin it.
TEST(ThreadBudgetTest, OneThreadACoreOfTheAffinity) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (unsigned pinned : {1u, 2u, 64u}) {
    SCOPED_TRACE(pinned);
    unsigned cores = 0;
    const cpu_set_t set = FirstAllowed(pinned, cores);
    ASSERT_GT(cores, 0u);
    EXPECT_EXIT(
        {
          if (::sched_setaffinity(0, sizeof set, &set) != 0) std::_Exit(3);
          const bool ok = platform::UsableCores() == cores && platform::ThreadBudget() == std::min(cores, 8u) &&
                          platform::ThreadBudget(3) == std::min(cores, 3u) && platform::ThreadBudget(0) == 1;
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// The cap holds on any machine, not only on one with more cores than it:
// the budget for a given affinity, from one core to more than a machine
// here has.
TEST(ThreadBudgetTest, AtMostEightThreadsWhateverTheCores) {
  const struct {
    unsigned cores, budget;
  } cases[] = {{0, 1}, {1, 1}, {4, 4}, {8, 8}, {9, 8}, {15, 8}, {64, 8}, {1024, 8}};
  for (const auto& c : cases) EXPECT_EQ(platform::ThreadBudgetFor(c.cores), c.budget) << c.cores << " cores";
  // A task's own cap, below or above the default one.
  EXPECT_EQ(platform::ThreadBudgetFor(64, 3), 3u);
  EXPECT_EQ(platform::ThreadBudgetFor(2, 3), 2u);
  EXPECT_EQ(platform::ThreadBudgetFor(64, 16), 16u);
  EXPECT_EQ(platform::ThreadBudgetFor(64, 0), 1u);
}

}  // namespace

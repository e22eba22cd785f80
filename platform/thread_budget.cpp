#include "platform/thread_budget.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

namespace {

unsigned AffinityCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  // No mask to be had (or one wider than the set holds): the machine's.
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace

unsigned UsableCores() {
  static const unsigned cores = AffinityCores();
  return cores;
}

unsigned ThreadBudget(unsigned most) { return ThreadBudgetFor(UsableCores(), most); }

unsigned ThreadBudgetFor(unsigned cores, unsigned most) { return std::clamp(cores, 1u, std::max(most, 1u)); }

}  // namespace platform

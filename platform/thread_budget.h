// How many threads the engine's parallel work starts: one a core the
// process may run on. The cores are those of its affinity (taskset, a
// container's cpuset), not every core the machine has, so that work pinned
// to four cores of fifteen starts four threads, not fifteen.
#pragma once

namespace platform {

// The most threads the parallel work of one task starts.
inline constexpr unsigned kMostThreads = 8;

// The cores the process may run on, at least one; asked once, when first
// needed (the affinity is read then, each look costs a system call).
unsigned UsableCores();

// One thread a usable core, at least one and at most `most`.
unsigned ThreadBudget(unsigned most = kMostThreads);
// The same for a process that may run on `cores` cores: what ThreadBudget
// gives on a machine with that affinity (its tests ask for any).
unsigned ThreadBudgetFor(unsigned cores, unsigned most = kMostThreads);

}  // namespace platform

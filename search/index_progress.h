// The one progress hook of long index work. The engine's loops (the merge,
// the removal, the key expansion, the readers' index builds) call
// StepMainProgress with their interval once per unit of work; the manager
// sets IndexProgressCallback to its own tick (counter, bar, message pump),
// the viewer leaves it unset, and then a call costs one test.
#pragma once

#include <functional>

// Unset in the viewer; the manager installs its tick at start-up.
extern std::function<void(unsigned interval)> IndexProgressCallback;

// Forwards one tick to IndexProgressCallback when it is set.
inline void StepMainProgress(unsigned interval) {
  if (IndexProgressCallback) IndexProgressCallback(interval);
}

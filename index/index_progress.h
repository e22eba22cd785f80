// The one progress hook of long index work. The engine's loops (the merge,
// the removal, the key expansion, the readers' index builds) call
// StepMainProgress with their interval once per unit of work; the manager
// sets IndexProgressCallback to its own tick (a MainProgressTick wired to
// its bar and message pump), the viewer leaves it unset, and then a call
// costs one test.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

// Unset in the viewer; the manager installs its tick at start-up.
extern std::function<void(unsigned interval)> IndexProgressCallback;

// Set on a helper thread of the index work: its loops do not tick, since
// the hook drives the window and belongs to the thread that set it.
extern thread_local bool IndexProgressMuted;

// Forwards one tick to IndexProgressCallback when it is set.
inline void StepMainProgress(unsigned interval) {
  if (IndexProgressCallback && !IndexProgressMuted) IndexProgressCallback(interval);
}

// The manager's tick, free of any window code. One counter takes every call
// from every loop, is never reset and wraps at 2^32. A call steps the bar
// when the count before it is a multiple of the call site's interval, and
// lets pending window messages through when the count after it is a
// multiple of 1000, whatever the interval. The manager keeps one for the
// whole process and installs it with
//   IndexProgressCallback = std::ref(tick);
class MainProgressTick {
 public:
  MainProgressTick(std::function<void()> stepBar, std::function<void()> processMessages,
                   uint32_t startCount = 0)
      : stepBar_(std::move(stepBar)), processMessages_(std::move(processMessages)), count_(startCount) {}

  void operator()(unsigned interval) {
    const uint32_t old = count_++;
    // An interval of 0 has no multiples to wait for: every call steps.
    if ((interval == 0 || old % interval == 0) && stepBar_) stepBar_();
    if (count_ % 1000 == 0 && processMessages_) processMessages_();
  }

  uint32_t count() const { return count_; }

 private:
  std::function<void()> stepBar_;
  std::function<void()> processMessages_;
  uint32_t count_;
};

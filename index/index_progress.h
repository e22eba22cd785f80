// The one progress hook of long index work. The engine's loops (the merge,
// the removal, the key expansion, the readers' index builds) call
// StepMainProgress with their interval once per unit of work; the manager
// sets IndexProgressCallback to its own tick (a MainProgressTick wired to
// its bar and message pump), the viewer leaves it unset, and then a call
// costs one test.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Unset in the viewer; the manager installs its tick at start-up.
extern std::function<void(unsigned interval)> IndexProgressCallback;

// Ticks of work that runs on helper threads (the parallel merge): they are
// counted there and handed to IndexProgressCallback by the thread that
// waits for the work, since the manager's tick pumps window messages.
class ProgressRelay {
 public:
  // Counts one tick of the calling helper thread. Ticks are gathered on the
  // thread and handed over in runs (a merge ticks once per word; a lock per
  // word would make the helpers wait on each other).
  void Add(unsigned interval);
  // Hands over what the calling helper thread has gathered; called when
  // its work ends.
  void HandOver();
  // Calls IndexProgressCallback once for every tick handed over so far; on
  // the waiting thread only (through its own relay when it is a helper).
  void Forward();

 private:
  struct Count {
    unsigned interval;
    uint64_t calls;
  };
  std::mutex mutex_;
  std::vector<Count> pending_;
};

// The relay of the current thread's ticks; null on the thread that owns the
// hook. Set by the helper threads for their lifetime.
extern thread_local ProgressRelay* g_progressRelay;

// Forwards one tick to IndexProgressCallback when it is set.
inline void StepMainProgress(unsigned interval) {
  if (!IndexProgressCallback) return;
  if (g_progressRelay) {
    g_progressRelay->Add(interval);
  } else {
    IndexProgressCallback(interval);
  }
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

// Runs each job on a thread of its own (each index kind has files of its
// own, so kinds can be rewritten side by side) while the calling thread
// waits and hands their progress ticks on, so the manager's bar moves and
// its window answers. A job that cannot get a thread runs on the caller.
// Jobs must not throw.
void RunSideBySide(const std::vector<std::function<void()>>& jobs);

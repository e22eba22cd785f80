#include "index/index_progress.h"

std::function<void(unsigned interval)> IndexProgressCallback;

thread_local ProgressRelay* g_progressRelay = nullptr;

void ProgressRelay::Add(unsigned interval) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Count& c : pending_) {
    if (c.interval == interval) {
      ++c.calls;
      return;
    }
  }
  pending_.push_back(Count{interval, 1});
}

void ProgressRelay::Forward() {
  std::vector<Count> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(pending_);
  }
  if (!IndexProgressCallback) return;
  for (const Count& c : taken) {
    for (uint64_t i = 0; i < c.calls; ++i) IndexProgressCallback(c.interval);
  }
}

#include "index/index_progress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

std::function<void(unsigned interval)> IndexProgressCallback;

thread_local ProgressRelay* g_progressRelay = nullptr;

namespace {

// The ticks a helper thread has gathered and not handed over: a run of one
// interval. A run this long is handed over at once.
struct GatheredTicks {
  unsigned interval = 0;
  uint64_t calls = 0;
};
thread_local GatheredTicks t_gathered;
constexpr uint64_t kTicksPerHandOver = 256;

}  // namespace

void ProgressRelay::Add(unsigned interval) {
  GatheredTicks& g = t_gathered;
  if (g.calls != 0 && g.interval != interval) HandOver();
  g.interval = interval;
  if (++g.calls >= kTicksPerHandOver) HandOver();
}

void ProgressRelay::HandOver() {
  GatheredTicks& g = t_gathered;
  if (g.calls == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Count& c : pending_) {
    if (c.interval == g.interval) {
      c.calls += g.calls;
      g.calls = 0;
      return;
    }
  }
  pending_.push_back(Count{g.interval, g.calls});
  g.calls = 0;
}

void ProgressRelay::Forward() {
  std::vector<Count> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(pending_);
  }
  if (!IndexProgressCallback) return;
  // The waiting thread may itself be a helper of an outer run (a kind's
  // merge split in parts inside the parallel merge): its relay takes them.
  for (const Count& c : taken) {
    for (uint64_t i = 0; i < c.calls; ++i) StepMainProgress(c.interval);
  }
}

void RunSideBySide(const std::vector<std::function<void()>>& jobs) {
  if (jobs.size() == 1) {
    jobs[0]();
    return;
  }
  ProgressRelay relay;
  std::mutex m;
  std::condition_variable done;
  size_t running = 0;
  std::vector<std::thread> threads;
  for (const auto& job : jobs) {
    try {
      {
        std::lock_guard<std::mutex> lock(m);
        ++running;
      }
      threads.emplace_back([&, job] {
        g_progressRelay = &relay;
        job();
        relay.HandOver();
        std::lock_guard<std::mutex> lock(m);
        if (--running == 0) done.notify_one();
      });
    } catch (const std::system_error&) {
      {
        std::lock_guard<std::mutex> lock(m);
        --running;
      }
      job();  // no thread to be had: the caller does it
    }
  }
  {
    std::unique_lock<std::mutex> lock(m);
    while (!done.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; })) {
      lock.unlock();
      relay.Forward();
      lock.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  relay.Forward();
}

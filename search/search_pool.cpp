/*
 * Keeps workers asleep on a condition variable and wakes them for each run by raising a generation
 * number. A run publishes its task under the mutex, does share 0 on the calling thread, then waits
 * for the running count to reach zero. Destruction sets the stop flag and joins the workers.
 */
#include "search/search_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_budget.h"

struct SearchPool::State {
  std::mutex runMutex;  // one run at a time
  std::mutex m;
  std::condition_variable wake, done;
  const std::function<void(unsigned)>* task = nullptr;
  unsigned long generation = 0;
  unsigned running = 0;
  bool stop = false;
  std::vector<std::thread> threads;
};

SearchPool& SearchPool::Shared() {
  static SearchPool pool(platform::ThreadBudget());
  return pool;
}

SearchPool::SearchPool(unsigned participants) : participants_(std::max(participants, 1u)), state_(new State) {
  for (unsigned k = 1; k < participants_; ++k) {
    state_->threads.emplace_back([this, k] {
      State& s = *state_;
      // Starting at 0 lets a thread that first gets here after run 1 was published still take its
      // share.
      unsigned long seen = 0;
      for (;;) {
        const std::function<void(unsigned)>* task;
        {
          std::unique_lock<std::mutex> lock(s.m);
          s.wake.wait(lock, [&] { return s.stop || s.generation != seen; });
          if (s.stop) return;
          seen = s.generation;
          task = s.task;
        }
        (*task)(k);
        std::lock_guard<std::mutex> lock(s.m);
        if (--s.running == 0) s.done.notify_one();
      }
    });
  }
}

SearchPool::~SearchPool() {
  {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->threads) t.join();
  delete state_;
}

void SearchPool::RunOnAll(const std::function<void(unsigned)>& task) {
  State& s = *state_;
  // Held until the run ends, so a task must not call RunOnAll on the same pool.
  std::lock_guard<std::mutex> run(s.runMutex);
  if (participants_ > 1) {
    std::lock_guard<std::mutex> lock(s.m);
    s.task = &task;
    // With 4 participants this is 3; the worker that brings it to 0 wakes the caller.
    s.running = participants_ - 1;
    ++s.generation;
  }
  s.wake.notify_all();
  task(0);
  if (participants_ > 1) {
    std::unique_lock<std::mutex> lock(s.m);
    s.done.wait(lock, [&] { return s.running == 0; });
    s.task = nullptr;
  }
}

#include "platform/later_work.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Never destroyed: the thread may still be waiting on it while the process
// ends, so it must outlive every static destructor.
struct LaterWork {
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<std::function<void()>> jobs;
  bool running = false;  // a job is being run
  bool started = false;

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !jobs.empty(); });
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      running = true;
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes here, outside the lock
      lock.lock();
      running = false;
      if (jobs.empty()) idle.notify_all();
    }
  }
};

LaterWork& Work() {
  static LaterWork* work = new LaterWork;
  return *work;
}

std::atomic<bool> g_at_once{false};

}  // namespace

void SetLaterWorkAtOnce(bool atOnce) { g_at_once.store(atOnce); }

void RunLater(std::function<void()> job) {
  if (g_at_once.load(std::memory_order_relaxed)) {
    WaitForLaterWork();  // the order given holds
    job();
    return;
  }
  LaterWork& w = Work();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.started) {
      try {
        std::thread([&w] { w.Loop(); }).detach();
        w.started = true;
      } catch (const std::system_error&) {
      }
    }
    if (w.started) {
      try {
        w.jobs.push_back(std::move(job));
        w.wake.notify_one();
        return;
      } catch (const std::bad_alloc&) {
      }
    }
  }
  job();  // no thread, or no room in the queue: done here
}

void CloseLater(int fd) {
  if (fd < 0) return;
  RunLater([fd] { ::close(fd); });
}

void WaitForLaterWork() {
  LaterWork& w = Work();
  std::unique_lock<std::mutex> lock(w.mutex);
  w.idle.wait(lock, [&] { return w.jobs.empty() && !w.running; });
}

HeldFiles::~HeldFiles() {
  for (int fd : fds_) CloseLater(fd);
}

void HeldFiles::Hold(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  try {
    fds_.push_back(fd);
  } catch (...) {
    ::close(fd);
  }
}

}  // namespace platform

// Tells that something in a folder changed without a system call per
// question: a thread of its own waits on the kernel's change notices for
// the folder (inotify) and counts them. A reader that keeps maps of files in
// the folder compares the count with the one it saw last, and looks at the
// files again only when it moved.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace platform {

class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches the folder (dropping an earlier watch) for files created,
  // written, renamed in or out, or removed. False when the folder cannot be
  // watched; the watch is then not active.
  bool Start(const std::string& folder);
  void Stop();

  // True while the count can be trusted: the watch started and has lost
  // nothing (its folder still exists and no notice was dropped). A caller
  // must look at the files itself whenever it is false.
  bool active() const { return active_.load(std::memory_order_acquire); }
  // Grows by at least one after every change seen.
  uint64_t changes() const { return changes_.load(std::memory_order_acquire); }

 private:
  void Run();

  int notify_ = -1;   // the inotify instance
  int wake_[2] = {-1, -1};  // a pipe that ends the thread
  std::thread thread_;
  std::atomic<bool> active_{false};
  std::atomic<uint64_t> changes_{0};
};

}  // namespace platform

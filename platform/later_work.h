// Clean-up that nobody has to wait for, done on a helper thread of the
// process: dropping the last descriptor of a file that was just replaced
// (the file system frees its blocks then, about a millisecond per 3 MB on
// ext4), freeing big buffers. The caller's work goes on meanwhile.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Runs the job later on the process's clean-up thread, jobs one after
// another in the order given. When no thread can be had, it runs at once.
// A job must not throw; whatever is still queued when the process ends is
// never run (the system then closes the descriptors and frees the memory
// itself).
void RunLater(std::function<void()> job);

// From now on (until set back) RunLater runs each job at once on the
// caller's thread, after the jobs already queued: for a process that wants
// what an operation leaves behind done before the operation returns (the
// fuzz targets, whose memory must be given back within the input that took
// it, and which would otherwise pay a thread's wake-up per job).
void SetLaterWorkAtOnce(bool atOnce);

// Closes the descriptor later (RunLater).
void CloseLater(int fd);

// Waits until every job given so far has run.
void WaitForLaterWork();

// Files kept open while the object lives, closed later (CloseLater) when it
// goes. A file about to be replaced (renamed over) and held meanwhile loses
// only its name in the rename; its blocks are freed when it is closed.
class HeldFiles {
 public:
  HeldFiles() = default;
  ~HeldFiles();
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

  // Opens the file for reading and keeps it; a file that cannot be opened
  // (none there, a link, no descriptors left) is not held.
  void Hold(const std::string& path);

 private:
  std::vector<int> fds_;
};

}  // namespace platform

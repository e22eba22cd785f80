#include "platform/folder_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Every way a file of the folder can come, go or change.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

FolderWatch::~FolderWatch() { Stop(); }

bool FolderWatch::Start(const std::string& folder) {
  Stop();
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ < 0) return false;
  if (::inotify_add_watch(notify_, folder.c_str(), kWatchedEvents | IN_ONLYDIR) < 0 ||
      ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    Stop();
    return false;
  }
  active_.store(true, std::memory_order_release);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void FolderWatch::Stop() {
  if (thread_.joinable()) {
    const char one = 1;
    while (::write(wake_[1], &one, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  active_.store(false, std::memory_order_release);
  CloseFd(notify_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void FolderWatch::Run() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{notify_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;
    const ssize_t n = ::read(notify_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    bool lost = false;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // A dropped notice, or the folder itself gone or moved: the count
      // no longer covers every change.
      if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) lost = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    changes_.fetch_add(1, std::memory_order_acq_rel);
    if (lost) break;
  }
  // From here on nothing is watched: the callers look for themselves.
  active_.store(false, std::memory_order_release);
}

}  // namespace platform

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/later_work.h"

namespace platform {

std::function<bool(uint64_t)> g_atomic_write_fault;
namespace {
std::atomic<uint64_t> g_write_count{0};
std::atomic<uint64_t> g_temp_serial{0};
std::atomic<int> g_early_syncs{0};  // queued, not yet started
std::atomic<bool> g_durable{true};
}  // namespace

void SetDurableCommits(bool durable) { g_durable = durable; }
bool DurableCommits() { return g_durable; }

AtomicFile::AtomicFile(std::string target_path) : target_path_(std::move(target_path)) {}

AtomicFile::AtomicFile(std::string target_path, std::string temp_suffix)
    : target_path_(std::move(target_path)), temp_suffix_(std::move(temp_suffix)) {}

AtomicFile::AtomicFile(std::string target_path, Temp temp)
    : target_path_(std::move(target_path)), temp_name_(std::move(temp.path)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open() {
  Discard();
  // A target that is a symbolic link (a user's dictionary kept elsewhere)
  // is replaced where the link points, so the link itself survives.
  struct stat st;
  if (temp_name_.empty() && ::lstat(target_path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target_path_.c_str(), nullptr)) {
      target_path_ = real;
      std::free(real);
    }
  }
  // A file replaced keeps who may read and write it (a user's dictionary
  // kept 0600 stays so); a new one gets the usual mode. The temporary is
  // made with those bits, which the umask can only narrow, and then given
  // them exactly.
  const bool replacing = ::lstat(target_path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t mode = replacing ? (st.st_mode & 0777) : 0644;
  // Same folder as the target, so the rename stays on one file system.
  // Readable too, so that a file made in parts can move bytes inside it.
  int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
  if (!temp_name_.empty() || !temp_suffix_.empty()) {
    temp_path_ = temp_name_.empty() ? target_path_ + temp_suffix_ : temp_name_;
    // A leftover of the name (a file, a link) goes; the new file is made
    // afresh, so no link is ever followed.
    flags |= O_EXCL | O_NOFOLLOW;
    fd_ = ::open(temp_path_.c_str(), flags, mode);
    if (fd_ < 0 && errno == EEXIST && ::unlink(temp_path_.c_str()) == 0) fd_ = ::open(temp_path_.c_str(), flags, mode);
  } else {
    // Made in place: every file written (an index kind's, a media file)
    // names one.
    char suffix[48];
    const int n = std::snprintf(suffix, sizeof suffix, ".tmp%ld_%llu", static_cast<long>(::getpid()),
                                static_cast<unsigned long long>(g_temp_serial.fetch_add(1)));
    temp_path_.reserve(target_path_.size() + static_cast<size_t>(n));
    temp_path_.assign(target_path_).append(suffix, static_cast<size_t>(n));
    fd_ = ::open(temp_path_.c_str(), flags, mode);
  }
  if (fd_ < 0) {
    temp_path_.clear();
    return ok_ = false;
  }
  // Where the file system keeps no modes this may fail: the file is then no
  // more open than the creation mode made it.
  if (replacing) (void)::fchmod(fd_, mode);
  buffered_ = 0;
  written_ = 0;
  started_ = 0;
  return ok_ = true;
}

namespace {

// The size of the C library's own buffer for a file, which this one replaces.
constexpr size_t kWriteBuffer = 4096;

// Writes all n bytes at the file's position; false on an error.
bool WriteFully(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool AtomicFile::FlushBuffer() {
  if (buffered_ == 0) return true;
  const bool good = WriteFully(fd_, buffer_.get(), buffered_);
  buffered_ = 0;
  return good;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (!ok_ || fd_ < 0) return ok_ = false;
  if (g_atomic_write_fault && g_atomic_write_fault(g_write_count.fetch_add(1))) return ok_ = false;
  if (size > kWriteBuffer - buffered_) {
    if (!FlushBuffer()) return ok_ = false;
  }
  if (size >= kWriteBuffer) {
    if (!WriteFully(fd_, data, size)) return ok_ = false;
  } else if (size > 0) {
    if (!buffer_) buffer_.reset(new uint8_t[kWriteBuffer]);
    std::memcpy(buffer_.get() + buffered_, data, size);
    buffered_ += size;
  }
  written_ += size;
  return true;
}

bool AtomicFile::WriteUnbuffered(const void* data, size_t size) {
  if (!ok_ || fd_ < 0) return ok_ = false;
  if (g_atomic_write_fault && g_atomic_write_fault(g_write_count.fetch_add(1))) return ok_ = false;
  if (!FlushBuffer() || !WriteFully(fd_, data, size)) return ok_ = false;
  written_ += size;
  return true;
}

bool AtomicFile::WriteU16LE(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return Write(b, 2);
}
bool AtomicFile::WriteU32LE(uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
  return Write(b, 4);
}
bool AtomicFile::WriteU64LE(uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
  return Write(b, 8);
}

bool AtomicFile::Finish() {
  if (fd_ < 0) return false;
  bool good = FlushBuffer() && (!g_durable || ::fsync(fd_) == 0);
  good = ::close(fd_) == 0 && good;
  fd_ = -1;
  return good;
}

bool CommitFiles(std::span<AtomicFile* const> files);

bool AtomicFile::Commit() {
  AtomicFile* const self = this;
  return CommitFiles(std::span(&self, 1));
}

FileIdentity AtomicFile::Identity() {
  if (!ok_ || fd_ < 0) return FileIdentity{};
  if (!FlushBuffer()) {
    ok_ = false;
    return FileIdentity{};
  }
  struct ::stat st;
  return ::fstat(fd_, &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

void AtomicFile::StartWriteback(uint64_t offset, uint64_t length) {
  if (!ok_ || fd_ < 0 || !g_durable) return;
  const int fd = fd_;
  ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
  // A sync makes the disk flush its cache, which takes time in step with
  // the bytes written since the last flush (about half a millisecond a
  // megabyte on a virtual disk), even when they were written out long ago.
  // A sync of the file every few megabytes on the clean-up thread, while
  // the writer goes on, leaves the sync of Commit only the tail.
  constexpr uint64_t kEarlySyncBytes = uint64_t(4) << 20;
  const uint64_t before = started_.fetch_add(length);
  if (before / kEarlySyncBytes == (before + length) / kEarlySyncBytes) return;
  // One flush covers every file of the disk: while one waits to run, no
  // other is queued (so a slow disk cannot pile up descriptors).
  if (g_early_syncs.fetch_add(1) > 0) {
    g_early_syncs.fetch_sub(1);
    return;
  }
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    g_early_syncs.fetch_sub(1);
    return;
  }
  RunLater([copy] {
    g_early_syncs.fetch_sub(1);
    ::fdatasync(copy);
    ::close(copy);
  });
}

bool AtomicFile::WriteAt(const void* data, size_t size, uint64_t offset) {
  if (fd_ < 0) return false;
  if (g_atomic_write_fault && g_atomic_write_fault(g_write_count.fetch_add(1))) return false;
  const int fd = fd_;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t w = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
  return true;
}

bool AtomicFile::Truncate(uint64_t size) {
  return fd_ >= 0 && FlushBuffer() && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffered_ = 0;
  ok_ = false;
  if (!temp_path_.empty()) {
    if (::unlink(temp_path_.c_str()) != 0 && errno != ENOENT) return false;
    temp_path_.clear();
  }
  return true;
}

bool FinishSideBySide(std::span<AtomicFile* const> files) {
  // The temporaries are finished side by side: each sync waits for its own
  // file's writes and for a commit of the file system's journal, and syncs
  // that run together share those waits. What each gave is noted on the
  // stack for the few files of one commit (every file written commits).
  char few[8] = {};
  std::vector<char> many;
  if (files.size() > sizeof few) many.assign(files.size(), 0);
  char* const finished = many.empty() ? few : many.data();
  auto finish = [&](size_t i) { finished[i] = files[i]->ok_ && files[i]->Finish(); };
  std::vector<std::thread> helpers;
  const bool sideBySide = g_durable;  // without syncs there is no wait to share
  if (sideBySide) helpers.reserve(files.size());
  for (size_t i = 1; i < files.size(); ++i) {
    if (!sideBySide) {
      finish(i);
      continue;
    }
    try {
      helpers.emplace_back(finish, i);
    } catch (const std::system_error&) {
      finish(i);  // no thread to be had
    }
  }
  if (!files.empty()) finish(0);
  for (std::thread& t : helpers) t.join();
  bool good = true;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!finished[i]) good = false;
  }
  if (!good) {
    for (AtomicFile* f : files) f->Discard();
    return false;
  }
  return true;
}

bool FinishAll(const std::vector<AtomicFile*>& files) {
  if (!FinishSideBySide(files)) return false;
  for (AtomicFile* f : files) {
    f->temp_path_.clear();
    f->ok_ = false;
  }
  return true;
}

bool CommitFiles(std::span<AtomicFile* const> files) {
  if (!FinishSideBySide(files)) return false;
  for (AtomicFile* f : files) {
    if (::rename(f->temp_path_.c_str(), f->target_path_.c_str()) != 0) {
      // Files renamed before this one are already in place; the rest stay old.
      for (AtomicFile* g : files) g->Discard();
      return false;
    }
    f->temp_path_.clear();
    f->ok_ = false;
  }
  return true;
}

bool CommitAll(const std::vector<AtomicFile*>& files) { return CommitFiles(files); }

bool SyncFolder(const std::string& folder) {
  if (!g_durable) return true;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool good = ::fsync(fd) == 0;
  ::close(fd);
  return good;
}

bool CreateUnsyncedFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
  AtomicFile f(path);
  return f.Open() && f.Write(content) && f.Commit();
}

int OpenRegularFile(const std::string& path, struct ::stat* st) {
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadFully(int fd, void* buf, uint64_t size) {
  char* p = static_cast<char*>(buf);
  uint64_t done = 0;
  while (done < size) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - done, 1u << 30));
    const ssize_t n = ::read(fd, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the file shrank under us
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  struct ::stat st;
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) return false;
  try {
    out.resize(static_cast<size_t>(st.st_size));
  } catch (const std::exception&) {
    ::close(fd);
    return false;
  }
  const bool good = ReadFully(fd, out.data(), out.size());
  ::close(fd);
  if (!good) out.clear();
  return good;
}

}  // namespace platform

/*
 * Opens regular files for reading and fetches their bytes by position, keeping with each
 * descriptor the identity its open saw. Open tries the exact path through OpenExact and turns to
 * resolution by letter case only when a name is missing. The whole-file reads meet in ReadAllOf,
 * which takes the expected size from its caller and reads through ReadAt. KeptFile::Get must come
 * before its bounded reads, since they rely on the size it recorded. The functions outside the
 * classes either use a short-lived File or just stat the path.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/path.h"

namespace platform {

FileIdentity IdentityOf(const struct ::stat& st) {
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileIdentity FileIdentityOf(const std::string& path) {
  struct ::stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileIdentity{};
  return IdentityOf(st);
}

File::~File() { Close(); }

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    // The source is left with -1, so its destructor cannot close the descriptor that now belongs
    // here.
    fd_ = std::exchange(other.fd_, -1);
    identity_ = std::exchange(other.identity_, FileIdentity{});
  }
  return *this;
}

bool File::OpenExact(const std::string& path) {
  Close();
  if (path.empty()) return false;
  // O_NONBLOCK: a pipe opens at once (and is then refused) instead of waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct ::stat st;
  // The check is on the descriptor, so it judges the very file opened even if the path is renamed
  // meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  identity_ = IdentityOf(st);
  return true;
}

bool File::Open(const std::string& path) {
  // A file found missing a moment ago: one look at its folder instead of a
  // failed open and a walk of the resolution.
  if (KnownMissing(path)) {
    Close();
    errno = ENOENT;
    return false;
  }
  if (OpenExact(path)) return true;
  // Other errors, such as a refused permission, end here: another spelling is sought only for a
  // missing name or a parent that is no folder.
  if (errno != ENOENT && errno != ENOTDIR) return false;
  std::optional<std::string> found = ResolveMissingPath(path);
  return found && *found != path && OpenExact(*found);
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  identity_ = FileIdentity{};
}

int64_t File::Size() const {
  struct ::stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

size_t File::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    const uint64_t at = offset + done;
    if (at > static_cast<uint64_t>(INT64_MAX)) break;
    // One pread may return less than asked, so the loop goes on from done; a 3 GiB request takes
    // at least three calls.
    const size_t chunk = std::min<size_t>(n - done, size_t{1} << 30);
    const ssize_t got = ::pread(fd_, p + done, chunk, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool File::ReadExactAt(uint64_t offset, void* buffer, size_t n) const {
  return ReadAt(offset, buffer, n) == n;
}

bool File::ReadAll(std::string& out, uint64_t maxSize) const { return ReadAllOf(Size(), out, maxSize); }

// A file grown since size was taken yields its first size bytes; one that shrank fails the exact
// read. Each false return leaves out empty.
bool File::ReadAllOf(int64_t size, std::string& out, uint64_t maxSize) const {
  out.clear();
  if (size < 0 || static_cast<uint64_t>(size) > maxSize) return false;
  try {
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  if (!ReadExactAt(0, out.data(), out.size())) {
    out.clear();
    return false;
  }
  return true;
}

const File& KeptFile::Get(const std::string& path, bool exact) {
  struct ::stat st;
  if (file_.IsOpen()) {
    const bool there = ::stat(path.c_str(), &st) == 0;
    const FileIdentity now = there ? IdentityOf(st) : FileIdentity{};
    // Comparing inodes is sound because the open descriptor keeps its inode from being reused. A
    // path found only by letter case fails the stat above and is resolved anew on each use.
    if (there && now.device == file_.device() && now.inode == file_.inode()) {
      size_ = now.size;  // the same file: its size now
      return file_;
    }
    file_.Close();
    if (!there && exact) return file_;  // nothing there to open
  } else if (exact && ::stat(path.c_str(), &st) != 0) {
    // A reader looks again and again for a file that may come: while none
    // is there, a look at the name costs less than an open that fails.
    return file_;
  }
  const bool opened = exact ? file_.OpenExact(path) : file_.Open(path);
  if (opened) {
    size_ = file_.SizeWhenOpened();
  } else {
    file_.Close();
  }
  return file_;
}

bool KeptFile::ReadAllWhenGot(std::string& out, uint64_t maxSize) const {
  return file_.ReadAllOf(SizeWhenGot(), out, maxSize);
}

size_t KeptFile::ReadUpToAt(uint64_t at, void* buffer, size_t most) const {
  const int64_t size = SizeWhenGot();
  if (size < 0 || at >= static_cast<uint64_t>(size)) return 0;
  // The check above keeps the subtraction from wrapping: with size 6, at 2 and most 16, four bytes
  // are asked for.
  return file_.ReadAt(at, buffer, static_cast<size_t>(std::min<uint64_t>(most, static_cast<uint64_t>(size) - at)));
}

bool ReadFile(const std::string& path, std::string& out, uint64_t maxSize) {
  out.clear();
  File f;
  // Read at once: the size the open saw is the size now.
  return f.Open(path) && f.ReadAllOf(f.SizeWhenOpened(), out, maxSize);
}

std::optional<uint64_t> RegularFileSize(const std::string& path) {
  const FileIdentity file = FileIdentityOf(path);
  // An empty file exists and gives 0, distinct from nothing.
  if (!file.exists()) return std::nullopt;
  return static_cast<uint64_t>(file.size);
}

bool IsRegularFileOrMissing(const std::string& path) {
  struct ::stat st;
  // ENOTDIR covers a path below a regular file, where nothing can exist; a dangling link gives
  // ENOENT.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  return S_ISREG(st.st_mode);
}

bool IsReadOnlyFile(const std::string& path) {
  struct ::stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool ReadFileStart(const std::string& path, size_t n, std::string& bytes, uint64_t& size) {
  bytes.clear();
  File f;
  if (!f.Open(path)) return false;
  const int64_t s = f.SizeWhenOpened();
  if (s < 0) return false;
  size = static_cast<uint64_t>(s);
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(n, size)));
  // Trims the buffer to what was really read, while size keeps the full length: n of 2 on a 7-byte
  // file gives two bytes and 7.
  bytes.resize(f.ReadAt(0, bytes.data(), bytes.size()));
  return true;
}

}  // namespace platform

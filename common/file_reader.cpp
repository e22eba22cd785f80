#include "common/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/path.h"

CFileReader::~CFileReader() { CFileReader::Close(); }

int64_t CFileReader::Tell() {
  if (stream_.fail()) return -1;
  return static_cast<int64_t>(stream_.tellg());
}

void CFileReader::Seek(int64_t position) {
  stream_.clear();
  if (position < 0) {
    stream_.setstate(std::ios::failbit);
    return;
  }
  stream_.seekg(static_cast<std::streamoff>(position), std::ios::beg);
}

void CFileReader::Read(void* buffer, int64_t length) {
  if (!buffer || length <= 0) return;
  char* out = static_cast<char*>(buffer);
  std::streamsize got = 0;
  try {
    if (stream_.good()) {
      stream_.read(out, static_cast<std::streamsize>(length));
      got = stream_.gcount();
    } else {
      // A failed or closed reader reads nothing and stays failed.
      stream_.setstate(std::ios::failbit);
    }
  } catch (...) {
    stream_.setstate(std::ios::failbit);
  }
  if (got < 0) got = 0;
  if (got < length) std::memset(out + got, 0, static_cast<size_t>(length - got));
}

void CFileReader::Open(const char* path) {
  if (stream_.is_open() || !path) {
    stream_.setstate(std::ios::failbit);
    return;
  }
  // An earlier failure survives a successful open; the next Seek clears it.
  const std::ios::iostate before = stream_.rdstate();
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) {
    // Installed dictionaries may name their files in another case.
    std::optional<std::string> resolved = platform::ResolvePath(path);
    if (resolved && *resolved != path) {
      stream_.clear();
      stream_.open(*resolved, std::ios::in | std::ios::binary);
    }
  }
  if (!stream_.is_open()) {
    stream_.setstate(std::ios::failbit);
    return;
  }
  stream_.setstate(before);
}

void CFileReader::Close() {
  if (!stream_.is_open()) return;
  stream_.close();  // sets failbit itself when closing fails
}

int64_t CFileReader::GetSize() {
  stream_.clear();
  const std::streampos here = stream_.tellg();
  stream_.seekg(0, std::ios::end);
  if (stream_.fail()) return -1;
  const std::streampos end = stream_.tellg();
  if (end < 0) {
    stream_.setstate(std::ios::failbit);
    return -1;
  }
  stream_.seekg(here);
  return static_cast<int64_t>(end);
}

// ---------------------------------------------------------------------------

CClosingFileReader::~CClosingFileReader() = default;

int64_t CClosingFileReader::Tell() { return position_; }

void CClosingFileReader::Seek(int64_t position) { position_ = position; }

void CClosingFileReader::Open(const char* path) {
  // A copy first: path may point into path_ itself.
  std::string copy = path ? path : "";
  path_.swap(copy);
  resolved_path_.clear();
  // A new path has not been measured yet.
  size_ = -1;
}

void CClosingFileReader::Close() {
  position_ = 0;
  size_ = -1;
  path_.clear();
  resolved_path_.clear();
}

int CClosingFileReader::OpenStoredPath() {
  if (path_.empty()) return -1;
  if (!resolved_path_.empty()) {
    int fd = ::open(resolved_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    resolved_path_.clear();
  }
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  // Not there by its exact name: look for it in another case, and remember
  // where it was so that the next reads cost one open again.
  std::optional<std::string> resolved = platform::ResolvePath(path_);
  if (!resolved) return -1;
  fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) resolved_path_ = *resolved;
  return fd;
}

void CClosingFileReader::Read(void* buffer, int64_t length) {
  if (length <= 0) return;
  char* out = static_cast<char*>(buffer);
  int64_t got = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const bool in_range = position_ >= 0 && position_ <= kMax - length;
  if (out && in_range) {
    int fd = OpenStoredPath();
    if (fd >= 0) {
      while (got < length) {
        ssize_t n = ::pread(fd, out + got, static_cast<size_t>(length - got), static_cast<off_t>(position_ + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
      }
      ::close(fd);
    }
  }
  if (out && got < length) std::memset(out + got, 0, static_cast<size_t>(length - got));
  // The requested length, also when fewer bytes were there.
  position_ = position_ <= kMax - length ? position_ + length : kMax;
}

int64_t CClosingFileReader::GetSize() {
  if (size_ >= 0) return size_;
  size_ = 0;
  int fd = OpenStoredPath();
  if (fd < 0) return size_;
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end >= 0) size_ = static_cast<int64_t>(end);
  ::close(fd);
  return size_;
}

#include "common/file_reader.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/path.h"

CFileReader::~CFileReader() { CFileReader::Close(); }

int64_t CFileReader::Tell() {
  if (failed_ || !file_.IsOpen()) return -1;
  return position_;
}

void CFileReader::Seek(int64_t position) {
  failed_ = false;
  if (position < 0 || !file_.IsOpen()) {
    failed_ = true;
    return;
  }
  position_ = position;
}

void CFileReader::Read(void* buffer, int64_t length) {
  if (!buffer || length <= 0) return;
  char* out = static_cast<char*>(buffer);
  size_t got = 0;
  if (!failed_ && file_.IsOpen()) {
    got = file_.ReadAt(static_cast<uint64_t>(position_), out, static_cast<size_t>(length));
    position_ += static_cast<int64_t>(got);
  }
  // A failed or closed reader reads nothing and stays failed; so does a
  // read that reached the end early.
  if (got < static_cast<size_t>(length)) {
    failed_ = true;
    std::memset(out + got, 0, static_cast<size_t>(length) - got);
  }
}

void CFileReader::Open(const char* path) {
  if (file_.IsOpen() || !path) {
    failed_ = true;
    return;
  }
  // Installed dictionaries may name their files in another case; File finds
  // them. An earlier failure survives a successful open; the next Seek
  // clears it.
  if (!file_.Open(path)) {
    failed_ = true;
    return;
  }
  position_ = 0;
}

void CFileReader::Close() { file_.Close(); }

int64_t CFileReader::GetSize() {
  failed_ = false;
  const int64_t size = file_.Size();
  if (size < 0) failed_ = true;
  return size;
}

// ---------------------------------------------------------------------------

CClosingFileReader::~CClosingFileReader() = default;

int64_t CClosingFileReader::Tell() { return position_; }

void CClosingFileReader::Seek(int64_t position) { position_ = position; }

void CClosingFileReader::Open(const char* path) {
  // A copy first: path may point into path_ itself.
  std::string copy = path ? path : "";
  file_.Close();
  path_.swap(copy);
  // A new path has not been measured yet.
  size_ = -1;
}

void CClosingFileReader::Close() {
  file_.Close();
  position_ = 0;
  size_ = -1;
  path_.clear();
}

bool CClosingFileReader::OpenStoredPath() {
  if (file_.IsOpen()) return true;
  if (path_.empty()) return false;
  if (file_.OpenExact(path_)) return true;
  if (errno != ENOENT && errno != ENOTDIR) return false;
  // Not there by its exact name: look for it in another case.
  std::optional<std::string> resolved = platform::ResolvePath(path_);
  return resolved && *resolved != path_ && file_.OpenExact(*resolved);
}

void CClosingFileReader::Read(void* buffer, int64_t length) {
  if (length <= 0) return;
  char* out = static_cast<char*>(buffer);
  size_t got = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const bool in_range = position_ >= 0 && position_ <= kMax - length;
  if (out && in_range && OpenStoredPath()) {
    got = file_.ReadAt(static_cast<uint64_t>(position_), out, static_cast<size_t>(length));
  }
  if (out && got < static_cast<size_t>(length)) {
    std::memset(out + got, 0, static_cast<size_t>(length) - got);
  }
  // The requested length, also when fewer bytes were there.
  position_ = position_ <= kMax - length ? position_ + length : kMax;
}

int64_t CClosingFileReader::GetSize() {
  if (size_ >= 0) return size_;
  size_ = 0;
  if (!OpenStoredPath()) return size_;
  if (const int64_t size = file_.Size(); size > 0) size_ = size;
  return size_;
}

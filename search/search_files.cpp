#include "search/search_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "search/hit_order.h"
#include "index/index_files.h"

namespace {

FileIdentity FromStat(const struct stat& s) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(s.st_dev);
  id.inode = static_cast<uint64_t>(s.st_ino);
  id.size = static_cast<int64_t>(s.st_size);
  id.mtimeNs = static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
  return id;
}

}  // namespace

FileIdentity FileIdentity::Of(const std::string& path) {
  struct stat s;
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return FileIdentity{};
  return FromStat(s);
}

FileIdentity FileIdentity::OfDescriptor(int fd) {
  struct stat s;
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) return FileIdentity{};
  return FromStat(s);
}

IndexFileHandle::~IndexFileHandle() { Close(); }

void IndexFileHandle::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  identity_ = FileIdentity{};
  size_ = 0;
}

bool IndexFileHandle::Open(const std::string& path, const FileIdentity& current) {
  if (!current.exists()) {
    Close();
    return false;
  }
  if (fd_ >= 0 && identity_ == current) return true;
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  // The identity of what was opened, which may already be newer than what
  // the caller saw; the next search compares against it.
  identity_ = FileIdentity::OfDescriptor(fd_);
  if (!identity_.exists()) {
    Close();
    return false;
  }
  size_ = static_cast<uint64_t>(identity_.size);
  return true;
}

bool IndexFileHandle::ReadAt(uint64_t offset, void* data, size_t n) const {
  if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

std::optional<ByteView> EntryListReader::Get(uint64_t offset, size_t n) {
  if (offset >= start_ && n <= length_ && offset - start_ <= length_ - n)
    return ByteView(buffer_.data() + (offset - start_), n);
  if (offset > file_.size() || n > file_.size() - offset) return std::nullopt;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, nextRead_), file_.size() - offset));
  if (buffer_.size() < want) buffer_.resize(want);
  if (!file_.ReadAt(offset, buffer_.data(), want)) {
    length_ = 0;
    return std::nullopt;
  }
  start_ = offset;
  length_ = want;
  nextRead_ = std::min<size_t>(nextRead_ * 2, 1 << 20);
  return ByteView(buffer_.data(), n);
}

void UnitsToWide(ByteView units, std::u16string& out) {
  const size_t n = units.size() / 2;
  out.resize(n);
  if (n == 0) return;
  const uint8_t* p = units.data();
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), p, 2 * n);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  }
}

BlockWalker::BlockWalker(const uint8_t* block)
    : cursor_(ByteView(block, kWordListBlockSize)), left_(cursor_.U16LE()) {}

bool BlockWalker::Next(std::u16string& word, uint64_t& offset) {
  if (left_ == 0 || damaged_) return false;
  // Record: u16 length L (at most the longest index word), L code units,
  // u64 offset of the entry list; all of it inside the block.
  const uint16_t length = cursor_.U16LE();
  const ByteView units = length <= kMaxIndexWordLength ? cursor_.Bytes(2u * length) : ByteView();
  offset = cursor_.U64LE();
  if (cursor_.bad() || length > kMaxIndexWordLength) {
    damaged_ = true;
    return false;
  }
  UnitsToWide(units, word);
  --left_;
  return true;
}

bool ParseFirstWordTable(const std::string& bytes, std::vector<std::u16string>& rows) {
  ByteCursor cursor{ByteView(std::string_view(bytes))};
  std::u16string row;
  while (!cursor.AtEnd()) {
    // Row: u16 length n, then n code units; the file ends after a row.
    const uint16_t n = cursor.U16LE();
    const ByteView units = cursor.Bytes(2u * n);
    if (cursor.bad()) return false;
    UnitsToWide(units, row);
    rows.push_back(row);
  }
  return true;
}

bool RebuildFirstWordTable(const std::string& wordListPath, std::vector<std::u16string>& rows) {
  IndexFileHandle file;
  if (!file.Open(wordListPath, FileIdentity::Of(wordListPath))) return false;
  constexpr size_t kChunkBlocks = 64;
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunkBlocks * kWordListBlockSize]);
  const uint64_t blocks = file.size() / kWordListBlockSize;
  std::u16string word;
  uint64_t offset = 0;
  for (uint64_t b = 0; b < blocks; b += kChunkBlocks) {
    const uint64_t n = std::min<uint64_t>(kChunkBlocks, blocks - b);
    if (!file.ReadAt(b * kWordListBlockSize, chunk.get(), n * kWordListBlockSize)) return true;
    for (uint64_t i = 0; i < n; ++i) {
      BlockWalker walker(chunk.get() + i * kWordListBlockSize);
      if (!walker.Next(word, offset)) return true;
      rows.push_back(word);
    }
  }
  return true;
}

bool StrictlyIncreasing(const std::vector<std::u16string>& rows) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (!WStringLess(rows[i - 1], rows[i])) return false;
  return true;
}

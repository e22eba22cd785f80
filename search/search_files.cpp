#include "search/search_files.h"

#include <sys/stat.h>

#include <algorithm>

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

FileIdentity FileIdentity::OfFile(const platform::File& file) {
  struct stat s;
  if (!file.IsOpen() || ::fstat(file.fd(), &s) != 0 || !S_ISREG(s.st_mode)) return FileIdentity{};
  return FromStat(s);
}

IndexFileHandle::~IndexFileHandle() { Close(); }

void IndexFileHandle::Close() {
  file_.Close();
  identity_ = FileIdentity{};
  size_ = 0;
}

bool IndexFileHandle::Open(const std::string& path, const FileIdentity& current) {
  if (!current.exists()) {
    Close();
    return false;
  }
  if (file_.IsOpen() && identity_ == current) return true;
  Close();
  if (!file_.OpenExact(path)) return false;
  // The identity of what was opened, which may already be newer than what
  // the caller saw; the next search compares against it.
  identity_ = FileIdentity::OfFile(file_);
  if (!identity_.exists()) {
    Close();
    return false;
  }
  size_ = static_cast<uint64_t>(identity_.size);
  return true;
}

bool IndexFileHandle::ReadAt(uint64_t offset, void* data, size_t n) const {
  if (!file_.IsOpen() || offset > size_ || n > size_ - offset) return false;
  return file_.ReadExactAt(offset, data, n);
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

bool ParseFirstWordTable(const std::string& bytes, std::vector<std::u16string>& rows) {
  ByteCursor cursor{ByteView(std::string_view(bytes))};
  std::u16string row;
  while (!cursor.AtEnd()) {
    // Row: u16 length n, then n code units; the file ends after a row.
    const uint16_t n = cursor.U16LE();
    const ByteView units = cursor.Bytes(2u * n);
    if (cursor.bad()) return false;
    units.CopyUnitsLE(row);
    rows.push_back(row);
  }
  return true;
}

bool RebuildFirstWordTable(const std::string& wordListPath, std::vector<std::u16string>& rows) {
  IndexFileHandle file;
  if (!file.Open(wordListPath, FileIdentity::Of(wordListPath))) return false;
  WordListBlockScan scan;
  std::u16string scratch;
  if (file.size() < kWordListBlockSize) return true;
  scan.ForEach(file.file(), file.size(), 0, file.size() / kWordListBlockSize - 1, [&](uint64_t, ByteView bytes) {
    const std::optional<WordListBlock> block = WordListBlock::Decode(bytes);
    if (!block) return false;
    rows.emplace_back(block->First().Word(scratch));
    return true;
  });
  return true;
}

bool StrictlyIncreasing(const std::vector<std::u16string>& rows) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (!WStringLess(rows[i - 1], rows[i])) return false;
  return true;
}

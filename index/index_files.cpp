#include "index/index_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <streambuf>
#include <system_error>

#include "common/byte_view.h"
#include "platform/atomic_file.h"
#include "index/index_progress.h"

std::function<bool(int step)> g_index_commit_interrupt;

namespace {

constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline void PutUnits(uint8_t* p, std::u16string_view s) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(p, s.data(), s.size() * 2);
  } else {
    for (char16_t c : s) {
      PutU16(p, c);
      p += 2;
    }
  }
}

// Used on a big-endian host only.
[[maybe_unused]] inline void GetUnits(const uint8_t* p, size_t n, std::u16string& out) {
  out.resize(n);
  if constexpr (kLittleEndianHost) {
    std::memcpy(out.data(), p, n * 2);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = GetU16(p + 2 * i);
  }
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Makes renames and new names in the folder durable before the next step.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

const char* const kTempSuffixes[3] = {"_TEMP_EL_", "_TEMP_WL_", "_TEMP_WLT_"};
const char* const kFinalSuffixes[3] = {"_el", "_wl", "_wlt"};
const char* const kMarkerSuffix = "_COMMIT_";

// Removes what an abandoned rewrite left: the temporary files and the
// platform's own temporaries of them and of the marker.
void RemoveTemporaries(const std::string& folder, char kind) {
  std::string tempPrefix = std::string(1, kind) + "_TEMP_";
  std::string markerTempPrefix = std::string(1, kind) + kMarkerSuffix + ".";
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(tempPrefix, 0) == 0 || name.rfind(markerTempPrefix, 0) == 0) {
      std::error_code rm;
      std::filesystem::remove(it->path(), rm);
    }
  }
}

// Moves every temporary that still exists over its final name, then drops
// the marker. Each temporary is complete (it got its name by an atomic
// rename before the marker was written), so finishing is always right.
bool FinishPendingRenames(const std::string& folder, char kind) {
  for (int i = 0; i < 3; ++i) {
    std::string temp = IndexFilePath(folder, kind, kTempSuffixes[i]);
    if (!Exists(temp)) continue;
    if (::rename(temp.c_str(), IndexFilePath(folder, kind, kFinalSuffixes[i]).c_str()) != 0) return false;
  }
  SyncFolder(folder);
  return ::unlink(IndexFilePath(folder, kind, kMarkerSuffix).c_str()) == 0 || errno == ENOENT;
}

// Creates the commit marker. Only its name matters (its text is for a
// person looking at the folder), so the file itself is not synced: the
// folder sync after it makes the name durable.
bool CreateMarker(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  static const char kText[] = "commit\n";
  const bool written = ::write(fd, kText, sizeof kText - 1) == ssize_t(sizeof kText - 1);
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// An ostream target without a buffer of its own: every write goes straight
// into the IndexFileOutput's big buffer.
class OutputStreamBuf : public std::streambuf {
 public:
  explicit OutputStreamBuf(IndexFileOutput& out) : out_(out) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out_.Append(s, static_cast<size_t>(n));
    return out_.good() ? n : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    out_.Append(&ch, 1);
    return out_.good() ? c : traits_type::eof();
  }

 private:
  IndexFileOutput& out_;
};

}  // namespace

void AppendIndexFileName(std::string& path, char kind, const char* suffix) {
  path.push_back('/');
  path.push_back(kind);
  path.append(suffix);
}

std::string IndexFilePath(const std::string& indexFolder, char kind, const char* suffix) {
  std::string path = indexFolder;
  AppendIndexFileName(path, kind, suffix);
  return path;
}

bool IndexCommitPending(const std::string& indexFolder, char kind) {
  return Exists(IndexFilePath(indexFolder, kind, kMarkerSuffix));
}

bool RecoverIndexFiles(const std::string& indexFolder, char kind) {
  if (IndexCommitPending(indexFolder, kind)) {
    if (!FinishPendingRenames(indexFolder, kind)) return false;
  }
  RemoveTemporaries(indexFolder, kind);
  return true;
}

// ---- CWordListWriter ----

CWordListWriter::CWordListWriter(std::ostream& wordList, std::ostream& table)
    : wordList_(wordList), table_(table) {}

CWordListWriter::~CWordListWriter() { FlushBlock(); }

bool CWordListWriter::AddWord(std::u16string_view word, uint64_t offset) {
  const size_t length = word.size();
  if (length > kMaxIndexWordLength) return false;
  const uint32_t record = static_cast<uint32_t>(2 * length + 10);
  // The end mark must still fit after the record.
  if (used_ + record >= kWordListBlockSize) FlushBlock();
  uint8_t* p = block_ + used_;
  PutU16(p, static_cast<uint16_t>(length));
  PutUnits(p + 2, word);
  PutU64(p + 2 + 2 * length, offset);
  used_ += record;
  ++count_;
  return true;
}

void CWordListWriter::FlushBlock() {
  if (count_ == 0) return;
  PutU16(block_, static_cast<uint16_t>(count_));
  PutU16(block_ + used_, kWordListEndMark);
  std::memset(block_ + used_ + 2, 0, kWordListBlockSize - used_ - 2);
  // The first-word record is the block's first record without its offset.
  const uint16_t firstLength = GetU16(block_ + 2);
  table_.write(reinterpret_cast<const char*>(block_ + 2), 2 + 2 * std::streamsize(firstLength));
  wordList_.write(reinterpret_cast<const char*>(block_), kWordListBlockSize);
  if (IndexProgressCallback) {
    for (uint32_t i = 0; i < firstLength + count_; ++i) StepMainProgress(1000);
  }
  used_ = 2;
  count_ = 0;
  ++blocks_;
}

// ---- CWordListReader ----

// The block is allocated as code units, so that a word can be viewed in
// place; the bytes are filled and checked through unsigned char access.
CWordListReader::CWordListReader(std::istream& in)
    : in_(in), block_(reinterpret_cast<uint8_t*>(new char16_t[kWordListBlockSize / 2])) {
  ReadBlock();
}

CWordListReader::~CWordListReader() { delete[] reinterpret_cast<char16_t*>(block_); }

bool CWordListReader::ReadBlock() {
  valid_ = false;
  if (!in_.good()) return false;
  in_.read(reinterpret_cast<char*>(block_), kWordListBlockSize);
  const std::streamsize got = in_.gcount();
  if (got != std::streamsize(kWordListBlockSize)) {
    if (got > 0) damaged_ = true;  // a block cut short, not the clean end
    in_.setstate(std::ios::failbit);
    return false;
  }
  if (!CheckBlock()) {
    damaged_ = true;
    in_.setstate(std::ios::failbit);
    return false;
  }
  valid_ = true;
  cursor_ = 2;
  return true;
}

bool CWordListReader::CheckBlock() {
  ByteCursor c(ByteView(block_, kWordListBlockSize));
  // Word count: at least 1 (no block is empty), and it must agree with the
  // records before the end mark, since the search relies on it.
  const uint16_t n = c.U16LE();
  if (n == 0 || n == kWordListEndMark) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // Word length in code units: at most 2000, and the record (length,
    // units, u64 offset) plus the end mark must fit inside the block.
    const uint16_t length = c.U16LE();
    if (c.bad() || length > kMaxIndexWordLength) return false;
    c.Skip(2 * uint64_t(length) + 8);
    if (c.bad() || c.pos() > kWordListBlockSize - 2) return false;
  }
  return c.U16LE() == kWordListEndMark && !c.bad();
}

bool CWordListReader::ReadWord(std::u16string& word, uint64_t& offset) {
  std::u16string_view view;
  if (!ReadWordView(view, offset)) {
    word.clear();
    return false;
  }
  word.assign(view);
  return true;
}

bool CWordListReader::ReadWordView(std::u16string_view& word, uint64_t& offset) {
  word = {};
  if (!valid_) return false;
  // The block was checked: every record and the end mark lie inside it.
  uint16_t length = GetU16(block_ + cursor_);
  if (length == kWordListEndMark) {
    if (!ReadBlock()) return false;
    length = GetU16(block_ + cursor_);
  }
  cursor_ += 2;
  // cursor_ is even: every field before the units is a whole number of units.
  if constexpr (kLittleEndianHost) {
    word = std::u16string_view(reinterpret_cast<const char16_t*>(block_ + cursor_), length);
  } else {
    GetUnits(block_ + cursor_, length, decoded_);
    word = decoded_;
  }
  cursor_ += 2 * length;
  offset = 0;
  for (int i = 7; i >= 0; --i) offset = (offset << 8) | block_[cursor_ + i];
  cursor_ += 8;
  return true;
}

// ---- IndexFileOutput ----

IndexFileOutput::IndexFileOutput(platform::AtomicFile& file)
    : file_(file), buffer_(kCapacity) {}

IndexFileOutput::~IndexFileOutput() {
  if (syncFd_ >= 0) ::close(syncFd_);
}

bool IndexFileOutput::Flush() {
  if (used_ > 0) {
    if (good_ && !file_.Write(buffer_.data(), used_)) good_ = false;
    StartWriteback(flushed_, used_);
    flushed_ += used_;
    used_ = 0;
  }
  return good_;
}

void IndexFileOutput::StartWriteback(uint64_t offset, uint64_t length) {
  // The commit syncs every file; starting the disk writes of each big chunk
  // now lets them run while the merge goes on, so the sync waits less.
  if (syncFd_ == -2) {
    syncFd_ = file_.temp_path().empty() ? -1 : ::open(file_.temp_path().c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (syncFd_ >= 0 && good_) {
    ::sync_file_range(syncFd_, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
  }
}

void IndexFileOutput::AppendSlow(const void* data, size_t n) {
  Flush();
  if (n <= kCapacity) {
    std::memcpy(buffer_.data(), data, n);
    used_ = n;
    return;
  }
  if (good_ && !file_.Write(data, n)) good_ = false;
  StartWriteback(flushed_, n);
  flushed_ += n;
}

// ---- IndexRewrite ----

struct IndexRewrite::Impl {
  Impl(const std::string& f, char k)
      : folder(f),
        kind(k),
        elFile(IndexFilePath(f, k, kTempSuffixes[0])),
        wlFile(IndexFilePath(f, k, kTempSuffixes[1])),
        wltFile(IndexFilePath(f, k, kTempSuffixes[2])),
        el(elFile),
        wl(wlFile),
        wlt(wltFile),
        wlBuf(wl),
        wltBuf(wlt),
        wlStream(&wlBuf),
        wltStream(&wltBuf) {}

  std::string folder;
  char kind;
  platform::AtomicFile elFile, wlFile, wltFile;
  IndexFileOutput el, wl, wlt;
  OutputStreamBuf wlBuf, wltBuf;
  std::ostream wlStream, wltStream;
  bool opened = false;
  bool installed = false;  // the temporaries carry their _TEMP_ names
};

IndexRewrite::IndexRewrite(const std::string& indexFolder, char kind)
    : impl_(std::make_unique<Impl>(indexFolder, kind)) {}

IndexRewrite::~IndexRewrite() {
  // An uncommitted rewrite must leave nothing behind (a commit that stopped
  // after its marker leaves the temporaries for RecoverIndexFiles).
  if (impl_->installed && !IndexCommitPending(impl_->folder, impl_->kind)) {
    for (const char* suffix : kTempSuffixes) ::unlink(IndexFilePath(impl_->folder, impl_->kind, suffix).c_str());
  }
}

bool IndexRewrite::Open() {
  impl_->opened = impl_->elFile.Open() && impl_->wlFile.Open() && impl_->wltFile.Open();
  return impl_->opened;
}

IndexFileOutput& IndexRewrite::entryLists() { return impl_->el; }
std::ostream& IndexRewrite::wordList() { return impl_->wlStream; }
std::ostream& IndexRewrite::table() { return impl_->wltStream; }

bool IndexRewrite::good() const {
  return impl_->opened && impl_->el.good() && impl_->wl.good() && impl_->wlt.good() &&
         impl_->wlStream.good() && impl_->wltStream.good();
}

bool IndexRewrite::Commit() {
  Impl& m = *impl_;
  m.el.Flush();
  m.wl.Flush();
  m.wlt.Flush();
  if (!good()) return false;
  // Every temporary complete and synced under its _TEMP_ name, or none.
  if (!platform::CommitAll({&m.elFile, &m.wlFile, &m.wltFile})) return false;
  m.installed = true;
  SyncFolder(m.folder);
  if (g_index_commit_interrupt && g_index_commit_interrupt(0)) return false;
  if (!CreateMarker(IndexFilePath(m.folder, m.kind, kMarkerSuffix))) {
    return false;  // no marker: the destructor deletes the temporaries
  }
  SyncFolder(m.folder);  // the marker's name is durable from here on
  if (g_index_commit_interrupt && g_index_commit_interrupt(1)) return false;
  for (int i = 0; i < 3; ++i) {
    std::string temp = IndexFilePath(m.folder, m.kind, kTempSuffixes[i]);
    std::string final = IndexFilePath(m.folder, m.kind, kFinalSuffixes[i]);
    if (::rename(temp.c_str(), final.c_str()) != 0) {
      if (i == 0) {
        // Nothing replaced yet: give the rewrite up and keep the old files.
        ::unlink(IndexFilePath(m.folder, m.kind, kMarkerSuffix).c_str());
        return false;
      }
      // Some files are new already: only finishing keeps the kind consistent.
      return FinishPendingRenames(m.folder, m.kind);
    }
    if (g_index_commit_interrupt && g_index_commit_interrupt(2 + i)) return false;
  }
  return FinishPendingRenames(m.folder, m.kind);
}

#include "index/index_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <streambuf>
#include <system_error>
#include <thread>
#include <vector>

#include "common/byte_view.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/later_work.h"
#include "platform/scratch_file.h"
#include "index/index_keys.h"
#include "index/index_progress.h"
#include "index/word_grams.h"
#include "platform/mapped_file.h"
#include "platform/path.h"
#include "platform/thread_budget.h"

std::function<bool(int step)> g_index_commit_interrupt;
bool g_index_word_grams_on = true;

namespace {

// In the order of the renames: the entry lists first, the table last.
// The positions file (full text only) or the gram table (forward and
// keyword only) comes last, when there is one.
constexpr size_t kFileCount = IndexKindListing::kFileCount;
constexpr size_t kPositionsFile = IndexKindListing::kPositions, kGramsFile = IndexKindListing::kGrams;
const char* const kTempSuffixes[kFileCount] = {kTempEntryListSuffix, kTempWordListSuffix, kTempTableSuffix,
                                               kTempPositionsSuffix, kTempWordGramsSuffix};
const char* const kFinalSuffixes[kFileCount] = {kEntryListSuffix, kWordListSuffix, kFirstWordTableSuffix,
                                                kPositionsSuffix, kWordGramsSuffix};
const char* const kMarkerSuffix = kCommitMarkerSuffix;

// The names of a kind in a listing of the index folder.
struct KindNames {
  // What an abandoned rewrite left: the temporary files and the platform's
  // own temporaries of them and of the marker.
  std::vector<std::string> temporaries;
  bool marker = false;
  unsigned finals = 0;  // bit i: kFinalSuffixes[i]
};

// Lists the folder's names of the kind; false when it cannot be listed.
bool ListKind(const std::string& folder, char kind, KindNames& out) {
  out = KindNames();
  const std::string tempPrefix = std::string(1, kind) + "_TEMP_";
  const std::string markerName = std::string(1, kind) + kMarkerSuffix;
  const std::string markerTempPrefix = markerName + ".";
  platform::FolderListing listing(folder);
  if (!listing.ok()) return false;
  for (std::string_view name; listing.Next(name);) {
    if (name.empty() || name[0] != kind) continue;
    if (name.starts_with(tempPrefix) || name.starts_with(markerTempPrefix)) {
      out.temporaries.emplace_back(name);
    } else if (name == markerName) {
      out.marker = true;
    } else {
      for (size_t i = 0; i < kFileCount; ++i) {
        if (name.substr(1) == kFinalSuffixes[i]) out.finals |= 1u << i;
      }
    }
  }
  return true;
}

// Drops the marker of a commit whose renames are all done.
// The folder syncs of a commit only make its names durable sooner: a
// folder the file system will not sync leaves them as durable as it keeps
// them, and recovery reads whatever a crash left, so the commit goes on.
bool DropMarker(const std::string& folder, char kind) {
  (void)platform::SyncFolder(folder);
  return ::unlink(IndexFilePath(folder, kind, kMarkerSuffix).c_str()) == 0 || errno == ENOENT;
}

// Moves every temporary that still exists over its final name, then drops
// the marker. Each temporary is complete (written whole and synced before
// the marker was made; one left out was deleted before it), so finishing is
// always right.
bool FinishPendingRenames(const std::string& folder, char kind) {
  for (size_t i = 0; i < kFileCount; ++i) {
    std::string temp = IndexFilePath(folder, kind, kTempSuffixes[i]);
    if (!platform::PathExists(temp)) continue;
    if (::rename(temp.c_str(), IndexFilePath(folder, kind, kFinalSuffixes[i]).c_str()) != 0) return false;
  }
  return DropMarker(folder, kind);
}

// Creates the commit marker. Only its name matters (its text is for a
// person looking at the folder), so the file itself is not synced: the
// folder sync after it makes the name durable.
bool CreateMarker(const std::string& path) { return platform::CreateUnsyncedFile(path, "commit\n"); }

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
  // Made at its whole length and filled in place: a run and a search
  // set-up make dozens of these paths.
  const size_t folder = indexFolder.size(), tail = std::strlen(suffix);
  std::string path(folder + 2 + tail, '/');
  std::memcpy(path.data(), indexFolder.data(), folder);
  path[folder + 1] = kind;
  std::memcpy(path.data() + folder + 2, suffix, tail);
  return path;
}

bool IndexCommitPending(const std::string& indexFolder, char kind) {
  return platform::PathExists(IndexFilePath(indexFolder, kind, kMarkerSuffix));
}

bool RecoverIndexFiles(const std::string& indexFolder, char kind, IndexKindListing* listing) {
  KindNames names;
  bool listed = ListKind(indexFolder, kind, names);
  // The marker is asked for by name, as readers ask (a name the listing
  // shows may not be a file).
  if ((!listed || names.marker) && IndexCommitPending(indexFolder, kind)) {
    if (!FinishPendingRenames(indexFolder, kind)) return false;
    if (listed) listed = ListKind(indexFolder, kind, names);  // the renames changed the names
  }
  if (!listed) return true;  // no folder: nothing to finish or remove
  // A file, or an empty folder of such a name (what std::filesystem::remove takes).
  for (const std::string& name : names.temporaries) std::remove((indexFolder + "/" + name).c_str());
  if (listing) listing->Shown(names.finals);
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
  ByteWriter out(block_ + used_, record);
  out.U16LE(static_cast<uint16_t>(length));
  out.UnitsLE(word);
  out.U64LE(offset);
  used_ += record;
  ++count_;
  return true;
}

void CWordListWriter::FlushBlock() {
  if (count_ == 0) return;
  StoreU16LE(block_, static_cast<uint16_t>(count_));
  ByteWriter tail(block_ + used_, kWordListBlockSize - used_);
  tail.U16LE(kWordListEndMark);
  tail.Zeros(kWordListBlockSize - used_ - 2);
  // The first-word record is the block's first record without its offset.
  const uint16_t firstLength = LoadU16LE(block_ + 2);
  table_.write(reinterpret_cast<const char*>(block_ + 2), 2 + 2 * std::streamsize(firstLength));
  wordList_.write(reinterpret_cast<const char*>(block_), kWordListBlockSize);
  if (feed_) feed_->Feed(blocks_, block_, 1);
  if (IndexProgressCallback) {
    for (uint32_t i = 0; i < firstLength + count_; ++i) StepMainProgress(1000);
  }
  used_ = 2;
  count_ = 0;
  ++blocks_;
}

// ---- CWordListReader ----

CWordListReader::CWordListReader(std::istream& in) : in_(in), buffer_(new char16_t[kWordListBlockSize / 2]) {
  ReadBlock();
}

CWordListReader::~CWordListReader() = default;

bool CWordListReader::ReadBlock() {
  block_.reset();
  cursor_.reset();
  if (!in_.good()) return false;
  char* bytes = reinterpret_cast<char*>(buffer_.get());
  in_.read(bytes, kWordListBlockSize);
  const std::streamsize got = in_.gcount();
  if (got != std::streamsize(kWordListBlockSize)) {
    if (got > 0) damaged_ = true;  // a block cut short, not the clean end
    in_.setstate(std::ios::failbit);
    return false;
  }
  block_ = WordListBlock::Decode(ByteView(bytes, kWordListBlockSize));
  if (!block_ || !block_->Check()) {
    damaged_ = true;
    in_.setstate(std::ios::failbit);
    return false;
  }
  cursor_.emplace(*block_);
  return true;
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
  if (!cursor_) return false;
  WordListRecord record;
  if (!cursor_->Next(record)) {
    if (!ReadBlock() || !cursor_->Next(record)) return false;
  }
  word = record.Word(decoded_);
  offset = record.offset;
  return true;
}

// ---- IndexFileOutput ----

IndexFileOutput::IndexFileOutput(platform::AtomicFile& file, size_t capacity)
    : file_(&file), capacity_(capacity) {}

IndexFileOutput::IndexFileOutput(platform::ScratchFile& scratch, size_t capacity)
    : scratch_(&scratch), capacity_(capacity) {}

IndexFileOutput::~IndexFileOutput() = default;

bool IndexFileOutput::Write(const void* data, size_t n) {
  // The buffer here is the file's only one.
  return file_ ? file_->WriteUnbuffered(data, n) : scratch_->Append(data, n);
}

bool IndexFileOutput::Contents(ByteView& out) const {
  if (wroteAround_ || flushes_ > 1 || (flushes_ == 1 && used_ > 0)) return false;
  out = ByteView(buffer_.get(), static_cast<size_t>(size()));
  return true;
}

bool IndexFileOutput::Flush() {
  if (used_ > 0) {
    ++flushes_;
    if (good_ && !Write(buffer_.get(), used_)) good_ = false;
    StartWriteback(flushed_, used_);
    flushed_ += used_;
    used_ = 0;
  }
  return good_;
}

void IndexFileOutput::StartWriteback(uint64_t offset, uint64_t length) {
  // The commit syncs every file; starting the disk writes of each big chunk
  // now lets them run while the merge goes on, so the sync waits less.
  if (good_ && file_) file_->StartWriteback(offset, length);
}

void IndexFileOutput::MakeRoom(size_t n) {
  if (n > capacity_ - used_) Flush();
  if (n <= allocated_ - used_) return;
  // Doubling from a page, so that the copies cost about what is written.
  constexpr size_t kFirstBytes = 4096;
  const size_t grown = std::min(capacity_, std::max({used_ + n, 2 * allocated_, kFirstBytes}));
  std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
  if (used_ > 0) std::memcpy(bigger.get(), buffer_.get(), used_);
  buffer_ = std::move(bigger);
  allocated_ = grown;
}

void IndexFileOutput::AppendSlow(const void* data, size_t n) {
  if (n <= capacity_) {
    MakeRoom(n);
    std::memcpy(buffer_.get() + used_, data, n);
    used_ += n;
    return;
  }
  Flush();
  wroteAround_ = true;
  if (good_ && !Write(data, n)) good_ = false;
  StartWriteback(flushed_, n);
  flushed_ += n;
}

// ---- IndexRewrite ----

struct IndexRewrite::Impl {
  Impl(const std::string& f, char k, const IndexKindListing& l)
      : folder(f),
        kind(k),
        listing(l),
        // Written under the temporaries' names themselves (the commit
        // renames them after its marker); a link of such a name is
        // replaced, not followed.
        elFile(IndexFilePath(f, k, kFinalSuffixes[0]), platform::AtomicFile::Temp{IndexFilePath(f, k, kTempSuffixes[0])}),
        wlFile(IndexFilePath(f, k, kFinalSuffixes[1]), platform::AtomicFile::Temp{IndexFilePath(f, k, kTempSuffixes[1])}),
        wltFile(IndexFilePath(f, k, kFinalSuffixes[2]), platform::AtomicFile::Temp{IndexFilePath(f, k, kTempSuffixes[2])}),
        // The word list goes out block by block, the table in small rows.
        el(elFile),
        wl(wlFile, size_t(256) << 10),
        wlt(wltFile, size_t(64) << 10),
        wlBuf(wl),
        wltBuf(wlt),
        wlStream(&wlBuf),
        wltStream(&wltBuf) {}

  std::string folder;
  char kind;
  IndexKindListing listing;  // the old files there
  platform::AtomicFile elFile, wlFile, wltFile;
  IndexFileOutput el, wl, wlt;
  OutputStreamBuf wlBuf, wltBuf;
  std::ostream wlStream, wltStream;
  std::unique_ptr<platform::AtomicFile> posFile, gramsFile;
  std::unique_ptr<IndexFileOutput> pos;
  PositionsFinish finishPositions;
  std::unique_ptr<WordGramFeed> gramFeed;
  // The gram table's file as the feed's helpers make it ahead, in zeros,
  // while the list is written (the feed calls one at a time, and not after
  // its Finish): writing the table over pages the file already has is
  // much quicker at the commit than making them then.
  uint64_t gramsAhead = 0;
  bool gramsAheadFailed = false;
  bool opened = false;
  bool installed = false;  // the temporaries carry their _TEMP_ names
  bool finished = false;   // ...and have their final names now, the marker gone

  // Creates the gram table's temporary; false when it cannot be.
  bool OpenGramsFile() {
    gramsFile = std::make_unique<platform::AtomicFile>(
        IndexFilePath(folder, kind, kWordGramsSuffix),
        platform::AtomicFile::Temp{IndexFilePath(folder, kind, kTempWordGramsSuffix)});
    if (gramsFile->Open()) return true;
    gramsFile.reset();
    return false;
  }

  // Lengthens it by `bytes` of zeros, ahead of the table; after a failure,
  // nothing more (the commit makes the file anew).
  void MakeGramsAhead(uint64_t bytes) {
    if (gramsAheadFailed) return;
    if (!gramsFile && !OpenGramsFile()) {
      gramsAheadFailed = true;
      return;
    }
    static const std::vector<uint8_t> zeros(size_t(256) << 10);
    while (bytes > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, zeros.size()));
      // Positional: the table is still written from the file's start.
      if (!gramsFile->WriteAt(zeros.data(), n, gramsAhead)) {
        gramsFile->Discard();
        gramsFile.reset();
        gramsAheadFailed = true;
        return;
      }
      gramsAhead += n;
      bytes -= n;
    }
  }
};

IndexRewrite::IndexRewrite(const std::string& indexFolder, char kind, const IndexKindListing& listing)
    : impl_(std::make_unique<Impl>(indexFolder, kind, listing)) {}

IndexRewrite::~IndexRewrite() {
  // An uncommitted rewrite must leave nothing behind (a commit that stopped
  // after its marker leaves the temporaries for RecoverIndexFiles).
  if (impl_->installed && !impl_->finished && !IndexCommitPending(impl_->folder, impl_->kind)) {
    for (const char* suffix : kTempSuffixes) ::unlink(IndexFilePath(impl_->folder, impl_->kind, suffix).c_str());
  }
}

bool IndexRewrite::OpenPositions(PositionsFinish finish) {
  Impl& m = *impl_;
  if (!m.opened) return false;
  m.posFile = std::make_unique<platform::AtomicFile>(
      IndexFilePath(m.folder, m.kind, kPositionsSuffix),
      platform::AtomicFile::Temp{IndexFilePath(m.folder, m.kind, kTempPositionsSuffix)});
  if (!m.posFile->Open()) {
    m.posFile.reset();
    return false;
  }
  m.pos = std::make_unique<IndexFileOutput>(*m.posFile, size_t(256) << 10);
  m.finishPositions = std::move(finish);
  return true;
}

IndexFileOutput* IndexRewrite::positions() { return impl_->pos.get(); }

bool IndexRewrite::Open() {
  Impl& m = *impl_;
  m.opened = m.elFile.Open() && m.wlFile.Open() && m.wltFile.Open();
  if (m.opened && KindHasWordGrams(m.kind) && g_index_word_grams_on) {
    m.gramFeed = std::make_unique<WordGramFeed>();
    m.gramFeed->OnRunHashed([&m](uint64_t bytes) { m.MakeGramsAhead(bytes); });
  }
  return m.opened;
}

WordGramFeed* IndexRewrite::wordGramFeed() { return impl_->gramFeed.get(); }

IndexFileOutput& IndexRewrite::entryLists() { return impl_->el; }
std::ostream& IndexRewrite::wordList() { return impl_->wlStream; }
std::ostream& IndexRewrite::table() { return impl_->wltStream; }

bool IndexRewrite::good() const {
  return impl_->opened && impl_->el.good() && impl_->wl.good() && impl_->wlt.good() &&
         impl_->wlStream.good() && impl_->wltStream.good();
}

namespace {

// Word lists from this size on have their gram table made on the index
// run's threads.
constexpr size_t kThreadedGramListBytes = size_t(1) << 20;

// The index run's threads for the gram table: one per usable core, at most
// eight.
void RunOnIndexThreads(const std::function<void(unsigned)>& task) {
  const unsigned n = platform::ThreadBudget();
  std::vector<std::function<void()>> jobs;
  for (unsigned k = 0; k < n; ++k) jobs.push_back([&task, k] { task(k); });
  RunSideBySide(jobs);
}

}  // namespace

bool IndexRewrite::WriteWordGrams(ByteView wordList, const platform::FileIdentity& wordListStamp) {
  Impl& m = *impl_;
  WordGramTable table;
  // A small list's table is made on this thread: starting the index threads
  // would cost more than the table itself.
  const GramTableRunner runner = wordList.size() < kThreadedGramListBytes
                                     ? GramTableRunner([](const std::function<void(unsigned)>& task) { task(0); })
                                     : GramTableRunner(RunOnIndexThreads);
  // What was made ahead past the table's end goes before the table's
  // bytes: once their disk writes start, the file's syncs would write it
  // out too.
  auto cutTo = [&m](uint64_t bytes) {
    if (m.gramsAhead <= bytes) return true;
    if (!m.gramsFile->Truncate(bytes)) return false;
    m.gramsAhead = bytes;
    return true;
  };
  // The grams the feed hashed while the list was written are taken, and
  // the table goes into the file made ahead part by part, by the threads
  // that make it; the feed's memory goes on the clean-up thread.
  bool written = false;
  std::atomic<bool> writeFailed{false};
  if (m.gramFeed) {
    m.gramFeed->Finish();
    if (m.gramsFile || m.OpenGramsFile()) {
      platform::AtomicFile& file = *m.gramsFile;
      WordGramFileOut out;
      out.size = [&](uint64_t bytes) {
        // A failed write may leave the file longer than a table made again.
        if (!cutTo(bytes)) return false;
        m.gramsAhead = bytes;
        return true;
      };
      out.writeAt = [&file, &writeFailed](const void* data, size_t n, uint64_t at) {
        if (!file.WriteAt(data, n, at)) {
          writeFailed = true;
          return false;
        }
        return true;
      };
      written = table.WriteFromFeed(wordList, runner, *m.gramFeed, wordListStamp, out);
      // The disk writes of the whole table started at once (piece by piece
      // they held up the threads that make it).
      if (written) file.StartWriteback(0, m.gramsAhead);
    }
    std::shared_ptr<WordGramFeed> held(std::move(m.gramFeed));
    platform::RunLater([held] {});
  }
  if (written) return true;
  // A file whose positional write failed is not to be committed.
  if (writeFailed) return false;
  if (!table.Build(wordList, runner, true)) return false;
  if (!m.gramsFile && !m.OpenGramsFile()) return false;
  if (!cutTo(table.fileBytes())) return false;
  IndexFileOutput out(*m.gramsFile);
  return table.Write(out, wordListStamp) && out.Flush();
}

bool IndexRewrite::Commit() {
  Impl& m = *impl_;
  m.el.Flush();
  m.wl.Flush();
  m.wlt.Flush();
  if (!good()) return false;
  // Each file with the place of its names in the suffix tables.
  // Room for every file at once: a commit of a few words makes few other
  // allocations.
  std::vector<std::pair<platform::AtomicFile*, size_t>> files;
  files.reserve(kFileCount);
  files.insert(files.end(), {{&m.elFile, 0}, {&m.wlFile, 1}, {&m.wltFile, 2}});
  if (m.pos) {
    // The positions file names the entry lists and word list it describes,
    // as they are now that they are complete.
    bool written = false;
    const platform::FileIdentity el = m.elFile.Identity();
    const platform::FileIdentity wl = el.exists() ? m.wlFile.Identity() : platform::FileIdentity{};
    if (wl.exists()) {
      if (m.finishPositions) m.finishPositions(el, wl);
      written = m.pos->Flush();
    }
    if (written) {
      files.push_back({m.posFile.get(), kPositionsFile});
    } else {
      m.posFile->Discard();  // the rewrite goes on without it
    }
  }
  // The gram table of partial match, made from the new word list as it is
  // now that it is complete, naming it; made on helper threads while the
  // other files are synced, and synced after them. Without one (a list no
  // table can be made of, or a failed write or sync) the rewrite goes on,
  // and the search makes the table itself.
  // A list written whole through its buffer is read there; a bigger one
  // is mapped.
  platform::FileIdentity wlFile;
  platform::MappedFile wlMap;
  ByteView wlBytes;
  auto listBytes = [&] {
    if (m.wl.Contents(wlBytes) && wlBytes.size() == static_cast<uint64_t>(wlFile.size)) return true;
    if (!wlMap.Map(m.wlFile.fd(), wlFile)) return false;
    wlBytes = ByteView(wlMap.data(), wlMap.size());
    return true;
  };
  std::thread gramsThread;
  bool gramsMade = false;
  if (KindHasWordGrams(m.kind) && g_index_word_grams_on && (wlFile = m.wlFile.Identity()).exists() && listBytes()) {
    auto make = [&m, this, &wlBytes, &wlFile, &gramsMade] {
      try {
        gramsMade = WriteWordGrams(wlBytes, wlFile);
      } catch (...) {
        gramsMade = false;
      }
      if (!gramsMade && m.gramsFile) m.gramsFile->Discard();
    };
    if (!platform::DurableCommits()) {
      make();  // no syncs to make it beside
    } else {
      try {
        gramsThread = std::thread(make);
      } catch (const std::system_error&) {
        make();  // no thread to be had
      }
    }
  } else {
    m.gramFeed.reset();  // its helpers stop making the file ahead
  }
  // Every temporary complete and synced under its _TEMP_ name, or none.
  std::vector<platform::AtomicFile*> all;
  all.reserve(files.size());
  for (const auto& f : files) all.push_back(f.first);
  const bool committed = platform::FinishAll(all);
  if (gramsThread.joinable()) gramsThread.join();
  if (!committed) {
    if (m.gramsFile) m.gramsFile->Discard();
    return false;
  }
  if (gramsMade && platform::FinishAll({m.gramsFile.get()})) files.push_back({m.gramsFile.get(), kGramsFile});
  m.installed = true;
  // A positions file or gram table left out must be gone from its
  // temporary name before the marker is made, or recovery would install
  // it (one that was finished is no longer the object's to delete).
  for (platform::AtomicFile* optional : {m.posFile.get(), m.gramsFile.get()}) {
    if (optional && !optional->Discard()) return false;
  }
  (void)platform::SyncFolder(m.folder);  // as in DropMarker
  if (g_index_commit_interrupt && g_index_commit_interrupt(0)) return false;
  if (!CreateMarker(IndexFilePath(m.folder, m.kind, kMarkerSuffix))) {
    return false;  // no marker: the destructor deletes the temporaries
  }
  (void)platform::SyncFolder(m.folder);  // the marker's name is durable from here on
  if (g_index_commit_interrupt && g_index_commit_interrupt(1)) return false;
  // An old positions file or gram table that no new one replaces no longer
  // describes the kind (it names the old files, so it would be passed over
  // all the same).
  for (size_t optional : {kPositionsFile, kGramsFile}) {
    if (m.listing.Shows(IndexKindListing::File(optional)) &&
        std::none_of(files.begin(), files.end(), [&](const auto& f) { return f.second == optional; })) {
      ::unlink(IndexFilePath(m.folder, m.kind, kFinalSuffixes[optional]).c_str());
    }
  }
  // The old files stay open through the renames: the rename then only drops
  // their names, and freeing their blocks (milliseconds per ten megabytes)
  // happens when the clean-up thread closes them, not while the caller waits.
  platform::HeldFiles old;
  for (size_t i = 0; i < kFileCount; ++i) {
    if (m.listing.Shows(IndexKindListing::File(i))) old.Hold(IndexFilePath(m.folder, m.kind, kFinalSuffixes[i]));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Each file's own names: its temporary <kind>_TEMP_..._ and the final name.
    const platform::AtomicFile& file = *files[i].first;
    if (::rename(file.temp_name().c_str(), file.target_path().c_str()) != 0) {
      if (i == 0) {
        // Nothing replaced yet: give the rewrite up and keep the old files.
        ::unlink(IndexFilePath(m.folder, m.kind, kMarkerSuffix).c_str());
        return false;
      }
      // Some files are new already: only finishing keeps the kind consistent.
      return FinishPendingRenames(m.folder, m.kind);
    }
    if (g_index_commit_interrupt && g_index_commit_interrupt(2 + static_cast<int>(i))) return false;
  }
  // Every new file has its final name: only the marker is left.
  m.finished = DropMarker(m.folder, m.kind);
  return m.finished;
}

bool IndexKeyFormIsCurrent(const std::string& indexFolder) {
  std::string text;
  if (!platform::ReadFile(indexFolder + "/" + kIndexKeyFormFile, text, 64)) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text == std::to_string(kIndexKeyForm);
}

bool WriteIndexKeyForm(const std::string& indexFolder) {
  return platform::WriteFileAtomically(indexFolder + "/" + kIndexKeyFormFile, std::to_string(kIndexKeyForm) + "\n");
}

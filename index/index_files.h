// The shared index files of one index kind (letter f, b, k or z) in the
// index folder of the preference folder:
//   <kind>_wl   word list: 4096-byte blocks, each a u16 word count, the word
//               records (u16 length L, L UTF-16 units, u64 offset of the
//               word's entry list), the end mark 0xFFFF and zero padding;
//               words strictly increasing by code units across the file,
//               none longer than 2000 units, no empty block.
//   <kind>_el   entry lists, back to back from offset 0 in word order: u32
//               pair count m, then m pairs (u32 dictionary id, u32 item id)
//               ascending and without repeats.
//   <kind>_wlt  first-word table: per block, u16 length and the units of its
//               first word; no count, no terminator.
// All integers and code units little-endian; no header, magic or version.
// The full-text kind may also have z_pos, a file of ours beside the three
// (full_text_positions.h), renamed last by the same commit from
// z_TEMP_POS_; a rewrite that writes none deletes the old one. So may the
// forward and keyword kinds have f_grm and k_grm, the gram table of their
// word list for partial match (word_grams.h), made by every commit from the
// new word list and renamed last from <kind>_TEMP_GRM_.
//
// A rewrite of a kind writes <kind>_TEMP_EL_, <kind>_TEMP_WL_ and
// <kind>_TEMP_WLT_ whole, then the commit marker <kind>_COMMIT_, then renames
// the three over the old files and deletes the marker. A marker found later
// means the new files are complete and only the renames are left to finish;
// temporary files without a marker are an abandoned rewrite. So a crash at
// any point leaves either all old or all new files once RecoverIndexFiles
// has run (AddToIndex and RemoveDictionaryFromIndex run it first).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "index/full_text_positions.h"
#include "index/word_list_block.h"
#include "platform/file.h"  // FileIdentity

// The suffixes of a kind's file names.
inline constexpr char kWordListSuffix[] = "_wl";
inline constexpr char kEntryListSuffix[] = "_el";
inline constexpr char kFirstWordTableSuffix[] = "_wlt";
inline constexpr char kTempEntryListSuffix[] = "_TEMP_EL_";
inline constexpr char kTempWordListSuffix[] = "_TEMP_WL_";
inline constexpr char kTempTableSuffix[] = "_TEMP_WLT_";
inline constexpr char kCommitMarkerSuffix[] = "_COMMIT_";
inline constexpr char kPositionsSuffix[] = "_pos";
inline constexpr char kTempPositionsSuffix[] = "_TEMP_POS_";
inline constexpr char kWordGramsSuffix[] = "_grm";
inline constexpr char kTempWordGramsSuffix[] = "_TEMP_GRM_";

// Appends "/", the kind letter and the suffix ("_wl", "_el", "_wlt",
// "_TEMP_WL_", "_TEMP_EL_", ...) to path.
void AppendIndexFileName(std::string& path, char kind, const char* suffix);

// The path of one index file: folder + "/" + kind + suffix.
std::string IndexFilePath(const std::string& indexFolder, char kind, const char* suffix);

// What a listing of the index folder showed of a kind's files under their
// final names. A file it did not show is not there (only the kind's own
// rewrite makes them, one at a time), so the rewrite need not look for it
// again; one it showed is looked at as before (it may be a link, a folder,
// anything). A default listing shows every file: nothing is known.
class IndexKindListing {
 public:
  // In the order of a commit's renames.
  enum File { kEntryLists, kWordList, kTable, kPositions, kGrams, kFileCount };
  bool Shows(File f) const { return (shown_ >> f) & 1u; }
  void Shown(unsigned mask) { shown_ = mask; }

 private:
  unsigned shown_ = (1u << kFileCount) - 1;
};

// Finishes or discards an interrupted rewrite of the kind (see above). True
// when the kind's files are consistent afterwards (also when there was
// nothing to do); false when a pending rename could not be completed.
// With `listing`, also says which of the kind's files are there then (from
// the one listing of the folder that finding the temporaries takes).
bool RecoverIndexFiles(const std::string& indexFolder, char kind, IndexKindListing* listing = nullptr);

// True while a committed rewrite of the kind waits for its renames (a reader
// that sees this should not trust the three files to match). Readers only
// ask; RecoverIndexFiles is for the writer, since it also deletes the
// temporaries of a rewrite that may still be running.
bool IndexCommitPending(const std::string& indexFolder, char kind);

// The file that names the form of the keys the index files hold
// (kIndexKeyForm, index_keys.h).
inline constexpr char kIndexKeyFormFile[] = "key_form";

// True when the index folder's "key_form" file names kIndexKeyForm.
bool IndexKeyFormIsCurrent(const std::string& indexFolder);
// Writes kIndexKeyForm into the folder's "key_form" file; false on failure.
[[nodiscard]] bool WriteIndexKeyForm(const std::string& indexFolder);

class WordGramFeed;

// Writes word blocks to the word-list stream and the first word of each
// block to the table stream. The caller owns, opens and closes the streams.
// A stream in a failed state swallows the bytes; the caller checks it.
class CWordListWriter {
 public:
  CWordListWriter(std::ostream& wordList, std::ostream& table);
  ~CWordListWriter();  // flushes the open block
  CWordListWriter(const CWordListWriter&) = delete;
  CWordListWriter& operator=(const CWordListWriter&) = delete;

  // Adds a word (in increasing code-unit order, which the caller guarantees)
  // with the offset of its entry list. A word longer than 2000 units is
  // dropped and false returned: the caller must then leave out its list too.
  bool AddWord(std::u16string_view word, uint64_t offset);
  // Writes the open block and its first-word record; nothing when empty.
  void FlushBlock();
  // Each block written is given to the feed too (none: not).
  void FeedGrams(WordGramFeed* feed) { feed_ = feed; }

  uint64_t blocksWritten() const { return blocks_; }
  // Words in the block not yet written (1 right after the word that opens
  // a block was added).
  uint32_t openBlockWords() const { return count_; }

 private:
  std::ostream& wordList_;
  std::ostream& table_;
  uint8_t block_[kWordListBlockSize];  // the open block, encoded
  uint32_t used_ = 2;                   // bytes used, count field included
  uint32_t count_ = 0;                  // words in the open block
  uint64_t blocks_ = 0;
  WordGramFeed* feed_ = nullptr;
};

// Reads the words of a word list front to back, one 4096-byte block at a
// time, each decoded by WordListBlock. A malformed block (count that
// disagrees with the records, a record past the block's end, no end mark, a
// word longer than 2000 units, an empty block) or a block cut short ends the
// walk and sets damaged().
class CWordListReader {
 public:
  // Reads block 0 at once; the caller tests the stream's state before the
  // first ReadWord (a missing or empty file fails there).
  explicit CWordListReader(std::istream& in);
  ~CWordListReader();
  CWordListReader(const CWordListReader&) = delete;
  CWordListReader& operator=(const CWordListReader&) = delete;

  // Reads the next 4096 bytes; true when the stream is still good. A block
  // that does not check out is refused (false, damaged()).
  bool ReadBlock();
  // The next word and the offset stored with it; false when none is left.
  bool ReadWord(std::u16string& word, uint64_t& offset);
  // As ReadWord, without copying: the view stays valid until the next read.
  bool ReadWordView(std::u16string_view& word, uint64_t& offset);

  // True when the walk ended on a short or malformed block rather than at
  // the clean end of the file.
  bool damaged() const { return damaged_; }

 private:
  std::istream& in_;
  std::unique_ptr<char16_t[]> buffer_;  // 4096 bytes, as code units so words are viewed in place
  std::optional<WordListBlock> block_;  // the checked block in buffer_
  std::optional<WordListBlock::Cursor> cursor_;
  std::u16string decoded_;  // the view's word on a big-endian host
  bool damaged_ = false;
};

// ---- Writing a kind anew (used by the merge and the removal) ----

namespace platform {
class AtomicFile;
class ScratchFile;
}

// Output to a platform::AtomicFile through one big buffer, so that the many
// small records of an index reach the file in few large writes. The first
// failed write makes good() false for good; later bytes are dropped. The
// buffer grows with what is written, up to its capacity, so that a small
// index does not pay for a large buffer; the writes to the file are the
// same as with the whole buffer from the start.
class IndexFileOutput {
 public:
  explicit IndexFileOutput(platform::AtomicFile& file, size_t capacity = kCapacity);
  // Output to a scratch file (a part of a kind's entry lists made apart,
  // copied into the real file later): no disk writes are started for it.
  explicit IndexFileOutput(platform::ScratchFile& scratch, size_t capacity = kCapacity);
  ~IndexFileOutput();
  IndexFileOutput(const IndexFileOutput&) = delete;
  IndexFileOutput& operator=(const IndexFileOutput&) = delete;

  void Append(const void* data, size_t n) {
    if (n <= allocated_ - used_) {
      std::memcpy(buffer_.get() + used_, data, n);
      used_ += n;
    } else {
      AppendSlow(data, n);
    }
  }
  // Room for n bytes (n at most the capacity) at the end of the buffer; the
  // caller fills them and then calls Advance(n).
  uint8_t* Room(size_t n) {
    if (n > allocated_ - used_) MakeRoom(n);
    return buffer_.get() + used_;
  }
  void Advance(size_t n) { used_ += n; }

  // Hands the buffered bytes to the file.
  bool Flush();
  bool good() const { return good_; }
  // Bytes appended so far (written or buffered).
  uint64_t size() const { return flushed_ + used_; }

  size_t capacity() const { return capacity_; }
  // Everything appended so far, when the buffer still holds all of it from
  // the first byte on (at most one flush, nothing appended after it, no
  // write past the buffer); false otherwise.
  bool Contents(ByteView& out) const;
  // The buffer of the entry lists, the big file; the others take less.
  static constexpr size_t kCapacity = size_t(1) << 20;

 private:
  void AppendSlow(const void* data, size_t n);
  // Room for n more bytes (n at most the capacity): the buffer grown while
  // they fit in the capacity, else flushed first.
  void MakeRoom(size_t n);
  bool Write(const void* data, size_t n);
  void StartWriteback(uint64_t offset, uint64_t length);

  platform::AtomicFile* file_ = nullptr;  // one of the two
  platform::ScratchFile* scratch_ = nullptr;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;  // not cleared: an I/O buffer
  size_t allocated_ = 0;               // bytes of buffer_, at most capacity_
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  unsigned flushes_ = 0;      // flushes that handed bytes to the file
  bool wroteAround_ = false;  // bytes written to the file past the buffer
  bool good_ = true;
};

// The new files of one rewrite of a kind: the entry lists, the word list and
// the first-word table go to <kind>_TEMP_EL_, <kind>_TEMP_WL_ and
// <kind>_TEMP_WLT_ (each through platform::AtomicFile, so a failed write is
// seen), and Commit installs them by the protocol above. Destroying an
// uncommitted rewrite deletes its temporary files.
class IndexRewrite {
 public:
  // `listing`: the kind's files as RecoverIndexFiles left them, so that the
  // commit holds and deletes only old files that are there.
  IndexRewrite(const std::string& indexFolder, char kind, const IndexKindListing& listing = IndexKindListing());
  ~IndexRewrite();
  IndexRewrite(const IndexRewrite&) = delete;
  IndexRewrite& operator=(const IndexRewrite&) = delete;

  // Creates the temporary files; false when one cannot be created.
  bool Open();
  IndexFileOutput& entryLists();
  std::ostream& wordList();
  std::ostream& table();
  // Also writes the positions file (<kind>_TEMP_POS_, renamed to
  // <kind>_pos): after Open. `finish` is called by Commit once the entry
  // lists and the word list are complete, with their stamps, to end it.
  // False when it cannot be created (the rewrite goes on without it).
  using PositionsFinish =
      std::function<void(const platform::FileIdentity& entryLists, const platform::FileIdentity& wordList)>;
  bool OpenPositions(PositionsFinish finish);
  // The positions file's output; null unless OpenPositions succeeded.
  IndexFileOutput* positions();
  // True while every write so far succeeded.
  bool good() const;
  // Where the writers of the word list hand its blocks, for the kind's gram
  // table (null for a kind without one); from Open on.
  WordGramFeed* wordGramFeed();
  // Flushes and installs the three files (with the positions file or the
  // gram table of the kind). False on any failure: before the
  // marker is written the old files stay and the temporaries are deleted;
  // a rename that fails after it leaves the marker for RecoverIndexFiles.
  bool Commit();

 private:
  // Makes the gram table of the new word list (its bytes, and its stamp)
  // into <kind>_TEMP_GRM_'s platform temporary; false when none could be
  // made or written.
  bool WriteWordGrams(ByteView wordList, const platform::FileIdentity& wordListStamp);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Test hook: called at each step of a commit (0 = new files complete, no
// marker yet; 1 = marker written; 2, 3, 4 = after each rename, 5 after the
// positions file's or the gram table's); returning
// true stops the commit right there, as if the process had died.
extern std::function<bool(int step)> g_index_commit_interrupt;

// Bench hook: false makes commits write no gram table (an old one is deleted
// as for a kind without words), so that a bench can time the index run with
// and without the tables in one process. Only benches set it.
extern bool g_index_word_grams_on;

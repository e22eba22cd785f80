// Reading the shared index files for the searches: file identity (to see
// that the manager replaced a file) and positioned reads of the word list
// and the entry lists.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "index/entry_list.h"
#include "index/word_list_block.h"
#include "platform/file.h"
#include "search/search_engine.h"

// What tells one version of a file from another: the file itself (device
// and inode; a replacement by rename gives a new one), its size and its
// modification time. size is -1 for a missing file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtimeNs = 0;

  static FileIdentity Of(const std::string& path);
  static FileIdentity OfFile(const platform::File& file);
  bool exists() const { return size >= 0; }
  bool operator==(const FileIdentity&) const = default;
};

// One index file kept open between searches while it stays the same file;
// reopened when the path names another version.
class IndexFileHandle {
 public:
  IndexFileHandle() = default;
  ~IndexFileHandle();
  IndexFileHandle(const IndexFileHandle&) = delete;
  IndexFileHandle& operator=(const IndexFileHandle&) = delete;

  // Makes the handle refer to the file at path whose identity is `current`
  // (as just seen there). False when it is missing or cannot be opened.
  bool Open(const std::string& path, const FileIdentity& current);
  void Close();
  bool isOpen() const { return file_.IsOpen(); }
  // Reads exactly n bytes at offset; false when they are not all there.
  bool ReadAt(uint64_t offset, void* data, size_t n) const;
  uint64_t size() const { return size_; }
  const platform::File& file() const { return file_; }

 private:
  platform::File file_;
  FileIdentity identity_;
  uint64_t size_ = 0;
};

// Reads entry lists through one buffer, so that the lists of neighbouring
// words (which lie one after another) cost one read between them. The
// buffer starts small and grows with each refill, up to 1 MiB.
class EntryListReader {
 public:
  explicit EntryListReader(const IndexFileHandle& file) : file_(file) {}

  // Calls fn(dictionary id, item id) for each pair of the list at offset, in
  // file order. False, with nothing called, when the list (u32 count, then
  // count pairs of u32) does not lie whole inside the file.
  template <typename Fn>
  bool ForEachPair(uint64_t offset, Fn&& fn) {
    const std::optional<ByteView> head = Get(offset, EntryList::kCountBytes);
    if (!head) return false;
    // The whole list must lie inside the file; its pairs are read in
    // bounded chunks.
    uint64_t count = *EntryList::Count(*head);
    if (count * EntryList::kPairBytes > file_.size() - offset - EntryList::kCountBytes) return false;
    uint64_t pos = offset + EntryList::kCountBytes;
    while (count > 0) {
      const uint64_t take = count < kChunkPairs ? count : kChunkPairs;
      std::optional<ByteView> pairs = Get(pos, static_cast<size_t>(take * EntryList::kPairBytes));
      if (!pairs) return false;
      EntryList::OfPairs(*pairs).ForEach(fn);
      pos += take * EntryList::kPairBytes;
      count -= take;
    }
    return true;
  }

 private:
  static constexpr uint64_t kChunkPairs = 1 << 16;
  // n bytes at offset, valid until the next call; nothing when not all there.
  std::optional<ByteView> Get(uint64_t offset, size_t n);

  const IndexFileHandle& file_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
  size_t length_ = 0;
  size_t nextRead_ = 4096;
};

// Parses a first-word table (u16 length and units per row, to the end).
// False when a row is cut short.
bool ParseFirstWordTable(const std::string& bytes, std::vector<std::u16string>& rows);
// The first word of every block of the word list at path; stops at the
// first block that cannot be read or holds no word. False when the file
// cannot be read at all.
bool RebuildFirstWordTable(const std::string& wordListPath, std::vector<std::u16string>& rows);
// True when every row comes after the one before it (code-unit order).
bool StrictlyIncreasing(const std::vector<std::u16string>& rows);

// What the engine keeps per index kind besides the first-word table.
struct CVRSearchEngine::KindState {
  FileIdentity tableWordList;  // the word list the table describes
  bool tableRead = false;
  IndexFileHandle wordList;
  IndexFileHandle entryLists;
  WordListBlockScan scan;
};

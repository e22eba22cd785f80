#include "search/search_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "index/index_files.h"
#include "index/index_kind.h"
#include "index/word_grams.h"
#include "index/word_list_block.h"
#include "platform/file.h"
#include "search/hit_order.h"

namespace {
uint64_t NextMapsId() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}
}  // namespace

namespace {
// Index files of at most this size are read rather than mapped: the small
// indexes of a few dictionaries are set up with half the system calls.
constexpr size_t kCopiedIndexFileBytes = size_t(64) << 10;
}  // namespace

void IndexKindMaps::Close() {
  wordList_.Close();
  entryLists_.Close();
  positions_.Close();
  grams_.Close();
  pending_ = false;
  noKind_ = false;
  id_ = 0;
}

bool IndexKindMaps::Map(const std::string& indexFolder, char kind) {
  Close();
  const std::string wl = IndexFilePath(indexFolder, kind, kWordListSuffix);
  const std::string el = IndexFilePath(indexFolder, kind, kEntryListSuffix);
  // A few tries: a rewrite that begins its renames while the pair is being
  // mapped is seen afterwards, and the pair is mapped again. Mostly no
  // rewrite waits: the first try maps the final files without looking for
  // a marker first, as the look after the mapping tells all the same (a
  // marker seen then sends the next try to the rewrite's files).
  for (int attempt = 0; attempt < 4; ++attempt) {
    const bool pending = attempt > 0 && IndexCommitPending(indexFolder, kind);
    // With the marker there, each new file is under its temporary name
    // until its rename, under its final name after it.
    auto map = [&](platform::MappedFile& m, const char* tempSuffix, const std::string& final) {
      return (pending && m.Open(IndexFilePath(indexFolder, kind, tempSuffix), kCopiedIndexFileBytes)) ||
             m.Open(final, kCopiedIndexFileBytes);
    };
    errno = 0;
    const bool wordListMapped = map(wordList_, kTempWordListSuffix, wl);
    // No such name: the open's own answer (a file that is there but could
    // not be read leaves another, or none).
    const bool wordListMissing = !wordListMapped && (errno == ENOENT || errno == ENOTDIR);
    if (!wordListMapped || !map(entryLists_, kTempEntryListSuffix, el)) {
      // A file missing under its final name may be a waiting rewrite's.
      if (attempt == 0 && IndexCommitPending(indexFolder, kind)) continue;
      Close();
      // The word list looked for, then the marker, both found missing.
      noKind_ = attempt == 0 && wordListMissing;
      return false;
    }
    // The positions file may be missing, or of another version: its
    // reader checks that it names these two files.
    if (kind == kIndexFullText) map(positions_, kTempPositionsSuffix, IndexFilePath(indexFolder, kind, kPositionsSuffix));
    if (KindHasWordGrams(kind)) map(grams_, kTempWordGramsSuffix, IndexFilePath(indexFolder, kind, kWordGramsSuffix));
    if (pending) {
      pending_ = true;
      id_ = NextMapsId();
      return true;
    }
    // No rewrite was waiting: the pair is one version unless one began (its
    // marker) or ended (a new word list) while it was mapped.
    if (!IndexCommitPending(indexFolder, kind) && platform::FileIdentityOf(wl) == wordList_.identity()) {
      id_ = NextMapsId();
      return true;
    }
  }
  Close();
  return false;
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

void RebuildFirstWordTable(ByteView wordList, std::vector<std::u16string>& rows) {
  std::u16string scratch;
  ForEachWordListBlock(wordList, 0, WordListBlockCount(wordList), [&](uint64_t, const WordListBlock* block) {
    WordListRecord first;
    if (!block || !block->First(first)) return false;
    rows.emplace_back(first.Word(scratch));
    return true;
  });
}

bool RebuildFirstWordTable(const std::string& wordListPath, std::vector<std::u16string>& rows) {
  platform::MappedFile map;
  if (!map.Open(wordListPath)) return false;
  RebuildFirstWordTable(ByteView(map.data(), map.size()), rows);
  return true;
}

bool StrictlyIncreasing(const std::vector<std::u16string>& rows) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (!WStringLess(rows[i - 1], rows[i])) return false;
  return true;
}

// The index pages of an EB book and the book's own word search over them:
// the walkers that descend a word index by key or along its first entries
// and step from entry to entry across leaf pages, and the word search (-3)
// that turns a query into the book's keys and collects its hits. One part
// of CEBXA, which owns it and which it reads through (the stream, the index
// directory and the book's search options).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "readers/base/search_info.h"
#include "readers/eb/eb_records.h"
#include "readers/eb/eb_types.h"

class CEBXA;

class EbIndexSearch {
 public:
  explicit EbIndexSearch(CEBXA& book) : book_(book) {}
  EbIndexSearch(const EbIndexSearch&) = delete;
  EbIndexSearch& operator=(const EbIndexSearch&) = delete;

  // -- index pages --

  // How an index word relates to a key: 0 before it, 1 a proper prefix of
  // it, 2 equal, 3 the key is a proper prefix of the word, 4 after it.
  int CompareIndexKey(ByteView key, ByteView word);
  // Replaces the leaf records by the entries of the page, by the current
  // index's layout; false for an index without a leaf layout.
  bool ParseLeafPage(const EbPageBuffer& page);
  // From the index page at position down the first entries to a leaf page
  // (0xC0 or 0xD0), parsed; the buffer keeps it.
  bool DescendIndex(int64_t position, EbPageBuffer& page);
  // From the index page at position down the entries the key selects.
  bool DescendIndexByKey(ByteView key, int64_t position, EbPageBuffer& page);
  // The next entry of the walk, reading on into the following leaf pages;
  // null at the end of the leaf layer or of the stream.
  const EBLeafEntry* NextLeafEntry(EbPageBuffer& page);
  // The next entry of a collection walk: the one held back in pending (an
  // entry that ended a group short of its count is taken like any other),
  // else the next of the leaf layer, a progress step before each read.
  const EBLeafEntry* TakeWalkEntry(EbPageBuffer& page, const EBLeafEntry*& pending);
  // The same without the progress step, for a walk that steps once per
  // entry it takes.
  const EBLeafEntry* NextWalkEntry(EbPageBuffer& page, const EBLeafEntry*& pending);

  // -- the word search --

  // Mode -3 (word search, multi-key for kana keys when asked) or -8 (the
  // menu, which the book reads); gives the number of hits, 0 for a mode the
  // book does not serve.
  int Search(CSearchInfo& info, CSearchResult& result);
  int WordSearch(CSearchInfo& info, CSearchResult& result);
  int MultiKeySearch(CSearchInfo& info, CSearchResult& result);

  // Fills result.key and result.kanaKey; true when the kana key was made.
  bool PrepareSearchKeys(const CSearchInfo& info, CSearchResult& result);
  void ConvertEnglishKey(const CSearchInfo& info, CSearchResult& result, bool wide);
  void ConvertKeyToAscii(const CSearchInfo& info, std::string& out);
  void ConvertJapaneseKey(const CSearchInfo& info, CSearchResult& result);
  void MakeHitHeading(std::string& out, ByteView word);

  const EBIndex* currentIndex = nullptr;  // the index being walked (not owned)
  std::vector<EBLeafEntry> leafRecords;   // the entries of the current leaf page
  size_t leafCursor = 0;                  // the next of them to hand out
  int64_t leafPagePosition = -1;          // where the current leaf page was read

 private:
  // Reads the index page at position; false when the stream does not hold it.
  bool ReadIndexPage(int64_t position, EbPageBuffer& page);
  // One walk's hits from the word indexes.
  int CollectHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result);
  int CollectKanaHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result);
  void AppendHit(const EBLeafEntry& entry, CSearchResult& result);
  bool StopRequested() const;

  CEBXA& book_;
};

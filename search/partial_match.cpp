#include "search/partial_match.h"

#include <algorithm>
#include <atomic>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "search/formula.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "search/search_index.h"
#include "index/entry_list.h"
#include "index/word_list_block.h"
#include "search/search_files.h"
#include "search/search_hits.h"
#include "search/search_pool.h"
#include "search/search_scratch.h"
#include "search/unit_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool IsPatternEscape(uint16_t c) { return c == 0x005C || c == 0x00A5 || c == 0xFF3C || c == 0xFFE5; }

void BuildPartialPattern(std::u16string_view query, PartialPattern& out) {
  out = PartialPattern{};
  for (size_t i = 0; i < query.size(); ++i) {
    const char16_t c = query[i];
    if (IsPatternEscape(c)) {
      if (++i >= query.size()) break;  // a trailing escape is dropped
      out.units.push_back(query[i]);
      out.literal.push_back(true);
    } else if (c == u'*' || c == 0xFF0A) {
      out.units.push_back(u'*');
      out.literal.push_back(false);
      out.wildcard = true;
    } else if (c == u'?' || c == 0xFF1F) {
      out.units.push_back(u'?');
      out.literal.push_back(false);
      out.wildcard = true;
    } else {
      out.units.push_back(c);
      out.literal.push_back(false);
    }
  }
}

bool MatchPartialPattern(const PartialPattern& pattern, std::u16string_view word) {
  if (!pattern.wildcard) return word.find(pattern.units) != std::u16string_view::npos;
  return WildcardMatch(pattern.units, word, pattern.literal);
}

namespace {

// Word-list blocks per piece of the parallel scan, and the fewest blocks
// worth splitting (a short list is scanned by the calling thread alone,
// which polls the abort hook after every word).
constexpr uint64_t kPieceBlocks = 16;
constexpr uint64_t kParallelBlocks = 64;
constexpr size_t kBlockUnits = kWordListBlockSize / 2;

// How often a code unit occurs in the words of a sample (the first words of
// the blocks), to pick the pattern's rarest unit.
uint32_t SampleCount(const std::vector<std::u16string>& sample, char16_t c) {
  uint32_t n = 0;
  for (const std::u16string& w : sample) n += static_cast<uint32_t>(std::count(w.begin(), w.end(), c));
  return n;
}

// Finds the words of a block that match a pattern. Every field of a block
// starts at an even offset, so the units of its words are among the
// block's 16-bit lanes. A pattern without wildcards is searched in all the
// lanes at once (its first and last units compared eight lanes at a time,
// the rest only where both agree), and each place found is then given to
// the word that holds it whole. A pattern with wildcards must match a whole
// word; a word can only do so when it holds every unit of the pattern that
// is not a wildcard, so a block without the rarest of them is passed over.
class BlockMatcher {
 public:
  BlockMatcher(const PartialPattern& pattern, const std::vector<std::u16string>& sample) : pattern_(pattern) {
    if (!pattern.wildcard) return;
    uint32_t best = UINT32_MAX;
    for (size_t i = 0; i < pattern.units.size(); ++i) {
      const char16_t c = pattern.units[i];
      if (!pattern.literal[i] && (c == u'*' || c == u'?')) continue;
      const uint32_t n = SampleCount(sample, c);
      if (n < best) {
        best = n;
        rare_ = c;
        haveRare_ = true;
      }
    }
  }

  // Calls onMatch(record) for each word of the block that matches, in
  // order, until it returns false; false also when the walk met a damaged
  // record (the words before it were tested).
  template <typename OnMatch>
  bool ForEachMatch(const WordListBlock& block, std::u16string& scratch, std::vector<uint32_t>& places,
                    OnMatch&& onMatch) const {
    const uint8_t* base = block.bytes().data();
    WordListBlock::Cursor records = block.Records();
    WordListRecord record;
    if (!pattern_.wildcard) {
      FindPlaces(reinterpret_cast<const char16_t*>(base), places);
      size_t next = 0;
      const size_t m = pattern_.units.size();
      while (next < places.size() && records.Next(record)) {
        const size_t start = static_cast<size_t>(record.units.data() - base) / 2;
        const size_t end = start + record.length();
        while (next < places.size() && places[next] < start) ++next;
        if (next < places.size() && places[next] + m <= end) {
          if (!onMatch(record)) return true;
        }
        while (next < places.size() && places[next] < end) ++next;
      }
    } else {
      if (haveRare_ && !ContainsUnit(reinterpret_cast<const char16_t*>(base), kBlockUnits, rare_)) {
        while (records.Next(record)) {
        }
        return !records.damaged();
      }
      while (records.Next(record)) {
        const std::u16string_view word = record.Word(scratch);
        if (haveRare_ && !ContainsUnit(word.data(), word.size(), rare_)) continue;
        if (MatchPartialPattern(pattern_, word) && !onMatch(record)) return true;
      }
    }
    // A block with no (further) place is still walked to its end, so that
    // damage ends the scan as it would word by word.
    while (records.Next(record)) {
    }
    return !records.damaged();
  }

 private:
  // The lanes where the pattern starts, ascending (lane 0, the word count,
  // never holds a word).
  void FindPlaces(const char16_t* units, std::vector<uint32_t>& places) const {
    places.clear();
    const char16_t* p = pattern_.units.data();
    const size_t m = pattern_.units.size();
    if (m == 0 || m > kBlockUnits) return;
    const size_t last = kBlockUnits - m;  // last possible start
    size_t i = 1;
    auto verify = [&](size_t at) {
      if (std::char_traits<char16_t>::compare(units + at, p, m) == 0) places.push_back(static_cast<uint32_t>(at));
    };
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(static_cast<short>(p[0]));
    const __m128i lastUnit = _mm_set1_epi16(static_cast<short>(p[m - 1]));
    for (; i + 8 <= last + 1; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + m - 1));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastUnit))));
      while (mask != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
        verify(i + bit / 2);
        mask &= ~(3u << bit);
      }
    }
#endif
    for (; i <= last; ++i) {
      if (units[i] == p[0] && units[i + m - 1] == p[m - 1]) verify(i);
    }
  }

  const PartialPattern& pattern_;
  char16_t rare_ = 0;
  bool haveRare_ = false;
};

}  // namespace

PartialMatchSearcher::PartialMatchSearcher(SearchIndex& index) : index_(index), scratch_(new Scratch) {}

PartialMatchSearcher::~PartialMatchSearcher() = default;

void PartialMatchSearcher::ScanIndex(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                                     HitCollector& collector) {
  const char letter = WordListKindOf(kind);
  if (index_.AllText(dicIds) || !index_.Prepare(letter)) return;
  const IndexKindMaps& maps = index_.maps(letter);
  const ByteView wordList = maps.wordList();
  const ByteView entryLists = maps.entryLists();
  const uint64_t blocks = WordListBlockCount(wordList);
  std::vector<uint32_t> sortedIds(dicIds);
  std::sort(sortedIds.begin(), sortedIds.end());
  const BlockMatcher matcher(pattern, *index_.FirstWords(letter));

  // Scans blocks [from, to) into piece; false when the scan must end (a
  // damaged block or entry list, or `stop` said so after a word).
  auto scan = [&](uint64_t from, uint64_t to, PartialPiece& piece, auto&& stop) {
    std::u16string scratch;
    bool going = true;
    ForEachWordListBlock(wordList, from, to, [&](uint64_t, const WordListBlock* block) {
      if (!block) {
        piece.ended = true;
        return going = false;
      }
      bool stopped = false;
      const bool whole = matcher.ForEachMatch(*block, scratch, piece.places, [&](const WordListRecord& record) {
        const std::optional<EntryList> list = EntryList::At(entryLists, record.offset);
        if (!list) {  // a damaged entry list: the index part ends here
          piece.ended = true;
          return false;
        }
        const std::u16string_view word = record.Word(scratch);
        const uint32_t start = static_cast<uint32_t>(piece.pool.size());
        bool added = false;
        list->ForEach([&](uint32_t dic, uint32_t item) {
          if (!std::binary_search(sortedIds.begin(), sortedIds.end(), dic)) return;
          if (!added) piece.pool.append(word);
          added = true;
          piece.hits.push_back({dic, item, start, static_cast<uint32_t>(word.size())});
        });
        if (stop()) stopped = true;
        return !stopped;
      });
      if (piece.ended || !whole) {
        piece.ended = true;
        return going = false;
      }
      return going = !stopped && !stop();
    });
    return going;
  };

  std::vector<PartialPiece>& pieces = scratch_->pieces;
  SearchPool& pool = SearchPool::Shared();
  size_t used = 0;
  if (blocks < kParallelBlocks || pool.participants() < 2) {
    used = 1;
    if (pieces.size() < used) pieces.resize(used);
    pieces[0].Clear();
    // Alone, the abort hook is asked after every word that matched, and
    // after every block.
    scan(0, blocks, pieces[0], [] { return SearchAbortRequested(); });
    pieces[0].scanned = true;
  } else {
    // Pieces of the list go to the pool's threads, the calling thread
    // included; it alone asks the abort hook, after each of its pieces.
    // Every piece keeps its hits apart, and they are joined in list order
    // up to the first damage, as one scan from the front would find them.
    used = static_cast<size_t>((blocks + kPieceBlocks - 1) / kPieceBlocks);
    if (pieces.size() < used) pieces.resize(used);
    for (size_t c = 0; c < used; ++c) pieces[c].Clear();
    std::atomic<uint64_t> next{0};
    std::atomic<uint64_t> firstEnded{UINT64_MAX};
    std::atomic<bool> aborted{false};
    pool.RunOnAll([&](unsigned participant) {
      for (;;) {
        if (aborted.load(std::memory_order_relaxed)) return;
        const uint64_t c = next.fetch_add(1);
        if (c >= used || c > firstEnded.load()) return;
        const uint64_t from = c * kPieceBlocks;
        if (!scan(from, std::min(blocks, from + kPieceBlocks), pieces[c], [] { return false; })) {
          uint64_t seen = firstEnded.load();
          while (c < seen && !firstEnded.compare_exchange_weak(seen, c)) {
          }
        }
        pieces[c].scanned = true;
        if (participant == 0 && SearchAbortRequested()) aborted = true;
      }
    });
  }
  for (size_t c = 0; c < used; ++c) {
    const PartialPiece& piece = pieces[c];
    if (!piece.scanned) continue;  // not reached before an abort
    uint32_t lastStart = UINT32_MAX, word = 0;
    for (const PartialPiece::Hit& h : piece.hits) {
      if (h.start != lastStart) {
        word = collector.Word(std::u16string_view(piece.pool).substr(h.start, h.length));
        lastStart = h.start;
      }
      collector.Add(h.dic, h.item, word);
    }
    if (piece.ended) break;
  }
}

int PartialMatchSearcher::Search(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
                                 const std::vector<VRSearchResultItem>* prior, SearchHits& out) {
  PartialPattern pattern;
  BuildPartialPattern(query, pattern);
  HitCollector& collector = scratch_->collector;
  collector.Begin(out);
  if (prior) {
    for (const VRSearchResultItem& h : *prior) collector.AddItem(h);
  }
  ScanIndex(pattern, kind, dicIds, collector);
  std::vector<VRSearchResultItem>& direct = scratch_->direct;
  direct.clear();
  SearchDirect(pattern, kind, dicIds, direct);
  for (const VRSearchResultItem& h : direct) collector.AddItem(h);
  collector.Finish();
  return static_cast<int>(out.size());
}

void PartialMatchSearcher::SearchDirect(const PartialPattern& pattern, char kind,
                                        const std::vector<uint32_t>& dicIds,
                                        std::vector<VRSearchResultItem>& out) {
  // A text dictionary takes the pattern as plain text, where an escaped `*`
  // or `?` would act as a wildcard again, so it finds a superset of the
  // items. Each of those is then held against the pattern as escaped, form
  // by form in the order the dictionary tries them, and keeps the first
  // form that matches (an item may have matched through another form).
  bool escapedWildcard = false;
  for (size_t i = 0; i < pattern.units.size(); ++i)
    escapedWildcard |= pattern.literal[i] && (pattern.units[i] == u'*' || pattern.units[i] == u'?');
  const bool recheck = pattern.wildcard && escapedWildcard;
  std::vector<std::string> keys;
  auto firstMatchingForm = [&](CVRDictionary& dic, uint32_t itemId, std::u16string& form) {
    if (!dic.GetSearchKeys(itemId, kind, keys)) return false;
    std::vector<std::u16string> forms;
    for (const std::string& key : keys) {
      forms.clear();
      MakeIndexKeys(Utf8ToWide(key), forms);
      for (const std::u16string& f : forms) {
        if (f.empty() || !MatchPartialPattern(pattern, f)) continue;
        form = f;
        return true;
      }
    }
    return false;
  };
  for (uint32_t id : dicIds) {
    if (CVRDictionary* target = DirectSearchTarget(index_.registry().Find(id))) {
      const size_t before = out.size();
      target->SearchPartial(pattern.units, kind, pattern.wildcard, out);
      if (recheck) {
        out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                                 [&](VRSearchResultItem& h) { return !firstMatchingForm(*target, h.itemId, h.headword); }),
                  out.end());
      }
    }
    if (SearchAbortRequested()) break;
  }
}

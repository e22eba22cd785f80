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
#include "index/word_grams.h"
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

// The chosen dictionaries, asked for every pair of every entry list read
// (by all the pool's threads at once): a bit per id while the ids are
// small, as they are, else by halving.
class ChosenIdSet {
 public:
  explicit ChosenIdSet(const std::vector<uint32_t>& ids) : sorted_(ids) {
    std::sort(sorted_.begin(), sorted_.end());
    if (!sorted_.empty() && sorted_.back() < kMaxBitId) {
      bits_.assign(sorted_.back() / 64 + 1, 0);
      for (uint32_t id : sorted_) bits_[id / 64] |= uint64_t{1} << (id % 64);
    }
  }
  bool Has(uint32_t id) const {
    if (bits_.empty()) return std::binary_search(sorted_.begin(), sorted_.end(), id);
    return id / 64 < bits_.size() && (bits_[id / 64] >> (id % 64) & 1) != 0;
  }

 private:
  static constexpr uint32_t kMaxBitId = 1u << 20;
  std::vector<uint32_t> sorted_;
  std::vector<uint64_t> bits_;
};

namespace {

// Word-list blocks per piece of the parallel scan, and the fewest blocks
// worth splitting (a short list is scanned by the calling thread alone,
// which polls the abort hook after every word).
constexpr uint64_t kPieceBlocks = 16;
constexpr uint64_t kParallelBlocks = 64;
constexpr size_t kBlockUnits = kWordListBlockSize / 2;
// The same for the candidates of the gram table: words per piece, and the
// fewest worth splitting.
constexpr size_t kPieceCandidates = 1024;
constexpr size_t kParallelCandidates = 4096;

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

// Adds the chosen hits of a matching word to the piece. False, the piece
// ended, when the word's entry list is damaged: the index part ends there.
bool AddWordHits(ByteView entryLists, const WordListRecord& record, const ChosenIdSet& chosen, PartialPiece& piece,
                 std::u16string& scratch) {
  const std::optional<EntryList> list = EntryList::At(entryLists, record.offset);
  if (!list) {
    piece.ended = true;
    return false;
  }
  const std::u16string_view word = record.Word(scratch);
  const uint32_t start = static_cast<uint32_t>(piece.pool.size());
  bool added = false;
  list->ForEach([&](uint32_t dic, uint32_t item) {
    if (!chosen.Has(dic)) return;
    if (!added) piece.pool.append(word);
    added = true;
    piece.hits.push_back({dic, item, start, static_cast<uint32_t>(word.size())});
  });
  return true;
}

// The stretches of the pattern that a matching word holds as they are and
// that are long enough to have a gram: the whole pattern without
// wildcards, else the stretches between them.
void GramRuns(const PartialPattern& pattern, std::vector<std::u16string_view>& runs) {
  runs.clear();
  const std::u16string_view units(pattern.units);
  size_t start = 0;
  for (size_t i = 0; i <= units.size(); ++i) {
    const bool wild = i < units.size() && pattern.wildcard && !pattern.literal[i] && (units[i] == u'*' || units[i] == u'?');
    if (i < units.size() && !wild) continue;
    if (i - start >= WordGramTable::kGramUnits) runs.push_back(units.substr(start, i - start));
    start = i + 1;
  }
}

// Runs scanPiece(c, piece) for pieces 0 .. used-1 on the pool's threads,
// the calling thread included; it alone asks the abort hook, after each of
// its pieces. Every piece keeps its hits apart, to be joined in order up to
// the first that ended (scanPiece false), as one walk from the front would
// find them: no piece after that one is begun.
template <typename ScanPiece>
void RunPieces(size_t used, std::vector<PartialPiece>& pieces, ScanPiece&& scanPiece) {
  if (pieces.size() < used) pieces.resize(used);
  for (size_t c = 0; c < used; ++c) pieces[c].Clear();
  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> firstEnded{UINT64_MAX};
  std::atomic<bool> aborted{false};
  SearchPool::Shared().RunOnAll([&](unsigned participant) {
    for (;;) {
      if (aborted.load(std::memory_order_relaxed)) return;
      const uint64_t c = next.fetch_add(1);
      if (c >= used || c > firstEnded.load()) return;
      if (!scanPiece(c, pieces[c])) {
        uint64_t seen = firstEnded.load();
        while (c < seen && !firstEnded.compare_exchange_weak(seen, c)) {
        }
      }
      pieces[c].scanned = true;
      if (participant == 0 && SearchAbortRequested()) aborted = true;
    }
  });
}

}  // namespace

PartialMatchSearcher::PartialMatchSearcher(SearchIndex& index) : index_(index), scratch_(new Scratch) {}

PartialMatchSearcher::~PartialMatchSearcher() = default;

WordGramTable* PartialMatchSearcher::GramTable(char letter, bool anew) {
  const int slot = IndexFileKindSlot(letter);
  if (slot < 0) return nullptr;
  Scratch::Grams& g = scratch_->grams[slot];
  const IndexKindMaps& maps = index_.maps(letter);
  // A table belongs to one mapping of the files: read anew, they may hold
  // other words. The index run's table file is used when it names the word
  // list mapped now; otherwise (or once it failed a check) the table is
  // made in memory. A list no table can be made of is not tried again
  // until the files are read anew.
  if (g.maps != maps.id() || anew) {
    g.maps = maps.id();
    const platform::MappedFile& file = maps.gramsMap();
    if (anew || !file.IsOpen() ||
        !g.table.Open(ByteView(file.data(), file.size()), maps.wordList(), maps.wordListMap().identity())) {
      g.table.Build(maps.wordList(), [](const std::function<void(unsigned)>& task) { SearchPool::Shared().RunOnAll(task); });
    }
  }
  return g.table.built() ? &g.table : nullptr;
}

size_t PartialMatchSearcher::SearchWordGrams(const PartialPattern& pattern, char letter, const ChosenIdSet& chosen) {
  if (!useWordGrams_) return 0;
  Scratch& s = *scratch_;
  GramRuns(pattern, s.runs);
  if (s.runs.empty()) return 0;
  // The index run's file first (or the table made in memory already); a
  // file that fails a check or a bound where this query reads it is
  // refused, and the table made in memory gives the hits the file would
  // have given.
  for (bool anew : {false, true}) {
    WordGramTable* table = GramTable(letter, anew);
    // Past a quarter of the words, the scan over every word on the pool's
    // threads is as quick.
    const GramLookup found =
        table ? table->Candidates(s.runs, table->words() / 4, s.candidates, s.spare) : GramLookup::kScan;
    if (found == GramLookup::kDamaged) continue;
    if (found != GramLookup::kListed) return 0;
    usedWordGramFile_ = table->fromFile();
    const size_t used = CheckCandidates(*table, pattern, letter, chosen);
    if (used > 0) return used;
  }
  return 0;
}

size_t PartialMatchSearcher::CheckCandidates(const WordGramTable& table, const PartialPattern& pattern, char letter,
                                             const ChosenIdSet& chosen) {
  Scratch& s = *scratch_;
  const ByteView entryLists = index_.maps(letter).entryLists();
  const std::vector<uint32_t>& candidates = s.candidates;
  // A record that does not lie whole in a block of the word list (a forged
  // file) refuses the table: 0 is returned then.
  std::atomic<bool> misplaced{false};
  // Tests candidates [from, to) into piece, in list order as the scan meets
  // them; false when a damaged entry list, a misplaced record or the abort
  // hook (asked when `alone`) ended it.
  auto check = [&](size_t from, size_t to, PartialPiece& piece, bool alone) {
    std::u16string scratch;
    uint32_t sinceAsked = 0;
    for (size_t i = from; i < to; ++i) {
      // The records and entry lists lie scattered over the files: each is
      // asked for a few words ahead.
      if (i + 8 < to) table.Prefetch(candidates[i + 8]);
      WordListRecord record;
      if (i + 4 < to && table.Record(candidates[i + 4], record) && record.offset < entryLists.size()) {
        __builtin_prefetch(entryLists.data() + record.offset);
      }
      if (!table.Record(candidates[i], record)) {
        misplaced = true;
        return false;
      }
      if (MatchPartialPattern(pattern, record.Word(scratch))) {
        if (!AddWordHits(entryLists, record, chosen, piece, scratch)) return false;
        // Alone, the abort hook is asked after every word that matched, as
        // by the scan alone, and now and then between.
        if (alone && SearchAbortRequested()) return false;
        sinceAsked = 0;
      } else if (alone && ++sinceAsked == 1024) {
        sinceAsked = 0;
        if (SearchAbortRequested()) return false;
      }
    }
    return true;
  };
  std::vector<PartialPiece>& pieces = s.pieces;
  size_t used = 1;
  if (candidates.size() < kParallelCandidates || SearchPool::Shared().participants() < 2) {
    if (pieces.empty()) pieces.resize(1);
    pieces[0].Clear();
    check(0, candidates.size(), pieces[0], true);
    pieces[0].scanned = true;
  } else {
    used = (candidates.size() + kPieceCandidates - 1) / kPieceCandidates;
    RunPieces(used, pieces, [&](uint64_t c, PartialPiece& piece) {
      const size_t from = static_cast<size_t>(c) * kPieceCandidates;
      return check(from, std::min(candidates.size(), from + kPieceCandidates), piece, false);
    });
  }
  return misplaced ? 0 : used;
}

size_t PartialMatchSearcher::gramTableBytes() const {
  size_t n = 0;
  for (const Scratch::Grams& g : scratch_->grams) n += g.table.memoryBytes();
  return n;
}

void PartialMatchSearcher::ScanIndex(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                                     HitCollector& collector) {
  const char letter = WordListKindOf(kind);
  if (index_.AllText(dicIds) || !index_.Prepare(letter)) return;
  const IndexKindMaps& maps = index_.maps(letter);
  const ByteView wordList = maps.wordList();
  const ByteView entryLists = maps.entryLists();
  const uint64_t blocks = WordListBlockCount(wordList);
  const ChosenIdSet chosen(dicIds);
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
        if (!AddWordHits(entryLists, record, chosen, piece, scratch)) return false;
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
  usedWordGramFile_ = false;
  size_t used = SearchWordGrams(pattern, letter, chosen);
  usedWordGrams_ = used > 0;
  if (!usedWordGrams_ && (blocks < kParallelBlocks || SearchPool::Shared().participants() < 2)) {
    used = 1;
    if (pieces.size() < used) pieces.resize(used);
    pieces[0].Clear();
    // Alone, the abort hook is asked after every word that matched, and
    // after every block.
    scan(0, blocks, pieces[0], [] { return SearchAbortRequested(); });
    pieces[0].scanned = true;
  } else if (!usedWordGrams_) {
    used = static_cast<size_t>((blocks + kPieceBlocks - 1) / kPieceBlocks);
    RunPieces(used, pieces, [&](uint64_t c, PartialPiece& piece) {
      const uint64_t from = c * kPieceBlocks;
      return scan(from, std::min(blocks, from + kPieceBlocks), piece, [] { return false; });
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

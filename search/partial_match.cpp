#include "search/partial_match.h"

#include <algorithm>
#include <atomic>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "search/formula.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "search/search_engine.h"
#include "index/entry_list.h"
#include "index/word_list_block.h"
#include "search/search_files.h"
#include "search/search_hits.h"
#include "search/search_pool.h"
#include "search/search_scratch.h"
#include "search/unit_search.h"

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

// How often a code unit occurs in the words of a sample (the first words of
// the blocks), to pick the pattern's rarest unit.
uint32_t SampleCount(const std::vector<std::u16string>& sample, char16_t c) {
  uint32_t n = 0;
  for (const std::u16string& w : sample) n += static_cast<uint32_t>(std::count(w.begin(), w.end(), c));
  return n;
}

// The test of one word against a pattern, and the cheap test of a whole
// block that comes first: a word can only match when it holds every unit
// of the pattern that is not a wildcard, so a block without the rarest of
// them has no match at all.
class WordMatcher {
 public:
  WordMatcher(const PartialPattern& pattern, const std::vector<std::u16string>& sample)
      : pattern_(pattern), searcher_(pattern.units) {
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
  // False when no word of the block can match.
  bool MayMatchIn(const WordListBlock& block) const {
    if (!haveRare_) return true;
    const ByteView bytes = block.bytes();
    // Every field of a block starts at an even offset, so the units of the
    // words are among its 16-bit lanes.
    return ContainsUnit(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2, rare_);
  }
  bool Matches(std::u16string_view word) const {
    if (haveRare_ && !ContainsUnit(word.data(), word.size(), rare_)) return false;
    if (!pattern_.wildcard) return searcher_.In(word);
    return MatchPartialPattern(pattern_, word);
  }

 private:
  const PartialPattern& pattern_;
  UnitSearcher searcher_;
  char16_t rare_ = 0;
  bool haveRare_ = false;
};

// The hits of a run of blocks, in word order.
struct PieceHits {
  std::u16string pool;
  struct Hit {
    uint32_t dic, item, start, length;  // the word: pool.substr(start, length)
  };
  std::vector<Hit> hits;
  bool ended = false;  // a damaged block or entry list ended the scan here
  bool scanned = false;
};

}  // namespace

void CVRSearchEngine::ScanPartial(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                                  SearchHits& out) {
  const char letter = WordListKindOf(kind);
  if (IsAllTextDictionaries(*registry_, dicIds) || !PrepareKind(letter)) return;
  KindState& st = *StateOf(letter);
  const ByteView wordList = st.maps.wordList();
  const ByteView entryLists = st.maps.entryLists();
  const uint64_t blocks = WordListBlockCount(wordList);
  std::vector<uint32_t> sortedIds(dicIds);
  std::sort(sortedIds.begin(), sortedIds.end());
  const WordMatcher matcher(pattern, *TableOf(letter));

  // Scans blocks [from, to) into piece; false when the scan must end (a
  // damaged block or entry list, or `stop` said so after a word).
  auto scan = [&](uint64_t from, uint64_t to, PieceHits& piece, auto&& stop) {
    std::u16string scratch;
    bool going = true;
    ForEachWordListBlock(wordList, from, to, [&](uint64_t, const WordListBlock* block) {
      if (!block) {
        piece.ended = true;
        return going = false;
      }
      const bool candidates = matcher.MayMatchIn(*block);
      WordListBlock::Cursor records = block->Records();
      WordListRecord record;
      while (records.Next(record)) {
        if (candidates) {
          const std::u16string_view word = record.Word(scratch);
          if (matcher.Matches(word)) {
            const std::optional<EntryList> list = EntryList::At(entryLists, record.offset);
            if (!list) {  // a damaged entry list: the index part ends here
              piece.ended = true;
              return going = false;
            }
            const uint32_t start = static_cast<uint32_t>(piece.pool.size());
            bool added = false;
            list->ForEach([&](uint32_t dic, uint32_t item) {
              if (!std::binary_search(sortedIds.begin(), sortedIds.end(), dic)) return;
              if (!added) piece.pool.append(word);
              added = true;
              piece.hits.push_back({dic, item, start, static_cast<uint32_t>(word.size())});
            });
          }
        }
        if (stop()) return going = false;
      }
      return true;
    });
    piece.scanned = true;
    return going;
  };

  std::vector<PieceHits> pieces;
  SearchPool& pool = SearchPool::Shared();
  if (blocks < kParallelBlocks || pool.participants() < 2) {
    pieces.resize(1);
    scan(0, blocks, pieces[0], [] { return SearchAbortRequested(); });
  } else {
    // Pieces of the list go to the pool's threads, the calling thread
    // included; it alone asks the abort hook, after each of its pieces.
    // Every piece keeps its hits apart, and they are joined in list order
    // up to the first damage, as one scan from the front would find them.
    const uint64_t count = (blocks + kPieceBlocks - 1) / kPieceBlocks;
    pieces.resize(count);
    std::atomic<uint64_t> next{0};
    std::atomic<uint64_t> firstEnded{UINT64_MAX};
    std::atomic<bool> aborted{false};
    pool.RunOnAll([&](unsigned participant) {
      for (;;) {
        if (aborted.load(std::memory_order_relaxed)) return;
        const uint64_t c = next.fetch_add(1);
        if (c >= count || c > firstEnded.load()) return;
        const uint64_t from = c * kPieceBlocks;
        if (!scan(from, std::min(blocks, from + kPieceBlocks), pieces[c], [] { return false; })) {
          uint64_t seen = firstEnded.load();
          while (c < seen && !firstEnded.compare_exchange_weak(seen, c)) {
          }
        }
        if (participant == 0 && SearchAbortRequested()) aborted = true;
      }
    });
  }
  for (const PieceHits& piece : pieces) {
    if (!piece.scanned) continue;  // not reached before an abort
    uint32_t lastStart = UINT32_MAX, word = 0;
    for (const PieceHits::Hit& h : piece.hits) {
      if (h.start != lastStart) {
        word = out.AddWord(std::u16string_view(piece.pool).substr(h.start, h.length));
        lastStart = h.start;
      }
      out.Add(h.dic, h.item, word);
    }
    if (piece.ended) break;
  }
}

int CVRSearchEngine::PartialMatchSearch(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
                                        SearchHits& out) {
  out.clear();
  PartialPattern pattern;
  BuildPartialPattern(query, pattern);
  SearchHits& found = scratch_->hits;
  found.clear();
  ScanPartial(pattern, kind, dicIds, found);
  std::vector<VRSearchResultItem>& direct = scratch_->direct;
  direct.clear();
  SearchPartialDirect(pattern, kind, dicIds, direct);
  HitCollector& collector = scratch_->collector;
  collector.Begin(out);
  for (size_t i = 0; i < found.size(); ++i) collector.Add(found.dicId(i), found.itemId(i), collector.Word(found.headword(i)));
  for (const VRSearchResultItem& h : direct) collector.AddItem(h);
  collector.Finish();
  return static_cast<int>(out.size());
}

int CVRSearchEngine::PartialMatchSearch(const std::u16string& query, char kind,
                                        const std::vector<uint32_t>& dicIds,
                                        std::vector<VRSearchResultItem>& out) {
  PartialPattern pattern;
  BuildPartialPattern(query, pattern);
  SearchHits found;
  ScanPartial(pattern, kind, dicIds, found);
  found.AppendTo(out);
  SearchPartialDirect(pattern, kind, dicIds, out);
  SortAndUniqueHits(out);
  return static_cast<int>(out.size());
}

void CVRSearchEngine::SearchPartialDirect(const PartialPattern& pattern, char kind,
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
    if (CVRDictionary* target = DirectSearchTarget(registry_->Find(id))) {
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

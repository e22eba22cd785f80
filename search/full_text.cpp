#include "search/full_text.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "dictionary/page_text.h"
#include "search/formula.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/entry_list.h"
#include "index/full_text_positions.h"
#include "index/full_text_grams.h"
#include "search/search_index.h"
#include "search/search_hits.h"
#include "search/search_pool.h"
#include "search/search_scratch.h"
#include "search/unit_search.h"

std::function<void()> LongSearchProgressCallback;

void StepLongSearchProgress(uint32_t interval) {
  static uint32_t counter = 0;
  const uint32_t before = counter++;
  if (interval != 0 && before % interval == 0 && LongSearchProgressCallback) LongSearchProgressCallback();
}

namespace {

// Candidates checked by the search pool when one dictionary has this many,
// in pieces of this many.
constexpr size_t kParallelCandidates = 4096;
constexpr size_t kPieceCandidates = 1024;


// Whether the unescaped, normalised text holds q, the searcher's pattern
// (already normalised).
// Normalising maps each unit on its own and leaves the units of a
// normalised text as they are, so when the text has no entity to decode
// and already holds q as it stands, the normalised text holds it too; only
// the other texts are unescaped and normalised before the test.
bool ContainsNormalized(const std::u16string& text, const UnitSearcher& searcher,
                        std::u16string& unescaped, std::u16string& normal) {
  const bool plain = !ContainsUnit(text.data(), text.size(), u'&');
  if (plain && searcher.In(text)) return true;
  if (plain) {
    NormalizeQuery(text, normal);
  } else {
    UnescapeHtmlWide(text, unescaped);
    NormalizeQuery(unescaped, normal);
  }
  return searcher.In(normal);
}


// True when the sorted pairs of list, from position `from` on, hold key;
// `from` moves to the first pair not below key (galloping: the keys asked
// come in increasing order).
bool GallopTo(const EntryList& list, size_t& from, uint64_t key) {
  const size_t n = list.size();
  size_t step = 1, lo = from, hi = from;
  while (hi < n && list.Key(hi) < key) {
    lo = hi + 1;
    hi += step;
    step *= 2;
  }
  hi = std::min(hi, n);
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (list.Key(mid) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  from = lo;
  return lo < n && list.Key(lo) == key;
}

// A gram of a long query as its list is known by. A long query has
// thousands of grams, and every n-th is looked for among them: each
// comparison of one with another is counted into the search's work,
// however the lists are searched, so that the tests tell a search that
// grows with the query's length from one that grows with its square.
class ListGram {
 public:
  ListGram() = default;
  ListGram(std::u16string_view units, uint64_t& work) : units_(units), work_(&work) {}
  friend bool operator==(const ListGram& a, std::u16string_view b) { return a.Held() == b; }
  friend bool operator<(const ListGram& a, std::u16string_view b) { return a.Held() < b; }
  friend bool operator<(const ListGram& a, const ListGram& b) { return a.Held() < b.units_; }

 private:
  // The units, as held against another gram's.
  std::u16string_view Held() const {
    ++*work_;
    return units_;
  }
  std::u16string_view units_;
  uint64_t* work_ = nullptr;
};

}  // namespace

FullTextSearcher::FullTextSearcher(SearchIndex& index) : index_(index), scratch_(new Scratch) {}

FullTextSearcher::~FullTextSearcher() = default;

bool FullTextSearcher::Pairs(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                             std::u16string& q, std::vector<uint64_t>& pairs) {
  pairs.clear();
  n = ClampFullTextGram(n);
  index_.work.unitsFolded += query.size();
  NormalizeQuery(query, q);
  if (q.empty()) return false;
  StepLongSearchProgress(1);
  // No index word holds a line break, so a query holding one is under no word.
  if (q.find(u'\n') != std::u16string::npos) return true;

  if (q.size() <= n) {
    // Every index word is cut from one line of one entry: a word that
    // begins with the query proves the entry holds it.
    index_.LookupPairs(q, kIndexFullText, false, dicIds, pairs);
    StepLongSearchProgress(1);
    return true;
  }

  // Cut as the index builder cuts, so that the two always agree.
  std::vector<std::u16string_view> gramViews;
  MakeFullTextGrams(q, n, FullTextGrams::kQueryGrams, gramViews);
  const std::vector<std::u16string> grams(gramViews.begin(), gramViews.end());

  // An entry must be found under every n-gram. Each n-gram's list is taken
  // in place from the map; an n-gram without chosen entries ends the search.
  struct GramList {
    ListGram gram;
    EntryList list = EntryList::OfPairs(ByteView());
    uint64_t block = 0;  // where the gram stands in the word list
    uint32_t index = 0;
    bool indexed = false;
    std::vector<uint64_t> direct;  // the text dictionaries' pairs, sorted
    size_t size() const { return list.size() + direct.size(); }
  };
  std::vector<GramList> lists(grams.size());
  const bool index = !index_.AllText(dicIds) && index_.Prepare(kIndexFullText);
  ChosenIds& chosen = scratch_->chosen;
  chosen.Reset(dicIds);
  std::vector<VRSearchResultItem>& direct = scratch_->direct;
  for (size_t g = 0; g < grams.size(); ++g) {
    StepLongSearchProgress(1);
    GramList& gl = lists[g];
    gl.gram = ListGram(grams[g], index_.work.unitsLookedUp);
    if (index) {
      if (const std::optional<EntryList> list = index_.ExactList(grams[g], kIndexFullText, gl.block, gl.index)) {
        gl.list = *list;
        gl.indexed = true;
      }
    }
    // The text dictionaries are asked for every n-gram, as by any lookup:
    // being searched ends the "search again" state an edit left them in.
    direct.clear();
    index_.SearchDirectTargets(grams[g], kIndexFullText, true, dicIds, direct);
    for (const VRSearchResultItem& h : direct) gl.direct.push_back(static_cast<uint64_t>(h.dicId) << 32 | h.itemId);
    std::sort(gl.direct.begin(), gl.direct.end());
    bool any = !gl.direct.empty();
    for (size_t i = 0; i < gl.list.size() && !any; ++i) any = chosen.Has(gl.list.dicId(i));
    if (!any) return false;
  }

  std::sort(lists.begin(), lists.end(), [](const GramList& a, const GramList& b) { return a.size() < b.size(); });
  // The lists by their grams (which are distinct), to find a gram's list
  // by halving: a long query has many grams, and every n-th is looked for.
  std::vector<const GramList*> byGram(lists.size());
  for (size_t i = 0; i < lists.size(); ++i) byGram[i] = &lists[i];
  std::sort(byGram.begin(), byGram.end(), [](const GramList* a, const GramList* b) { return a->gram < b->gram; });
  auto listOf = [&](std::u16string_view gram) -> const GramList* {
    const auto it = std::lower_bound(byGram.begin(), byGram.end(), gram,
                                     [](const GramList* gl, std::u16string_view g) { return gl->gram < g; });
    return it != byGram.end() && (*it)->gram == gram ? *it : nullptr;
  };

  // Where the index keeps the grams' positions, they decide: the grams at
  // offsets 0, n, 2n, ... and L - n cover the query, so an item holds it
  // exactly when they stand at p, p + n, ... p + L - n for some p. The
  // positions are those of the text the build cut (entities decoded, then
  // normalised), which is the text the check below looks in. Then the
  // other grams need not be looked for.
  struct Cover {
    const GramList* gl;
    uint32_t offset;
    std::optional<PositionsRecord> record;
    size_t at = 0;
    std::vector<uint32_t> found;
  };
  std::vector<Cover> covers;
  bool usable = false;
  if (const FullTextPositionsFile* positions = index ? index_.FullTextPositions() : nullptr) {
    usable = true;
    for (size_t o = 0;; o += n) {
      if (o + n > q.size()) o = q.size() - n;
      const GramList* gl = listOf(std::u16string_view(q).substr(o, n));
      std::optional<ByteView> body;
      if (gl && gl->indexed) body = positions->Body(gl->block, gl->index);
      if (body) covers.push_back(Cover{gl, static_cast<uint32_t>(o), PositionsRecord::Of(*body, gl->list.size()), 0, {}});
      if (!body || !covers.back().record) {
        usable = false;
        break;
      }
      if (o + n == q.size()) break;
    }
  }
  std::vector<char> covering(lists.size(), 0);
  for (const Cover& c : covers) covering[static_cast<size_t>(c.gl - lists.data())] = 1;
  auto isCover = [&](const GramList& gl) { return covering[static_cast<size_t>(&gl - lists.data())] != 0; };

  // The shortest list gives the candidates; each other list (each cover's,
  // with positions) is searched for them by galloping, so a long list
  // costs a few steps per candidate.
  std::vector<uint64_t> candidates;
  lists[0].list.ForEach([&](uint32_t dic, uint32_t item) {
    if (chosen.Has(dic)) candidates.push_back(static_cast<uint64_t>(dic) << 32 | item);
  });
  candidates.insert(candidates.end(), lists[0].direct.begin(), lists[0].direct.end());
  if (!std::is_sorted(candidates.begin(), candidates.end())) std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (size_t g = 1; g < lists.size() && !candidates.empty(); ++g) {
    const GramList& gl = lists[g];
    if (usable && !isCover(gl)) continue;
    size_t at = 0;
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](uint64_t c) {
                                      return !GallopTo(gl.list, at, c) &&
                                             !std::binary_search(gl.direct.begin(), gl.direct.end(), c);
                                    }),
                     candidates.end());
  }
  if (candidates.empty()) return false;

  std::vector<uint64_t> confirmed;
  if (usable) {
    // As in the text check, a dictionary that is not there has no hits.
    size_t kept = 0;
    for (size_t from = 0; from < candidates.size();) {
      const uint32_t dicId = static_cast<uint32_t>(candidates[from] >> 32);
      size_t to = from;
      while (to < candidates.size() && static_cast<uint32_t>(candidates[to] >> 32) == dicId) ++to;
      if (index_.registry().Find(dicId)) {
        std::copy(candidates.begin() + from, candidates.begin() + to, candidates.begin() + kept);
        kept += to - from;
      }
      from = to;
    }
    candidates.resize(kept);
    // Each candidate of [a, b) is confirmed (into hits), ruled out, or
    // (positions not known) left for the text check (into unknown). A
    // range has covers of its own: they keep its places in the lists.
    auto confirm = [&](size_t a, size_t b, std::vector<Cover>& own, std::vector<uint64_t>& hits,
                       std::vector<uint64_t>& unknown) {
      for (size_t i = a; i < b; ++i) {
        const uint64_t c = candidates[i];
        bool known = true;
        for (Cover& cover : own) {
          if (!GallopTo(cover.gl->list, cover.at, c) ||
              !PositionsRecord::Decode(cover.record->Encoded(cover.at), cover.found)) {
            known = false;
            break;
          }
        }
        if (!known) {
          unknown.push_back(c);
          continue;
        }
        for (uint32_t p : own[0].found) {
          if (std::all_of(own.begin() + 1, own.end(), [p](const Cover& cover) {
                return std::binary_search(cover.found.begin(), cover.found.end(), p + cover.offset);
              })) {
            hits.push_back(c);
            break;
          }
        }
      }
    };
    std::vector<uint64_t> unknown;
    SearchPool& pool = SearchPool::Shared();
    if (candidates.size() >= kParallelCandidates && pool.participants() > 1) {
      // Many: in pieces on the search pool, joined in order.
      constexpr size_t kPiece = 4096;
      const size_t pieces = (candidates.size() + kPiece - 1) / kPiece;
      std::vector<std::vector<uint64_t>> hits(pieces), left(pieces);
      std::atomic<size_t> next{0};
      pool.RunOnAll([&](unsigned) {
        std::vector<Cover> own = covers;
        for (;;) {
          const size_t p = next.fetch_add(1);
          if (p >= pieces) return;
          for (Cover& cover : own) cover.at = 0;
          confirm(p * kPiece, std::min(candidates.size(), (p + 1) * kPiece), own, hits[p], left[p]);
        }
      });
      for (size_t p = 0; p < pieces; ++p) {
        confirmed.insert(confirmed.end(), hits[p].begin(), hits[p].end());
        unknown.insert(unknown.end(), left[p].begin(), left[p].end());
        StepLongSearchProgress(1);
      }
    } else {
      confirm(0, candidates.size(), covers, confirmed, unknown);
    }
    candidates.swap(unknown);
  }
  // The sorted hits: the confirmed ones joined with those of the text
  // check, which appends them to pairs in order.
  auto joinConfirmed = [&] {
    if (confirmed.empty()) return;
    std::vector<uint64_t> all(pairs.size() + confirmed.size());
    std::merge(pairs.begin(), pairs.end(), confirmed.begin(), confirmed.end(), all.begin());
    pairs.swap(all);
  };

  // Holding every n-gram does not mean holding them in a row: where the
  // positions did not decide, each survivor's own text does. The candidates
  // come grouped by dictionary; a long run of one whose reader may be read
  // from several threads is checked by the search pool, in pieces whose
  // survivors are joined in order.
  const UnitSearcher searcher(q);
  std::u16string text, unescaped, normal;
  auto check = [&](CVRDictionary* dic, uint64_t c, std::u16string& t, std::u16string& u, std::u16string& nm) {
    t.clear();
    try {
      dic->GetPlainText(static_cast<uint32_t>(c), t);
    } catch (...) {
      t.clear();  // a reader that fails has no text to match
    }
    return ContainsNormalized(t, searcher, u, nm);
  };
  SearchPool& pool = SearchPool::Shared();
  for (size_t from = 0; from < candidates.size();) {
    const uint32_t dicId = static_cast<uint32_t>(candidates[from] >> 32);
    size_t to = from;
    while (to < candidates.size() && static_cast<uint32_t>(candidates[to] >> 32) == dicId) ++to;
    CVRDictionary* dic = index_.registry().Find(dicId);
    if (!dic) {
      from = to;
      continue;
    }
    dic->plainTextMode = true;
    bool aborted = false;
    if (to - from >= kParallelCandidates && pool.participants() > 1 && dic->ReadsPlainTextConcurrently()) {
      const size_t pieces = (to - from + kPieceCandidates - 1) / kPieceCandidates;
      std::vector<std::vector<uint64_t>> kept(pieces);
      std::vector<char> done(pieces, 0);
      std::atomic<size_t> next{0};
      std::atomic<bool> stop{false};
      pool.RunOnAll([&](unsigned participant) {
        std::u16string t, u, nm;
        for (;;) {
          if (stop.load(std::memory_order_relaxed)) return;
          const size_t p = next.fetch_add(1);
          if (p >= pieces) return;
          const size_t a = from + p * kPieceCandidates, b = std::min(to, a + kPieceCandidates);
          for (size_t i = a; i < b; ++i) {
            if (check(dic, candidates[i], t, u, nm)) kept[p].push_back(candidates[i]);
          }
          done[p] = 1;
          if (participant == 0 && SearchAbortRequested()) stop = true;
        }
      });
      for (size_t p = 0; p < pieces; ++p) {
        if (done[p]) pairs.insert(pairs.end(), kept[p].begin(), kept[p].end());
      }
      for (size_t i = 0; i < (to - from) / 10; ++i) StepLongSearchProgress(1);
      aborted = stop;
    } else {
      for (size_t i = from; i < to; ++i) {
        if (check(dic, candidates[i], text, unescaped, normal)) pairs.push_back(candidates[i]);
        if (SearchAbortRequested()) {
          aborted = true;
          break;
        }
        StepLongSearchProgress(10);
      }
    }
    dic->plainTextMode = false;
    if (aborted) break;
    from = to;
  }
  joinConfirmed();
  return true;
}

int FullTextSearcher::SearchIndexPart(const std::u16string& query, const std::vector<uint32_t>& dicIds,
                                      uint32_t n, std::vector<VRSearchResultItem>& out) {
  std::u16string q;
  std::vector<uint64_t> pairs;
  if (!Pairs(query, dicIds, n, q, pairs)) return 0;
  out.reserve(out.size() + pairs.size());
  for (uint64_t p : pairs) out.push_back(VRSearchResultItem{q, static_cast<uint32_t>(p >> 32), static_cast<uint32_t>(p)});
  return static_cast<int>(out.size());
}

int FullTextSearcher::Search(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                             SearchHits& out) {
  out.clear();
  std::u16string q;
  std::vector<uint64_t> pairs;
  Pairs(query, dicIds, n, q, pairs);
  HitCollector& collector = scratch_->collector;
  collector.Begin(out);
  if (!pairs.empty()) {
    const uint32_t word = collector.Word(q);
    for (uint64_t p : pairs) collector.Add(static_cast<uint32_t>(p >> 32), static_cast<uint32_t>(p), word);
  }
  if (!SearchAbortRequested()) {
    std::vector<VRSearchResultItem>& direct = scratch_->direct;
    direct.clear();
    for (uint32_t id : dicIds) {
      if (CVRDictionary* target = DirectSearchTarget(index_.registry().Find(id))) target->SearchFullText(query, direct);
    }
    for (const VRSearchResultItem& h : direct) collector.AddItem(h);
  }
  collector.Finish();
  return static_cast<int>(out.size());
}

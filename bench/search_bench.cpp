// Times the viewer's searches on a shared index of 1,200,000 synthetic
// entries (50 dictionaries of 20,000 entries and one of 200,000, forward,
// backward and keyword kinds): exact and prefix lookups of each kind and a
// partial match; and the full-text search over a 50 MB synthetic text
// corpus indexed with 4-grams. Baselines in the same run, on the same keys
// and texts: SQLite lookups in an indexed table of the same postings, and
// SQLite fts5 with the trigram tokenizer. Each query's time is the best of
// three passes; the figures are the median and the 99th percentile of those.
//
//   search_bench [folder]   (default /tmp/vr_search_bench; the index, the
//                            corpus and both databases are built there once
//                            and reused by later runs)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "search/search_engine.h"
#include "tests/fixtures/word_lists.h"
#include "bench/bench_util.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr uint32_t kDictionaries = 50, kEntries = 20'000, kBigEntries = 200'000;
constexpr uint32_t kTextDictionary = 900;
constexpr size_t kCorpusBytes = 50u << 20;
constexpr uint32_t kGram = 4;


// ---- The lookup index and its SQLite twin ----

void BuildLookupIndex(const std::string& index, const std::string& dbPath) {
  auto t0 = Clock::now();
  fs::create_directories(index);
  fixtures::SyntheticWordMaps maps;
  for (uint32_t d = 1; d <= kDictionaries + 1; ++d) {
    fixtures::MakeSyntheticWordMaps(d, d <= kDictionaries ? kEntries : kBigEntries, maps);
    for (char kind : kKinds) {
      if (!AddToIndex(index, d, MapOf(maps, kind), kind)) {
        std::fprintf(stderr, "AddToIndex failed\n");
        std::exit(1);
      }
    }
  }
  std::printf("lookup index built in %.1f s\n", Seconds(t0));

  t0 = Clock::now();
  fs::remove(dbPath);
  sqlite3* db = OpenDatabase(dbPath, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  Check(sqlite3_exec(db, kPostingsSchema, nullptr, nullptr, nullptr), db, "create");
  sqlite3_stmt* insert = Prepare(db, kInsertPosting);
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (char kind : kKinds) {
    ForEachIndexPosting(index, kind, [&](const std::u16string& word, const VRDicEntry& e) {
      const std::string utf8 = WideToUtf8(word);
      sqlite3_bind_int(insert, 1, kind);
      sqlite3_bind_text(insert, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 3, e.dicId);
      sqlite3_bind_int64(insert, 4, e.itemId);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    });
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_finalize(insert);
  sqlite3_close(db);
  std::printf("SQLite postings table built in %.1f s\n", Seconds(t0));
}

// ---- The text corpus, its full-text index and its fts5 twin ----

// Entry texts of synthetic words (Zipf-distributed over a vocabulary of
// 30,000), about 500 characters each, 50 MB in all; already in the
// normalised form (capitals), one line per entry.
std::vector<std::string> MakeCorpus() {
  std::mt19937 rng(4242);
  std::vector<std::string> vocabulary;
  const char* letters = "ABCDEFGHIKLMNOPRSTUY";
  for (int i = 0; i < 30'000; ++i) {
    std::string w;
    const int len = 3 + static_cast<int>(rng() % 7);
    for (int j = 0; j < len; ++j) w.push_back(letters[rng() % 20]);
    vocabulary.push_back(w);
  }
  std::vector<double> weights(vocabulary.size());
  for (size_t r = 0; r < weights.size(); ++r) weights[r] = 1.0 / static_cast<double>(r + 1);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::vector<std::string> texts;
  size_t total = 0;
  while (total < kCorpusBytes) {
    std::string t;
    while (t.size() < 500) {
      if (!t.empty()) t.push_back(' ');
      t += vocabulary[pick(rng)];
    }
    total += t.size();
    texts.push_back(std::move(t));
  }
  return texts;
}

void BuildFullTextIndex(const std::vector<std::string>& texts, const std::string& index, const std::string& dbPath) {
  auto t0 = Clock::now();
  fs::create_directories(index);
  // Two parts, as the manager hands over its n-gram map when memory grows.
  const size_t half = texts.size() / 2;
  for (size_t from : {size_t{0}, half}) {
    const size_t to = from == 0 ? half : texts.size();
    std::unordered_map<std::u16string, std::vector<uint32_t>> grams;
    for (size_t item = from; item < to; ++item) {
      const std::u16string t = Utf8ToWide(texts[item]);
      for (size_t i = 0; i < t.size(); ++i) {
        auto& ids = grams[t.substr(i, std::min<size_t>(kGram, t.size() - i))];
        if (ids.empty() || ids.back() != item) ids.push_back(static_cast<uint32_t>(item));
      }
    }
    IndexWordMap map;
    for (auto& [g, ids] : grams) map.emplace(g, std::move(ids));
    grams.clear();
    if (!AddToIndex(index, kTextDictionary, map, 'z')) {
      std::fprintf(stderr, "AddToIndex (z) failed\n");
      std::exit(1);
    }
  }
  std::printf("full-text index (n = %u) built in %.1f s\n", kGram, Seconds(t0));

  t0 = Clock::now();
  fs::remove(dbPath);
  sqlite3* db = OpenDatabase(dbPath,
                             "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                             "CREATE VIRTUAL TABLE texts USING fts5(body, tokenize='trigram')");
  sqlite3_stmt* insert = Prepare(db, "INSERT INTO texts(rowid, body) VALUES(?,?)");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (size_t i = 0; i < texts.size(); ++i) {
    sqlite3_bind_int64(insert, 1, static_cast<int64_t>(i));
    sqlite3_bind_text(insert, 2, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_finalize(insert);
  sqlite3_close(db);
  std::printf("fts5 trigram table built in %.1f s\n", Seconds(t0));
}

// The corpus as one dictionary: the full-text search checks candidates
// against the entries' plain text.
class CorpusDictionary : public CVRDictionary {
 public:
  explicit CorpusDictionary(const std::vector<std::string>& texts) : CVRDictionary("corpus", "", kTextDictionary, "") {
    wide_.reserve(texts.size());
    for (const std::string& t : texts) wide_.push_back(Utf8ToWide(t));
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    if (itemId < wide_.size()) out = wide_[itemId];
  }

 private:
  std::vector<std::u16string> wide_;
};

// ---- Timing ----

struct Stats {
  double median = 0, p99 = 0;
  double hits = 0;  // mean hits per query
};

// Each query runs in three passes over the whole set; its time is the best
// of the three, which keeps other processes' interruptions out of the
// figures of both sides alike.
Stats Time(size_t queries, const std::function<size_t(size_t)>& run) {
  std::vector<double> us(queries, 1e300);
  double hits = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < queries; ++i) {
      auto t = Clock::now();
      const size_t n = run(i);
      us[i] = std::min(us[i], Seconds(t) * 1e6);
      if (pass == 0) hits += static_cast<double>(n);
    }
  }
  std::sort(us.begin(), us.end());
  Stats s;
  s.median = us[us.size() / 2];
  s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  s.hits = hits / static_cast<double>(queries);
  return s;
}

void Report(const char* what, const Stats& ours, const Stats& sqlite) {
  std::printf("%-24s ours median %9.1f us  p99 %9.1f us | SQLite median %9.1f us  p99 %9.1f us | "
              "ratio %5.2fx (p99 %5.2fx) | hits %.1f / %.1f\n",
              what, ours.median, ours.p99, sqlite.median, sqlite.p99, sqlite.median / ours.median,
              sqlite.p99 / ours.p99, ours.hits, sqlite.hits);
}

// Words sampled from a kind's word list, in stored form.
std::vector<std::u16string> SampleWords(const std::string& index, char kind, size_t count, uint32_t seed) {
  std::ifstream wl(IndexFilePath(index, kind, "_wl"), std::ios::binary);
  CWordListReader reader(wl);
  std::vector<std::u16string> all;
  std::u16string word;
  uint64_t offset;
  while (reader.ReadWord(word, offset)) all.push_back(word);
  std::mt19937 rng(seed);
  std::vector<std::u16string> out;
  for (size_t i = 0; i < count; ++i) out.push_back(all[rng() % all.size()]);
  return out;
}

// Rows of a prepared statement, kept as the search would keep them.
struct SqlHit {
  std::string word;
  int64_t dic, item;
};
size_t StepAll(sqlite3_stmt* st, std::vector<SqlHit>& out) {
  out.clear();
  while (sqlite3_step(st) == SQLITE_ROW) {
    const char* w = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    out.push_back(SqlHit{w ? w : "", sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)});
  }
  sqlite3_reset(st);
  return out.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "/tmp/vr_search_bench";
  const std::string index = root + "/index";
  const std::string lookupDb = root + "/postings.sqlite3";
  const std::string ftsDb = root + "/fts.sqlite3";
  fs::create_directories(root);
  if (!fs::exists(root + "/lookup_complete")) {
    fs::remove_all(index);
    BuildLookupIndex(index, lookupDb);
    std::ofstream(root + "/lookup_complete") << "built\n";
  }
  std::vector<std::string> corpus = MakeCorpus();
  if (!fs::exists(root + "/fulltext_complete")) {
    BuildFullTextIndex(corpus, index, ftsDb);
    std::ofstream(root + "/fulltext_complete") << "built\n";
  }
  size_t corpusBytes = 0;
  for (const auto& t : corpus) corpusBytes += t.size();
  std::printf("corpus: %zu entries, %.1f MB\n", corpus.size(), static_cast<double>(corpusBytes) / (1 << 20));

  DictionaryRegistry registry;
  registry.Set(kTextDictionary, std::make_unique<CorpusDictionary>(corpus));
  CVRSearchEngine engine(registry);
  auto t0 = Clock::now();
  engine.Init(index);
  std::printf("engine start (four first-word tables, %zu + %zu + %zu + %zu rows): %.1f ms\n",
              engine.forwardFirstWords.size(), engine.backwardFirstWords.size(), engine.keywordFirstWords.size(),
              engine.fullTextFirstWords.size(), Seconds(t0) * 1e3);

  std::vector<uint32_t> all;
  for (uint32_t d = 1; d <= kDictionaries + 1; ++d) all.push_back(d);

  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(lookupDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  sqlite3_stmt* exactSt = nullptr;
  sqlite3_stmt* prefixSt = nullptr;
  sqlite3_stmt* partialSt = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT word, dic, item FROM postings WHERE kind=?1 AND word=?2", -1, &exactSt, nullptr),
        db, "prepare");
  Check(sqlite3_prepare_v2(db, "SELECT word, dic, item FROM postings WHERE kind=?1 AND word>=?2 AND word<?3", -1,
                           &prefixSt, nullptr),
        db, "prepare");
  Check(sqlite3_prepare_v2(db, "SELECT word, dic, item FROM postings WHERE kind=?1 AND instr(word, ?2)>0", -1,
                           &partialSt, nullptr),
        db, "prepare");

  std::vector<VRSearchResultItem> hits;
  std::vector<SqlHit> rows;
  constexpr size_t kQueries = 2000;
  for (char kind : kKinds) {
    const std::vector<std::u16string> sample = SampleWords(index, kind, kQueries, 7 + kind);
    for (bool exact : {true, false}) {
      // Stored keys as queries; a prefix query is the first half of a key
      // (at least 3 units). Backward keys are stored reversed: the query in
      // reading order is their reverse, and SQLite gets the stored form.
      std::vector<std::u16string> queries;
      std::vector<std::string> stored;
      for (const std::u16string& w : sample) {
        std::u16string s = exact ? w : w.substr(0, std::max<size_t>(3, w.size() / 2));
        stored.push_back(WideToUtf8(s));
        if (kind == 'b') ReverseWideString(s);
        queries.push_back(s);
      }
      Stats ours = Time(kQueries, [&](size_t i) {
        hits.clear();
        return static_cast<size_t>(engine.Search(queries[i], kind, exact, all, hits));
      });
      Stats base = Time(kQueries, [&](size_t i) {
        sqlite3_stmt* st = exact ? exactSt : prefixSt;
        sqlite3_bind_int(st, 1, kind);
        sqlite3_bind_text(st, 2, stored[i].data(), static_cast<int>(stored[i].size()), SQLITE_STATIC);
        std::string upper;
        if (!exact) {
          upper = stored[i] + "\xFF";  // above every UTF-8 text that begins with the prefix
          sqlite3_bind_text(st, 3, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
        }
        return StepAll(st, rows);
      });
      char what[64];
      std::snprintf(what, sizeof what, "%s %s", kind == 'f' ? "forward" : kind == 'b' ? "backward" : "keyword",
                    exact ? "exact" : "prefix");
      Report(what, ours, base);
    }
  }

  // Partial match over the whole forward word list.
  {
    const std::vector<std::u16string> sample = SampleWords(index, 'f', 9, 99);
    std::vector<std::u16string> queries;
    std::vector<std::string> utf8;
    for (const std::u16string& w : sample) {
      queries.push_back(w.substr(w.size() / 3, 3));
      utf8.push_back(WideToUtf8(queries.back()));
    }
    Stats ours = Time(queries.size(), [&](size_t i) {
      hits.clear();
      return static_cast<size_t>(engine.PartialMatchSearch(queries[i], 'p', all, hits));
    });
    Stats base = Time(queries.size(), [&](size_t i) {
      sqlite3_bind_int(partialSt, 1, 'f');
      sqlite3_bind_text(partialSt, 2, utf8[i].data(), static_cast<int>(utf8[i].size()), SQLITE_STATIC);
      return StepAll(partialSt, rows);
    });
    Report("partial (3 units)", ours, base);
  }
  sqlite3_finalize(exactSt);
  sqlite3_finalize(prefixSt);
  sqlite3_finalize(partialSt);
  sqlite3_close(db);

  // Full text: substrings of the entries, n units long (one prefix lookup)
  // and 6 to 12 units (n-grams, intersection and verification).
  Check(sqlite3_open_v2(ftsDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open fts");
  sqlite3_stmt* matchSt = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT rowid FROM texts WHERE texts MATCH ?1", -1, &matchSt, nullptr), db, "prepare");
  std::mt19937 rng(2024);
  for (bool longForm : {false, true}) {
    std::vector<std::u16string> queries;
    std::vector<std::string> phrases;
    for (size_t i = 0; i < 300; ++i) {
      const std::string& t = corpus[rng() % corpus.size()];
      const size_t len = longForm ? 6 + rng() % 7 : kGram;
      const std::string q = t.substr(rng() % (t.size() - len), len);
      queries.push_back(Utf8ToWide(q));
      phrases.push_back("\"" + q + "\"");
    }
    size_t mismatches = 0;
    std::vector<size_t> ourCounts(queries.size());
    Stats ours = Time(queries.size(), [&](size_t i) {
      hits.clear();
      ourCounts[i] = static_cast<size_t>(engine.FullTextSearch(queries[i], {kTextDictionary}, kGram, hits));
      return ourCounts[i];
    });
    Stats base = Time(queries.size(), [&](size_t i) {
      sqlite3_bind_text(matchSt, 1, phrases[i].data(), static_cast<int>(phrases[i].size()), SQLITE_STATIC);
      size_t n = 0;
      while (sqlite3_step(matchSt) == SQLITE_ROW) {
        rows.push_back(SqlHit{std::string(), kTextDictionary, sqlite3_column_int64(matchSt, 0)});
        ++n;
      }
      rows.clear();
      sqlite3_reset(matchSt);
      if (n != ourCounts[i]) ++mismatches;
      return n;
    });
    Report(longForm ? "full text (6-12 units)" : "full text (4 units)", ours, base);
    if (mismatches) std::printf("  %zu queries found different entry counts\n", mismatches);
  }
  sqlite3_finalize(matchSt);
  sqlite3_close(db);
  return 0;
}

// Times the viewer's searches against SQLite at three index sizes in one run:
// shared indexes of 25, 50 and 100 synthetic dictionaries of 20,000 entries
// plus one of 200,000 (0.7, 1.2 and 2.2 million entries; forward, backward
// and keyword kinds), and full-text corpora of 25, 50 and 100 MB indexed
// with 4-grams.
//
// Both sides get the same work and the same tuning:
// - SQLite reads with its page cache and memory map as large as the files
//   (cache_size -1048576, 1 GiB; mmap_size 4 GiB), as our side maps its
//   files whole, without its mutexes (a connection is used by one thread),
//   and inside one read transaction that stays open from
//   query to query and is renewed when the database's folder tells of a
//   change (its change notices, as our engine watches its index folder):
//   a query then takes no file lock and looks at no journal, as an expert
//   runs SQLite for a program that only reads. Each query in a transaction
//   of its own (SQLite's autocommit, the baseline of earlier runs: four
//   file locks and a look at the journal files per query) is timed beside
//   it, with no goal;
// - lookups: our engine as the viewer runs it (its index folder watched,
//   each lookup one user query) against an indexed SQLite table of the
//   same postings; each side turns the query into its key inside the timing
//   (normalising, reversing for the backward kind, and UTF-8 for SQLite)
//   and gives one hit per entry with its headword, in (dictionary, item)
//   order, the first word of the entry kept. SQLite reads a prefix's rows
//   in its index's order and they are grouped by entry in C++ (each
//   entry's least word kept, in SQLite's byte order), as an expert reads
//   an index range; GROUP BY dic, item with MIN(word) in the SQL (a
//   temporary B-tree for the grouping and the order: the baseline of
//   earlier runs) is timed beside it. The exact ratio is given both of
//   the queries' medians and of the passes' means (every query's time);
// - partial match: the same over every forward word, against two
//   baselines: an fts5 trigram index of the distinct forward words joined
//   to the postings (the fair one), and instr() over every posting, both
//   with their rows grouped in C++ as above (and with GROUP BY in the SQL,
//   the earlier baseline, beside them); our
//   side may use several threads, so CPU time over all threads is given
//   beside wall time for both. The headline counts all the work from
//   opening: each side opened afresh (our engine over the folder, a new
//   SQLite connection), then the 20 queries once, the first included (our
//   engine maps the gram table the index run wrote beside the forward
//   files); three rounds, medians with their range. The same with the
//   table file put aside shows the engine making the table in memory at
//   its first query (as before the file), and the table's making is timed
//   apart. The warm figures (best of three passes) and the scan of every
//   word (the engine without the table) follow;
// - full text: SQLite fts5 with the trigram tokenizer and with a 4-gram
//   tokenizer of the bench's own (every run of four code points; a query
//   of four units is one token, as for our 4-grams), both detail full (the
//   default), optimised after their bulk load, against our n-gram index;
//   the corpus is a generated E-DIC dictionary on disk, one entry per text, and
//   our side checks its candidates through that dictionary's reader as the
//   viewer does (its plain text, one thread: the reader does not read from
//   several at once); --texts-in-memory checks them against decoded texts
//   held in memory instead, read from any number of threads;
// - before any timing both sides' hits are compared query by query, and
//   the run fails on the first difference;
// - every query runs three passes on each side; its time is the best of
//   the three. Figures are the median with the 25th-75th percentiles and
//   the 99th percentile, and the ratio of the medians; the exact lookups'
//   goals are judged also by the ratio of the passes' means (the least
//   pass of each side: its queries' times summed, over their number).
//
//   search_bench [folder] [--sizes=25,50,100] [--no-fulltext | --no-lookups]
//                [--texts-in-memory] [--no-positions]
//     folder: default /tmp/vr_search_bench3; the indexes, the corpus and
//     the databases are built there once and reused by later runs.
//     --sizes: the index sizes measured (a smaller run on a busy machine);
//     --no-fulltext: the lookups and partial match alone;
//     --no-lookups: the full-text searches alone;
//     --texts-in-memory: full-text candidates checked against texts in
//     memory, not through the reader (the figures before the reader);
//     --no-positions: the grams' positions (z_pos) put aside, so that every
//     full-text candidate's text is read (the figures before them);
//     --look-per-search: our engine as it was before user queries, looking
//     at the index files at every search (the figures before the change).
//
// The exact lookups' per-query work is then taken apart at every size:
// normalising the query, the user query's look at the folder, the lookup
// of the normalised key and of it the look at the kind's files, the
// chosen dictionaries, the halving of the first-word table and the walk of
// the block to the word, and the allocations a lookup makes; each the mean
// of a query over all the queries, best of five passes.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/dictionary_registry.h"
#include "index/entry_list.h"
#include "index/full_text_index.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "readers/formats/edic/edic_descramble.h"
#include "readers/formats/edic/edic_reader.h"
#include "readers/formats/edic/edic_records.h"
#include "platform/folder_watch.h"
#include "platform/mapped_file.h"
#include "search/search_engine.h"
#include "search/search_index.h"
#include "tests/fixtures/edic_fixture.h"
#include "tests/fixtures/word_lists.h"

// The engine's compact hits where it has them (the search engine of today);
// the earlier engine gave records only, and the benchmark runs on both.
// The gram table where the index run writes it (today), else the table
// made in memory only.
#if __has_include("index/word_grams.h")
#include "index/word_grams.h"
#include "search/search_pool.h"
#define VR_GRAM_FILE 1
#else
#include "search/word_grams.h"
#endif

#if __has_include("search/search_hits.h")
#include "search/search_hits.h"
#define VR_COMPACT_HITS 1
#endif

namespace fs = std::filesystem;

// ---- Allocations counted, for the parts of a lookup ----

namespace {
// The operator-new calls of this thread so far.
thread_local uint64_t t_allocations = 0;

void* CountedNew(size_t n) {
  ++t_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return CountedNew(n); }
void* operator new[](size_t n) { return CountedNew(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace bench;

// SQLite's reading as an expert runs it in a program that only reads: one
// read transaction held from query to query (BEGIN is deferred: the first
// query takes the read lock and looks at the journal, the later ones find
// both done), renewed when the database's folder tells of a change, so
// that a rewrite by another program is seen at the next query. A writer in
// WAL mode is not held back by a reader's transaction; nothing writes
// these twins while the bench runs. Not held, every query is a transaction
// of its own (SQLite's autocommit, the earlier baseline).
class ReadTransaction {
 public:
  ReadTransaction(sqlite3* db, const std::string& dbPath) : db_(db) {
    watch_.Start(fs::path(dbPath).parent_path().string());
  }
  ~ReadTransaction() { End(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

  // Before every query.
  void BeginQuery() {
    if (!held_) return;
    // Without the watch (it could not start, or lost notices) every query
    // renews it, as our engine then looks at its files every query.
    if (open_ && watch_.active() && watch_.changes() == seen_) return;
    End();
    seen_ = watch_.changes();
    Check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_, "begin");
    open_ = true;
  }
  // Held (the default) or each query in its own transaction.
  void Hold(bool held) {
    if (!held) End();
    held_ = held;
  }
  bool watched() const { return watch_.active(); }

 private:
  void End() {
    if (open_) Check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_, "commit");
    open_ = false;
  }
  sqlite3* db_;
  platform::FolderWatch watch_;
  bool held_ = true, open_ = false;
  uint64_t seen_ = 0;
};

constexpr uint32_t kSizes[3] = {25, 50, 100};  // small dictionaries per index
// SQLite's read tuning, stated in the output. Each connection is used by
// one thread, so it goes without SQLite's mutexes, as our lookups take no
// lock.
constexpr const char* kSqliteTuning = "PRAGMA cache_size=-1048576; PRAGMA mmap_size=4294967296;";
constexpr int kSqliteOpen = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
constexpr uint32_t kEntries = 20'000, kBigEntries = 200'000, kBigDictionary = 1000;
constexpr uint32_t kTextDictionary = 900;
constexpr size_t kCorpusMB[3] = {25, 50, 100};
constexpr uint32_t kGram = 4;
constexpr size_t kLookupQueries = 2000, kPartialQueries = 20, kFullTextQueries = 300;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// ---- The lookup indexes and their SQLite twins ----

void BuildSQLiteTwin(const std::string& index, const std::string& dbPath) {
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
  Check(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// The partial-match baseline: an fts5 trigram index of the distinct forward
// words (case-sensitive, as the words are stored normalised), optimised;
// its words are joined to the postings by the postings' key.
void EnsureWordTrigrams(const std::string& dbPath) {
  sqlite3* db = OpenDatabase(dbPath, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sqlite3_stmt* has = Prepare(db, "SELECT 1 FROM sqlite_master WHERE name='fwords'");
  const bool present = sqlite3_step(has) == SQLITE_ROW;
  sqlite3_finalize(has);
  if (!present) {
    const char* sql =
        "CREATE VIRTUAL TABLE fwords USING fts5(word, tokenize='trigram case_sensitive 1');"
        "INSERT INTO fwords(word) SELECT DISTINCT word FROM postings WHERE kind=102;"
        "INSERT INTO fwords(fwords) VALUES('optimize');";
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, "fts5 trigram words");
  }
  sqlite3_close(db);
}

// A copy of an index folder keeps the gram tables of the files it was
// copied from, which name those files: the forward and keyword kinds are
// rewritten once (the removal of a dictionary that is not there), as an
// index run over the copy would leave them, with their tables.
void RefreshGramTables(const std::string& index) {
#ifdef VR_GRAM_FILE
  const std::string marker = index + ".grams_complete";
  if (fs::exists(marker)) return;
  for (char kind : {'f', 'k'}) {
    if (!RemoveDictionaryFromIndex(index, 0xFFFFFFF0u, kind)) Fail("rewriting the copy's kind");
  }
  std::ofstream(marker) << "built\n";
#else
  (void)index;
#endif
}

// One index grown dictionary by dictionary; at each size a copy of the
// index folder and its SQLite twin.
void BuildLookupIndexes(const std::string& root, uint32_t largest) {
  auto t0 = Clock::now();
  const std::string growing = root + "/growing";
  fs::remove_all(growing);
  fs::create_directories(growing);
  fixtures::SyntheticWordMaps maps;
  auto add = [&](uint32_t d, uint32_t entries) {
    fixtures::MakeSyntheticWordMaps(d, entries, maps);
    for (char kind : kKinds) {
      if (!AddToIndex(growing, d, MapOf(maps, kind), kind)) Fail("AddToIndex failed");
    }
  };
  add(kBigDictionary, kBigEntries);
  uint32_t done = 0;
  for (uint32_t size : kSizes) {
    if (size > largest) break;
    for (; done < size; ++done) add(done + 1, kEntries);
    const std::string index = root + "/lookup" + std::to_string(size);
    fs::remove_all(index);
    fs::copy(growing, index);
    fs::remove(index + ".grams_complete");
    RefreshGramTables(index);
    BuildSQLiteTwin(index, index + ".sqlite3");
    EnsureWordTrigrams(index + ".sqlite3");
    std::printf("lookup index of %u + 1 dictionaries and its SQLite twin built (%.0f s so far)\n", size, Seconds(t0));
  }
  fs::remove_all(growing);
}

// ---- The text corpus, its full-text indexes and their fts5 twins ----

// Entry texts of synthetic words (Zipf-distributed over a vocabulary of
// 30,000), about 500 characters each, 100 MB in all; already in the
// normalised form (capitals), one line per entry. The corpus of a smaller
// size is its beginning.
std::vector<std::string> MakeCorpus(size_t bytes) {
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
  while (total < bytes) {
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

// The item id of text i: the corpus dictionary's entry i + 1 of volume 1.
uint32_t TextItem(size_t i) { return EdicItemId(kEdicData1, static_cast<uint32_t>(i + 1)); }

// The corpus as an E-DIC installation of one volume: entry i + 1 holds text
// i as its only line, so its plain text is the text itself. A list record
// per entry, as an installation has.
void WriteCorpusDictionary(const std::vector<std::string>& texts, const std::string& folder) {
  fixtures::EdicInstallation inst;
  fixtures::EdicVolumePlan& v = inst.volume1;
  v.entries.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    v.entries.push_back(fixtures::EdicEntryPlan{texts[i], {}});
    char field[32];
    std::snprintf(field, sizeof field, "0000/T%07zu", i + 1);
    v.records.push_back(fixtures::EdicRecordPlan{field, static_cast<uint32_t>(i + 1)});
  }
  fs::remove_all(folder);
  fixtures::WriteEdicInstallation(folder, inst);
}

// The number of texts that make up the first `mb` megabytes.
size_t TextsIn(const std::vector<std::string>& texts, size_t mb) {
  size_t total = 0, n = 0;
  while (n < texts.size() && total < (mb << 20)) total += texts[n++].size();
  return n;
}

// Adds the n-grams of texts [from, to) to the full-text index, in two parts
// as the manager hands over its n-gram map when memory grows.
// The texts [from, to) as a dictionary the full-text build walks, under
// the item ids of the corpus dictionary.
class CorpusRange : public CVRDictionary {
 public:
  CorpusRange(const std::vector<std::string>& texts, size_t from, size_t to)
      : CVRDictionary("corpus", "", kTextDictionary, ""), texts_(texts), from_(from), to_(to) {}
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (from_ + index >= to_) return false;
    *itemId = TextItem(from_ + index);
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override {
    const size_t next = (itemId & kEdicNumberMask);  // the index after the item's
    if (next >= to_) return false;
    *nextId = TextItem(next);
    return true;
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    const size_t i = (itemId & kEdicNumberMask) - 1;
    out = i < texts_.size() ? Utf8ToWide(texts_[i]) : std::u16string();
  }

 private:
  const std::vector<std::string>& texts_;
  size_t from_, to_;
};

// The texts [from, to) added to the index by the full-text build, as the
// manager adds a dictionary (the grams' positions with them).
void AddTexts(const std::vector<std::string>& texts, size_t from, size_t to, const std::string& index) {
  CorpusRange range(texts, from, to);
  if (!MakeFullTextIndex(range, kGram, kTextDictionary, index, uint64_t(512) << 20)) Fail("MakeFullTextIndex failed");
}

// The 4-gram baseline's tokenizer for fts5: a token for every run of four
// code points of the text (spaces included, as the trigram tokenizer and
// our grams take them), at consecutive positions, so that a phrase of a
// query's grams finds exactly the texts that hold the query. A query of
// four units is one token: one lookup, like ours.
int GramTokenizerCreate(void*, const char**, int, Fts5Tokenizer** out) {
  static int dummy;
  *out = reinterpret_cast<Fts5Tokenizer*>(&dummy);
  return SQLITE_OK;
}
void GramTokenizerDelete(Fts5Tokenizer*) {}
int GramTokenize(Fts5Tokenizer*, void* context, int, const char* text, int n,
                 int (*token)(void*, int, const char*, int, int, int)) {
  thread_local std::vector<int> starts;
  starts.clear();
  for (int i = 0; i < n;) {
    starts.push_back(i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  starts.push_back(n);
  for (size_t k = 0; k + kGram < starts.size(); ++k) {
    const int from = starts[k], to = std::min(starts[k + kGram], n);
    if (const int rc = token(context, 0, text + from, to - from, from, to); rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// Registers the tokenizer "grams4" with a connection (before any statement
// over a table that uses it).
void RegisterGramTokenizer(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = Prepare(db, "SELECT fts5(?1)");
  sqlite3_bind_pointer(st, 1, reinterpret_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(st);
  sqlite3_finalize(st);
  if (!api) Fail("fts5 api");
  static fts5_tokenizer tokenizer{GramTokenizerCreate, GramTokenizerDelete, GramTokenize};
  Check(api->xCreateTokenizer(api, "grams4", nullptr, &tokenizer, nullptr), db, "grams4 tokenizer");
}

// The corpus's first n texts into an optimised fts5 table "texts" of the
// tokenizer given (detail full, the default).
void BuildFts5Twin(const std::vector<std::string>& texts, size_t n, const std::string& dbPath, const char* tokenize) {
  fs::remove(dbPath);
  sqlite3* db = OpenDatabase(dbPath, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  RegisterGramTokenizer(db);
  const std::string create = std::string("CREATE VIRTUAL TABLE texts USING fts5(body, tokenize='") + tokenize + "')";
  Check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create fts5");
  sqlite3_stmt* insert = Prepare(db, "INSERT INTO texts(rowid, body) VALUES(?,?)");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (size_t i = 0; i < n; ++i) {
    sqlite3_bind_int64(insert, 1, static_cast<int64_t>(TextItem(i)));
    sqlite3_bind_text(insert, 2, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_finalize(insert);
  // One b-tree per term instead of the segments of the bulk load.
  Check(sqlite3_exec(db, "INSERT INTO texts(texts) VALUES('optimize')", nullptr, nullptr, nullptr), db, "optimize");
  sqlite3_close(db);
}

// The full-text index of each size measured that is not there yet (a size
// is built apart, with its marker, so that a run of one size takes the disk
// space of that size alone), with its two fts5 twins.
void BuildFullTextIndexes(const std::vector<std::string>& texts, const std::string& root, const std::vector<int>& sizes) {
  auto t0 = Clock::now();
  for (int s : sizes) {
    const size_t mb = kCorpusMB[s];
    const std::string marker = root + "/fulltext" + std::to_string(mb) + "_complete";
    if (fs::exists(marker)) continue;
    const size_t n = TextsIn(texts, mb);
    // Each size built in its own folder: a copy of a folder would leave the
    // grams' positions naming the files copied from, and unused.
    const std::string index = root + "/fulltext" + std::to_string(mb);
    fs::remove_all(index);
    fs::create_directories(index);
    AddTexts(texts, 0, n, index);

    BuildFts5Twin(texts, n, index + ".fts.sqlite3", "trigram");
    BuildFts5Twin(texts, n, index + ".fts4g.sqlite3", "grams4");
    std::ofstream(marker) << "built\n";
    std::printf("full-text index of %zu MB and its optimised fts5 twins built (%.0f s so far)\n", mb, Seconds(t0));
  }
}

// The corpus as decoded texts in memory (--texts-in-memory), under the
// item ids of the corpus dictionary.
class CorpusDictionary : public CVRDictionary {
 public:
  CorpusDictionary(const std::vector<std::string>& texts, size_t n)
      : CVRDictionary("corpus", "", kTextDictionary, "") {
    wide_.reserve(n);
    for (size_t i = 0; i < n; ++i) wide_.push_back(Utf8ToWide(texts[i]));
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    const uint32_t i = (itemId & kEdicNumberMask) - 1;
    if (i < wide_.size()) out = wide_[i];
  }
#ifdef VR_COMPACT_HITS
  // Texts in memory, read only: any number of threads may read them.
  bool ReadsPlainTextConcurrently() const override { return true; }
#endif

 private:
  std::vector<std::u16string> wide_;
};

// ---- Timing ----

struct Stats {
  double median = 0, p25 = 0, p75 = 0, p99 = 0;
  double mean = 0;  // of the queries' best times
  double passMean = 0;  // the least of the passes' means (each query's time in that pass)
  double cpu = 0;   // mean CPU time of the process per query, all its threads
  double hits = 0;  // mean hits per query
};

// Each query runs in three passes over the whole set; its time is the best
// of the three, which keeps other processes' interruptions out of the
// figures of both sides alike. Reading the process CPU clock is a system
// call of one to three microseconds here, as long as a whole lookup: it is
// read once per pass, around all its queries, never around one query, so
// the wall times hold only the cheap monotonic clock and the CPU time is
// the pass's mean per query (the least of the three passes).
Stats Time(size_t queries, const std::function<size_t(size_t)>& run) {
  std::vector<double> us(queries, 1e300);
  double cpu = 1e300, passMean = 1e300;
  double hits = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const double c = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double passUs = 0;
    for (size_t i = 0; i < queries; ++i) {
      const auto t = Clock::now();
      const size_t n = run(i);
      const double took = Seconds(t) * 1e6;
      us[i] = std::min(us[i], took);
      passUs += took;
      if (pass == 0) hits += static_cast<double>(n);
    }
    cpu = std::min(cpu, (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c) * 1e6 / static_cast<double>(std::max<size_t>(queries, 1)));
    passMean = std::min(passMean, passUs / static_cast<double>(std::max<size_t>(queries, 1)));
  }
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double u : us) sum += u;
  auto at = [&](size_t pct) { return us[std::min(us.size() - 1, us.size() * pct / 100)]; };
  Stats s;
  s.median = us[us.size() / 2];
  s.p25 = at(25);
  s.p75 = at(75);
  s.p99 = at(99);
  s.mean = sum / static_cast<double>(std::max<size_t>(queries, 1));
  s.passMean = passMean;
  s.hits = hits / static_cast<double>(queries);
  s.cpu = cpu;
  return s;
}

struct Row {
  std::string what;
  Stats ours, base;
};
std::vector<Row> g_rows;
bool g_lookPerSearch = false;  // --look-per-search
bool g_textsInMemory = false;  // --texts-in-memory
bool g_noPositions = false;    // --no-positions
std::string g_corpusFolder;    // the corpus dictionary's installation
std::string g_size;  // the index size being measured, for the goals

void Report(const std::string& what, const Stats& ours, const Stats& base) {
  auto fmt = [](double us) {
    char b[32];
    if (us >= 10000) {
      std::snprintf(b, sizeof b, "%.1f ms", us / 1000);
    } else {
      std::snprintf(b, sizeof b, "%.1f us", us);
    }
    return std::string(b);
  };
  std::printf("  %-30s ours %10s (%s-%s) p99 %10s cpu %10s | SQLite %10s (%s-%s) p99 %10s cpu %10s | ratio %6.2fx "
              "(p99 %6.2fx, cpu %6.2fx) | passes' means %s / %s: %.2fx | hits %.1f\n",
              what.c_str(), fmt(ours.median).c_str(), fmt(ours.p25).c_str(), fmt(ours.p75).c_str(),
              fmt(ours.p99).c_str(), fmt(ours.cpu).c_str(), fmt(base.median).c_str(), fmt(base.p25).c_str(),
              fmt(base.p75).c_str(), fmt(base.p99).c_str(), fmt(base.cpu).c_str(), base.median / ours.median,
              base.p99 / ours.p99, base.cpu / ours.cpu, fmt(ours.passMean).c_str(), fmt(base.passMean).c_str(),
              base.passMean / ours.passMean, ours.hits);
  std::fflush(stdout);
  g_rows.push_back(Row{g_size + " " + what, ours, base});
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

// One hit as both sides report it, for the comparison.
struct Hit {
  uint32_t dic, item;
  std::u16string word;
  bool operator==(const Hit&) const = default;
};

// Our hits: compact where the engine has them.
class OurHits {
 public:
#ifdef VR_COMPACT_HITS
  SearchHits hits;
  size_t size() const { return hits.size(); }
  void Clear() { hits.clear(); }
  std::vector<Hit> List() const {
    std::vector<Hit> out;
    for (size_t i = 0; i < hits.size(); ++i)
      out.push_back(Hit{hits.dicId(i), hits.itemId(i), std::u16string(hits.headword(i))});
    return out;
  }
#else
  std::vector<VRSearchResultItem> hits;
  size_t size() const { return hits.size(); }
  void Clear() { hits.clear(); }
  std::vector<Hit> List() const {
    std::vector<Hit> out;
    for (const auto& h : hits) out.push_back(Hit{h.dicId, h.itemId, h.headword});
    return out;
  }
#endif
};

// SQLite's rows, kept compactly too: the words back to back in one text.
struct SqlHits {
  std::string pool;
  struct Row {
    uint32_t dic, item, start, length;
  };
  std::vector<Row> rows;
  void Clear() {
    pool.clear();
    rows.clear();
  }
  // Steps the statement to its end: columns dic, item and (when words)
  // the word.
  size_t Step(sqlite3_stmt* st, bool words) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r{static_cast<uint32_t>(sqlite3_column_int64(st, 0)), static_cast<uint32_t>(sqlite3_column_int64(st, 1)),
            static_cast<uint32_t>(pool.size()), 0};
      if (words) {
        const char* w = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const int n = sqlite3_column_bytes(st, 2);
        pool.append(w ? w : "", static_cast<size_t>(n));
        r.length = static_cast<uint32_t>(n);
      }
      rows.push_back(r);
    }
    sqlite3_reset(st);
    return rows.size();
  }
  // Steps a statement of dic, item and word to its end and groups the rows
  // it gave by entry (below): what GROUP BY dic, item with MIN(word) and
  // ORDER BY dic, item would give, without SQLite's temporary B-tree.
  size_t StepGrouped(sqlite3_stmt* st) {
    const size_t from = rows.size();
    Step(st, true);
    GroupByEntry(from);
    return rows.size();
  }
  // The rows from `from` on, one an entry, in (dictionary, item) order, each
  // with the least of its entry's words in SQLite's order of texts (bytes
  // unsigned, a proper prefix first). Rows of one entry keep the order they
  // came in; read in the index's order, the first is the least.
  void GroupByEntry(size_t from) {
    const auto first = rows.begin() + static_cast<std::ptrdiff_t>(from);
    std::sort(first, rows.end(), [](const Row& x, const Row& y) {
      return x.dic != y.dic ? x.dic < y.dic : x.item != y.item ? x.item < y.item : x.start < y.start;
    });
    auto word = [&](const Row& r) { return std::string_view(pool).substr(r.start, r.length); };
    auto out = first;
    for (auto r = first; r != rows.end();) {
      Row least = *r;
      for (++r; r != rows.end() && r->dic == least.dic && r->item == least.item; ++r) {
        if (word(*r) < word(least)) least = *r;
      }
      *out++ = least;
    }
    rows.erase(out, rows.end());
  }
  // The rows from `from` on (sorted, as the rows before) merged into those
  // before, in (dictionary, item) order; an item both have keeps the row
  // before, as the engine keeps the hits of its first key.
  void MergeFrom(size_t from) {
    std::vector<Row> merged;
    merged.reserve(rows.size());
    size_t a = 0, b = from;
    auto less = [](const Row& x, const Row& y) { return x.dic != y.dic ? x.dic < y.dic : x.item < y.item; };
    while (a < from || b < rows.size()) {
      if (b == rows.size() || (a < from && !less(rows[b], rows[a]))) {
        if (b < rows.size() && !less(rows[a], rows[b])) ++b;  // the same item
        merged.push_back(rows[a++]);
      } else {
        merged.push_back(rows[b++]);
      }
    }
    rows.swap(merged);
  }
  std::vector<Hit> List(bool reversed, const std::u16string& fixedWord) const {
    std::vector<Hit> out;
    for (const Row& r : rows) {
      std::u16string w = r.length ? Utf8ToWide(pool.substr(r.start, r.length)) : fixedWord;
      if (reversed) ReverseWideString(w);
      out.push_back(Hit{r.dic, r.item, w});
    }
    return out;
  }
};

void Compare(const std::string& what, size_t query, const std::vector<Hit>& ours, const std::vector<Hit>& base) {
  if (ours == base) return;
  size_t i = 0;
  while (i < ours.size() && i < base.size() && ours[i] == base[i]) ++i;
  Fail(what + ": query " + std::to_string(query) + " differs at hit " + std::to_string(i) + " (ours " +
       std::to_string(ours.size()) + " hits, SQLite " + std::to_string(base.size()) + ")");
}

// The partial-match baseline's query: the fts5 trigram words joined to
// their postings, the rows grouped by entry in C++ (StepGrouped); and the
// same grouped in the SQL (the earlier baseline).
constexpr const char* kTrigramPartialSql =
    "SELECT p.dic, p.item, p.word FROM fwords JOIN postings p ON p.kind=102 AND p.word=fwords.word "
    "WHERE fwords MATCH ?1";
constexpr const char* kTrigramPartialGroupBySql =
    "SELECT p.dic, p.item, MIN(p.word) FROM fwords JOIN postings p ON p.kind=102 AND p.word=fwords.word "
    "WHERE fwords MATCH ?1 GROUP BY p.dic, p.item ORDER BY p.dic, p.item";

// Partial match from opening, per index size: our first query, and the
// ratios fts5 / ours over the 20 queries (with the table file, and with
// the table made in memory), fts5's rows grouped in C++ and, the earlier
// baseline, in the SQL.
struct PartialOpened {
  std::string size;
  double firstMs, wall, cpu, wallNoFile, cpuNoFile;
  double oldWall, oldCpu, oldWallNoFile, oldCpuNoFile;
  double warmMs = 0;
};
std::vector<PartialOpened> g_partialOpened;

// ---- The parts of an exact lookup ----

// Where a timed part leaves what it found, so that it is not left out.
volatile size_t g_sink = 0;

// The mean wall and thread CPU nanoseconds of fn(i) over the queries i,
// the best of five passes; a pass reads the clocks once, around all its
// queries, so that a part of a few nanoseconds is not drowned by them.
struct PerQuery {
  double wallNs = 1e300, cpuNs = 1e300;
};
template <typename F>
PerQuery MeanPerQuery(size_t n, F&& fn) {
  PerQuery best;
  for (int pass = 0; pass < 5; ++pass) {
    const double c = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto t = Clock::now();
    for (size_t i = 0; i < n; ++i) fn(i);
    best.wallNs = std::min(best.wallNs, Seconds(t) * 1e9 / static_cast<double>(n));
    best.cpuNs = std::min(best.cpuNs, (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c) * 1e9 / static_cast<double>(n));
  }
  return best;
}

// The per-query work of an exact lookup of the kind taken apart, over the
// queries the lookup was timed with: the whole lookup as timed (and
// SQLite's, the same way), for the queries without key separators (one
// key looked up) and for those with (the key without them looked up too,
// after the first key's hits), with the allocations each makes; then, over
// the queries of one key, the user query's look at the folder, the query's
// normalisation, and the normalised key's lookup (SearchIndex::SearchKey,
// what the engine calls) with its parts: the look at the kind's files
// within the query, the chosen dictionaries (which of them are text
// dictionaries, asked directly), the halving of the first-word table and
// the walk of the block to the word (the probes into the word list); what
// is left of it is the entry list's decoding, the chosen set and the hits.
template <typename OurLookup, typename SqlLookup>
void ExactLookupParts(const std::string& what, const std::string& index, char kind,
                      const std::vector<std::u16string>& queries, const std::vector<uint32_t>& all,
                      CVRSearchEngine& engine, OurLookup&& ourLookup, SqlLookup&& sqlLookup) {
  SearchWork work;
  std::u16string key, joined;
  // The keys as the lookup compares them (the backward kind's reversed),
  // and which queries give a second key.
  std::vector<std::u16string> keys, comparisonKeys;
  std::vector<size_t> oneKey, twoKeys;
  for (size_t i = 0; i < queries.size(); ++i) {
    QueryKeyOf(queries[i], kind, key, work);
    if (CVRSearchEngine::JoinedKey(key, joined)) {
      twoKeys.push_back(i);
      continue;
    }
    oneKey.push_back(i);
    keys.push_back(key);
    comparisonKeys.push_back(key);
    if (kind == kIndexBackward) ReverseWideString(comparisonKeys.back());
  }
  const size_t n = oneKey.size();
  auto allocationsOf = [&](const std::vector<size_t>& which) {
    const uint64_t before = t_allocations;
    for (size_t i : which) ourLookup(queries[i], kind, true);
    return static_cast<double>(t_allocations - before) / static_cast<double>(std::max<size_t>(which.size(), 1));
  };
  const PerQuery whole = MeanPerQuery(queries.size(), [&](size_t i) { ourLookup(queries[i], kind, true); });
  const PerQuery sqlite = MeanPerQuery(queries.size(), [&](size_t i) { sqlLookup(queries[i], kind, true); });
  const PerQuery wholeOne = MeanPerQuery(n, [&](size_t i) { ourLookup(queries[oneKey[i]], kind, true); });
  const PerQuery sqliteOne = MeanPerQuery(n, [&](size_t i) { sqlLookup(queries[oneKey[i]], kind, true); });
  const PerQuery wholeTwo = MeanPerQuery(twoKeys.size(), [&](size_t i) { ourLookup(queries[twoKeys[i]], kind, true); });
  const PerQuery sqliteTwo = MeanPerQuery(twoKeys.size(), [&](size_t i) { sqlLookup(queries[twoKeys[i]], kind, true); });
  const double allocationsOne = allocationsOf(oneKey), allocationsTwo = allocationsOf(twoKeys);

  const PerQuery begin = MeanPerQuery(n, [&](size_t) { engine.BeginQuery(); });
  const PerQuery normalise = MeanPerQuery(n, [&](size_t i) {
    QueryKeyOf(queries[oneKey[i]], kind, key, work);
    g_sink = g_sink + CVRSearchEngine::JoinedKey(key, joined);
  });
  // An index over the same folder, watched as the engine's.
  DictionaryRegistry registry;
  SearchIndex searchIndex(registry);
  searchIndex.Init(index);
  if (!g_lookPerSearch) searchIndex.WatchFolder();
  searchIndex.BeginQuery();
  searchIndex.Prepare(kind);
  SearchHits hits;
  const PerQuery lookup = MeanPerQuery(n, [&](size_t i) {
    if (!g_lookPerSearch) searchIndex.BeginQuery();
    searchIndex.SearchKey(keys[i], kind, true, all, nullptr, hits);
  });
  const PerQuery prepare = MeanPerQuery(n, [&](size_t) {
    if (!g_lookPerSearch) searchIndex.BeginQuery();
    g_sink = g_sink + searchIndex.Prepare(kind);
  });
  std::vector<VRSearchResultItem> direct;
  const PerQuery chosen = MeanPerQuery(n, [&](size_t i) {
    g_sink = g_sink + searchIndex.AllText(all);
    direct.clear();
    searchIndex.SearchDirectTargets(keys[i], kind, true, all, direct);
  });
  const std::vector<std::u16string>& table = *searchIndex.FirstWords(kind);
  // The two ends of the rows a lookup reads, found by halving as it does.
  const PerQuery halving = MeanPerQuery(n, [&](size_t i) {
    auto rel = [&](std::u16string_view row) { return static_cast<int>(ComparePrefix(comparisonKeys[i], row)); };
    const auto from = std::partition_point(table.begin(), table.end(), [&](const auto& r) { return rel(r) < kWordEqualsQuery; });
    const auto to = std::partition_point(from, table.end(), [&](const auto& r) { return rel(r) < ScanLimit(true); });
    g_sink = g_sink + static_cast<size_t>(to - from);
  });
  const PerQuery probes = MeanPerQuery(n, [&](size_t i) {
    g_sink = g_sink + searchIndex.ExactList(comparisonKeys[i], kind).has_value();
  });

  auto line = [](const char* part, const PerQuery& p) {
    std::printf("      %-66s %7.0f ns (cpu %7.0f)\n", part, p.wallNs, p.cpuNs);
  };
  auto against = [](const char* part, const PerQuery& ours, const PerQuery& theirs, double allocations) {
    std::printf("      %-66s %7.0f ns (cpu %7.0f); SQLite %7.0f ns (cpu %7.0f): %.2fx", part, ours.wallNs, ours.cpuNs,
                theirs.wallNs, theirs.cpuNs, theirs.wallNs / ours.wallNs);
    if (allocations >= 0) std::printf("; %.2f operator-new calls a lookup", allocations);
    std::printf("\n");
  };
  std::printf("    %s, per query (means, best of 5 passes; SQLite in one read transaction):\n", what.c_str());
  char part[96];
  std::snprintf(part, sizeof part, "the whole lookup, all %zu queries", queries.size());
  against(part, whole, sqlite, -1);
  std::snprintf(part, sizeof part, "  the %zu queries of one key", n);
  against(part, wholeOne, sqliteOne, allocationsOne);
  std::snprintf(part, sizeof part, "  the %zu queries with separators (a second key)", twoKeys.size());
  against(part, wholeTwo, sqliteTwo, allocationsTwo);
  std::printf("      the queries of one key, taken apart:\n");
  line("the user query's look at the folder (BeginQuery, the folder watched)", begin);
  line("normalising the query, and the key without separators", normalise);
  line("the normalised key's lookup (SearchKey), of it:", lookup);
  line("  the look at the kind's files within the query (Prepare)", prepare);
  std::snprintf(part, sizeof part, "  the %zu chosen dictionaries: any text ones? (AllText, direct)", all.size());
  line(part, chosen);
  std::snprintf(part, sizeof part, "  the first-word table's halving (%zu rows)", table.size());
  line(part, halving);
  line("  the block's walk to the word (ExactList less the halving)",
       PerQuery{probes.wallNs - halving.wallNs, probes.cpuNs - halving.cpuNs});
  line("  the rest: entry list, chosen set, hits",
       PerQuery{lookup.wallNs - prepare.wallNs - chosen.wallNs - probes.wallNs,
                lookup.cpuNs - prepare.cpuNs - chosen.cpuNs - probes.cpuNs});
  line("the rest of the engine's search",
       PerQuery{wholeOne.wallNs - begin.wallNs - normalise.wallNs - lookup.wallNs,
                wholeOne.cpuNs - begin.cpuNs - normalise.cpuNs - lookup.cpuNs});
  std::fflush(stdout);
}

void BenchLookups(const std::string& index, CVRSearchEngine& engine, const std::vector<uint32_t>& all) {
  sqlite3* db = nullptr;
  const std::string dbPath = index + ".sqlite3";
  Check(sqlite3_open_v2(dbPath.c_str(), &db, kSqliteOpen, nullptr), db, "open");
  Check(sqlite3_exec(db, kSqliteTuning, nullptr, nullptr, nullptr), db, "tuning");
  ReadTransaction reads(db, dbPath);
  // An exact key's rows come in (dictionary, item) order from the index,
  // one an entry. Prefix and partial rows are read as the index or the scan
  // gives them and grouped by entry in C++; the statements grouping them
  // in the SQL are the earlier baseline.
  sqlite3_stmt* exactSt = Prepare(db, "SELECT dic, item, word FROM postings WHERE kind=?1 AND word=?2 ORDER BY dic, item");
  sqlite3_stmt* prefixSt = Prepare(db, "SELECT dic, item, word FROM postings WHERE kind=?1 AND word>=?2 AND word<?3");
  sqlite3_stmt* prefixGroupBySt = Prepare(db,
                                          "SELECT dic, item, MIN(word) FROM postings WHERE kind=?1 AND word>=?2 AND "
                                          "word<?3 GROUP BY dic, item ORDER BY dic, item");
  sqlite3_stmt* partialSt = Prepare(db, "SELECT dic, item, word FROM postings WHERE kind=?1 AND instr(word, ?2)>0");
  sqlite3_stmt* partialGroupBySt =
      Prepare(db, "SELECT dic, item, MIN(word) FROM postings WHERE kind=?1 AND instr(word, ?2)>0 "
                  "GROUP BY dic, item ORDER BY dic, item");
  sqlite3_stmt* trigramSt = Prepare(db, kTrigramPartialSql);
  sqlite3_stmt* trigramGroupBySt = Prepare(db, kTrigramPartialGroupBySql);
  OurHits ours;
  SqlHits base;

  // SQLite's side of a lookup: the same key making as the engine's
  // (normalised; reversed for the backward kind, whose words are stored
  // reversed), then UTF-8.
  // A key with separators is looked up without them too, as the engine
  // does, the second key's hits joined after the first's.
  std::u16string key, joined;
  std::string utf8, upper;
  // groupBy: a prefix's rows grouped in the SQL (the earlier baseline).
  auto sqlLookup = [&](const std::u16string& query, char kind, bool exact, bool groupBy = false) {
    reads.BeginQuery();
    NormalizeQuery(query, key);
    const bool twoKeys = CVRSearchEngine::JoinedKey(key, joined);
    base.Clear();
    sqlite3_stmt* st = exact ? exactSt : groupBy ? prefixGroupBySt : prefixSt;
    auto lookUp = [&](std::u16string& k) {
      if (kind == 'b') ReverseWideString(k);
      utf8 = WideToUtf8(k);
      sqlite3_bind_int(st, 1, kind);
      sqlite3_bind_text(st, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
      if (!exact) {
        upper = utf8 + "\xFF";  // above every UTF-8 text that begins with the prefix
        sqlite3_bind_text(st, 3, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
      }
      if (st == prefixSt) {
        base.StepGrouped(st);
      } else {
        base.Step(st, true);
      }
    };
    lookUp(key);
    if (twoKeys) {
      const size_t first = base.rows.size();
      lookUp(joined);
      base.MergeFrom(first);
    }
    return base.rows.size();
  };
  // One lookup is one user query, as the viewer runs it.
  auto ourLookup = [&](const std::u16string& query, char kind, bool exact) {
    ours.Clear();
    if (!g_lookPerSearch) engine.BeginQuery();
    return static_cast<size_t>(engine.Search(query, kind, exact, all, ours.hits));
  };

  std::map<char, std::vector<std::u16string>> exactQueries;
  for (char kind : kKinds) {
    const std::vector<std::u16string> sample = SampleWords(index, kind, kLookupQueries, 7 + kind);
    for (bool exact : {true, false}) {
      // Stored keys as queries, in reading order and in lower case (so
      // that both sides normalise); a prefix query is the first half of a
      // key (at least 3 units).
      std::vector<std::u16string> queries;
      for (const std::u16string& w : sample) {
        std::u16string s = exact ? w : w.substr(0, std::max<size_t>(3, w.size() / 2));
        if (kind == 'b') ReverseWideString(s);
        for (char16_t& c : s) {
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        }
        queries.push_back(s);
      }
      const std::string what =
          std::string(kind == 'f' ? "forward" : kind == 'b' ? "backward" : "keyword") + (exact ? " exact" : " prefix");
      for (size_t i = 0; i < queries.size(); ++i) {
        ourLookup(queries[i], kind, exact);
        const std::vector<Hit> hits = ours.List();
        sqlLookup(queries[i], kind, exact);
        Compare(what, i, hits, base.List(kind == 'b', u""));
        if (!exact) {
          sqlLookup(queries[i], kind, exact, true);
          Compare(what + " (SQLite GROUP BY)", i, hits, base.List(kind == 'b', u""));
        }
      }
      const Stats o = Time(queries.size(), [&](size_t i) { return ourLookup(queries[i], kind, exact); });
      const Stats b = Time(queries.size(), [&](size_t i) { return sqlLookup(queries[i], kind, exact); });
      Stats groupBy;
      if (!exact) groupBy = Time(queries.size(), [&](size_t i) { return sqlLookup(queries[i], kind, exact, true); });
      reads.Hold(false);
      const Stats autocommit = Time(queries.size(), [&](size_t i) { return sqlLookup(queries[i], kind, exact); });
      reads.Hold(true);
      Report(what, o, b);
      if (!exact) Report(what + ", SQLite GROUP BY", o, groupBy);
      Report(what + ", SQLite autocommit", o, autocommit);
      if (exact) exactQueries[kind] = std::move(queries);
    }
  }
  std::printf("  exact lookups taken apart:\n");
  for (char kind : kKinds) {
    ExactLookupParts(kind == 'f' ? "forward" : kind == 'b' ? "backward" : "keyword", index, kind, exactQueries[kind],
                     all, engine, ourLookup, sqlLookup);
  }

  // Partial match over every forward word: three units from the middle of
  // a stored word.
  {
    const std::vector<std::u16string> sample = SampleWords(index, 'f', kPartialQueries, 99);
    std::vector<std::u16string> queries;
    for (const std::u16string& w : sample) queries.push_back(w.substr(w.size() / 3, 3));
    auto ourPartialWith = [&](CVRSearchEngine& e, size_t i) {
      ours.Clear();
      if (!g_lookPerSearch) e.BeginQuery();
      return static_cast<size_t>(e.Search(queries[i], 'p', false, all, ours.hits));
    };
    auto ourPartial = [&](size_t i) { return ourPartialWith(engine, i); };
    PartialMatchSearcher& matcher = engine.partialMatcher();
    // groupBy: the rows grouped in the SQL (the earlier baseline), else in C++.
    auto sqlPartialWith = [&](bool groupBy, size_t i) {
      reads.BeginQuery();
      NormalizeQuery(queries[i], key);
      utf8 = WideToUtf8(key);
      base.Clear();
      sqlite3_stmt* st = groupBy ? partialGroupBySt : partialSt;
      sqlite3_bind_int(st, 1, 'f');
      sqlite3_bind_text(st, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
      return groupBy ? base.Step(st, true) : base.StepGrouped(st);
    };
    auto sqlPartial = [&](size_t i) { return sqlPartialWith(false, i); };
    auto sqlPartialGroupBy = [&](size_t i) { return sqlPartialWith(true, i); };
    std::string phrase;
    auto trigramWith = [&](sqlite3_stmt* st, bool groupBy, size_t i) {
      NormalizeQuery(queries[i], key);
      phrase = "\"" + WideToUtf8(key) + "\"";
      base.Clear();
      sqlite3_bind_text(st, 1, phrase.data(), static_cast<int>(phrase.size()), SQLITE_STATIC);
      return groupBy ? base.Step(st, true) : base.StepGrouped(st);
    };
    auto trigramPartial = [&](size_t i) {
      reads.BeginQuery();
      return trigramWith(trigramSt, false, i);
    };
    auto trigramPartialGroupBy = [&](size_t i) {
      reads.BeginQuery();
      return trigramWith(trigramGroupBySt, true, i);
    };

    // The headline counts all the work from opening: each side opened
    // afresh (our engine over the folder, a new SQLite connection with its
    // tuning), then the 20 queries once, the first included; wall time
    // summed over them and CPU time of the process over them. Three
    // rounds, each side's median with its range.
    const std::string grams = IndexFilePath(index, 'f', "_grm");
    const bool haveGramFile = fs::exists(grams);
    struct Opened {
      std::vector<double> openMs, firstMs, firstCpuMs, wallMs, cpuMs;
      int fromFile = 0;
    } oursOpened, noFileOpened, ftsOpened, ftsGroupByOpened;
    auto ourRound = [&](Opened& o) {
      DictionaryRegistry reg;
      CVRSearchEngine e(reg);
      const auto t0 = Clock::now();
      e.Init(index);
      if (!g_lookPerSearch) e.WatchIndexFolder();
      o.openMs.push_back(Seconds(t0) * 1e3);
      const double c0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      const auto t1 = Clock::now();
      double wall = 0;
      for (size_t i = 0; i < queries.size(); ++i) {
        const auto t = Clock::now();
        ourPartialWith(e, i);
        wall += Seconds(t);
        if (i == 0) {
          o.firstMs.push_back(Seconds(t) * 1e3);
          o.firstCpuMs.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
#ifdef VR_GRAM_FILE
          o.fromFile += e.partialMatcher().usedWordGramFile();
#endif
        }
      }
      (void)t1;
      o.wallMs.push_back(wall * 1e3);
      o.cpuMs.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
    };
    auto ftsRound = [&](Opened& o, bool groupBy) {
      const auto t0 = Clock::now();
      sqlite3* fresh = nullptr;
      Check(sqlite3_open_v2(dbPath.c_str(), &fresh, kSqliteOpen, nullptr), fresh, "open");
      Check(sqlite3_exec(fresh, kSqliteTuning, nullptr, nullptr, nullptr), fresh, "tuning");
      sqlite3_stmt* st = Prepare(fresh, groupBy ? kTrigramPartialGroupBySql : kTrigramPartialSql);
      auto freshReads = std::make_unique<ReadTransaction>(fresh, dbPath);
      o.openMs.push_back(Seconds(t0) * 1e3);
      const double c0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      double wall = 0;
      for (size_t i = 0; i < queries.size(); ++i) {
        const auto t = Clock::now();
        freshReads->BeginQuery();
        trigramWith(st, groupBy, i);
        wall += Seconds(t);
        if (i == 0) {
          o.firstMs.push_back(Seconds(t) * 1e3);
          o.firstCpuMs.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
        }
      }
      o.wallMs.push_back(wall * 1e3);
      o.cpuMs.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
      freshReads.reset();
      sqlite3_finalize(st);
      sqlite3_close(fresh);
    };
    // The same with the table file put aside: the engine makes the table in
    // memory at its first query (as before the index run wrote it).
    auto noFileRound = [&](Opened& o) {
      const std::string aside = index + ".f_grm.aside";
      if (haveGramFile) fs::rename(grams, aside);
      ourRound(o);
      if (haveGramFile) fs::rename(aside, grams);
    };
    for (int round = 0; round < 3; ++round) {
      // The order rotates, so that no side always comes first.
      for (int k = 0; k < 4; ++k) {
        switch ((k + round) % 4) {
          case 0: ourRound(oursOpened); break;
          case 1: ftsRound(ftsOpened, false); break;
          case 2: noFileRound(noFileOpened); break;
          default: ftsRound(ftsGroupByOpened, true); break;
        }
      }
    }
    auto line = [&](const char* who, const Opened& o) {
      std::printf("  partial from opening, %-28s open %s ms, first query %s ms (cpu %s ms), the %zu queries %s ms "
                  "wall, %s ms cpu\n",
                  who, MedianRange(o.openMs).c_str(), MedianRange(o.firstMs).c_str(), MedianRange(o.firstCpuMs).c_str(),
                  queries.size(), MedianRange(o.wallMs, "%.1f").c_str(), MedianRange(o.cpuMs, "%.1f").c_str());
    };
    std::printf("  partial: gram table file %s; the first query read through it in %d of 3 rounds\n",
                haveGramFile ? "present" : "ABSENT", oursOpened.fromFile);
    line("ours:", oursOpened);
    line("ours, table made in memory:", noFileOpened);
    line("fts5 trigram, grouped in C++:", ftsOpened);
    line("fts5 trigram, GROUP BY:", ftsGroupByOpened);
    auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) { return Median(a) / Median(b); };
    g_partialOpened.push_back(PartialOpened{
        g_size, Median(oursOpened.firstMs), ratio(ftsOpened.wallMs, oursOpened.wallMs),
        ratio(ftsOpened.cpuMs, oursOpened.cpuMs), ratio(ftsOpened.wallMs, noFileOpened.wallMs),
        ratio(ftsOpened.cpuMs, noFileOpened.cpuMs), ratio(ftsGroupByOpened.wallMs, oursOpened.wallMs),
        ratio(ftsGroupByOpened.cpuMs, oursOpened.cpuMs), ratio(ftsGroupByOpened.wallMs, noFileOpened.wallMs),
        ratio(ftsGroupByOpened.cpuMs, noFileOpened.cpuMs)});
    const PartialOpened& opened = g_partialOpened.back();
    std::printf("  partial from opening, fts5 (grouped in C++) / ours: wall %.2fx, cpu %.2fx (table made in memory: "
                "wall %.2fx, cpu %.2fx); fts5 GROUP BY / ours: wall %.2fx, cpu %.2fx (table made in memory: wall "
                "%.2fx, cpu %.2fx)\n",
                opened.wall, opened.cpu, opened.wallNoFile, opened.cpuNoFile, opened.oldWall, opened.oldCpu,
                opened.oldWallNoFile, opened.oldCpuNoFile);
    // The table's making alone, as the engine makes it when there is no
    // file (and as the index run makes it for the file).
    {
      platform::MappedFile wl;
      if (wl.Open(IndexFilePath(index, 'f', "_wl"))) {
        std::vector<double> wall, cpu;
        size_t bytes = 0;
        for (int round = 0; round < 3; ++round) {
          WordGramTable table;
          const double c0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
          const auto t0 = Clock::now();
#ifdef VR_GRAM_FILE
          table.Build(ByteView(wl.data(), wl.size()),
                      [](const std::function<void(unsigned)>& task) { SearchPool::Shared().RunOnAll(task); });
#else
          table.Build(ByteView(wl.data(), wl.size()));
#endif
          wall.push_back(Seconds(t0) * 1e3);
          cpu.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
          bytes = table.memoryBytes();
        }
        std::printf("  partial: the gram table made in memory: %s ms wall, %s ms cpu, %.1f MB\n",
                    MedianRange(wall, "%.1f").c_str(), MedianRange(cpu, "%.1f").c_str(), bytes / 1e6);
      }
    }

    // Warm: the engine open, the table in use, every query the best of
    // three passes (the figures of every lookup above).
    ourPartial(0);
    size_t byGrams = 0;
    for (int scan = 0; scan < 2; ++scan) {
      matcher.UseWordGrams(scan == 0);
      for (size_t i = 0; i < queries.size(); ++i) {
        ourPartial(i);
        byGrams += matcher.usedWordGrams();
        const std::vector<Hit> hits = ours.List();
        sqlPartial(i);
        Compare("partial", i, hits, base.List(false, u""));
        sqlPartialGroupBy(i);
        Compare("partial (GROUP BY)", i, hits, base.List(false, u""));
        trigramPartial(i);
        Compare("partial (fts5 trigram)", i, hits, base.List(false, u""));
        trigramPartialGroupBy(i);
        Compare("partial (fts5 trigram, GROUP BY)", i, hits, base.List(false, u""));
      }
    }
    std::printf("  partial: %zu of %zu queries read through the gram table\n", byGrams, queries.size());
    // Each query as the first after opening (a fresh engine or connection
    // for each), against the same queries warm: the first query's time
    // from opening whatever it is, and what of it is the query itself.
    std::vector<double> firstOurs, firstNoFile, firstFts, firstFtsGroupBy, warmOurs;
    matcher.UseWordGrams(true);
    for (size_t i = 0; i < queries.size(); ++i) {
      for (int side = 0; side < 4; ++side) {
        if (side >= 2) {
          const bool groupBy = side == 3;
          sqlite3* fresh = nullptr;
          Check(sqlite3_open_v2(dbPath.c_str(), &fresh, kSqliteOpen, nullptr), fresh, "open");
          Check(sqlite3_exec(fresh, kSqliteTuning, nullptr, nullptr, nullptr), fresh, "tuning");
          sqlite3_stmt* st = Prepare(fresh, groupBy ? kTrigramPartialGroupBySql : kTrigramPartialSql);
          const auto t = Clock::now();
          trigramWith(st, groupBy, i);
          (groupBy ? firstFtsGroupBy : firstFts).push_back(Seconds(t) * 1e3);
          sqlite3_finalize(st);
          sqlite3_close(fresh);
          continue;
        }
        const std::string aside = index + ".f_grm.aside";
        if (side == 1 && haveGramFile) fs::rename(grams, aside);
        {
          DictionaryRegistry reg;
          CVRSearchEngine e(reg);
          e.Init(index);
          if (!g_lookPerSearch) e.WatchIndexFolder();
          const auto t = Clock::now();
          ourPartialWith(e, i);
          (side == 0 ? firstOurs : firstNoFile).push_back(Seconds(t) * 1e3);
        }
        if (side == 1 && haveGramFile) fs::rename(aside, grams);
      }
      double best = 1e300;
      for (int pass = 0; pass < 3; ++pass) {
        const auto t = Clock::now();
        ourPartial(i);
        best = std::min(best, Seconds(t) * 1e3);
      }
      warmOurs.push_back(best);
    }
    std::printf("  partial: each query run first after opening: ours %s ms (warm, best of 3: %s ms); table made in "
                "memory %s ms; fts5 trigram %s ms grouped in C++, %s ms GROUP BY (medians over the %zu queries, "
                "range)\n",
                MedianRange(firstOurs).c_str(), MedianRange(warmOurs).c_str(), MedianRange(firstNoFile, "%.1f").c_str(),
                MedianRange(firstFts, "%.1f").c_str(), MedianRange(firstFtsGroupBy, "%.1f").c_str(), queries.size());
    g_partialOpened.back().firstMs = Median(firstOurs);
    g_partialOpened.back().warmMs = Median(warmOurs);
    matcher.UseWordGrams(false);
    const Stats scanned = Time(queries.size(), ourPartial);
    matcher.UseWordGrams(true);
    const Stats o = Time(queries.size(), ourPartial);
    const Stats t = Time(queries.size(), trigramPartial);
    const Stats tGroupBy = Time(queries.size(), trigramPartialGroupBy);
    const Stats b = Time(queries.size(), sqlPartial);
    const Stats bGroupBy = Time(queries.size(), sqlPartialGroupBy);
    Report("partial (3 units) warm, fts5 trigram", o, t);
    Report("partial (3 units) warm, fts5 trigram, SQLite GROUP BY", o, tGroupBy);
    Report("partial (3 units) scan, fts5 trigram", scanned, t);
    Report("partial (3 units) scan, fts5 trigram, SQLite GROUP BY", scanned, tGroupBy);
    Report("partial (3 units) instr", o, b);
    Report("partial (3 units) instr, SQLite GROUP BY", o, bGroupBy);
  }
  reads.Hold(false);
  for (sqlite3_stmt* st : {exactSt, prefixSt, prefixGroupBySt, partialSt, partialGroupBySt, trigramSt, trigramGroupBySt}) {
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

void BenchFullText(const std::vector<std::string>& corpus, size_t texts, const std::string& index) {
  DictionaryRegistry registry;
  const std::string work = index + ".work";
  fs::create_directories(work);
  if (g_textsInMemory) {
    registry.Set(kTextDictionary, std::make_unique<CorpusDictionary>(corpus, texts));
  } else {
    registry.Set(kTextDictionary, std::make_unique<CE_DIC>("corpus", g_corpusFolder, "CORPUS", kTextDictionary, work));
  }
  // --no-positions: the grams' positions put aside for this run (every
  // candidate's text checked, as before they were kept); a run that
  // stopped early left them aside, and the next run takes them back.
  const std::string positions = index + "/z_pos", aside = index + ".z_pos.aside";
  if (g_noPositions && fs::exists(positions)) fs::rename(positions, aside);
  if (!g_noPositions && fs::exists(aside) && !fs::exists(positions)) fs::rename(aside, positions);
  std::printf("  grams' positions %s\n", fs::exists(positions) ? "used (candidates confirmed from the index where known)"
                                                                : "not used (--no-positions: every candidate's text read)");
  CVRSearchEngine engine(registry);
  engine.Init(index);
  if (!g_lookPerSearch) engine.WatchIndexFolder();
  sqlite3* db = nullptr;
  const std::string dbPath = index + ".fts.sqlite3";
  uint64_t ourBytes = 0;
  for (const auto& e : fs::directory_iterator(index))
    if (e.is_regular_file()) ourBytes += e.file_size();
  std::printf("  index size: ours %.1f MB (4-grams; of it the grams' positions %.1f MB), fts5 %.1f MB (trigram, detail "
              "full, optimised)\n",
              ourBytes / 1e6, fs::exists(positions) ? fs::file_size(positions) / 1e6 : 0.0, fs::file_size(dbPath) / 1e6);
  std::printf("  candidates checked %s\n", g_textsInMemory ? "against decoded texts in memory, on every thread"
                                                           : "through the E-DIC reader of the corpus on disk");
  Check(sqlite3_open_v2(dbPath.c_str(), &db, kSqliteOpen, nullptr), db, "open fts");
  Check(sqlite3_exec(db, kSqliteTuning, nullptr, nullptr, nullptr), db, "tuning");
  sqlite3_stmt* matchSt = Prepare(db, "SELECT ?2, rowid FROM texts WHERE texts MATCH ?1");
  auto reads = std::make_unique<ReadTransaction>(db, dbPath);
  // The 4-gram twin: the same texts under the tokenizer of our gram length.
  sqlite3* db4 = nullptr;
  const std::string db4Path = index + ".fts4g.sqlite3";
  Check(sqlite3_open_v2(db4Path.c_str(), &db4, kSqliteOpen, nullptr), db4, "open fts 4-gram");
  Check(sqlite3_exec(db4, kSqliteTuning, nullptr, nullptr, nullptr), db4, "tuning");
  RegisterGramTokenizer(db4);
  sqlite3_stmt* match4St = Prepare(db4, "SELECT ?2, rowid FROM texts WHERE texts MATCH ?1");
  auto reads4 = std::make_unique<ReadTransaction>(db4, db4Path);
  std::printf("  fts5 4-gram twin %.1f MB (tokenizer of every run of four code points, detail full, optimised)\n",
              fs::file_size(db4Path) / 1e6);
  OurHits ours;
  SqlHits base;
  std::mt19937 rng(2024);
  for (bool longForm : {false, true}) {
    // Substrings of the entries: n units (one prefix lookup) and 6 to 12
    // units (n-grams, intersection and verification).
    std::vector<std::u16string> queries;
    std::vector<std::string> phrases;
    for (size_t i = 0; i < kFullTextQueries; ++i) {
      const std::string& t = corpus[rng() % texts];
      const size_t len = longForm ? 6 + rng() % 7 : kGram;
      const std::string q = t.substr(rng() % (t.size() - len), len);
      queries.push_back(Utf8ToWide(q));
      phrases.push_back("\"" + q + "\"");
    }
    auto ourRun = [&](size_t i) {
      ours.Clear();
      if (!g_lookPerSearch) engine.BeginQuery();
      return static_cast<size_t>(engine.FullTextSearch(queries[i], {kTextDictionary}, kGram, ours.hits));
    };
    auto sqlRunOn = [&](ReadTransaction& r, sqlite3_stmt* st, size_t i) {
      r.BeginQuery();
      base.Clear();
      sqlite3_bind_text(st, 1, phrases[i].data(), static_cast<int>(phrases[i].size()), SQLITE_STATIC);
      sqlite3_bind_int(st, 2, kTextDictionary);
      return base.Step(st, false);
    };
    auto sqlRun = [&](size_t i) { return sqlRunOn(*reads, matchSt, i); };
    auto sql4Run = [&](size_t i) { return sqlRunOn(*reads4, match4St, i); };
    const std::string what = longForm ? "full text (6-12 units)" : "full text (4 units)";
    for (size_t i = 0; i < queries.size(); ++i) {
      ourRun(i);
      sqlRun(i);
      Compare(what, i, ours.List(), base.List(false, queries[i]));
      sql4Run(i);
      Compare(what + " (fts5 4-gram)", i, ours.List(), base.List(false, queries[i]));
    }
    const Stats o = Time(queries.size(), ourRun);
    const Stats b = Time(queries.size(), sqlRun);
    const Stats b4 = Time(queries.size(), sql4Run);
    Report(what + " fts5 trigram", o, b);
    Report(what + " fts5 4-gram", o, b4);
  }
  reads.reset();
  reads4.reset();
  sqlite3_finalize(matchSt);
  sqlite3_close(db);
  sqlite3_finalize(match4St);
  sqlite3_close(db4);
  fs::remove_all(work);
  if (fs::exists(aside) && !fs::exists(positions)) fs::rename(aside, positions);
}


}  // namespace

int main(int argc, char** argv) {
  std::string root = "/tmp/vr_search_bench3";
  std::vector<int> sizes{0, 1, 2};
  bool fullText = true, lookups = true;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg.rfind("--sizes=", 0) == 0) {
      sizes.clear();
      for (int s = 0; s < 3; ++s) {
        if (("," + arg.substr(8) + ",").find("," + std::to_string(kSizes[s]) + ",") != std::string::npos)
          sizes.push_back(s);
      }
    } else if (arg == "--no-fulltext") {
      fullText = false;
    } else if (arg == "--no-lookups") {
      lookups = false;
    } else if (arg == "--texts-in-memory") {
      g_textsInMemory = true;
    } else if (arg == "--no-positions") {
      g_noPositions = true;
    } else if (arg == "--look-per-search") {
      g_lookPerSearch = true;
    } else {
      root = arg;
    }
  }
  if (sizes.empty()) Fail("--sizes: none of 25, 50, 100");
  fs::create_directories(root);
  const uint32_t largest = kSizes[sizes.back()];
  const std::string lookupMarker = root + "/lookup_complete_" + std::to_string(largest);
  // A run at larger sizes built the smaller ones too: rebuilding them would
  // replace files another run of the bench may be reading.
  bool built = fs::exists(root + "/lookup_complete");
  for (uint32_t size : kSizes) built = built || (size >= largest && fs::exists(root + "/lookup_complete_" + std::to_string(size)));
  if (lookups && !built) {
    BuildLookupIndexes(root, largest);
    std::ofstream(lookupMarker) << "built\n";
  }
  const std::vector<std::string> corpus = fullText ? MakeCorpus(kCorpusMB[2] << 20) : std::vector<std::string>{};
  g_corpusFolder = root + "/corpus_edic";
  if (fullText) {
    BuildFullTextIndexes(corpus, root, sizes);
    // The corpus dictionary (entries numbered from 1; folders of earlier
    // builds numbered them from 0, and are rebuilt).
    if (!fs::exists(root + "/fulltext_edic_complete")) {
      WriteCorpusDictionary(corpus, g_corpusFolder);
      std::ofstream(root + "/fulltext_edic_complete") << "built\n";
    }
  }
  g_edic_word_descrambler = fixtures::EdicSyntheticDescramble;
  std::printf("%s; load averages %s at the start\n", bench::Cores().c_str(), LoadAverage().c_str());
  std::printf("SQLite %s, read with: %s, opened without its mutexes (SQLITE_OPEN_NOMUTEX), and one read transaction "
              "renewed when its folder changes; prefix and partial rows read in the index's order and grouped by "
              "entry in C++ (grouped by GROUP BY in the SQL beside them: the earlier baseline)\n",
              sqlite3_libversion(), kSqliteTuning);
  std::printf("ours: %s\n", g_lookPerSearch ? "the index files looked at by every search (as before user queries)"
                                             : "as the viewer runs it: index folder watched, one user query a lookup");

  for (int s : sizes) {
    const std::string index = root + "/lookup" + std::to_string(kSizes[s]);
    g_size = std::to_string(kSizes[s]) + "+1/" + std::to_string(kCorpusMB[s]) + "MB";
    if (!lookups) {
      const size_t texts = TextsIn(corpus, kCorpusMB[s]);
      std::printf("\nfull text over %zu MB (%zu entries)\n", kCorpusMB[s], texts);
      BenchFullText(corpus, texts, root + "/fulltext" + std::to_string(kCorpusMB[s]));
      continue;
    }
    RefreshGramTables(index);
    DictionaryRegistry registry;
    CVRSearchEngine engine(registry);
    auto t0 = Clock::now();
    engine.Init(index);
    if (!g_lookPerSearch && !engine.WatchIndexFolder()) std::printf("(the index folder cannot be watched)\n");
    std::printf("\n%u + 1 dictionaries (%.1fM entries): engine start %.1f ms (%zu + %zu + %zu table rows)\n",
                kSizes[s], (kSizes[s] * kEntries + kBigEntries) / 1e6, Seconds(t0) * 1e3,
                engine.forwardFirstWords.size(), engine.backwardFirstWords.size(), engine.keywordFirstWords.size());
    std::vector<uint32_t> all{kBigDictionary};
    for (uint32_t d = 1; d <= kSizes[s]; ++d) all.push_back(d);
    BenchLookups(index, engine, all);

    if (!fullText) continue;
    const size_t texts = TextsIn(corpus, kCorpusMB[s]);
    std::printf("full text over %zu MB (%zu entries)\n", kCorpusMB[s], texts);
    BenchFullText(corpus, texts, root + "/fulltext" + std::to_string(kCorpusMB[s]));
  }
  std::printf("\nload averages %s at the end\n", LoadAverage().c_str());

  // The goals, at every size.
  std::printf("\ngoals (ratio = SQLite median / ours; SQLite's prefix and partial rows grouped in C++ unless named GROUP BY):\n");
  for (const Row& r : g_rows) {
    const double ratio = r.base.median / r.ours.median;
    const double cpuRatio = r.base.cpu / r.ours.cpu;
    if (r.what.find("autocommit") != std::string::npos) {
      std::printf("  %-40s %6.2fx (each query its own transaction, the earlier baseline: no goal)\n", r.what.c_str(),
                  ratio);
    } else if (r.what.find("SQLite GROUP BY") != std::string::npos) {
      // The row after the fair one it stands beside.
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu (the earlier baseline, grouped in the SQL; the row above, grouped "
                  "in C++, is the one judged)\n",
                  r.what.c_str(), ratio, cpuRatio);
    } else if (r.what.find("exact") != std::string::npos) {
      // Per-query medians, and the passes' means (every query's time counted).
      const double meanRatio = r.base.passMean / r.ours.passMean;
      std::printf("  %-40s %6.2fx of the medians %s, %6.2fx of the passes' means %s (goal 5x); cpu %6.2fx\n",
                  r.what.c_str(), ratio, ratio >= 5 ? "met" : "NOT MET", meanRatio, meanRatio >= 5 ? "met" : "NOT MET",
                  cpuRatio);
    } else if (r.what.find("prefix") != std::string::npos) {
      std::printf("  %-40s %6.2fx (goal 5x) %s; cpu %6.2fx\n", r.what.c_str(), ratio, ratio >= 5 ? "met" : "NOT MET",
                  cpuRatio);
    } else if (r.what.find("scan, fts5 trigram") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu, median %.2f ms (the scan of every word, as before the gram table)\n",
                  r.what.c_str(), ratio, cpuRatio, r.ours.median / 1000);
    } else if (r.what.find("warm, fts5 trigram") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu, median %.2f ms (warm, best of three: no goal; see from opening)\n",
                  r.what.c_str(), ratio, cpuRatio, r.ours.median / 1000);
    } else if (r.what.find("partial") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu (no goal: instr over every posting)\n", r.what.c_str(), ratio,
                  cpuRatio);
    } else if (r.what.find("4 units) fts5 4-gram") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu (goal 10x at 100 MB) %s\n", r.what.c_str(), ratio, cpuRatio,
                  ratio >= 10 ? "met" : "NOT MET");
    } else if (r.what.find("fts5 4-gram") == std::string::npos && r.what.find("units)") != std::string::npos &&
               r.what.find("4 units") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu (against trigram, which intersects two lists: no goal)\n",
                  r.what.c_str(), ratio, cpuRatio);
    } else if (r.what.find("fts5 4-gram") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu, p99 %.2f ms (goal under 10 ms at 50 MB)\n", r.what.c_str(), ratio,
                  cpuRatio, r.ours.p99 / 1000);
    } else if (r.what.find("full text") != std::string::npos) {
      std::printf("  %-40s %6.2fx wall, %6.2fx cpu\n", r.what.c_str(), ratio, cpuRatio);
    } else {
      std::printf("  %-40s p99 %.2f ms (goal under 10 ms at 50 MB)\n", r.what.c_str(), r.ours.p99 / 1000);
    }
  }
  for (const PartialOpened& p : g_partialOpened) {
    const bool met = p.wall >= 20 && p.cpu >= 5 && p.firstMs < 5;
    const bool oldMet = p.oldWall >= 20 && p.oldCpu >= 5 && p.firstMs < 5;
    std::printf("  %-40s %6.2fx wall, %6.2fx cpu over the %zu queries from opening, a query run first %.2f ms "
                "(median; warm %.2f ms) (goal 20x wall, 5x cpu, first under 5 ms) %s; table made in memory instead: "
                "%.2fx wall, %.2fx cpu\n",
                (p.size + " partial (3 units) fts5 trigram").c_str(), p.wall, p.cpu, kPartialQueries, p.firstMs,
                p.warmMs, met ? "met" : "NOT MET", p.wallNoFile, p.cpuNoFile);
    std::printf("  %-40s %6.2fx wall, %6.2fx cpu from opening (the earlier baseline, grouped in the SQL; against it "
                "the goal: %s); table made in memory instead: %.2fx wall, %.2fx cpu\n",
                (p.size + " partial (3 units) fts5 trigram, SQLite GROUP BY").c_str(), p.oldWall, p.oldCpu,
                oldMet ? "met" : "NOT MET", p.oldWallNoFile, p.oldCpuNoFile);
  }
  return 0;
}

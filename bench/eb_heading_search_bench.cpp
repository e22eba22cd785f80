// The real EPWING book's exact search with the headings of its result list,
// as the viewer runs it (the index folder watched, the files looked at once
// per user query; a hit's heading by GetRawHeadWord, as a row asks for it),
// against the EB library (Debian's libeb16) doing the same work as its
// documentation shows it: eb_search_exactword, eb_hit_list until it gives
// no more, the repeats of a text position dropped (the library leaves that
// to its caller), then eb_seek_text and eb_read_heading per hit.
//
// Both get the same queries (EDICT's headwords and readings), drawn for
// each hit count (1, 2-3, 4-9, 10+) from the queries that find that many
// entries; a query counts only where both find the same entries with the
// same headings (text positions equal, headings equal as UTF-8 text), and
// the ones that differ are counted. Per run: each query timed on its own
// (wall), median and p99 per hit count, and the process CPU time of each
// side's whole pass beside its wall time; the sides take turns over blocks
// of the same queries. Once with caches warm (the book open from before,
// as in a viewer that has searched), once on a book opened anew. Three runs
// (or as given): median and range.
//
//   eb_heading_search_bench --book FOLDER [runs] [queries per hit count]
//   the book that tests/support/realbook/build-edict-book.sh FOLDER 0 writes.
// Without the EB library at build time the bench says so and does nothing.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/edict_words.h"

#ifdef VR_HAVE_EB_LIBRARY

#include <eb/eb.h>
#include <eb/error.h>
#include <eb/text.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "common/byte_view.h"
#include "dictionary/dictionary_registry.h"
#include "manager/dictionary_shelf.h"
#include "manager/index_run.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_plain.h"
#include "readers/factory.h"
#include "search/search_engine.h"

namespace {

namespace fs = std::filesystem;

// iconv from one code to another; empty when the text does not convert.
std::string Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
  ::iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return {};
  out.resize(out.size() - outLeft);
  return out;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

constexpr int kBuckets = 4;
const char* const kBucketNames[kBuckets] = {"1", "2-3", "4-9", "10+"};
int BucketOf(size_t hits) { return hits >= 10 ? 3 : hits >= 4 ? 2 : hits >= 2 ? 1 : 0; }

// One entry found: its text position and its heading as UTF-8 text.
struct Found {
  uint32_t position;
  std::string heading;
  bool operator==(const Found&) const = default;
};

// Our side: the viewer's engine over the registered, indexed book.
class Ours {
 public:
  Ours(CVRDictionary& dic, uint32_t id, const DictionaryRegistry& registry, const std::string& indexFolder)
      : dic_(dic), book_(dynamic_cast<CDictionary*>(&dic)), ids_{id}, engine_(registry) {
    engine_.Init(indexFolder);
    engine_.WatchIndexFolder();
  }
  bool ok() const { return book_ != nullptr; }

  // One user query: the lookup and the heading of every hit. Gives the
  // number of headings read (without headings, the number of hits).
  size_t Query(const std::u16string& word, bool headings = true) {
    hits_.clear();
    engine_.BeginQuery();
    engine_.Search(word, 'f', true, ids_, hits_);
    if (!headings) return hits_.size();
    size_t read = 0;
    for (const VRSearchResultItem& h : hits_) read += dic_.GetRawHeadWord(h.itemId, heading_, sizeof heading_);
    return read;
  }
  // The same, with what it found for the comparison.
  std::vector<Found> Find(const std::u16string& word) {
    Query(word);
    std::vector<Found> found;
    for (const VRSearchResultItem& h : hits_) {
      std::u16string plain;
      if (dic_.GetRawHeadWord(h.itemId, heading_, sizeof heading_)) {
        RenderEscapeTextToPlain(*book_, ByteView(reinterpret_cast<const uint8_t*>(heading_), sizeof heading_),
                                plain);
      }
      found.push_back({h.itemId, WideToUtf8(plain)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position < b.position; });
    return found;
  }

 private:
  CVRDictionary& dic_;
  CDictionary* book_;
  std::vector<uint32_t> ids_;
  CVRSearchEngine engine_;
  std::vector<VRSearchResultItem> hits_;
  char heading_[kHeadingBufferSize];
};

// The EB library's side, on the same book folder.
class Library {
 public:
  // (The program initialises the library once, around every book.)
  explicit Library(const std::string& folder) {
    eb_initialize_book(&book_);
    EB_Subbook_Code subbooks[EB_MAX_SUBBOOKS];
    int count = 0;
    ok_ = eb_bind(&book_, folder.c_str()) == EB_SUCCESS &&
          eb_subbook_list(&book_, subbooks, &count) == EB_SUCCESS && count > 0 &&
          eb_set_subbook(&book_, subbooks[0]) == EB_SUCCESS;
  }
  ~Library() { eb_finalize_book(&book_); }
  bool ok() const { return ok_; }

  // One query (EUC-JP): every hit, one per text position (the first one
  // listed), and the heading of each. Gives the number of headings read.
  size_t Query(const std::string& word) {
    unique_.clear();
    if (eb_search_exactword(&book_, word.c_str()) != EB_SUCCESS) return 0;
    for (;;) {
      int n = 0;
      if (eb_hit_list(&book_, kHitsACall, hits_, &n) != EB_SUCCESS || n == 0) break;
      unique_.insert(unique_.end(), hits_, hits_ + n);
    }
    std::stable_sort(unique_.begin(), unique_.end(), [](const EB_Hit& a, const EB_Hit& b) { return Text(a) < Text(b); });
    unique_.erase(std::unique(unique_.begin(), unique_.end(),
                              [](const EB_Hit& a, const EB_Hit& b) { return Text(a) == Text(b); }),
                  unique_.end());
    size_t read = 0;
    for (const EB_Hit& hit : unique_) {
      ssize_t length = 0;
      read += eb_seek_text(&book_, &hit.heading) == EB_SUCCESS &&
              eb_read_heading(&book_, nullptr, nullptr, nullptr, kHeadingMax, heading_, &length) == EB_SUCCESS;
    }
    return read;
  }
  std::vector<Found> Find(const std::string& word) {
    Query(word);
    std::vector<Found> found;
    for (const EB_Hit& hit : unique_) {
      std::string heading;
      ssize_t length = 0;
      if (eb_seek_text(&book_, &hit.heading) == EB_SUCCESS &&
          eb_read_heading(&book_, nullptr, nullptr, nullptr, kHeadingMax, heading_, &length) == EB_SUCCESS) {
        heading = Convert("UTF-8", "EUC-JP-MS", std::string(heading_, static_cast<size_t>(length)));
      }
      found.push_back({Text(hit), heading});
    }
    return found;
  }

 private:
  static uint32_t Text(const EB_Hit& h) { return static_cast<uint32_t>((h.text.page - 1) * 2048 + h.text.offset); }
  static constexpr int kHitsACall = 50;
  static constexpr size_t kHeadingMax = 2047;

  EB_Book book_;
  bool ok_ = false;
  EB_Hit hits_[kHitsACall];
  std::vector<EB_Hit> unique_;
  char heading_[kHeadingMax + 1];
};

// Our heading text against the library's: the plain-text renderer writes
// <, > and " as references.
std::string Unreferenced(std::string s) {
  for (auto [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""}}) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::strlen(to)) {
      s.replace(at, std::strlen(from), to);
    }
  }
  return s;
}

struct Query {
  std::u16string ours;
  std::string library;  // EUC-JP
  int bucket;
};

// One side's figures over the runs: median and p99 per hit count, and its
// whole pass.
struct Side {
  std::vector<double> median[kBuckets], p99[kBuckets];
  std::vector<double> wall, cpu;
};

// Times one pass of the queries for each side, the sides taking turns over
// blocks of the same queries (the first side alternating from block to
// block), so that a change in the load of the machine falls on all of them
// alike. False when a side read nothing.
using Run = std::function<size_t(const Query&)>;
bool TimePass(const std::vector<Query>& queries, const std::vector<Run>& run, std::vector<Side>& sides) {
  constexpr size_t kBlock = 64;
  const size_t n = run.size();
  std::vector<std::array<std::vector<double>, kBuckets>> each(n);
  std::vector<double> wall(n), cpu(n);
  std::vector<size_t> read(n);
  for (size_t from = 0; from < queries.size(); from += kBlock) {
    const size_t to = std::min(queries.size(), from + kBlock);
    for (size_t turn = 0; turn < n; ++turn) {
      const size_t side = (from / kBlock + turn) % n;
      const double cpuStart = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      const auto start = bench::Clock::now();
      for (size_t i = from; i < to; ++i) {
        const auto one = bench::Clock::now();
        read[side] += run[side](queries[i]);
        each[side][static_cast<size_t>(queries[i].bucket)].push_back(bench::Seconds(one) * 1e6);
      }
      wall[side] += bench::Seconds(start);
      cpu[side] += bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    }
  }
  for (size_t side = 0; side < n; ++side) {
    if (read[side] == 0) return false;
    sides[side].wall.push_back(wall[side]);
    sides[side].cpu.push_back(cpu[side]);
    for (int b = 0; b < kBuckets; ++b) {
      sides[side].median[b].push_back(Quantile(each[side][static_cast<size_t>(b)], 0.5));
      sides[side].p99[b].push_back(Quantile(each[side][static_cast<size_t>(b)], 0.99));
    }
  }
  return true;
}

// The table of ours against the EB library, by hit count.
void PrintTable(const Side& ours, const Side& library) {
  std::printf("  %-5s %-26s %-26s %-22s %-26s %-26s %-22s\n", "hits", "ours median", "EB library median",
              "ours / EB", "ours p99", "EB library p99", "ours / EB");
  for (int b = 0; b < kBuckets; ++b) {
    std::printf("  %-5s %-26s %-26s %-22s %-26s %-26s %-22s\n", kBucketNames[b],
                bench::MedianRange(ours.median[b], "%.2f").c_str(), bench::MedianRange(library.median[b], "%.2f").c_str(),
                bench::MedianRange(bench::Ratios(ours.median[b], library.median[b]), "%.2f").c_str(),
                bench::MedianRange(ours.p99[b], "%.2f").c_str(), bench::MedianRange(library.p99[b], "%.2f").c_str(),
                bench::MedianRange(bench::Ratios(ours.p99[b], library.p99[b]), "%.2f").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "--book") {
    std::fprintf(stderr, "usage: %s --book FOLDER [runs] [queries per hit count]\n", argv[0]);
    return 2;
  }
  const std::string folder = fs::absolute(argv[2]).string();
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const size_t perBucket = argc > 4 ? static_cast<size_t>(std::atol(argv[4])) : 2000;
  const std::string source = folder + "/edict/data/honmon";
  std::printf("load average before: %s\n", bench::LoadAverage().c_str());

  char pattern[] = "/tmp/eb_heading_search_bench_XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);

  // The book registered and indexed as the manager does it (not timed).
  DictionaryShelf shelf(dir + "/pref");
  shelf.Load();
  ShelfProgress quiet;
  IndexRunProgress progress;
  if (shelf.AddDictionaryToList(u"ＥＤＩＣＴ和英辞典", "EPWING", source, source, std::nullopt, false, quiet).result !=
          AddResult::kAdded ||
      IndexRun(shelf, IndexRunSettings{}).Run({0}, progress).built.size() != 1) {
    std::fprintf(stderr, "the real book is not registered and indexed\n");
    return 1;
  }
  const VRDicListDBItem& record = shelf.dicList[0];
  DictionaryRegistry registry;
  registry.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath,
                                           shelf.WorkingFolder(record), record.code, record.id));
  Ours ours(*registry.Find(record.id), record.id, registry, shelf.IndexFolder());
  struct LibraryInUse {
    LibraryInUse() { eb_initialize_library(); }
    ~LibraryInUse() { eb_finalize_library(); }
  } libraryInUse;
  Library library(folder);
  if (!ours.ok() || !library.ok()) {
    std::fprintf(stderr, "the book does not open (ours %d, the EB library %d)\n", ours.ok(), library.ok());
    return 1;
  }

  // The queries: each distinct word, by the hit count both sides agree on.
  std::vector<std::u16string> words = bench::EdictWords(true);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::mt19937 random(79);
  std::shuffle(words.begin(), words.end(), random);
  std::vector<Query> queries;
  size_t counted[kBuckets] = {}, differ[kBuckets] = {}, hitsIn[kBuckets] = {}, none = 0, unconvertible = 0;
  std::string example;
  for (const std::u16string& word : words) {
    const std::vector<Found> a = ours.Find(word);
    if (a.empty()) {
      ++none;
      continue;
    }
    const int bucket = BucketOf(a.size());
    if (counted[bucket] >= perBucket) continue;
    const std::string euc = Convert("EUC-JP", "UTF-8", WideToUtf8(word));
    if (euc.empty()) {
      ++unconvertible;
      continue;
    }
    std::vector<Found> b = library.Find(euc);
    std::vector<Found> mine = a;
    for (Found& f : mine) f.heading = Unreferenced(f.heading);
    if (mine != b) {
      ++differ[bucket];
      if (example.empty()) {
        example = WideToUtf8(word) + ": ours " + std::to_string(a.size()) + " hits (first " +
                  (a.empty() ? "" : mine[0].heading) + "), the EB library " + std::to_string(b.size()) +
                  " (first " + (b.empty() ? "" : b[0].heading) + ")";
      }
      continue;
    }
    ++counted[bucket];
    hitsIn[bucket] += a.size();
    queries.push_back({word, euc, bucket});
  }
  std::printf("book: %s; %zu distinct EDICT words, %zu find nothing in ours, %zu not in EUC-JP\n", folder.c_str(),
              words.size(), none, unconvertible);
  for (int b = 0; b < kBuckets; ++b) {
    std::printf("  %-4s hits: %zu queries where both agree (%.1f hits a query), %zu passed over where they differ\n",
                kBucketNames[b], counted[b], counted[b] ? static_cast<double>(hitsIn[b]) / counted[b] : 0.0,
                differ[b]);
  }
  if (!example.empty()) std::printf("  a difference: %s\n", example.c_str());

  // The timed runs. First each side on a book opened anew (no cache of its
  // own warm), then, after one untimed pass of each, the same queries again
  // on the books open from before, with our lookup alone beside them.
  std::vector<Side> cold(2), warm(3);
  const char* const kSideNames[3] = {"ours", "EB library", "ours, lookup alone"};
  for (int run = 0; run < runs; ++run) {
    std::shuffle(queries.begin(), queries.end(), random);
    {
      DictionaryRegistry fresh;
      fresh.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath,
                                            shelf.WorkingFolder(record), record.code, record.id));
      Ours newOurs(*fresh.Find(record.id), record.id, fresh, shelf.IndexFolder());
      Library newLibrary(folder);
      if (!TimePass(queries, {[&](const Query& q) { return newOurs.Query(q.ours); },
                              [&](const Query& q) { return newLibrary.Query(q.library); }},
                    cold)) {
        std::fprintf(stderr, "a side read nothing\n");
        return 1;
      }
    }
    const std::vector<Run> sides = {[&](const Query& q) { return ours.Query(q.ours); },
                                    [&](const Query& q) { return library.Query(q.library); },
                                    [&](const Query& q) { return ours.Query(q.ours, false); }};
    for (const Run& side : sides) {
      for (const Query& q : queries) side(q);
    }
    if (!TimePass(queries, sides, warm)) {
      std::fprintf(stderr, "a side read nothing\n");
      return 1;
    }
  }

  std::printf("exact search with headings, us a query (median (range) of %d runs):\n", runs);
  PrintTable(warm[0], warm[1]);
  std::printf("  ours, lookup alone, median:");
  for (int b = 0; b < kBuckets; ++b) {
    std::printf(" %s %s us;", kBucketNames[b], bench::MedianRange(warm[2].median[b], "%.2f").c_str());
  }
  std::printf("\n");
  for (int s = 0; s < 3; ++s) {
    std::printf("  %-18s whole pass: wall %s s, process CPU %s s\n", kSideNames[s],
                bench::MedianRange(warm[s].wall, "%.3f").c_str(), bench::MedianRange(warm[s].cpu, "%.3f").c_str());
  }
  std::printf("  ours / EB library, whole pass: wall %s x, CPU %s x\n",
              bench::MedianRange(bench::Ratios(warm[0].wall, warm[1].wall)).c_str(),
              bench::MedianRange(bench::Ratios(warm[0].cpu, warm[1].cpu)).c_str());
  std::printf("the first pass on a book opened anew (each side's own caches empty):\n");
  PrintTable(cold[0], cold[1]);
  std::printf("  ours / EB library, whole pass: wall %s x, CPU %s x\n",
              bench::MedianRange(bench::Ratios(cold[0].wall, cold[1].wall)).c_str(),
              bench::MedianRange(bench::Ratios(cold[0].cpu, cold[1].cpu)).c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

#else

int main() {
  std::printf("eb_heading_search_bench: built without the EB library (Debian's libeb16-dev); nothing to compare\n");
  return 0;
}

#endif

// Builds a shared index of 50 synthetic dictionaries of 20,000 entries
// (forward, backward and keyword kinds), then times the addition of one more
// dictionary of 200,000 entries, every way through the index run's batch
// (IndexMergeBatch) of that one dictionary: the three kinds merged one after
// another on one thread (sequential, AddToIndex of each kind's map), at once
// with every helper thread the flush takes, the kinds side by side and its
// threads shared by their work (parallel, the kinds' maps), and as a reader's
// index routine hands them to MakeIndexNow (the kinds' calls, a call a word
// and item, into one batch written at once: the way of the tests and the
// fuzz targets; reader_index_bench and index_batch_bench time the run with
// many dictionaries), against the baselines on the same data:
// - every file the addition wrote (found by what it put in place of the
//   old files: the word lists, entry lists and first-word tables, and the
//   gram tables of the forward and keyword kinds) copied to a fresh folder
//   and synced side by side, as the addition's commit syncs them (each file
//   on a thread of its own, its disk writes started as it is copied, then
//   synced; then the folder): the floor of any durable rewrite of those
//   files, wall and CPU time of every thread; and, the baselines of earlier
//   runs, the real cp of those files without and with fsync of every copy
//   one after another and of the folder (cp's CPU and the syncs'), the
//   same for the old files, and for the word lists, entry lists and
//   first-word tables alone;
// - SQLite inserting the same postings into an indexed table that holds the
//   old ones, tuned for a bulk insert: one transaction, the postings in key
//   order, page cache and memory map as large as the database (cache_size
//   -1048576, 1 GiB; mmap_size 4 GiB), temp_store MEMORY, and the journal
//   given by --journal (default WAL with synchronous NORMAL, the database
//   checkpointed and synced inside the timing, so that the postings are as
//   durable as our files after their commit); and the same with SQLite's
//   default settings (rollback journal, synchronous FULL, 2 MB page cache),
//   one transaction too. The ratio takes the faster of the two in each
//   round. Its keys are made inside its timing, as ours are.
// Every contender runs three rounds (from the old index, or a fresh copy of
// the old database, every time); the figures are medians with their range,
// wall time and CPU time of all threads. Each phase's peak memory is the
// bench's own count: the heap bytes live at once (every operator new of the
// process counted, SQLite's own allocator by sqlite3_memory_highwater), above
// what was live when the phase began; mapped file pages are not counted.
//
//   index_build_bench [folder] [--journal=wal|delete|off] [--only=parallel|sequential|wordlists]
//   index_build_bench [folder] --gram-cost
//     folder: default a fresh folder under /tmp, removed afterwards; a given
//     folder keeps the old index in <folder>/base for later runs;
//     --only: that way of merging alone, five times (for a profiler;
//     wordlists: the calls, MakeIndexNow's way);
//     --gram-cost: the calls written at once (MakeIndexNow's way) with the
//     gram tables made and without, in pairs (the order alternating), wall
//     and CPU of each and their ratio: what the tables add to that way of
//     merging (for the manager's index run: reader_index_bench --gram-cost).
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "index/index_files.h"
#include "index/index_kind.h"
#include "index/index_keys.h"
#include "index/index_batch.h"
#include "index/index_merge.h"
#include "index/index_word_list.h"
#include "tests/fixtures/word_lists.h"
#include "bench/bench_util.h"

namespace fs = std::filesystem;

// ---- The bench's own memory figures: every heap byte live at once ----

namespace {
std::atomic<int64_t> g_heapLive{0}, g_heapPeak{0};

void* CountedAlloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const int64_t live = g_heapLive.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
                       int64_t(malloc_usable_size(p));
  int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
  while (live > peak && !g_heapPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}
void CountedFree(void* p) {
  if (!p) return;
  g_heapLive.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return CountedAlloc(n); }
void* operator new[](size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

using namespace bench;

// The peak of the heap during one phase, above what was live when it began
// (our side: operator new; SQLite: its own allocator).
class PhaseMemory {
 public:
  PhaseMemory() : start_(g_heapLive.load()) {
    g_heapPeak.store(start_);
    sqlite3_memory_highwater(1);
  }
  double OursMB() const { return double(g_heapPeak.load() - start_) / 1e6; }
  static double SqliteMB() { return double(sqlite3_memory_highwater(0)) / 1e6; }

 private:
  int64_t start_;
};

uint64_t FolderBytes(const std::string& dir) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) total += e.file_size();
  return total;
}

// The named files of a folder, as paths.
std::vector<std::string> PathsIn(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(folder + "/" + name);
  return paths;
}

// The word lists, entry lists and first-word tables among the names.
std::vector<std::string> ListsAndTables(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    for (char kind : kKinds) {
      for (const char* suffix : {kWordListSuffix, kEntryListSuffix, kFirstWordTableSuffix}) {
        if (name == std::string(1, kind) + suffix) kept.push_back(name);
      }
    }
  }
  return kept;
}

// Times the real cp of the files into the fresh folder `target` (created
// beforehand, not timed); with `sync`, also the fsync of every copy and of
// the folder, as a durable rewrite needs. Wall seconds, and CPU seconds: cp's
// and this thread's (the syncs).
struct CopyTime {
  double wall, cpu;
};
CopyTime TimeCp(const std::vector<std::string>& files, const std::string& target, bool sync) {
  fs::remove_all(target);
  fs::create_directories(target);
  std::vector<std::string> args{"cp"};
  args.insert(args.end(), files.begin(), files.end());
  args.push_back(target);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::sync();  // no earlier writes pending while it runs
  auto t = Clock::now();
  const double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  pid_t pid;
  int status = 0;
  struct rusage usage {};
  if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
      ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cp failed\n");
    std::exit(1);
  }
  if (sync) {
    for (const std::string& file : files) SyncPath(target + "/" + fs::path(file).filename().string());
    SyncPath(target);
  }
  const CopyTime time{Seconds(t), CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu + usage.ru_utime.tv_sec +
                                      usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                                      usage.ru_stime.tv_usec * 1e-6};
  fs::remove_all(target);
  return time;
}

// Times the files copied into the fresh folder `target` (created
// beforehand, not timed) and synced side by side, then the folder: wall and
// CPU seconds of every thread.
CopyTime TimeCopiesSideBySide(const std::vector<std::string>& files, const std::string& target) {
  fs::remove_all(target);
  fs::create_directories(target);
  ::sync();  // no earlier writes pending while it runs
  const auto t = Clock::now();
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  if (!CopyAndSyncSideBySide(files, target)) {
    std::fprintf(stderr, "the copies side by side failed\n");
    std::exit(1);
  }
  const CopyTime time{Seconds(t), CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
  fs::remove_all(target);
  return time;
}

// Digests of the named files' bytes (the stamps a gram table keeps of its
// word list left out), to compare files without holding them.
std::vector<uint64_t> HashFiles(const std::string& index, const std::vector<std::string>& names) {
  std::vector<uint64_t> hashes;
  for (const std::string& name : names) {
    const std::string path = index + "/" + name;
    hashes.push_back(DigestOfFile(path, name, fs::file_size(path)));
  }
  return hashes;
}

// Inserts (kind, key, dictionary, item) for every posting of a key list.
void InsertPostings(sqlite3* db, sqlite3_stmt* insert, char kind, uint32_t dictionary, const IndexKeyList& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    std::u16string_view key = keys.key(i);
    for (uint32_t j = 0; j < keys.idCount(i); ++j) {
      sqlite3_bind_int(insert, 1, kind);
      sqlite3_bind_text16(insert, 2, key.data(), int(key.size() * 2), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 3, dictionary);
      sqlite3_bind_int64(insert, 4, keys.idsOf(i)[j]);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    }
  }
}

// The sequential merge's threads: the calling thread alone.
constexpr unsigned kOneThread = 1;

constexpr uint32_t kOldDictionaries = 50, kOldEntries = 20'000, kNewEntries = 200'000;
constexpr int kRounds = 3;

// The old index: 50 dictionaries merged one by one, and the same postings
// in an indexed SQLite table.
void BuildOldIndex(const std::string& index, const std::string& dbPath) {
  sqlite3* db = OpenDatabase(dbPath, kPostingsSchema);
  sqlite3_stmt* insert = Prepare(db, kInsertPosting);

  auto t0 = Clock::now();
  fixtures::SyntheticWordMaps maps;
  double mergeSeconds = 0, sqliteSeconds = 0;
  for (uint32_t d = 1; d <= kOldDictionaries; ++d) {
    fixtures::MakeSyntheticWordMaps(d, kOldEntries, maps);
    for (char kind : kKinds) {
      auto t = Clock::now();
      if (!AddToIndex(index, d, MapOf(maps, kind), kind)) {
        std::fprintf(stderr, "AddToIndex failed\n");
        std::exit(1);
      }
      mergeSeconds += Seconds(t);
    }
  }
  // The same old postings into SQLite, read from the index files in order.
  auto t = Clock::now();
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (char kind : kKinds) {
    ForEachIndexPosting(index, kind, [&](const std::u16string& word, const VRDicEntry& e) {
      sqlite3_bind_int(insert, 1, kind);
      sqlite3_bind_text16(insert, 2, word.data(), int(word.size() * 2), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 3, e.dicId);
      sqlite3_bind_int64(insert, 4, e.itemId);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    });
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqliteSeconds = Seconds(t);
  std::printf("old index: %u dictionaries x %u entries built in %.1f s (merges %.1f s, SQLite %.1f s)\n",
              kOldDictionaries, kOldEntries, Seconds(t0), mergeSeconds, sqliteSeconds);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  std::ofstream(fs::path(index).parent_path() / "complete") << "built\n";
}

// A timed phase: wall and process CPU (all threads) seconds.
struct Timed {
  std::vector<double> wall, cpu;
  template <typename F>
  void Run(F&& fn) {
    const auto t = Clock::now();
    const double c = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    fn();
    cpu.push_back(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c);
    wall.push_back(Seconds(t));
  }
};

std::string Runs(const std::vector<double>& runs) {
  std::string s;
  char b[32];
  for (double r : runs) {
    std::snprintf(b, sizeof b, " %.3f", r);
    s += b;
  }
  return s;
}

// The new dictionary's kinds handed to a batch of its own by hand(batch, i)
// for each kind i, and written at once: the index run's flush of one
// dictionary.
template <typename Hand>
bool AddAtOnce(const std::string& index, Hand&& hand) {
  IndexMergeBatch batch(index);
  for (int i = 0; i < 3; ++i) {
    if (!hand(batch, i)) return false;
  }
  return batch.Flush();
}

// The kinds' calls (a call a word and item, as a reader adds them) into one
// batch written at once (MakeIndexNow's way); the calls are copied first, as
// the batch takes them.
bool AddCallsAtOnce(const std::string& index, const IndexWordListBuilder (&flatCalls)[3]) {
  IndexWordListBuilder copies[3] = {flatCalls[0], flatCalls[1], flatCalls[2]};
  return AddAtOnce(index, [&](IndexMergeBatch& batch, int i) {
    return batch.AddWordCalls(kOldDictionaries + 1, kKinds[i], std::move(copies[i]));
  });
}

// The addition of the kinds' calls (MakeIndexNow's way) with the gram tables
// and without, in pairs whose order alternates: wall and CPU of all threads,
// and the ratio of each pair.
template <typename Fresh>
int GramCost(const std::string& index, const IndexWordListBuilder (&flatCalls)[3], Fresh&& freshIndex) {
  constexpr int kPairs = 5;
  std::printf("gram cost: %d pairs, load at start %s\n", kPairs, LoadAverage().c_str());
  const bool ok = ReportGramCostPairs(kPairs, [&](bool on) {
    freshIndex();
    const double c = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto t = Clock::now();
    const bool added = AddCallsAtOnce(index, flatCalls);
    const TimedRun run{added, Seconds(t), CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c};
    if (!added) {
      std::fprintf(stderr, "the calls' addition failed\n");
    } else if (on != fs::exists(IndexFilePath(index, kIndexForward, kWordGramsSuffix))) {
      std::fprintf(stderr, "gram table %s\n", on ? "missing" : "written with the tables off");
      return TimedRun{};
    }
    return run;
  });
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, journal = "wal", only;
  bool gramCost = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--gram-cost") {
      gramCost = true;
    } else if (a.rfind("--journal=", 0) == 0) {
      journal = a.substr(10);
    } else if (a.rfind("--only=", 0) == 0) {
      only = a.substr(7);
    } else {
      root = a;
    }
  }
  const bool keep = !root.empty();
  if (!keep) root = (fs::temp_directory_path() / ("vr_index_bench_" + std::to_string(::getpid()))).string();
  // A folder of our own goes at every return, the early ones (--gram-cost,
  // --only) too: each run leaves hundreds of megabytes otherwise.
  struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  } scratch{keep ? std::string() : root};
  // The SQLite baseline's settings: a bulk insert as an expert would run it.
  std::string tuning = "PRAGMA cache_size=-1048576; PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY; ";
  if (journal == "wal") {
    tuning += "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  } else if (journal == "delete") {
    tuning += "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
  } else if (journal == "off") {
    tuning += "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL;";
  } else {
    std::fprintf(stderr, "--journal: wal, delete or off\n");
    return 2;
  }

  const std::string base = root + "/base", baseIndex = base + "/index", baseDb = base + "/postings.sqlite3";
  const std::string index = root + "/index", result = root + "/result", copy = root + "/copy",
                    dbPath = root + "/postings.sqlite3";
  const bool reuse = keep && fs::exists(base + "/complete");
  if (!reuse) {
    fs::remove_all(root);
    fs::create_directories(baseIndex);
  }
  fs::remove_all(index);
  fs::remove_all(result);
  fs::remove(dbPath);

  if (!reuse) BuildOldIndex(baseIndex, baseDb);
  fs::copy(baseIndex, index);
  fixtures::SyntheticWordMaps maps;
  std::printf("old index files: %.1f MB; SQLite database %.1f MB\n", FolderBytes(index) / 1e6,
              fs::file_size(baseDb) / 1e6);
  for (char kind : kKinds) {
    std::printf("  %c: word list %.1f MB, entry lists %.1f MB\n", kind,
                fs::file_size(IndexFilePath(index, kind, "_wl")) / 1e6, fs::file_size(IndexFilePath(index, kind, "_el")) / 1e6);
  }
  std::printf("SQLite baseline: %s; one transaction, postings in key order%s\n", tuning.c_str(),
              journal == "wal" ? ", then PRAGMA wal_checkpoint(TRUNCATE) inside the timing" : "");
  // The new dictionary's words, made before any timing.
  fixtures::MakeSyntheticWordMaps(kOldDictionaries + 1, kNewEntries, maps);
  size_t words = maps.forward.size() + maps.backward.size() + maps.keyword.size();

  // Every round of an addition starts from the old index again.
  Timed seq, par, flat, keys, sqlite, sqliteDefault, copies, copiesSync, oldCopiesSync, listsSync, sideBySide;
  std::vector<double> kindRuns[3];
  double seqMB = 0, parMB = 0, flatMB = 0, keysMB = 0, sqliteMB = 0, sqliteOursMB = 0;
  // The three kinds' maps in one batch, the kinds side by side.
  auto parallel = [&] {
    return AddAtOnce(index, [&](IndexMergeBatch& batch, int i) {
      return batch.Add(kOldDictionaries + 1, kKinds[i], MapOf(maps, kKinds[i]));
    });
  };
  // The same words as the readers' word collection hands them over: their
  // calls (made here before any timing, as reading makes them), a call a
  // word and item, handed to a batch of the dictionary written at once.
  IndexWordListBuilder flatCalls[3];
  for (int i = 0; i < 3; ++i) {
    for (const auto& [word, ids] : MapOf(maps, kKinds[i])) {
      for (uint32_t id : ids) flatCalls[i].Add(word, id);
    }
  }
  auto freshIndex = [&] {
    fs::remove_all(index);
    fs::copy(baseIndex, index);
    ::sync();
  };
  if (gramCost) return GramCost(index, flatCalls, freshIndex);
  if (!only.empty()) {
    // One way of merging alone, five times, for a profiler.
    for (int round = 0; round < 5; ++round) {
      freshIndex();
      auto t = Clock::now();
      bool ok = true;
      if (only == "parallel") {
        ok = parallel();
      } else if (only == "wordlists") {
        ok = AddCallsAtOnce(index, flatCalls);
      } else {
        for (int i = 0; i < 3; ++i) ok = ok && AddToIndex(index, kOldDictionaries + 1, MapOf(maps, kKinds[i]), kKinds[i], kOneThread);
      }
      std::printf("%s: %.3f s%s\n", only.c_str(), Seconds(t), ok ? "" : " (failed)");
    }
    return 0;
  }
  std::vector<uint64_t> sequentialFiles;
  std::vector<std::string> written;  // the files the addition wrote, by name
  for (int round = 0; round < kRounds; ++round) {
    // The sequential merge: each kind after the other, on this thread.
    freshIndex();
    const auto before = FilesOf(index);
    {
      PhaseMemory memory;
      seq.Run([&] {
        for (int i = 0; i < 3; ++i) {
          auto tk = Clock::now();
          if (!AddToIndex(index, kOldDictionaries + 1, MapOf(maps, kKinds[i]), kKinds[i], kOneThread)) {
            std::fprintf(stderr, "AddToIndex failed\n");
            std::exit(1);
          }
          kindRuns[i].push_back(Seconds(tk));
        }
      });
      seqMB = std::max(seqMB, memory.OursMB());
    }
    if (round == 0) {
      written = Rewritten(before, FilesOf(index));
      sequentialFiles = HashFiles(index, written);
      fs::create_directories(result);
      for (const std::string& name : written) fs::copy_file(index + "/" + name, result + "/" + name);
    }

    // The parallel merge: the three kinds at once, with helper threads.
    freshIndex();
    {
      PhaseMemory memory;
      par.Run([&] {
        if (!parallel()) {
          std::fprintf(stderr, "the parallel addition failed\n");
          std::exit(1);
        }
      });
      parMB = std::max(parMB, memory.OursMB());
    }
    if (round == 0 && HashFiles(index, written) != sequentialFiles) {
      std::fprintf(stderr, "the parallel merge wrote files other than the sequential one's\n");
      return 1;
    }

    // MakeIndexNow's way: the kinds' calls into one batch written at once
    // (their copy, which the batch takes, timed with it).
    freshIndex();
    {
      PhaseMemory memory;
      flat.Run([&] {
        if (!AddCallsAtOnce(index, flatCalls)) {
          std::fprintf(stderr, "the calls' addition failed\n");
          std::exit(1);
        }
      });
      flatMB = std::max(flatMB, memory.OursMB());
    }
    if (round == 0 && HashFiles(index, written) != sequentialFiles) {
      std::fprintf(stderr, "the calls' addition wrote files other than the sequential one's\n");
      return 1;
    }

    // Baselines: the resulting files copied and synced side by side; the
    // real cp of them (and of the old ones) to a fresh folder, without and
    // with syncing the copies one after another; and the earliest
    // baseline, the lists and tables alone.
    auto add = [](Timed& t, CopyTime c) {
      t.wall.push_back(c.wall);
      t.cpu.push_back(c.cpu);
    };
    add(sideBySide, TimeCopiesSideBySide(PathsIn(result, written), copy));
    add(copies, TimeCp(PathsIn(result, written), copy, false));
    add(copiesSync, TimeCp(PathsIn(result, written), copy, true));
    add(oldCopiesSync, TimeCp(PathsIn(baseIndex, written), copy, true));
    add(listsSync, TimeCp(PathsIn(result, ListsAndTables(written)), copy, true));

    // Key making alone, to show what share of the addition it takes.
    {
      PhaseMemory memory;
      keys.Run([&] {
        for (int i = 0; i < 3; ++i) {
          IndexKeyList fresh;
          MakeIndexKeyList(MapOf(maps, kKinds[i]), fresh);
        }
      });
      keysMB = std::max(keysMB, memory.OursMB());
    }

    // SQLite inserting the same postings into a fresh copy of the old
    // database, its keys made inside the timing as ours are: tuned, and with
    // its default settings (which may still be faster for this bulk insert).
    for (const bool tuned : {true, false}) {
      fs::remove(dbPath);
      fs::remove(dbPath + "-wal");
      fs::remove(dbPath + "-shm");
      fs::copy_file(baseDb, dbPath);
      ::sync();
      sqlite3* db = OpenDatabase(dbPath, tuned ? tuning.c_str() : nullptr);
      sqlite3_stmt* insert = Prepare(db, kInsertPosting);
      PhaseMemory memory;
      (tuned ? sqlite : sqliteDefault).Run([&] {
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        // In key order: the kinds by their letters' codes, as the table's key.
        for (char kind : {'b', 'f', 'k'}) {
          IndexKeyList list;
          MakeIndexKeyList(MapOf(maps, kind), list);
          InsertPostings(db, insert, kind, kOldDictionaries + 1, list);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        if (tuned && journal == "wal") {
          Check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db, "checkpoint");
        }
      });
      if (tuned) {
        sqliteMB = std::max(sqliteMB, PhaseMemory::SqliteMB());
        sqliteOursMB = std::max(sqliteOursMB, memory.OursMB());
      }
      sqlite3_finalize(insert);
      sqlite3_close(db);
    }
  }
  size_t postings = 0;
  for (int i = 0; i < 3; ++i) {
    IndexKeyList list;
    MakeIndexKeyList(MapOf(maps, kKinds[i]), list);
    postings += list.ids.size();
  }

  auto line = [](const char* what, const std::vector<double>& runs, const std::vector<double>& cpu = {}) {
    std::printf("  %-26s %s s (runs%s)", what, MedianRange(runs, "%.3f").c_str(), Runs(runs).c_str());
    if (!cpu.empty()) std::printf("; CPU %s s", MedianRange(cpu, "%.3f").c_str());
    std::printf("\n");
  };
  std::printf("\naddition of %u entries (%zu words, %zu postings), new index files %.1f MB; %d rounds each, load %s:\n",
              kNewEntries, words, postings, FolderBytes(result) / 1e6, kRounds, LoadAverage().c_str());
  line("sequential f, b, k", seq.wall, seq.cpu);
  std::printf("    of it f %.3f, b %.3f, k %.3f s\n", Median(kindRuns[0]), Median(kindRuns[1]), Median(kindRuns[2]));
  line("parallel f + b + k", par.wall, par.cpu);
  line("calls f + b + k (MakeIndexNow)", flat.wall, flat.cpu);
  line("key making (3 kinds)", keys.wall, keys.cpu);
  std::string names;
  for (const std::string& n : written) names += " " + n;
  std::printf("  the files the addition wrote:%s\n", names.c_str());
  line("copy + fsync side by side", sideBySide.wall, sideBySide.cpu);
  line("cp of the new files", copies.wall, copies.cpu);
  line("cp + fsync, new files", copiesSync.wall, copiesSync.cpu);
  line("cp + fsync, old files", oldCopiesSync.wall, oldCopiesSync.cpu);
  line("cp + fsync, new _wl _el _wlt", listsSync.wall, listsSync.cpu);
  line("SQLite tuned", sqlite.wall, sqlite.cpu);
  line("SQLite default settings", sqliteDefault.wall, sqliteDefault.cpu);
  std::printf("  ratios, round by round:\n");
  const std::vector<double> parallelGain = Ratios(seq.wall, par.wall);
  std::printf("    parallel merge %s x faster than the sequential one (goal 1.8) %s\n", MedianRange(parallelGain).c_str(),
              Median(parallelGain) >= 1.8 ? "met" : "NOT MET");
  const std::vector<double> parFloor = Ratios(par.wall, sideBySide.wall);
  std::printf("    parallel addition %s x the time of copy + fsync of the new files side by side (goal at most 2) %s, "
              "%s x its CPU time\n",
              MedianRange(parFloor).c_str(), Median(parFloor) <= 2 ? "met" : "NOT MET",
              MedianRange(Ratios(par.cpu, sideBySide.cpu)).c_str());
  std::printf("    sequential addition %s x the time of copy + fsync side by side, %s x its CPU time\n",
              MedianRange(Ratios(seq.wall, sideBySide.wall)).c_str(), MedianRange(Ratios(seq.cpu, sideBySide.cpu)).c_str());
  std::printf("    calls' addition (MakeIndexNow's way) %s x the time of copy + fsync side by side, %s x its "
              "CPU time\n",
              MedianRange(Ratios(flat.wall, sideBySide.wall)).c_str(), MedianRange(Ratios(flat.cpu, sideBySide.cpu)).c_str());
  std::printf("    against the earlier baseline (cp + fsync of the new files, one after another): parallel %s x "
              "(%s x its CPU time), sequential %s x, calls %s x\n",
              MedianRange(Ratios(par.wall, copiesSync.wall)).c_str(), MedianRange(Ratios(par.cpu, copiesSync.cpu)).c_str(),
              MedianRange(Ratios(seq.wall, copiesSync.wall)).c_str(), MedianRange(Ratios(flat.wall, copiesSync.wall)).c_str());
  std::printf("    against the earliest baseline (cp + fsync of the new _wl, _el, _wlt alone): parallel %s x, "
              "calls %s x\n",
              MedianRange(Ratios(par.wall, listsSync.wall)).c_str(), MedianRange(Ratios(flat.wall, listsSync.wall)).c_str());
  // The baseline is SQLite at its best: the faster of its two settings in each round.
  std::vector<double> sqliteBest;
  for (size_t r = 0; r < sqlite.wall.size(); ++r) sqliteBest.push_back(std::min(sqlite.wall[r], sqliteDefault.wall[r]));
  const std::vector<double> sqliteRatio = Ratios(sqliteBest, par.wall);
  std::printf("    SQLite (the faster of its settings, round by round) %s x slower than the parallel addition (goal 5) "
              "%s, %s x than the sequential one\n",
              MedianRange(sqliteRatio).c_str(), Median(sqliteRatio) >= 5 ? "met" : "NOT MET",
              MedianRange(Ratios(sqliteBest, seq.wall)).c_str());
  std::printf("    SQLite tuned %s x, default %s x slower than the parallel addition\n",
              MedianRange(Ratios(sqlite.wall, par.wall)).c_str(), MedianRange(Ratios(sqliteDefault.wall, par.wall)).c_str());
  std::printf("  peak heap above the phase's start: sequential %.1f MB, parallel %.1f MB, calls %.1f MB, "
              "key making %.1f MB, SQLite %.1f MB (its allocator) + %.1f MB (its keys)\n",
              seqMB, parMB, flatMB, keysMB, sqliteMB, sqliteOursMB);
  fs::remove_all(index);
  fs::remove_all(result);
  fs::remove(dbPath);
  fs::remove(dbPath + "-wal");
  fs::remove(dbPath + "-shm");
  return 0;
}

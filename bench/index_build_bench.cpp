// Builds a shared index of 50 synthetic dictionaries of 20,000 entries
// (forward, backward and keyword kinds), then times the addition of one more
// dictionary of 200,000 entries: the three kinds merged one after another
// (AddToIndex per kind) and at once (AddToIndexParallel), against the
// baselines on the same data: the real cp of the old index files to a fresh
// folder, without and with fsync (the floor of any rewrite, and of a durable
// one), and SQLite inserting the same postings into an indexed table that
// holds the old ones. Every contender runs five times (from the old index,
// or a fresh copy of the old database, every time), with its key making
// timed where it has one (SQLite's keys are made inside its timing too);
// the figures are medians with their range, and the peak resident set of
// each way of merging is measured on its own.
//
//   index_build_bench [folder]   (default: a fresh folder under /tmp, removed
//                                 afterwards; a given folder keeps the old
//                                 index in <folder>/base for later runs)
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "tests/fixtures/word_lists.h"
#include "bench/bench_util.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

uint64_t FolderBytes(const std::string& dir) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) total += e.file_size();
  return total;
}

void SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The old files of the three kinds, as paths.
std::vector<std::string> OldIndexFiles(const std::string& index) {
  std::vector<std::string> files;
  for (char kind : kKinds) {
    for (const char* suffix : {"_wl", "_el", "_wlt"}) files.push_back(IndexFilePath(index, kind, suffix));
  }
  return files;
}

// Times the real cp of the files into the fresh folder `target` (created
// beforehand, not timed); with `sync`, also the fsync of every copy and of
// the folder, as a durable rewrite needs.
double TimeCp(const std::vector<std::string>& files, const std::string& target, bool sync) {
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
  pid_t pid;
  int status = 0;
  if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cp failed\n");
    std::exit(1);
  }
  if (sync) {
    for (const std::string& file : files) SyncFile(target + "/" + fs::path(file).filename().string());
    SyncFile(target);
  }
  return Seconds(t);
}


// A hash of a file's bytes (FNV-1a), to compare files without holding them.
uint64_t HashFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t h = 1469598103934665603ull;
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<uint8_t>(buf[i])) * 1099511628211ull;
  }
  return h;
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


constexpr uint32_t kOldDictionaries = 50, kOldEntries = 20'000, kNewEntries = 200'000;
constexpr int kRuns = 5;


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

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : (fs::temp_directory_path() / ("vr_index_bench_" + std::to_string(::getpid()))).string();
  const std::string base = root + "/base", baseIndex = base + "/index", baseDb = base + "/postings.sqlite3";
  const std::string index = root + "/index", copy = root + "/copy", dbPath = root + "/postings.sqlite3";
  const bool reuse = argc > 1 && fs::exists(base + "/complete");
  if (!reuse) {
    fs::remove_all(root);
    fs::create_directories(baseIndex);
  }
  fs::remove_all(index);
  fs::remove_all(copy);
  fs::remove(dbPath);
  fs::create_directories(copy);

  if (!reuse) BuildOldIndex(baseIndex, baseDb);
  fs::copy(baseIndex, index);
  fs::copy_file(baseDb, dbPath);
  fixtures::SyntheticWordMaps maps;
  std::printf("old index files: %.1f MB; SQLite database %.1f MB\n", FolderBytes(index) / 1e6,
              fs::file_size(dbPath) / 1e6);
  for (char kind : kKinds) {
    std::printf("  %c: word list %.1f MB, entry lists %.1f MB\n", kind,
                fs::file_size(IndexFilePath(index, kind, "_wl")) / 1e6, fs::file_size(IndexFilePath(index, kind, "_el")) / 1e6);
  }
  // The new dictionary's words, made before any timing.
  fixtures::MakeSyntheticWordMaps(kOldDictionaries + 1, kNewEntries, maps);
  size_t words = maps.forward.size() + maps.backward.size() + maps.keyword.size();

  // Each timing is the median of kRuns runs, so that a busy machine does
  // not decide the ratios; every run of an addition starts from the old
  // index again, the two ways of merging taking turns.
  const std::vector<std::string> oldFiles = OldIndexFiles(baseIndex);
  std::vector<double> copyRuns, copySyncRuns, seqRuns, parRuns, kindRuns[3], keyRuns, sqliteRuns;
  long seqPeak = 0, parPeak = 0, seqBefore = 0, parBefore = 0;
  std::vector<IndexKindWords> all;
  for (int i = 0; i < 3; ++i) all.push_back(IndexKindWords{&MapOf(maps, kKinds[i]), kKinds[i]});
  auto freshIndex = [&] {
    fs::remove_all(index);
    fs::copy(baseIndex, index);
    ::sync();
  };
  for (int run = 0; run < kRuns; ++run) {
    // Baseline 1: the real cp of the old index files to a fresh folder,
    // without and with syncing the copies (the addition syncs its new files
    // before it installs them).
    copyRuns.push_back(TimeCp(oldFiles, copy, false));
    copySyncRuns.push_back(TimeCp(oldFiles, copy + "_synced", true));
    fs::remove_all(copy + "_synced");

    // The sequential merge: each kind after the other.
    freshIndex();
    if (run == 0) {
      seqBefore = StatusKiB("VmRSS:");
      ResetPeak();
    }
    auto t = Clock::now();
    for (int i = 0; i < 3; ++i) {
      auto tk = Clock::now();
      if (!AddToIndex(index, kOldDictionaries + 1, MapOf(maps, kKinds[i]), kKinds[i])) {
        std::fprintf(stderr, "AddToIndex failed\n");
        return 1;
      }
      kindRuns[i].push_back(Seconds(tk));
    }
    seqRuns.push_back(Seconds(t));
    if (run == 0) seqPeak = StatusKiB("VmHWM:");
    std::vector<uint64_t> sequentialFiles;
    if (run == 0) {
      for (const std::string& f : OldIndexFiles(index)) sequentialFiles.push_back(HashFile(f));
    }

    // The parallel merge: the three kinds at once.
    freshIndex();
    if (run == 0) {
      parBefore = StatusKiB("VmRSS:");
      ResetPeak();
    }
    t = Clock::now();
    if (!AddToIndexParallel(index, kOldDictionaries + 1, all)) {
      std::fprintf(stderr, "AddToIndexParallel failed\n");
      return 1;
    }
    parRuns.push_back(Seconds(t));
    if (run == 0) {
      parPeak = StatusKiB("VmHWM:");
      // The same files as the sequential merge, byte for byte.
      const std::vector<std::string> files = OldIndexFiles(index);
      for (size_t f = 0; f < files.size(); ++f) {
        if (HashFile(files[f]) != sequentialFiles[f]) {
          std::fprintf(stderr, "the parallel merge wrote %s differently\n", files[f].c_str());
          return 1;
        }
      }
    }

    // Key making alone, to show what share of the addition it takes.
    t = Clock::now();
    for (int i = 0; i < 3; ++i) {
      IndexKeyList fresh;  // as inside AddToIndex: new memory every time
      MakeIndexKeyList(MapOf(maps, kKinds[i]), fresh);
    }
    keyRuns.push_back(Seconds(t));

    // Baseline 2: SQLite inserting the same postings into a fresh copy of
    // the old database, its keys made inside the timing as ours are.
    fs::remove(dbPath);
    fs::copy_file(baseDb, dbPath);
    sqlite3* db = OpenDatabase(dbPath);
    sqlite3_stmt* insert = Prepare(db, kInsertPosting);
    t = Clock::now();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (int i = 0; i < 3; ++i) {
      IndexKeyList keys;
      MakeIndexKeyList(MapOf(maps, kKinds[i]), keys);
      InsertPostings(db, insert, kKinds[i], kOldDictionaries + 1, keys);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqliteRuns.push_back(Seconds(t));
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  size_t postings = 0;
  for (int i = 0; i < 3; ++i) {
    IndexKeyList keys;
    MakeIndexKeyList(MapOf(maps, kKinds[i]), keys);
    postings += keys.ids.size();
  }

  auto line = [](const char* what, const std::vector<double>& runs) {
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-24s %7.3f s  (range %.3f-%.3f; runs", what, Median(runs), sorted.front(), sorted.back());
    for (double r : runs) std::printf(" %.3f", r);
    std::printf(")\n");
  };
  std::printf("\naddition of %u entries (%zu words, %zu postings), new index files %.1f MB; %d runs each, load %s:\n",
              kNewEntries, words, postings, FolderBytes(index) / 1e6, kRuns, LoadAverage().c_str());
  line("sequential f, b, k", seqRuns);
  std::printf("    of it f %.3f, b %.3f, k %.3f s\n", Median(kindRuns[0]), Median(kindRuns[1]), Median(kindRuns[2]));
  line("parallel f + b + k", parRuns);
  line("key making (3 kinds)", keyRuns);
  line("cp of the old files", copyRuns);
  line("cp + fsync", copySyncRuns);
  line("SQLite insert + keys", sqliteRuns);
  const double seq = Median(seqRuns), par = Median(parRuns);
  std::printf("  parallel merge %.2fx faster than the sequential one (goal 1.8x)\n", seq / par);
  std::printf("  peak resident set: sequential %.1f MB (%.1f above the %.1f held before), parallel %.1f MB (%.1f above %.1f)\n",
              seqPeak / 1024.0, (seqPeak - seqBefore) / 1024.0, seqBefore / 1024.0, parPeak / 1024.0,
              (parPeak - parBefore) / 1024.0, parBefore / 1024.0);
  std::printf("  parallel addition at %.2fx cp's speed, %.2fx cp + fsync's; SQLite %.1fx slower\n",
              Median(copyRuns) / par, Median(copySyncRuns) / par, Median(sqliteRuns) / par);
  if (argc <= 1) fs::remove_all(root);
  return 0;
}

// Builds a shared index of 50 synthetic dictionaries of 20,000 entries
// (forward, backward and keyword kinds), then times the addition of one more
// dictionary of 200,000 entries, against two baselines on the same data:
// the real cp of the old index files to a fresh folder, without and with
// fsync (the floor of any rewrite, and of a durable one), and SQLite
// inserting the same postings into an indexed table that holds the old ones.
// The addition and the copies are timed five times each (the addition from
// the old index every time) and their medians compared.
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
  sqlite3* db = OpenDatabase(dbPath);
  sqlite3_stmt* insert = Prepare(db, kInsertPosting);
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
  // not decide the ratios; every run of the addition starts from the old
  // index again.
  const std::vector<std::string> oldFiles = OldIndexFiles(baseIndex);
  std::vector<double> copyRuns, copySyncRuns, addRuns, kindRuns[3], keyRuns, walkRuns;
  long rssBefore = 0, peak = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Baseline 1: the real cp of the old index files to a fresh folder,
    // without and with syncing the copies (the addition syncs its new files
    // before it installs them).
    copyRuns.push_back(TimeCp(oldFiles, copy, false));
    copySyncRuns.push_back(TimeCp(oldFiles, copy + "_synced", true));
    fs::remove_all(copy + "_synced");

    // The addition.
    fs::remove_all(index);
    fs::copy(baseIndex, index);
    ::sync();
    if (run == 0) {
      rssBefore = StatusKiB("VmRSS:");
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
    addRuns.push_back(Seconds(t));
    if (run == 0) peak = StatusKiB("VmHWM:");

    // Key making alone, to show what share of the addition it takes, and a
    // bare walk over the three maps: the floor that the map interface sets
    // (its nodes lie scattered in memory).
    t = Clock::now();
    for (int i = 0; i < 3; ++i) {
      IndexKeyList fresh;  // as inside AddToIndex: new memory every time
      MakeIndexKeyList(MapOf(maps, kKinds[i]), fresh);
    }
    keyRuns.push_back(Seconds(t));
    t = Clock::now();
    size_t touched = 0;
    for (int i = 0; i < 3; ++i) {
      for (const auto& [word, ids] : MapOf(maps, kKinds[i])) touched += word.size() + ids.size();
    }
    walkRuns.push_back(Seconds(t));
    if (touched == 0) std::printf("(empty maps)\n");
  }
  const double copySeconds = Median(copyRuns), copySyncSeconds = Median(copySyncRuns);
  const double addSeconds = Median(addRuns), keySeconds = Median(keyRuns), walkSeconds = Median(walkRuns);
  const double kindSeconds[3] = {Median(kindRuns[0]), Median(kindRuns[1]), Median(kindRuns[2])};

  // Baseline 2: SQLite inserting the same postings (keys made beforehand,
  // not timed).
  std::vector<IndexKeyList> newKeys(3);
  size_t postings = 0;
  for (int i = 0; i < 3; ++i) {
    MakeIndexKeyList(MapOf(maps, kKinds[i]), newKeys[i]);
    postings += newKeys[i].ids.size();
  }
  auto t = Clock::now();
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (int i = 0; i < 3; ++i) InsertPostings(db, insert, kKinds[i], kOldDictionaries + 1, newKeys[i]);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  const double sqliteAddSeconds = Seconds(t);
  sqlite3_finalize(insert);
  sqlite3_close(db);


  std::printf("\naddition of %u entries (%zu words, %zu postings), new index files %.1f MB; median of %d runs:\n",
              kNewEntries, words, postings, FolderBytes(index) / 1e6, kRuns);
  std::printf("  AddToIndex f/b/k      %8.3f s  (f %.3f, b %.3f, k %.3f; key making %.3f s of it)\n", addSeconds,
              kindSeconds[0], kindSeconds[1], kindSeconds[2], keySeconds);
  std::printf("  walking the 3 maps    %8.3f s  (the floor of reading the input)\n", walkSeconds);
  std::printf("  merge and commit      %8.3f s  (the addition without key making)\n", addSeconds - keySeconds);
  std::printf("  addition runs        ");
  for (double r : addRuns) std::printf(" %.3f", r);
  std::printf(" s\n");
  std::printf("  peak resident set     %8.1f MB  (%.1f MB above the %.1f MB held before)\n", peak / 1024.0,
              (peak - rssBefore) / 1024.0, rssBefore / 1024.0);
  std::printf("  cp of the old files    %8.3f s  -> addition at %.2fx cp's speed (target 0.5x)\n", copySeconds,
              copySeconds / addSeconds);
  std::printf("  cp + fsync            %8.3f s  -> addition at %.2fx its speed (merge and commit alone %.2fx)\n",
              copySyncSeconds, copySyncSeconds / addSeconds, copySyncSeconds / (addSeconds - keySeconds));
  std::printf("  SQLite insert         %8.3f s  -> addition %.1fx faster\n", sqliteAddSeconds,
              sqliteAddSeconds / addSeconds);
  if (argc <= 1) fs::remove_all(root);
  return 0;
}

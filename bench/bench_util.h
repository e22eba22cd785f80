// What the benchmarks share: timing, SQLite error checks, the synthetic
// dictionaries' word maps and a walk over every posting of an index kind.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "platform/thread_budget.h"
#include "tests/support/entry_list_stream.h"
#include "tests/fixtures/word_lists.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// CPU seconds of a clock (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID):
// on a shared machine they count the work done, not the wait for a core.
inline double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Resident-set figures of this process in KiB, from /proc ("VmHWM:", "VmRSS:").
inline long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}
// Resets the peak resident set, so VmHWM measures one phase.
inline void ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

// "median (min to max)" of a list of figures.
inline std::string MedianRange(std::vector<double> v, const char* format = "%.2f") {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  char a[64], b[64], c[64];
  std::snprintf(a, sizeof a, format, v[v.size() / 2]);
  std::snprintf(b, sizeof b, format, v.front());
  std::snprintf(c, sizeof c, format, v.back());
  return std::string(a) + " (" + b + " to " + c + ")";
}

// Runs fn, adding its wall and CPU seconds to the two lists: CPU time of
// this thread, or of the clock given (CLOCK_PROCESS_CPUTIME_ID for work
// that runs helper threads).
template <typename F>
void TimeWallAndCpu(std::vector<double>& wall, std::vector<double>& cpu, F&& fn,
                    clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds(clock);
  fn();
  cpu.push_back(CpuSeconds(clock) - cpuStart);
  wall.push_back(Seconds(start));
}

// "  what  median ... unit  range ... - ..." on a line of its own.
inline void ReportMedianRange(const char* what, const std::vector<double>& v, const char* unit = "s") {
  if (v.empty()) return;
  std::printf("  %-46s median %8.3f %s  range %8.3f - %8.3f\n", what, Median(v), unit,
              *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

// One timed loop of a benchmark: its wall and thread CPU seconds, a figure
// a round.
struct Series {
  const char* name;
  std::vector<double> wall, cpu;
};

// The ratios a / b of two series, round by round, as a median and range.
inline void ReportRatio(const char* what, const Series& a, const Series& b, bool cpu) {
  const std::vector<double>& x = cpu ? a.cpu : a.wall;
  const std::vector<double>& y = cpu ? b.cpu : b.wall;
  std::vector<double> ratios;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) ratios.push_back(x[i] / y[i]);
  ReportMedianRange(what, ratios, "x");
}

// This program run again with `arguments` (each quoted by the caller), in a
// process of its own, waited for: whether it exited with 0, its wall time
// and the first number it printed (a child reports its own peak memory).
struct ChildRun {
  bool ok = false;
  double seconds = 0;
  long printed = -1;
};
inline ChildRun RunSelf(const std::string& arguments) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' " + arguments;
  ChildRun run;
  const auto start = Clock::now();
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return run;
  if (std::fscanf(child, "%ld", &run.printed) != 1) run.printed = -1;
  const int status = ::pclose(child);
  run.seconds = Seconds(start);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The ratios a[i] / b[i] of two series measured in the same rounds.
inline std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

// Wall time, then CPU time: each measured series and the baseline, median
// and range, then each one's ratio to the baseline round by round.
inline void ReportAgainst(const std::vector<const Series*>& measured, const Series& baseline) {
  for (const bool cpu : {false, true}) {
    std::printf(" %s:\n", cpu ? "thread CPU time" : "wall time");
    for (const Series* s : measured) ReportMedianRange(s->name, cpu ? s->cpu : s->wall);
    ReportMedianRange(baseline.name, cpu ? baseline.cpu : baseline.wall);
    for (const Series* s : measured) {
      ReportMedianRange((std::string("  ratio: ") + s->name).c_str(),
                        cpu ? Ratios(s->cpu, baseline.cpu) : Ratios(s->wall, baseline.wall), "x");
    }
  }
}

// Words of dictionary prose ("&amp;" among them) for generated entries, from
// a seeded generator, so that every run writes the same entries.
class RandomWords {
 public:
  explicit RandomWords(uint32_t seed) : rng_(seed) {}

  uint32_t Next() { return static_cast<uint32_t>(rng_()); }
  std::string Word() {
    static const char* const kWords[] = {
        "the", "fruit", "of", "an", "apple", "tree", "colour", "somebody", "something", "to",
        "make", "run", "quickly", "across", "&amp;", "(informal)", "used", "when", "you", "are",
        "talking", "about", "a", "person", "who", "is", "very", "happy", "with", "their", "work"};
    return kWords[Next() % std::size(kWords)];
  }
  // One to `most` words, blank-separated.
  std::string Words(int most) {
    std::string s;
    for (int n = 1 + static_cast<int>(Next() % static_cast<uint32_t>(most)); n > 0; --n) {
      if (!s.empty()) s += ' ';
      s += Word();
    }
    return s;
  }
  bool OneIn(uint32_t n) { return Next() % n == 0; }

 private:
  std::mt19937 rng_;
};

// The load averages of the machine, as /proc gives them.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The cores the engine's thread pools are sized by (the process's affinity:
// four under taskset -c 0-3) beside the machine's.
inline std::string Cores() {
  return std::to_string(platform::UsableCores()) + " cores usable of " +
         std::to_string(std::thread::hardware_concurrency());
}

// A run with the gram tables of partial match made and without
// (g_index_word_grams_on), in pairs whose order alternates: `once(on)` makes
// one run from the same start and gives its wall and CPU seconds of all
// threads, or false where it went wrong. Prints each pair with its ratios,
// then the medians with their ranges; false where a run went wrong.
struct TimedRun {
  bool ok;
  double wall, cpu;
};
template <typename Once>
bool ReportGramCostPairs(int pairs, Once&& once) {
  std::vector<double> wallOn, wallOff, cpuOn, cpuOff, wallRatio, cpuRatio;
  for (int pair = 0; pair < pairs; ++pair) {
    TimedRun runs[2] = {};
    for (int k = 0; k < 2; ++k) {
      const bool on = (k == pair % 2);
      g_index_word_grams_on = on;
      runs[on] = once(on);
      g_index_word_grams_on = true;
      if (!runs[on].ok) return false;
    }
    wallOn.push_back(runs[1].wall);
    wallOff.push_back(runs[0].wall);
    cpuOn.push_back(runs[1].cpu);
    cpuOff.push_back(runs[0].cpu);
    wallRatio.push_back(runs[1].wall / runs[0].wall);
    cpuRatio.push_back(runs[1].cpu / runs[0].cpu);
    std::printf("  pair %d: with tables %.3f s (cpu %.3f), without %.3f s (cpu %.3f): %.3fx wall, %.3fx cpu; load %s\n",
                pair + 1, runs[1].wall, runs[1].cpu, runs[0].wall, runs[0].cpu, wallRatio.back(), cpuRatio.back(),
                LoadAverage().c_str());
  }
  std::printf("with tables %s s, cpu %s s\n", MedianRange(wallOn, "%.3f").c_str(), MedianRange(cpuOn, "%.3f").c_str());
  std::printf("without     %s s, cpu %s s\n", MedianRange(wallOff, "%.3f").c_str(), MedianRange(cpuOff, "%.3f").c_str());
  std::printf("with / without: %s x wall, %s x cpu (goal: at most 1.10x); load at the end %s\n",
              MedianRange(wallRatio, "%.3f").c_str(), MedianRange(cpuRatio, "%.3f").c_str(), LoadAverage().c_str());
  return true;
}

// Keeps nothing: an index run's own work without the index writer's.
class DiscardingSink : public IndexSink {
 public:
  // The calls sorted into their word list, as they always were here, and
  // dropped (not turned into a map first).
  bool AddWordCalls(uint32_t, char, IndexWordListBuilder&& calls) override {
    IndexKeyList words;
    calls.Take(words);
    count += words.size();
    return true;
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
  bool HoldsPostings() const override { return false; }
  size_t count = 0;
};

// ---- The files an index rewrite wrote ----

// A file as its folder lists it: what tells a file put in its place (a new
// inode) or written anew (a new time or size).
struct ListedFile {
  ino_t inode;
  int64_t mtimeNs;
  off_t size;
  bool operator==(const ListedFile&) const = default;
};
inline std::map<std::string, ListedFile> FilesOf(const std::string& folder) {
  std::map<std::string, ListedFile> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0) {
      files[e.path().filename().string()] =
          ListedFile{st.st_ino, int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, st.st_size};
    }
  }
  return files;
}

// The names of the files of `after` that are new or other than in `before`:
// the files a rewrite between the two looks wrote.
inline std::vector<std::string> Rewritten(const std::map<std::string, ListedFile>& before,
                                          const std::map<std::string, ListedFile>& after) {
  std::vector<std::string> names;
  for (const auto& [name, id] : after) {
    const auto old = before.find(name);
    if (old == before.end() || !(old->second == id)) names.push_back(name);
  }
  return names;
}

// ---- The floor of a durable rewrite: the files copied and synced ----

// Flushes a file or a folder to the disk; false when it cannot be opened or
// synced.
inline bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Copies a file in the kernel, part by part, starting the disk writes of
// each part as soon as it is copied (as the index files' writer starts
// them), then syncs the copy. False when a step failed.
inline bool CopyWritingBack(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  constexpr size_t kPart = size_t(4) << 20;
  bool ok = true;
  off64_t at = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kPart, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ::sync_file_range(out, at, n, SYNC_FILE_RANGE_WRITE);
    at += n;
  }
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  return ok;
}

// The floor of any durable rewrite of the files, as an index rewrite's
// commit makes its files durable: the files copied into the folder
// `target` side by side, each on a thread of its own with its disk writes
// started as it is copied and then synced (the syncs run together and
// share their waits for the file system's journal), then the folder
// synced. False when a copy or a sync failed.
inline bool CopyAndSyncSideBySide(const std::vector<std::string>& files, const std::string& target) {
  std::vector<char> copied(files.size(), 0);
  std::vector<std::thread> threads;
  threads.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    threads.emplace_back([&, i] {
      copied[i] = CopyWritingBack(files[i], target + "/" + std::filesystem::path(files[i]).filename().string());
    });
  }
  for (std::thread& t : threads) t.join();
  const bool all = std::all_of(copied.begin(), copied.end(), [](char c) { return c != 0; });
  return SyncPath(target) && all;
}

// ---- Digests of the bytes an index build wrote ----

// The byte ranges [from, to) of an index file that name the files it
// describes rather than what the build wrote: the inode and modification
// time of those files, which change with every build of the same bytes, and
// the check that covers them. A gram table (<kind>_grm) names its word list
// in its 64-byte header (bytes 48-63) and checks the header in its 16-byte
// trailer (the first 8 bytes); the full-text positions file (z_pos) names
// z_el and z_wl in its 72-byte trailer (bytes 24-39 and 48-63 of it).
inline std::vector<std::pair<uint64_t, uint64_t>> StampRanges(const std::string& name, uint64_t size) {
  auto endsWith = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
  };
  if (endsWith(kWordGramsSuffix) && size >= 64 + 16) return {{48, 64}, {size - 16, size - 8}};
  if (name == std::string(1, 'z') + kPositionsSuffix && size >= 16 + 72) {
    const uint64_t trailer = size - 72;
    return {{trailer + 24, trailer + 40}, {trailer + 48, trailer + 64}};
  }
  return {};
}

// A file's digest: FNV-1a over its bytes, those of its stamps (above) taken
// as zeros.
struct FileDigest {
  std::string name;  // relative to the folder it was found in
  uint64_t bytes = 0, digest = 0;
  bool operator==(const FileDigest&) const = default;
};

inline uint64_t DigestOfFile(const std::string& path, const std::string& name, uint64_t size) {
  const auto skipped = StampRanges(name, size);
  std::ifstream in(path, std::ios::binary);
  uint64_t h = 1469598103934665603ull, at = 0;
  std::vector<char> buffer(size_t(1) << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const uint64_t n = static_cast<uint64_t>(in.gcount());
    for (const auto& [from, to] : skipped) {
      const uint64_t a = std::max(from, at), b = std::min(to, at + n);
      if (a < b) std::memset(buffer.data() + (a - at), 0, b - a);
    }
    for (uint64_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    at += n;
  }
  return h;
}

// Every regular file under the folders (their subfolders too), in name
// order: what two builds that wrote the same bytes give alike, whatever
// their files' inodes and times.
inline std::vector<FileDigest> DigestFiles(const std::vector<std::string>& folders) {
  std::vector<FileDigest> out;
  for (const std::string& folder : folders) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& f : files) {
      FileDigest d;
      d.name = std::filesystem::relative(f, folder).string();
      d.bytes = std::filesystem::file_size(f);
      d.digest = DigestOfFile(f.string(), f.filename().string(), d.bytes);
      out.push_back(std::move(d));
    }
  }
  return out;
}

// One digest of the files' names, sizes and digests.
inline uint64_t DigestOf(const std::vector<FileDigest>& files) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  for (const FileDigest& f : files) {
    mix(f.name.c_str(), f.name.size() + 1);
    mix(&f.bytes, sizeof f.bytes);
    mix(&f.digest, sizeof f.digest);
  }
  return h;
}

// The names of the files that differ between two lists (or are in one only).
inline std::string DifferingFiles(const std::vector<FileDigest>& a, const std::vector<FileDigest>& b) {
  std::string names;
  auto add = [&](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
  for (const FileDigest& x : a) {
    const auto y = std::find_if(b.begin(), b.end(), [&](const FileDigest& f) { return f.name == x.name; });
    if (y == b.end() || !(*y == x)) add(x.name);
  }
  for (const FileDigest& y : b) {
    if (std::none_of(a.begin(), a.end(), [&](const FileDigest& f) { return f.name == y.name; })) add(y.name);
  }
  return names;
}

// Ends the benchmark on an SQLite error: a baseline that failed is no baseline.
inline void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The SQLite baseline of the index: one row a posting, indexed by its key.
inline constexpr const char* kPostingsSchema =
    "CREATE TABLE postings(kind INTEGER, word TEXT, dic INTEGER, item INTEGER, "
    "PRIMARY KEY(kind, word, dic, item)) WITHOUT ROWID";
inline constexpr const char* kInsertPosting = "INSERT OR IGNORE INTO postings VALUES(?,?,?,?)";

// Opens (creating) a database and runs sql on it when sql is given.
inline sqlite3* OpenDatabase(const std::string& path, const char* sql = nullptr) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  if (sql) Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, "schema");
  return db;
}

inline sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
  return st;
}

inline constexpr char kKinds[3] = {'f', 'b', 'k'};

inline const IndexWordMap& MapOf(const fixtures::SyntheticWordMaps& m, char kind) {
  return kind == 'f' ? m.forward : kind == 'b' ? m.backward : m.keyword;
}

// Calls fn(word, entry) for every posting of one kind's index files, in file order.
template <typename Fn>
void ForEachIndexPosting(const std::string& index, char kind, Fn fn) {
  std::ifstream wl(IndexFilePath(index, kind, "_wl"), std::ios::binary);
  std::ifstream el(IndexFilePath(index, kind, "_el"), std::ios::binary);
  CWordListReader reader(wl);
  std::u16string word;
  uint64_t offset;
  std::vector<VRDicEntry> list;
  while (reader.ReadWord(word, offset)) {
    ReadDicEntryList(el, list);
    for (const VRDicEntry& e : list) fn(word, e);
  }
}

}  // namespace bench

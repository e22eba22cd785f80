// Removing a dictionary from a shared index that also holds a large one, as
// the manager does it: two EPWING books registered and indexed (forward,
// backward, keyword and full text), then the small one removed, kind by
// kind, each kind timed in wall and CPU seconds with the progress ticks it
// gave; then the whole removal as the manager runs it (the shelf's, its
// kinds side by side), from the same preference folder every run. The
// baseline is rewriting every file the removal rewrites, found by what it
// put in place of each kind's files (a new inode or time): the word list,
// entry lists and first-word table, the gram table of the forward and
// keyword kinds and the full-text positions; each file copied and its copy
// flushed to the disk (fsync), one after another, then the copies' folder
// flushed, in the same run, wall and CPU time. The earlier baseline (the
// word list, entry lists and first-word table alone) is timed beside it.
//
//   index_removal_bench LARGE_BOOK SMALL_BOOK [runs] [--no-full-text]
//   (each book a folder with catalogs and edict/data/honmon, such as the
//   real book's build script makes; runs default 3)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_files.h"
#include "index/index_merge.h"
#include "index/index_progress.h"
#include "manager/dictionary_shelf.h"
#include "manager/index_run.h"

namespace {

namespace fs = std::filesystem;

bool Sync(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Copies a file and flushes the copy to the disk.
bool CopyAndSync(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec && Sync(to);
}

// The named files of the folder copied into `copies` (made afresh), each
// copy flushed, then the folder: their wall and CPU time added to the lists.
void TimeCopies(const std::string& folder, const std::vector<std::string>& names, const std::string& copies,
                std::vector<double>& wall, std::vector<double>& cpu) {
  fs::remove_all(copies);
  fs::create_directories(copies);
  bool ok = true;
  bench::TimeWallAndCpu(wall, cpu, [&] {
    for (const std::string& name : names) ok = CopyAndSync(folder + "/" + name, copies + "/" + name) && ok;
    ok = Sync(copies) && ok;
  });
  fs::remove_all(copies);
  if (!ok) {
    std::fprintf(stderr, "the baseline's copies failed\n");
    std::exit(1);
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

uint64_t FolderBytes(const std::string& folder) {
  uint64_t n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: index_removal_bench LARGE_BOOK SMALL_BOOK [runs] [--no-full-text]\n");
    return 2;
  }
  int runs = 3;
  bool fullText = true;
  for (int a = 3; a < argc; ++a) {
    if (std::string(argv[a]) == "--no-full-text") {
      fullText = false;
    } else {
      runs = std::atoi(argv[a]);
    }
  }
  std::printf("load average before: %s\n", bench::LoadAverage().c_str());
  char pattern[] = "/tmp/index_removal_bench_XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  const std::string pref = dir + "/pref";
  fs::create_directories(pref);

  DictionaryShelf shelf(pref);
  shelf.Load();
  ShelfProgress quiet;
  const char16_t* titles[2] = {u"大きな辞書", u"小さな辞書"};
  for (int b = 0; b < 2; ++b) {
    const std::string source = std::string(argv[1 + b]) + "/edict/data/honmon";
    if (shelf.AddDictionaryToList(titles[b], "EPWING", source, source, std::nullopt, fullText, quiet).result !=
        AddResult::kAdded) {
      std::fprintf(stderr, "registration of %s failed\n", source.c_str());
      return 1;
    }
    shelf.dicList.back().useFullTextIndex = fullText ? 1 : 0;
  }
  IndexRunProgress progress;
  auto t = bench::Clock::now();
  const IndexRunOutcome outcome = IndexRun(shelf, IndexRunSettings{}).Run({0, 1}, progress);
  if (!outcome.failures.empty() || outcome.built.size() != 2) {
    std::fprintf(stderr, "the index run failed\n");
    return 1;
  }
  const std::string index = shelf.IndexFolder();
  std::printf("index of both books built in %.1f s: %.1f MB\n", bench::Seconds(t), FolderBytes(index) / 1e6);
  const std::string pristine = dir + "/pristine";
  fs::copy(index, pristine);
  const VRDicListDBItem small = shelf.dicList[1];
  const std::string kinds = IndexKindsOf(small);

  // Every progress tick counted, as the manager's tick would see them.
  uint64_t ticks = 0;
  IndexProgressCallback = [&](unsigned) { ++ticks; };

  std::vector<double> copyWall, copyCpu, oldCopyWall, removalWall, removalCpu;
  std::vector<std::vector<double>> kindWall(kinds.size()), kindCpu(kinds.size()), kindCopy(kinds.size()),
      kindCopyCpu(kinds.size()), kindOldCopy(kinds.size()), kindOldCopyCpu(kinds.size());
  std::vector<uint64_t> kindTicks(kinds.size());
  std::vector<std::vector<std::string>> kindFiles(kinds.size());
  const std::string copies = dir + "/copies";
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(index);
    fs::copy(pristine, index);
    ::sync();  // no earlier writes pending while a kind is timed

    // The removal, kind by kind, as the manager runs it; then the baseline:
    // every file the kind's removal rewrote, copied and flushed.
    double wall = 0, cpu = 0, copyTotal = 0, copyCpuTotal = 0, oldCopyTotal = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
      ticks = 0;
      bool ok = true;
      const auto before = bench::FilesOf(index);
      bench::TimeWallAndCpu(kindWall[k], kindCpu[k], [&] { ok = RemoveDictionaryFromIndex(index, small.id, kinds[k]); });
      if (!ok) {
        std::fprintf(stderr, "removal from kind %c failed\n", kinds[k]);
        return 1;
      }
      kindFiles[k] = bench::Rewritten(before, bench::FilesOf(index));
      kindTicks[k] = ticks;
      wall += kindWall[k].back();
      cpu += kindCpu[k].back();
      ::sync();
      TimeCopies(index, kindFiles[k], copies, kindCopy[k], kindCopyCpu[k]);
      copyTotal += kindCopy[k].back();
      copyCpuTotal += kindCopyCpu[k].back();
      // The earlier baseline: the word list, entry lists and first-word
      // table alone.
      std::vector<std::string> three;
      for (const char* suffix : {kWordListSuffix, kEntryListSuffix, kFirstWordTableSuffix}) {
        const std::string name = std::string(1, kinds[k]) + suffix;
        if (std::find(kindFiles[k].begin(), kindFiles[k].end(), name) != kindFiles[k].end()) three.push_back(name);
      }
      ::sync();
      TimeCopies(index, three, copies, kindOldCopy[k], kindOldCopyCpu[k]);
      oldCopyTotal += kindOldCopy[k].back();
    }
    removalWall.push_back(wall);
    removalCpu.push_back(cpu);
    copyWall.push_back(copyTotal);
    copyCpu.push_back(copyCpuTotal);
    oldCopyWall.push_back(oldCopyTotal);
  }

  // The same removal as the manager runs it: the shelf's, every kind of
  // the book (side by side), from the whole preference folder as it was.
  const std::string pristinePref = dir + "/pristine_pref";
  fs::remove_all(index);
  fs::copy(pristine, index);
  fs::copy(pref, pristinePref, fs::copy_options::recursive);
  std::vector<double> shelfWall, shelfCpu, shelfRatio, shelfOldRatio;
  uint64_t shelfTicks = 0;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(pref);
    fs::copy(pristinePref, pref, fs::copy_options::recursive);
    DictionaryShelf again(pref);
    again.Load();
    ticks = 0;
    bool ok = false;
    // Its kinds run on helper threads: CPU time of the whole process.
    const auto t0 = bench::Clock::now();
    const double cpu0 = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    ok = again.RemoveDictionaries({1}, quiet).keptNames.empty();
    shelfCpu.push_back(bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
    shelfWall.push_back(bench::Seconds(t0));
    if (!ok) {
      std::fprintf(stderr, "the shelf's removal failed\n");
      return 1;
    }
    shelfTicks = ticks;
    shelfRatio.push_back(shelfWall.back() / copyWall[run]);
    shelfOldRatio.push_back(shelfWall.back() / oldCopyWall[run]);
  }
  IndexProgressCallback = nullptr;

  std::printf("removal of the small book (id %u), %d runs, median (range):\n", small.id, runs);
  for (size_t k = 0; k < kinds.size(); ++k) {
    std::printf("  kind %c: removal %s s wall, %s s cpu, %llu ticks; it rewrote %s\n", kinds[k],
                bench::MedianRange(kindWall[k]).c_str(), bench::MedianRange(kindCpu[k]).c_str(),
                static_cast<unsigned long long>(kindTicks[k]), Joined(kindFiles[k]).c_str());
    std::printf("          copy+fsync of those %s s (cpu %s s); of its _wl, _el, _wlt alone %s s (cpu %s s)\n",
                bench::MedianRange(kindCopy[k]).c_str(), bench::MedianRange(kindCopyCpu[k]).c_str(),
                bench::MedianRange(kindOldCopy[k]).c_str(), bench::MedianRange(kindOldCopyCpu[k]).c_str());
  }
  const std::vector<double> ratio = bench::Ratios(removalWall, copyWall), oldRatio = bench::Ratios(removalWall, oldCopyWall);
  std::printf("  all kinds: removal %s s (cpu %s s); copy+fsync of every file it rewrote %s s (cpu %s s); ratio %s "
              "(goal within 2x)\n",
              bench::MedianRange(removalWall).c_str(), bench::MedianRange(removalCpu).c_str(),
              bench::MedianRange(copyWall).c_str(), bench::MedianRange(copyCpu).c_str(),
              bench::MedianRange(ratio).c_str());
  std::printf("  as the manager removes it (the shelf, kinds side by side): %s s (cpu of all threads %s s), %llu ticks; ratio to "
              "copy+fsync of every file it rewrote %s (goal within 2x)\n",
              bench::MedianRange(shelfWall).c_str(), bench::MedianRange(shelfCpu).c_str(),
              static_cast<unsigned long long>(shelfTicks), bench::MedianRange(shelfRatio).c_str());
  std::printf("  against the earlier baseline (_wl, _el, _wlt alone, %s s): kind by kind %s, the shelf's %s\n",
              bench::MedianRange(oldCopyWall).c_str(), bench::MedianRange(oldRatio).c_str(),
              bench::MedianRange(shelfOldRatio).c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(dir);
  return 0;
}

// Removing a dictionary from a shared index that also holds a large one, as
// the manager does it: two EPWING books registered and indexed (forward,
// backward, keyword and full text), then the small one removed, kind by
// kind, each kind timed in wall and CPU seconds with the progress ticks it
// gave; then the whole removal as the manager runs it (the shelf's, its
// kinds side by side), from the same preference folder every run. CPU
// time is that of every thread of the process (the removal's helper
// threads too), the calling thread's alone (what earlier runs counted)
// beside it. The baseline is rewriting every file the removal rewrites,
// found by what it put in place of each kind's files (a new inode or
// time): the word list, entry lists and first-word table, the gram table
// of the forward and keyword kinds and the full-text positions; the files
// copied side by side, as the removal's commit syncs them (each on a
// thread of its own, its disk writes started as it is copied, then
// synced), then the copies' folder synced, in the same run, wall and CPU
// time: kind by kind, and for the shelf's removal every file it rewrote at
// once. The earlier baselines are timed beside it: the same files copied
// and synced one after another, and the word list, entry lists and
// first-word table alone.
//
//   index_removal_bench LARGE_BOOK SMALL_BOOK [runs] [--no-full-text]
//   (each book a folder with catalogs and edict/data/honmon, such as the
//   real book's build script makes; runs default 3)
#include <unistd.h>

#include <algorithm>
#include <array>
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

// Copies a file and flushes the copy to the disk.
bool CopyAndSync(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec && bench::SyncPath(to);
}

// The named files of the folder copied into `copies` (made afresh) and
// synced, then the folder: side by side as the commit syncs them, or one
// after another (the earlier baseline). Their wall and CPU time (of every
// thread) added to the lists.
void TimeCopies(const std::string& folder, const std::vector<std::string>& names, const std::string& copies,
                bool sideBySide, std::vector<double>& wall, std::vector<double>& cpu) {
  fs::remove_all(copies);
  fs::create_directories(copies);
  ::sync();  // no earlier writes pending while it runs
  bool ok = true;
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(folder + "/" + name);
  bench::TimeWallAndCpu(
      wall, cpu,
      [&] {
        if (sideBySide) {
          ok = bench::CopyAndSyncSideBySide(paths, copies);
          return;
        }
        for (size_t i = 0; i < names.size(); ++i) ok = CopyAndSync(paths[i], copies + "/" + names[i]) && ok;
        ok = bench::SyncPath(copies) && ok;
      },
      CLOCK_PROCESS_CPUTIME_ID);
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

  // Per kind and summed over the kinds, run by run: the removal (wall, CPU
  // of every thread, the calling thread's CPU), the copies side by side,
  // one after another, and of the three files alone.
  struct Figures {
    std::vector<double> wall, cpu, threadCpu, copy, copyCpu, oneByOne, oneByOneCpu, three, threeCpu;
    std::array<std::vector<double>*, 9> All() {
      return {&wall, &cpu, &threadCpu, &copy, &copyCpu, &oneByOne, &oneByOneCpu, &three, &threeCpu};
    }
  };
  std::vector<Figures> kind(kinds.size());
  Figures total;
  std::vector<uint64_t> kindTicks(kinds.size());
  std::vector<std::vector<std::string>> kindFiles(kinds.size());
  const std::string copies = dir + "/copies";
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(index);
    fs::copy(pristine, index);
    ::sync();  // no earlier writes pending while a kind is timed

    // The removal, kind by kind, as the manager runs it; then the baselines:
    // every file the kind's removal rewrote, copied and synced.
    std::array<double, 9> sum{};
    for (size_t k = 0; k < kinds.size(); ++k) {
      Figures& f = kind[k];
      ticks = 0;
      bool ok = true;
      const auto before = bench::FilesOf(index);
      const double thread0 = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      bench::TimeWallAndCpu(
          f.wall, f.cpu, [&] { ok = RemoveDictionaryFromIndex(index, small.id, kinds[k]); }, CLOCK_PROCESS_CPUTIME_ID);
      f.threadCpu.push_back(bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0);
      if (!ok) {
        std::fprintf(stderr, "removal from kind %c failed\n", kinds[k]);
        return 1;
      }
      kindFiles[k] = bench::Rewritten(before, bench::FilesOf(index));
      kindTicks[k] = ticks;
      TimeCopies(index, kindFiles[k], copies, true, f.copy, f.copyCpu);
      TimeCopies(index, kindFiles[k], copies, false, f.oneByOne, f.oneByOneCpu);
      // The earliest baseline: the word list, entry lists and first-word
      // table alone, one after another.
      std::vector<std::string> three;
      for (const char* suffix : {kWordListSuffix, kEntryListSuffix, kFirstWordTableSuffix}) {
        const std::string name = std::string(1, kinds[k]) + suffix;
        if (std::find(kindFiles[k].begin(), kindFiles[k].end(), name) != kindFiles[k].end()) three.push_back(name);
      }
      TimeCopies(index, three, copies, false, f.three, f.threeCpu);
      const auto of = f.All();
      for (size_t i = 0; i < of.size(); ++i) sum[i] += of[i]->back();
    }
    const auto into = total.All();
    for (size_t i = 0; i < into.size(); ++i) into[i]->push_back(sum[i]);
  }

  // The same removal as the manager runs it: the shelf's, every kind of
  // the book (side by side), from the whole preference folder as it was;
  // its baseline every file it rewrote, copied and synced at once.
  const std::string pristinePref = dir + "/pristine_pref";
  fs::remove_all(index);
  fs::copy(pristine, index);
  fs::copy(pref, pristinePref, fs::copy_options::recursive);
  Figures shelfRun;
  std::vector<std::string> shelfFiles;
  uint64_t shelfTicks = 0;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(pref);
    fs::copy(pristinePref, pref, fs::copy_options::recursive);
    DictionaryShelf again(pref);
    again.Load();
    ::sync();
    ticks = 0;
    bool ok = false;
    const auto before = bench::FilesOf(index);
    const double thread0 = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    bench::TimeWallAndCpu(
        shelfRun.wall, shelfRun.cpu, [&] { ok = again.RemoveDictionaries({1}, quiet).keptNames.empty(); },
        CLOCK_PROCESS_CPUTIME_ID);
    shelfRun.threadCpu.push_back(bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0);
    if (!ok) {
      std::fprintf(stderr, "the shelf's removal failed\n");
      return 1;
    }
    shelfTicks = ticks;
    shelfFiles = bench::Rewritten(before, bench::FilesOf(index));
    TimeCopies(index, shelfFiles, copies, true, shelfRun.copy, shelfRun.copyCpu);
    TimeCopies(index, shelfFiles, copies, false, shelfRun.oneByOne, shelfRun.oneByOneCpu);
  }
  IndexProgressCallback = nullptr;

  using bench::MedianRange;
  using bench::Ratios;
  auto verdict = [](const std::vector<double>& ratios) { return bench::Median(ratios) <= 2 ? "met" : "NOT MET"; };
  std::printf("removal of the small book (id %u), %d runs, median (range); CPU of every thread, the calling "
              "thread's alone beside it; copies side by side (as the commit syncs) and one after another:\n",
              small.id, runs);
  for (size_t k = 0; k < kinds.size(); ++k) {
    const Figures& f = kind[k];
    std::printf("  kind %c: removal %s s wall, %s s cpu (calling thread %s s), %llu ticks; it rewrote %s\n", kinds[k],
                MedianRange(f.wall).c_str(), MedianRange(f.cpu).c_str(), MedianRange(f.threadCpu).c_str(),
                static_cast<unsigned long long>(kindTicks[k]), Joined(kindFiles[k]).c_str());
    std::printf("          copy+fsync of those side by side %s s (cpu %s s), one after another %s s (cpu %s s); "
                "of its _wl, _el, _wlt alone %s s (cpu %s s)\n",
                MedianRange(f.copy).c_str(), MedianRange(f.copyCpu).c_str(), MedianRange(f.oneByOne).c_str(),
                MedianRange(f.oneByOneCpu).c_str(), MedianRange(f.three).c_str(), MedianRange(f.threeCpu).c_str());
  }
  const std::vector<double> ratio = Ratios(total.wall, total.copy);
  std::printf("  all kinds: removal %s s (cpu %s s, calling thread %s s); copy+fsync of every file it rewrote side by "
              "side %s s (cpu %s s), one after another %s s (cpu %s s)\n",
              MedianRange(total.wall).c_str(), MedianRange(total.cpu).c_str(), MedianRange(total.threadCpu).c_str(),
              MedianRange(total.copy).c_str(), MedianRange(total.copyCpu).c_str(), MedianRange(total.oneByOne).c_str(),
              MedianRange(total.oneByOneCpu).c_str());
  std::printf("    ratio to copy+fsync side by side %s wall (goal within 2x) %s, %s cpu; to one after another (the "
              "earlier baseline) %s wall, %s cpu\n",
              MedianRange(ratio).c_str(), verdict(ratio), MedianRange(Ratios(total.cpu, total.copyCpu)).c_str(),
              MedianRange(Ratios(total.wall, total.oneByOne)).c_str(),
              MedianRange(Ratios(total.cpu, total.oneByOneCpu)).c_str());
  const std::vector<double> shelfRatio = Ratios(shelfRun.wall, shelfRun.copy);
  std::printf("  as the manager removes it (the shelf, kinds side by side): %s s (cpu %s s, calling thread %s s), %llu "
              "ticks; it rewrote %s\n",
              MedianRange(shelfRun.wall).c_str(), MedianRange(shelfRun.cpu).c_str(),
              MedianRange(shelfRun.threadCpu).c_str(), static_cast<unsigned long long>(shelfTicks),
              Joined(shelfFiles).c_str());
  std::printf("    copy+fsync of every file it rewrote, all side by side %s s (cpu %s s), one after another %s s (cpu "
              "%s s)\n",
              MedianRange(shelfRun.copy).c_str(), MedianRange(shelfRun.copyCpu).c_str(),
              MedianRange(shelfRun.oneByOne).c_str(), MedianRange(shelfRun.oneByOneCpu).c_str());
  std::printf("    ratio to copy+fsync side by side %s wall (goal within 2x) %s, %s cpu; to one after another %s wall; "
              "to the kinds' copies one after another, summed (the earlier baseline) %s wall\n",
              MedianRange(shelfRatio).c_str(), verdict(shelfRatio),
              MedianRange(Ratios(shelfRun.cpu, shelfRun.copyCpu)).c_str(),
              MedianRange(Ratios(shelfRun.wall, shelfRun.oneByOne)).c_str(),
              MedianRange(Ratios(shelfRun.wall, total.oneByOne)).c_str());
  std::printf("  against the earliest baseline (_wl, _el, _wlt alone, one after another, %s s): kind by kind %s, the "
              "shelf's %s\n",
              MedianRange(total.three).c_str(), MedianRange(Ratios(total.wall, total.three)).c_str(),
              MedianRange(Ratios(shelfRun.wall, total.three)).c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(dir);
  return 0;
}

// One dictionary's index run as the manager makes it (IndexRun: the
// reader's word collection, the batch's key making and merge, the working
// files), against the collection alone: the same reader's MakeIndex into a
// sink that drops each kind as it comes, which leaves reading the
// dictionary and gathering its words. Both are timed in every round (wall
// and CPU of all threads), and the share of the run the collection takes is
// printed round by round. Each round also prints a digest of the bytes of
// every file the run wrote (index folder and working folder), so that two
// builds of the program can be checked to write the same bytes: the stamps
// a file keeps of the files it describes (their inode and time, new in
// every run) are left out, and a round whose files differ from the first
// round's names them.
//
//   reader_index_bench --book FOLDER [runs]     the real EPWING book that
//                                               tests/support/realbook/build-edict-book.sh FOLDER 0 writes
//   reader_index_bench --srd ENTRIES [runs]     a generated SRD dictionary
//   reader_index_bench --binary ENTRIES [runs]  a generated binary user dictionary
//   reader_index_bench --gram-cost --book FOLDER | --srd ENTRIES | --binary ENTRIES [BASE]
//     the same index run with the gram tables made and without, in pairs
//     whose order alternates (wall and CPU of all threads, the ratio of each
//     pair), into an empty index or, given BASE, into a copy of an index of
//     50 generated dictionaries of 20,000 entries (about 1 M entries) kept in
//     BASE/index (made there on first use).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_files.h"
#include "index/index_merge.h"
#include "index/index_kind.h"
#include "manager/dictionary_shelf.h"
#include "manager/index_run.h"
#include "readers/index_maker.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Source {
  std::u16string title;
  std::string format, path, fingerprint;
};

double ProcessCpu() { return bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The dictionary of a mode, written under `dir` where it is generated.
bool MakeSource(const std::string& mode, const std::string& arg, const std::string& dir, Source& source) {
  if (mode == "--book") {
    const std::string folder = fs::absolute(arg).string();
    source = {u"ＥＤＩＣＴ和英辞典", "EPWING", folder + "/edict/data/honmon", folder + "/edict/data/honmon"};
  } else if (mode == "--srd") {
    const size_t entries = std::strtoul(arg.c_str(), nullptr, 10);
    const std::string folder = dir + "/srd";
    fs::create_directories(folder);
    fixtures::WriteSrdFolder(folder, fixtures::MakeGeneratedSrd(entries, 200));
    source = {u"SRD", "SRD", folder, folder + "/main.txt"};
  } else if (mode == "--binary") {
    const uint32_t entries = static_cast<uint32_t>(std::strtoul(arg.c_str(), nullptr, 10));
    const std::string folder = dir + "/binary";
    fs::create_directories(folder);
    if (!fixtures::WriteBinaryDicFiles(folder,
                                       fixtures::BinaryDicFiles("bench", fixtures::SyntheticTextItems(entries, 7)))) {
      std::fprintf(stderr, "the dictionary was not written\n");
      return false;
    }
    source = {u"binary", "VRBinary", folder + "/data.vrb", folder + "/data.vrb"};
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return false;
  }
  return true;
}

bool Register(DictionaryShelf& shelf, const Source& source) {
  shelf.Load();
  ShelfProgress quiet;
  if (shelf.AddDictionaryToList(source.title, source.format, source.path, source.fingerprint, std::nullopt, false,
                                quiet)
          .result != AddResult::kAdded) {
    std::fprintf(stderr, "registration failed\n");
    return false;
  }
  return true;
}

// The index the run adds to: 50 generated dictionaries of 20,000 entries
// (the three kinds, as index_build_bench's old index), under ids that the
// shelf's first dictionary (id 1) does not take; gram tables as the last
// addition leaves them.
constexpr uint32_t kBaseDictionaries = 50, kBaseEntries = 20'000, kBaseFirstId = 1001;

bool MakeBaseIndex(const std::string& index) {
  if (fs::exists(index + "/complete")) return true;
  fs::remove_all(index);
  fs::create_directories(index);
  const auto t = bench::Clock::now();
  fixtures::SyntheticWordMaps maps;
  for (uint32_t d = 0; d < kBaseDictionaries; ++d) {
    // Only the last addition's tables stay: the earlier ones are not made.
    g_index_word_grams_on = d + 1 == kBaseDictionaries;
    fixtures::MakeSyntheticWordMaps(kBaseFirstId + d, kBaseEntries, maps);
    for (char kind : bench::kKinds) {
      if (!AddToIndex(index, kBaseFirstId + d, bench::MapOf(maps, kind), kind)) {
        std::fprintf(stderr, "the base index was not written\n");
        return false;
      }
    }
  }
  g_index_word_grams_on = true;
  // Keys of the current form: the run then builds only its own dictionary.
  if (!WriteIndexKeyForm(index)) return false;
  std::printf("base index: %u dictionaries x %u entries made in %.1f s\n", kBaseDictionaries, kBaseEntries,
              bench::Seconds(t));
  std::ofstream(index + "/complete") << "made\n";
  return true;
}

// The index run with the gram tables and without, in pairs whose order
// alternates: wall and CPU of all threads, and the ratio of each pair.
int GramCost(const Source& source, const std::string& dir, const std::string& base) {
  constexpr int kPairs = 5;
  const std::string baseIndex = base.empty() ? std::string() : fs::absolute(base).string() + "/index";
  if (!baseIndex.empty() && !MakeBaseIndex(baseIndex)) return 1;
  std::printf("gram cost: %d pairs, into %s; load at start %s\n", kPairs,
              baseIndex.empty() ? "an empty index" : baseIndex.c_str(), bench::LoadAverage().c_str());
  const bool ok = bench::ReportGramCostPairs(kPairs, [&](bool on) {
    const std::string pref = dir + "/pref";
    fs::remove_all(pref);
    fs::create_directories(pref);
    DictionaryShelf shelf(pref);
    if (!baseIndex.empty()) {
      fs::copy(baseIndex, shelf.IndexFolder());
      fs::remove(shelf.IndexFolder() + "/complete");
    }
    if (!Register(shelf, source)) return bench::TimedRun{};
    ::sync();
    malloc_trim(0);
    IndexRunProgress progress;
    const auto t = bench::Clock::now();
    const double c = ProcessCpu();
    const IndexRunOutcome outcome = IndexRun(shelf, IndexRunSettings{}).Run({0}, progress);
    const bench::TimedRun run{true, bench::Seconds(t), ProcessCpu() - c};
    if (!outcome.failures.empty() || outcome.built.size() != 1) {
      std::fprintf(stderr, "the index run failed\n");
      return bench::TimedRun{};
    }
    if (on != fs::exists(IndexFilePath(shelf.IndexFolder(), kIndexForward, kWordGramsSuffix))) {
      std::fprintf(stderr, "gram table %s\n", on ? "missing" : "written with the tables off");
      return bench::TimedRun{};
    }
    return run;
  });
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reader_index_bench --book FOLDER | --srd ENTRIES | --binary ENTRIES [runs]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int runs = argc > 3 && mode != "--gram-cost" ? std::atoi(argv[3]) : 3;
  std::printf("load average before: %s\n", bench::LoadAverage().c_str());

  char pattern[] = "/tmp/reader_index_bench_XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);

  Source source;
  const bool gramCost = mode == "--gram-cost";
  if (gramCost && argc < 4) {
    std::fprintf(stderr, "usage: reader_index_bench --gram-cost --book FOLDER | --srd ENTRIES | --binary ENTRIES [BASE]\n");
    return 2;
  }
  if (!MakeSource(gramCost ? argv[2] : mode, gramCost ? argv[3] : argv[2], dir, source)) return 1;
  if (gramCost) {
    const int result = GramCost(source, dir, argc > 4 ? argv[4] : "");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return result;
  }
  malloc_trim(0);
  std::printf("%s %s\n", source.format.c_str(), source.path.c_str());

  std::vector<double> runWall, runCpu, collectWall, collectCpu, shareWall, shareCpu;
  size_t words = 0;
  std::vector<bench::FileDigest> firstFiles;
  bool sameBytes = true;
  for (int run = 0; run < runs; ++run) {
    const std::string pref = dir + "/pref" + std::to_string(run);
    fs::create_directories(pref);
    DictionaryShelf shelf(pref);
    if (!Register(shelf, source)) return 1;
    const VRDicListDBItem& record = shelf.dicList[0];

    // The collection alone, as the run makes it, into a working folder of
    // its own.
    {
      const DictionaryIndexJob job = IndexJobOf(record, pref + "/collect");
      fs::create_directories(job.workingFolder);
      bench::DiscardingSink sink;
      const auto t = bench::Clock::now();
      const double cpu = ProcessCpu();
      const IndexMakeResult made = MakeDictionaryIndex(shelf.formats(), job, sink);
      collectCpu.push_back(ProcessCpu() - cpu);
      collectWall.push_back(bench::Seconds(t));
      if (made.status != IndexMakeStatus::kBuilt) {
        std::fprintf(stderr, "the collection failed\n");
        return 1;
      }
      words = sink.count;
    }
    malloc_trim(0);

    IndexRunProgress progress;
    const auto t = bench::Clock::now();
    const double cpu = ProcessCpu();
    const IndexRunOutcome outcome = IndexRun(shelf, IndexRunSettings{}).Run({0}, progress);
    runCpu.push_back(ProcessCpu() - cpu);
    runWall.push_back(bench::Seconds(t));
    if (!outcome.failures.empty() || outcome.built.size() != 1) {
      std::fprintf(stderr, "the index run failed\n");
      return 1;
    }
    shareWall.push_back(collectWall.back() / runWall.back());
    shareCpu.push_back(collectCpu.back() / runCpu.back());
    const std::vector<bench::FileDigest> files = bench::DigestFiles({shelf.IndexFolder(), shelf.WorkingFolder(record)});
    std::printf("round %d: run %.3f s (cpu %.3f), collection %.3f s (cpu %.3f), digest %016llx of %zu files\n", run + 1,
                runWall.back(), runCpu.back(), collectWall.back(), collectCpu.back(),
                static_cast<unsigned long long>(bench::DigestOf(files)), files.size());
    if (run == 0) {
      firstFiles = files;
    } else if (files != firstFiles) {
      sameBytes = false;
      std::printf("  files other than round 1's: %s\n", bench::DifferingFiles(firstFiles, files).c_str());
    }
    std::error_code ec;
    fs::remove_all(pref, ec);
    malloc_trim(0);
  }
  std::printf("every round wrote %s\n", sameBytes ? "the same bytes" : "OTHER BYTES than the first");
  std::printf("words handed over (distinct per kind, summed): %zu\n", words);
  std::printf("index run:              %s s, cpu %s s\n", bench::MedianRange(runWall, "%.3f").c_str(),
              bench::MedianRange(runCpu, "%.3f").c_str());
  std::printf("collection alone:       %s s, cpu %s s\n", bench::MedianRange(collectWall, "%.3f").c_str(),
              bench::MedianRange(collectCpu, "%.3f").c_str());
  std::printf("collection / run:       %s wall, %s cpu\n", bench::MedianRange(shareWall).c_str(),
              bench::MedianRange(shareCpu).c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

// The index run's merge of many dictionaries: 100 synthetic dictionaries of
// 20,000 entries (forward, backward and keyword words) merged into an empty
// index, once one dictionary and kind at a time (an AddToIndex each, every
// call rewriting the whole kind) and once through an IndexMergeBatch with
// the run's default budget of 512 MB (each kind rewritten once per full
// batch). Both are given the same word maps, made before each timed step,
// and both make their index keys inside the timing; the batch makes them on
// helper threads while the next maps are made (as the index run makes them
// while it reads the next dictionary) and waits for them at the flush, so
// an end-to-end figure with the maps' making counted on both sides is
// printed as well. The two indexes are
// checked to be byte-identical. Three rounds, the order of the two
// alternating; medians and ranges.
//
//   index_batch_bench [dictionaries] [folder]
//   index_batch_bench --scaling [folder]
//     the batch alone at 100 and at 300 dictionaries, three rounds, order
//     alternating: the time per dictionary of each and their ratio (300
//     dictionaries do not fit one 512 MB batch: each later flush rewrites
//     what the earlier ones wrote).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_batch.h"
#include "platform/atomic_file.h"
#include "index/index_files.h"
#include "index/index_merge.h"
#include "tests/fixtures/word_lists.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr uint32_t kEntries = 20'000;
constexpr uint64_t kBudget = uint64_t(512) << 20;
constexpr int kRounds = 3;

void Fail(const char* what) {
  std::fprintf(stderr, "%s failed\n", what);
  std::exit(1);
}

// Wall seconds of making the word maps (the stand-in for reading the
// dictionaries), per side: the batch makes keys on helper threads while the
// next maps are made, so the end-to-end figure counts them too.
double g_mapSeconds = 0;

double OneAtATime(const std::string& folder, uint32_t dictionaries) {
  fixtures::SyntheticWordMaps maps;
  double seconds = 0;
  g_mapSeconds = 0;
  for (uint32_t d = 1; d <= dictionaries; ++d) {
    const auto m = Clock::now();
    fixtures::MakeSyntheticWordMaps(d, kEntries, maps);
    g_mapSeconds += Seconds(m);
    auto t = Clock::now();
    for (char kind : kKinds) {
      if (!AddToIndex(folder, d, MapOf(maps, kind), kind)) Fail("AddToIndex");
    }
    seconds += Seconds(t);
  }
  return seconds;
}

struct BatchRun {
  double seconds = 0;
  double flushSeconds = 0;
  int flushes = 0;
  double peakMiB = 0;
};

BatchRun Batched(const std::string& folder, uint32_t dictionaries) {
  BatchRun run;
  fixtures::SyntheticWordMaps maps;
  IndexMergeBatch batch(folder);
  ResetPeak();
  const long before = StatusKiB("VmRSS:");
  auto flush = [&] {
    auto t = Clock::now();
    if (!batch.Flush()) Fail("Flush");
    run.seconds += Seconds(t);
    run.flushSeconds += Seconds(t);
    ++run.flushes;
  };
  g_mapSeconds = 0;
  for (uint32_t d = 1; d <= dictionaries; ++d) {
    const auto m = Clock::now();
    fixtures::MakeSyntheticWordMaps(d, kEntries, maps);
    g_mapSeconds += Seconds(m);
    auto t = Clock::now();
    for (char kind : kKinds) {
      if (!batch.AddWords(d, kind, MapOf(maps, kind))) Fail("AddWords into the batch");
    }
    run.seconds += Seconds(t);
    if (batch.memoryBytes() >= kBudget) flush();
  }
  flush();
  run.peakMiB = (StatusKiB("VmHWM:") - before) / 1024.0;
  return run;
}

int Scaling(const std::string& root) {
  std::printf("the batch alone: 100 and 300 dictionaries of %u entries; budget %llu MiB; %d rounds\n", kEntries,
              static_cast<unsigned long long>(kBudget >> 20), kRounds);
  std::printf("load average at start: %s (%ld cores)\n", LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<double> per100, per300, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double t100 = 0, t300 = 0;
    int f100 = 0, f300 = 0;
    for (int k = 0; k < 2; ++k) {
      const uint32_t n = (k == round % 2) ? 100 : 300;
      fs::remove_all(root);
      fs::create_directories(root + "/batch");
      const BatchRun r = Batched(root + "/batch", n);
      (n == 100 ? t100 : t300) = r.seconds;
      (n == 100 ? f100 : f300) = r.flushes;
    }
    per100.push_back(t100 / 100 * 1e3);
    per300.push_back(t300 / 300 * 1e3);
    ratios.push_back((t300 / 300) / (t100 / 100));
    std::printf("round %d: 100 in %.2f s (%d flush(es)), 300 in %.2f s (%d flush(es)); per dictionary %.1f / %.1f ms, "
                "%.2fx; load %s\n",
                round + 1, t100, f100, t300, f300, per100.back(), per300.back(), ratios.back(), LoadAverage().c_str());
  }
  fs::remove_all(root);
  std::printf("per dictionary, 100: %s ms\n", MedianRange(per100, "%.1f").c_str());
  std::printf("per dictionary, 300: %s ms\n", MedianRange(per300, "%.1f").c_str());
  std::printf("300 / 100 per dictionary: %s x (goal: at most 1.2x)\n", MedianRange(ratios).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--scaling") {
    return Scaling(argc > 2 ? argv[2]
                            : (fs::temp_directory_path() / ("vr_batch_bench_" + std::to_string(::getpid()))).string());
  }
  const uint32_t dictionaries = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 100;
  const std::string root =
      argc > 2 ? argv[2] : (fs::temp_directory_path() / ("vr_batch_bench_" + std::to_string(::getpid()))).string();
  std::printf("%u dictionaries of %u entries; batch budget %llu MiB; %d rounds\n", dictionaries, kEntries,
              static_cast<unsigned long long>(kBudget >> 20), kRounds);
  std::printf("load average at start: %s (%ld cores)\n", LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<double> single, batched, ratios, peaks, singleAll, batchedAll, ratiosAll;
  for (int round = 0; round < kRounds; ++round) {
    const std::string a = root + "/one", b = root + "/batch";
    fs::remove_all(root);
    fs::create_directories(a);
    fs::create_directories(b);
    double s = 0, sMaps = 0, rMaps = 0;
    BatchRun r;
    if (round % 2 == 0) {
      s = OneAtATime(a, dictionaries);
      sMaps = g_mapSeconds;
      r = Batched(b, dictionaries);
      rMaps = g_mapSeconds;
    } else {
      r = Batched(b, dictionaries);
      rMaps = g_mapSeconds;
      s = OneAtATime(a, dictionaries);
      sMaps = g_mapSeconds;
    }
    singleAll.push_back(s + sMaps);
    batchedAll.push_back(r.seconds + rMaps);
    ratiosAll.push_back((s + sMaps) / (r.seconds + rMaps));
    for (char kind : kKinds) {
      for (const char* suffix : {"_wl", "_el", "_wlt"}) {
        std::string x, y;
        if (!platform::ReadWholeFile(IndexFilePath(a, kind, suffix), x) ||
            !platform::ReadWholeFile(IndexFilePath(b, kind, suffix), y) || x != y) {
          Fail("byte-identical check");
        }
      }
    }
    single.push_back(s);
    batched.push_back(r.seconds);
    ratios.push_back(s / r.seconds);
    peaks.push_back(r.peakMiB);
    std::printf("round %d: one at a time %.1f s, batched %.2f s (%.2f s in %d flush(es), peak +%.0f MiB), %.1fx; "
                "files byte-identical; load %s\n",
                round + 1, s, r.seconds, r.flushSeconds, r.flushes, r.peakMiB, s / r.seconds, LoadAverage().c_str());
  }
  fs::remove_all(root);
  std::printf("one at a time: %s s\n", MedianRange(single, "%.1f").c_str());
  std::printf("batched:       %s s (peak memory over the start %s MiB)\n", MedianRange(batched).c_str(),
              MedianRange(peaks, "%.0f").c_str());
  std::printf("ratio:         %s x faster\n", MedianRange(ratios, "%.1f").c_str());
  std::printf("end to end, the word maps' making (the reading) included: one at a time %s s, batched %s s, %s x\n",
              MedianRange(singleAll, "%.1f").c_str(), MedianRange(batchedAll).c_str(),
              MedianRange(ratiosAll, "%.1f").c_str());
}

// The index run's merge of many dictionaries: 100 synthetic dictionaries of
// 20,000 entries (forward, backward and keyword words) merged into an empty
// index, once one dictionary at a time (a batch of each dictionary written
// at once, as MakeIndexNow writes it: every kind rewritten whole for each
// dictionary) and once through an IndexMergeBatch with
// the run's default budget of 512 MB (each kind rewritten once per full
// batch).
//
// Each dictionary's words come as a reader finds them (a headword and three
// keywords per entry, made before the timing) and are collected as the
// readers collect them, inside the timing: with the readers' collector
// (IndexWordCollector: words gathered flat, sorted once, handed over as a
// word list), and, for comparison, into a std::map per kind as the
// collector used to (its backward words made by moving the forward nodes
// over with their keys reversed). Both collectors feed both sides, so the
// run shows the merge ratio with each. The batch makes its keys on helper
// threads while the next dictionary is read and collected, and waits for
// them at the flush; the words' making stands for the reading. The headline
// is end to end, the reading counted on both sides (the batch's helper
// threads make keys during it), with the CPU time of all the process's
// threads beside the wall time; the figures without the reading follow.
// All four indexes are checked to be byte-identical. Three rounds, the
// order of the sides rotating; medians and ranges.
//
//   index_batch_bench [dictionaries] [folder]
//   index_batch_bench --scaling [folder]
//     the batch alone (the readers' collector) at 100 and at 300
//     dictionaries, three rounds, order alternating: the time per
//     dictionary of each and their ratio (300 dictionaries do not fit one
//     512 MB batch: each later flush rewrites what the earlier ones wrote).
//   index_batch_bench --only-batched [dictionaries] [folder]
//     the batch alone (the readers' collector), three times, with its
//     split: for a profiler
//   index_batch_bench --gram-cost [dictionaries] [folder]
//     the batch alone end to end (the reading counted) with the gram tables
//     made and without, in pairs whose order alternates: wall and CPU of
//     each and their ratio, what the tables add to the run
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_batch.h"
#include "index/index_files.h"
#include "index/index_kind.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "readers/base/index_words.h"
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

enum class Collector { kMaps, kFlat };
const char* NameOf(Collector c) { return c == Collector::kMaps ? "maps" : "flat"; }

// Seconds of one side, split by where they went.
struct SideTime {
  double read = 0;      // the words made (the stand-in for reading the dictionaries)
  double collect = 0;   // the words added (map inserts, or appends)
  double handOver = 0;  // the kinds handed to the sink (for one at a time, the merges)
  double flush = 0;     // the batch's flushes
  int flushes = 0;
  double peakMiB = 0;
  double cpu = 0;  // CPU seconds of every thread of the process, end to end
  double total() const { return collect + handOver + flush; }
  // Helper threads make keys while the next dictionary is read: the figure
  // with the reading counted is the fair end-to-end one.
  double withReading() const { return read + total(); }
};

// One dictionary collected as the collector used to: a map per kind, and
// the backward words made of the forward nodes with their keys reversed;
// each map handed over as its calls, a call a word.
void CollectIntoMaps(const std::vector<fixtures::SyntheticWordCall>& calls, uint32_t d, IndexSink& sink,
                     SideTime& time) {
  auto t = Clock::now();
  IndexWordMap forward, backward, keywords;
  for (const auto& c : calls) (c.kind == 'f' ? forward : keywords)[c.word].push_back(c.item);
  time.collect += Seconds(t);
  t = Clock::now();
  auto handOver = [&](char kind, const IndexWordMap& words) {
    IndexWordListBuilder calls;
    calls.AddMap(words);
    return sink.AddWordCalls(d, kind, std::move(calls));
  };
  bool ok = handOver(kIndexForward, forward);
  while (!forward.empty()) {
    auto node = forward.extract(forward.begin());
    std::reverse(node.key().begin(), node.key().end());
    backward.insert(std::move(node));
  }
  ok = handOver(kIndexBackward, backward) && ok;
  ok = handOver(kIndexKeyword, keywords) && ok;
  if (!ok) Fail("hand-over of the maps");
  time.handOver += Seconds(t);
}

// One dictionary through the readers' collector.
void CollectFlat(const std::vector<fixtures::SyntheticWordCall>& calls, uint32_t d, IndexSink& sink, SideTime& time) {
  auto t = Clock::now();
  IndexWordCollector words(sink, d);
  for (const auto& c : calls) {
    if (c.kind == 'f') {
      words.AddWord(c.word, c.item);
    } else {
      words.AddKeyword(c.word, c.item);
    }
  }
  time.collect += Seconds(t);
  t = Clock::now();
  if (!words.HandOverAll()) Fail("hand-over of the collector");
  time.handOver += Seconds(t);
}

void CollectWith(Collector c, const std::vector<fixtures::SyntheticWordCall>& calls, uint32_t d, IndexSink& sink,
                 SideTime& time) {
  if (c == Collector::kMaps) {
    CollectIntoMaps(calls, d, sink, time);
  } else {
    CollectFlat(calls, d, sink, time);
  }
}

SideTime OneAtATime(const std::string& folder, uint32_t dictionaries, Collector c) {
  SideTime time;
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  std::vector<fixtures::SyntheticWordCall> calls;
  for (uint32_t d = 1; d <= dictionaries; ++d) {
    const auto t = Clock::now();
    fixtures::MakeSyntheticWordCalls(d, kEntries, calls);
    time.read += Seconds(t);
    // A batch of this one dictionary, written at once (MakeIndexNow's way).
    IndexMergeBatch sink(folder);
    CollectWith(c, calls, d, sink, time);
    const auto merge = Clock::now();
    if (!sink.Flush()) Fail("Flush");
    time.handOver += Seconds(merge);
  }
  time.cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  return time;
}

SideTime Batched(const std::string& folder, uint32_t dictionaries, Collector c) {
  SideTime time;
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  std::vector<fixtures::SyntheticWordCall> calls;
  IndexMergeBatch batch(folder);
  ResetPeak();
  const long before = StatusKiB("VmRSS:");
  auto flush = [&] {
    auto t = Clock::now();
    if (!batch.Flush()) Fail("Flush");
    time.flush += Seconds(t);
    ++time.flushes;
  };
  for (uint32_t d = 1; d <= dictionaries; ++d) {
    const auto t = Clock::now();
    fixtures::MakeSyntheticWordCalls(d, kEntries, calls);
    time.read += Seconds(t);
    CollectWith(c, calls, d, batch, time);
    if (batch.memoryBytes() >= kBudget) flush();
  }
  flush();
  time.cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  time.peakMiB = (StatusKiB("VmHWM:") - before) / 1024.0;
  return time;
}

int Scaling(const std::string& root) {
  std::printf("the batch alone, the readers' collector: 100 and 300 dictionaries of %u entries; budget %llu MiB; "
              "%d rounds\n",
              kEntries, static_cast<unsigned long long>(kBudget >> 20), kRounds);
  std::printf("load average at start: %s (%s)\n", LoadAverage().c_str(), bench::Cores().c_str());
  std::vector<double> per100, per300, ratios, own100, own300, ownRatios, readRatios, cpu100, cpu300, cpuRatios;
  for (int round = 0; round < kRounds; ++round) {
    SideTime t100, t300;
    for (int k = 0; k < 2; ++k) {
      const uint32_t n = (k == round % 2) ? 100 : 300;
      fs::remove_all(root);
      fs::create_directories(root + "/batch");
      (n == 100 ? t100 : t300) = Batched(root + "/batch", n, Collector::kFlat);
    }
    per100.push_back(t100.total() / 100 * 1e3);
    per300.push_back(t300.total() / 300 * 1e3);
    ratios.push_back(per300.back() / per100.back());
    own100.push_back((t100.handOver + t100.flush) / 100 * 1e3);
    own300.push_back((t300.handOver + t300.flush) / 300 * 1e3);
    ownRatios.push_back(own300.back() / own100.back());
    readRatios.push_back((t300.withReading() / 300) / (t100.withReading() / 100));
    // CPU time of all threads, end to end (the reading counted).
    cpu100.push_back(t100.cpu / 100 * 1e3);
    cpu300.push_back(t300.cpu / 300 * 1e3);
    cpuRatios.push_back(cpu300.back() / cpu100.back());
    std::printf("round %d: 100 in %.2f s (%d flush(es)), 300 in %.2f s (%d flush(es)); per dictionary %.1f / %.1f ms, "
                "%.2fx; without the adding of words %.1f / %.1f ms, %.2fx; cpu end to end %.1f / %.1f ms, %.2fx; load "
                "%s\n",
                round + 1, t100.total(), t100.flushes, t300.total(), t300.flushes, per100.back(), per300.back(),
                ratios.back(), own100.back(), own300.back(), ownRatios.back(), cpu100.back(), cpu300.back(),
                cpuRatios.back(), LoadAverage().c_str());
  }
  fs::remove_all(root);
  std::printf("per dictionary, collection and hand-over and flushes, 100: %s ms\n", MedianRange(per100, "%.1f").c_str());
  std::printf("per dictionary, collection and hand-over and flushes, 300: %s ms\n", MedianRange(per300, "%.1f").c_str());
  std::printf("300 / 100 per dictionary: %s x (goal: at most 1.2x)\n", MedianRange(ratios).c_str());
  std::printf("the same without the adding of words (hand-over and flushes): %s x\n", MedianRange(ownRatios).c_str());
  std::printf("the same with the reading (the words' making) counted: %s x\n", MedianRange(readRatios).c_str());
  std::printf("CPU time of all threads per dictionary, end to end, 100: %s ms, 300: %s ms; 300 / 100: %s x\n",
              MedianRange(cpu100, "%.1f").c_str(), MedianRange(cpu300, "%.1f").c_str(), MedianRange(cpuRatios).c_str());
  return 0;
}

int OnlyBatched(uint32_t dictionaries, const std::string& root) {
  std::printf("the batch alone, the readers' collector: %u dictionaries of %u entries; load %s\n", dictionaries,
              kEntries, LoadAverage().c_str());
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(root);
    fs::create_directories(root);
    const SideTime t = Batched(root, dictionaries, Collector::kFlat);
    std::printf("  %.2f s: adding %.2f s, hand-over %.2f s, %d flush(es) %.2f s (reading %.2f s more)\n", t.total(),
                t.collect, t.handOver, t.flushes, t.flush, t.read);
  }
  fs::remove_all(root);
  return 0;
}

int GramCost(uint32_t dictionaries, const std::string& root) {
  constexpr int kPairs = 5;
  std::printf("gram cost, the batch alone end to end: %u dictionaries of %u entries; %d pairs; load at start %s\n",
              dictionaries, kEntries, kPairs, LoadAverage().c_str());
  std::vector<double> wallOn, wallOff, cpuOn, cpuOff, wallRatio, cpuRatio;
  for (int pair = 0; pair < kPairs; ++pair) {
    SideTime times[2];
    for (int k = 0; k < 2; ++k) {
      const bool on = (k == pair % 2);
      fs::remove_all(root);
      fs::create_directories(root);
      g_index_word_grams_on = on;
      times[on] = Batched(root, dictionaries, Collector::kFlat);
      g_index_word_grams_on = true;
      if (on != fs::exists(IndexFilePath(root, kIndexForward, kWordGramsSuffix))) Fail("the gram tables' knob");
    }
    wallOn.push_back(times[1].withReading());
    wallOff.push_back(times[0].withReading());
    cpuOn.push_back(times[1].cpu);
    cpuOff.push_back(times[0].cpu);
    wallRatio.push_back(wallOn.back() / wallOff.back());
    cpuRatio.push_back(cpuOn.back() / cpuOff.back());
    std::printf("  pair %d: with tables %.2f s (flush %.2f, cpu %.2f), without %.2f s (flush %.2f, cpu %.2f): %.3fx "
                "wall, %.3fx cpu; load %s\n",
                pair + 1, wallOn.back(), times[1].flush, cpuOn.back(), wallOff.back(), times[0].flush, cpuOff.back(),
                wallRatio.back(), cpuRatio.back(), LoadAverage().c_str());
  }
  fs::remove_all(root);
  std::printf("with tables %s s, cpu %s s\n", MedianRange(wallOn, "%.2f").c_str(), MedianRange(cpuOn, "%.2f").c_str());
  std::printf("without     %s s, cpu %s s\n", MedianRange(wallOff, "%.2f").c_str(), MedianRange(cpuOff, "%.2f").c_str());
  std::printf("with / without: %s x wall, %s x cpu (goal: at most 1.10x); load at the end %s\n",
              MedianRange(wallRatio, "%.3f").c_str(), MedianRange(cpuRatio, "%.3f").c_str(), LoadAverage().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto defaultRoot = [] {
    return (fs::temp_directory_path() / ("vr_batch_bench_" + std::to_string(::getpid()))).string();
  };
  if (argc > 1 && std::string(argv[1]) == "--only-batched") {
    return OnlyBatched(argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 100,
                       argc > 3 ? argv[3] : defaultRoot());
  }
  if (argc > 1 && std::string(argv[1]) == "--gram-cost") {
    return GramCost(argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 100, argc > 3 ? argv[3] : defaultRoot());
  }
  if (argc > 1 && std::string(argv[1]) == "--scaling") {
    return Scaling(argc > 2 ? argv[2]
                            : (fs::temp_directory_path() / ("vr_batch_bench_" + std::to_string(::getpid()))).string());
  }
  const uint32_t dictionaries = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 100;
  const std::string root =
      argc > 2 ? argv[2] : (fs::temp_directory_path() / ("vr_batch_bench_" + std::to_string(::getpid()))).string();
  std::printf("%u dictionaries of %u entries; batch budget %llu MiB; %d rounds\n", dictionaries, kEntries,
              static_cast<unsigned long long>(kBudget >> 20), kRounds);
  std::printf("collectors: \"maps\" = a std::map per kind (as the readers' collector used to), \"flat\" = the "
              "readers' IndexWordCollector\n");
  std::printf("load average at start: %s (%s)\n", LoadAverage().c_str(), bench::Cores().c_str());

  struct Side {
    const char* name;
    bool batched;
    Collector collector;
    std::vector<double> total, reading, collection, perDic, peak, cpu;
  };
  std::vector<Side> sides = {{"one at a time", false, Collector::kMaps, {}, {}, {}, {}, {}, {}},
                             {"one at a time", false, Collector::kFlat, {}, {}, {}, {}, {}, {}},
                             {"batched", true, Collector::kMaps, {}, {}, {}, {}, {}, {}},
                             {"batched", true, Collector::kFlat, {}, {}, {}, {}, {}, {}}};
  std::vector<double> ratioMaps, ratioFlat, batchGain, ratioMapsRead, ratioFlatRead, cpuMaps, cpuFlat;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(root);
    std::vector<SideTime> times(sides.size());
    for (size_t k = 0; k < sides.size(); ++k) {
      const size_t s = (k + static_cast<size_t>(round)) % sides.size();  // the order rotates
      const std::string folder = root + "/" + std::to_string(s);
      fs::create_directories(folder);
      times[s] = sides[s].batched ? Batched(folder, dictionaries, sides[s].collector)
                                  : OneAtATime(folder, dictionaries, sides[s].collector);
    }
    for (char kind : kKinds) {
      for (const char* suffix : {"_wl", "_el", "_wlt"}) {
        std::string first;
        for (size_t s = 0; s < sides.size(); ++s) {
          std::string bytes;
          if (!platform::ReadWholeFile(IndexFilePath(root + "/" + std::to_string(s), kind, suffix), bytes)) {
            Fail("reading the index files");
          }
          if (s == 0) first = std::move(bytes);
          else if (bytes != first) Fail("byte-identical check");
        }
      }
    }
    std::printf("round %d (load %s), files byte-identical:\n", round + 1, LoadAverage().c_str());
    for (size_t s = 0; s < sides.size(); ++s) {
      const SideTime& t = times[s];
      Side& side = sides[s];
      side.total.push_back(t.total());
      side.reading.push_back(t.withReading());
      side.cpu.push_back(t.cpu);
      side.collection.push_back(t.collect);
      // What a dictionary's words cost before the flush: adding them and
      // handing them over (for one at a time, the merges too).
      side.perDic.push_back((t.collect + t.handOver) / dictionaries * 1e3);
      if (side.batched) side.peak.push_back(t.peakMiB);
      std::printf("  %-13s %s: end to end %.2f s, cpu %.2f s; without the reading %.2f s: adding %.2f s, hand-over "
                  "%.2f s",
                  side.name, NameOf(side.collector), t.withReading(), t.cpu, t.total(), t.collect, t.handOver);
      std::printf(" (reading %.2f s)", t.read);
      if (side.batched) std::printf(", %d flush(es) %.2f s, peak +%.0f MiB", t.flushes, t.flush, t.peakMiB);
      std::printf("\n");
    }
    ratioMaps.push_back(times[0].total() / times[2].total());
    ratioFlat.push_back(times[1].total() / times[3].total());
    batchGain.push_back(times[2].total() / times[3].total());
    ratioMapsRead.push_back(times[0].withReading() / times[2].withReading());
    ratioFlatRead.push_back(times[1].withReading() / times[3].withReading());
    cpuMaps.push_back(times[0].cpu / times[2].cpu);
    cpuFlat.push_back(times[1].cpu / times[3].cpu);
    std::printf("  one at a time / batched, end to end: maps %.1fx, flat %.1fx (cpu maps %.1fx, flat %.1fx); without "
                "the reading: maps %.1fx, flat %.1fx\n",
                ratioMapsRead.back(), ratioFlatRead.back(), cpuMaps.back(), cpuFlat.back(), ratioMaps.back(),
                ratioFlat.back());
  }
  fs::remove_all(root);
  std::printf("\nmedians (range) over %d rounds, end to end (reading, adding, hand-over, flushes):\n", kRounds);
  for (const Side& side : sides) {
    std::printf("  %-13s %s: %s s, cpu %s s (without the reading %s s); adding %s s; adding and hand-over per "
                "dictionary %s ms",
                side.name, NameOf(side.collector), MedianRange(side.reading, "%.1f").c_str(),
                MedianRange(side.cpu, "%.1f").c_str(), MedianRange(side.total, "%.1f").c_str(),
                MedianRange(side.collection).c_str(), MedianRange(side.perDic, "%.1f").c_str());
    if (side.batched) std::printf("; peak +%s MiB", MedianRange(side.peak, "%.0f").c_str());
    std::printf("\n");
  }
  std::printf("one at a time / batched, end to end, flat collector: %s x wall (goal: at least 10x), %s x cpu\n",
              MedianRange(ratioFlatRead, "%.1f").c_str(), MedianRange(cpuFlat, "%.1f").c_str());
  std::printf("one at a time / batched, end to end, maps collector: %s x wall, %s x cpu\n",
              MedianRange(ratioMapsRead, "%.1f").c_str(), MedianRange(cpuMaps, "%.1f").c_str());
  std::printf("without the reading (adding, hand-over, flushes): flat %s x, maps %s x\n",
              MedianRange(ratioFlat, "%.1f").c_str(), MedianRange(ratioMaps, "%.1f").c_str());
  std::printf("batched, maps / flat collector: %s x\n", MedianRange(batchGain).c_str());
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
}

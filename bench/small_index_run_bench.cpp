// The index run for the few words a small dictionary hands over (the fuzz
// targets' inputs hand over ten to a hundred a kind): microseconds per
// addition of 10, 50 and 100 words of each of f, b and k, as their calls,
// to a batch of its own written at once (MakeIndexNow's way, the index
// run's batch of one dictionary) over an empty folder, with commits durable and
// not, and the search set-up reading the files back. Run by hand:
//   small_index_run_bench [FOLDER [ROUNDS [fast]]]
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_batch.h"
#include "index/index_word_list.h"
#include "platform/atomic_file.h"
#include "platform/later_work.h"
#include "search/search_engine.h"

namespace {

// The calls of n words of a few to a dozen units, each with an item or
// two, in no order (as a reader adds them).
IndexWordListBuilder Words(size_t n) {
  IndexWordListBuilder b;
  for (size_t i = 0; i < n; ++i) {
    std::u16string w = u"word";
    for (size_t k = (i * 37) % n; k > 0; k /= 7) w.push_back(static_cast<char16_t>(u'a' + k % 7));
    b.Add(w, static_cast<uint32_t>(i + 1));
    if (i % 3 == 0) b.Add(w, static_cast<uint32_t>(i + 1000));
  }
  return b;
}

void Empty(const std::string& folder) {
  std::filesystem::remove_all(folder);
  ::mkdir(folder.c_str(), 0755);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/small_index_run_bench";
  // A second argument: the rounds (default 400); a third, "fast", only
  // the commits that are not durable (for a profile).
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 400;
  const bool fastOnly = argc > 3 && std::string(argv[3]) == "fast";
  DictionaryRegistry registry;
  std::printf("%-8s %-6s %14s %14s %10s\n", "durable", "words", "run us (cpu)", "run us (wall)", "init us");
  for (bool durable : {false, true}) {
    if (durable && fastOnly) break;
    // Not durable, as the fuzz targets run it: clean-up done at once too.
    platform::SetDurableCommits(durable);
    platform::SetLaterWorkAtOnce(!durable);
    for (size_t n : {10, 50, 100}) {
      const IndexWordListBuilder words = Words(n);
      std::vector<double> cpu, wall, init;
      for (int r = 0; r < (durable ? std::max(rounds / 8, 1) : rounds); ++r) {
        Empty(folder);
        IndexWordListBuilder calls[3] = {words, words, words};
        // As a reader's index routine hands its kinds to a batch of its
        // own, written at once (MakeIndexNow).
        IndexMergeBatch sink(folder);
        const double c0 = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = bench::Clock::now();
        for (int k = 0; k < 3; ++k) {
          const char kind = "fbk"[k];
          if (!sink.AddWordCalls(7, kind, std::move(calls[k]))) {
            std::fprintf(stderr, "addition failed\n");
            return 1;
          }
        }
        if (!sink.Flush()) {
          std::fprintf(stderr, "flush failed\n");
          return 1;
        }
        wall.push_back(bench::Seconds(t0) * 1e6);
        cpu.push_back((bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e6);
        const auto t1 = bench::Clock::now();
        CVRSearchEngine engine(registry);
        engine.Init(folder);
        std::vector<VRSearchResultItem> hits;
        engine.Search(u"word", 'f', false, {7}, hits);
        init.push_back(bench::Seconds(t1) * 1e6);
      }
      std::printf("%-8s %-6zu %14.1f %14.1f %10.1f\n", durable ? "yes" : "no", n, bench::Median(cpu),
                  bench::Median(wall), bench::Median(init));
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}

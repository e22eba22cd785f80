// The word collection of a COBUILD volume's index run (everything before the
// words are merged into the index files): the block walk, divmap.dat, and a
// rendering of every entry for its keywords. Measured against the same
// collection with both files opened again for every entry (divmap.dat for
// the entry's range, then the data file), on a generated volume, in the same
// run; and against one plain read of the data file, the floor of any pass.
//
//   cobuild_index_bench [entries] [runs] [kept]   (defaults 100000 and 3; "kept"
//   times only the collection with the files kept open, for profiling)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_sink.h"
#include "platform/file.h"
#include "readers/base/index_words.h"
#include "readers/formats/cobuild/cobuild.h"
#include "tests/fixtures/cobuild_fixture.h"
#include "tests/support/index_sink_support.h"

namespace {

void Report(const char* what, std::vector<double> v, const char* unit) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("%-44s median %8.3f %s  (range %.3f - %.3f)\n", what, bench::Median(v), unit, *lo, *hi);
}

// Counts the words of each kind it is handed.
class CountingSink : public IndexSink {
 public:
  bool AddWordCalls(uint32_t, char kind, IndexWordListBuilder&& calls) override {
    IndexKeyList given;
    calls.Take(given);
    words[kind] += given.size();
    return true;
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
  bool HoldsPostings() const override { return false; }
  std::map<char, size_t> words;
};

// Keeps the words of each kind it is handed.
class KeepingSink : public test_support::WordMapSink {
 public:
  bool AddWords(uint32_t, char kind, const IndexWordMap& given) override {
    words[kind] = given;
    return true;
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
  bool HoldsPostings() const override { return false; }
  std::map<char, IndexWordMap> words;
};

}  // namespace

int main(int argc, char** argv) {
  const size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const bool keptOnly = argc > 3 && std::string(argv[3]) == "kept";

  char pattern[] = "/tmp/cobuild_index_bench_XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string dataPath = dir + "/en-cc3.trd";
  const std::string work = dir + "/work";
  std::filesystem::create_directories(work);
  {
    const std::string bytes =
        fixtures::cobuild::BuildDataFile(fixtures::cobuild::SyntheticRecords(entries), {256}).bytes;
    std::ofstream(dataPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("volume: %zu entries, %.1f MB\n", entries, bytes.size() / 1e6);
  }
  CCobuild dic("COBUILD English Dictionary", dataPath, "0123456789ABCDEF0123456789ABCDEF", 1, work);

  std::vector<double> kept, reopened, plain, ratioReopened, ratioPlain;
  for (int run = 0; run < runs; ++run) {
    // Both files kept open, divmap.dat in memory; the words handed over
    // (the backward ones made then) to a sink that only counts them.
    auto t0 = bench::Clock::now();
    CountingSink counted;
    IndexWordCollector collected(counted, 1);
    if (!dic.CollectIndexWords(collected) || !collected.HandOverAll()) {
      std::fprintf(stderr, "collection failed\n");
      return 1;
    }
    kept.push_back(bench::Seconds(t0));
    if (keptOnly) continue;
    // The same collection kept whole, untimed, to compare with the other way.
    KeepingSink fast;
    IndexWordCollector again(fast, 1);
    if (!dic.CollectIndexWords(again) || !again.HandOverAll()) return 1;

    // The same steps with both files opened for every entry.
    t0 = bench::Clock::now();
    KeepingSink slow;
    IndexWordCollector slowWords(slow, 1);
    if (!dic.ReadBlockIndex(slowWords)) return 1;
    dic.indexMarkerMode = true;
    dic.CollectMarkedWords(slowWords);
    dic.indexMarkerMode = false;
    if (!slowWords.HandOverAll()) return 1;
    reopened.push_back(bench::Seconds(t0));
    if (slow.words != fast.words) {
      std::fprintf(stderr, "the two collections differ\n");
      return 1;
    }

    t0 = bench::Clock::now();
    std::string bytes;
    if (!platform::ReadFile(dataPath, bytes)) return 1;
    plain.push_back(bench::Seconds(t0));

    ratioReopened.push_back(reopened.back() / kept.back());
    ratioPlain.push_back(kept.back() / plain.back());
    if (run == 0) {
      std::printf("words: %zu forward, %zu keyword\n", counted.words['f'], counted.words['k']);
    }
  }
  Report("files kept open (s)", kept, "s");
  if (keptOnly) return 0;
  Report("files opened per entry (s)", reopened, "s");
  Report("one plain read of the data file (s)", plain, "s");
  Report("per-entry opens / kept open", ratioReopened, "x");
  Report("kept open / plain read", ratioPlain, "x");

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

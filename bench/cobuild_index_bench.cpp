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
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/file.h"
#include "readers/formats/cobuild/cobuild.h"
#include "tests/fixtures/cobuild_fixture.h"

namespace {

void Report(const char* what, std::vector<double> v, const char* unit) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("%-44s median %8.3f %s  (range %.3f - %.3f)\n", what, bench::Median(v), unit, *lo, *hi);
}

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
    // Both files kept open, divmap.dat in memory.
    auto t0 = bench::Clock::now();
    CCobuild::IndexWords fast;
    if (!dic.CollectIndexWords(fast)) {
      std::fprintf(stderr, "collection failed\n");
      return 1;
    }
    kept.push_back(bench::Seconds(t0));
    if (keptOnly) continue;

    // The same steps with both files opened for every entry.
    t0 = bench::Clock::now();
    CCobuild::IndexWords slow;
    if (!dic.ReadBlockIndex(slow.forward)) return 1;
    for (const auto& [word, ids] : slow.forward) {
      std::u16string reversed(word.rbegin(), word.rend());
      slow.backward.emplace(std::move(reversed), ids);
    }
    dic.indexMarkerMode = true;
    dic.CollectMarkedWords(slow.keyword);
    dic.indexMarkerMode = false;
    reopened.push_back(bench::Seconds(t0));
    if (slow.forward != fast.forward || slow.backward != fast.backward ||
        slow.keyword != fast.keyword) {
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
      std::printf("words: %zu forward, %zu keyword\n", fast.forward.size(), fast.keyword.size());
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

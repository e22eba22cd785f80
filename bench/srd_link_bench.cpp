// A clicked SRD link whose line selector is a quoted key ("?0x?") that no
// "KEYID=" line of its record holds, although every line holds its first
// letter several times (as a dictionary that means harm would choose it),
// in records of 64 KB, 256 KB and 1 MB of such lines, two ways in the same
// run:
//   before  the record's text read as the link reads it, then the key
//           sought from each "KEYID=" line to the end of the text (the
//           search as first written: its time grows with the square of
//           the record);
//   after   CSRD::ResolveLink of the link, end to end (record lookup, the
//           text read, the search within each line).
// Three rounds, interleaved; the median and range of wall and CPU time.
//   srd_link_bench [folder]   (default: a folder under /tmp, made anew)
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "tests/fixtures/srd_fixture.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
// "1:null:?0x?:null" in the locator's hexadecimal.
constexpr char kLocator[] = "313A6E756C6C3A3F30783F3A6E756C6C";

struct Times {
  std::vector<double> wall, cpu;
};

template <typename F>
void Time(Times& t, F&& f) {
  const double cpu = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto start = bench::Clock::now();
  f();
  t.wall.push_back(bench::Seconds(start));
  t.cpu.push_back(bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "/tmp/vr_srd_link_bench";
  const size_t sizes[] = {64 * 1024, 256 * 1024, 1024 * 1024};
  std::printf("size      lines   before wall s (range)        before cpu s           after wall ms (range)   after cpu ms\n");
  for (const size_t size : sizes) {
    const std::string folder = root + "/" + std::to_string(size);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fixtures::SrdFixture f;
    f.records = {{fixtures::SrdKeyIdRecordText(1, size), 1}};
    const fixtures::SrdLayout layout = fixtures::WriteSrdFolder(folder, f);
    CSRD dic("bench", kCode, 1, "");
    if (!CSRD::Open(dic, folder)) {
      std::fprintf(stderr, "cannot open %s\n", folder.c_str());
      return 1;
    }
    // Record 1 as "rnoff.dat" gives it (key = number x 100).
    const SRDRNOffData record{100, layout.recordOffsets[0], static_cast<uint32_t>(f.records[0].text.size())};
    Times before, after;
    uint32_t sink = 0;
    for (int round = 0; round < 3; ++round) {
      Time(before, [&] {
        std::string text;
        dic.ReadRecordText(record, text);
        sink += fixtures::SrdKeyLineByRestOfText(text, "\nKEYID=", "0x", 0);
      });
      Time(after, [&] {
        uint32_t item = 0;
        if (!dic.ResolveLink(kLocator, &item)) std::fprintf(stderr, "the link did not resolve\n");
        sink += item;
      });
    }
    for (double& t : after.wall) t *= 1000;
    for (double& t : after.cpu) t *= 1000;
    std::printf("%-8zu  %-6zu  %-27s  %-21s  %-22s  %s\n", size, (size - 4) / 16,
                bench::MedianRange(before.wall, "%.3f").c_str(), bench::MedianRange(before.cpu, "%.3f").c_str(),
                bench::MedianRange(after.wall, "%.3f").c_str(), bench::MedianRange(after.cpu, "%.3f").c_str());
    std::fflush(stdout);
    if (sink == 1) std::printf(" ");
  }
  return 0;
}

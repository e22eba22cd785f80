// Roboword plain text for full-text work: GetPlainText over every entry of a
// generated dictionary (about 1 KB bodies), against reading and expanding
// the same body records alone (one open file, the same table), in the same
// run; GetHTML over every entry and MakeIndex are timed as well.
//
//   roboword_plain_text_bench [entries] [runs]   (defaults 100000 and 3)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_sink.h"
#include "platform/file.h"
#include "readers/formats/roboword/roboword.h"
#include "readers/formats/roboword/roboword_support_text.h"
#include "tests/fixtures/roboword_fixture.h"

namespace {

namespace rw = fixtures::roboword;

// Gives the floor that GetPlainText is measured against: the file is opened once and the table
// fetched once per pass, so the loop holds little beyond reading and expanding. It takes body
// positions, while the two passes below take entry positions.
uint64_t BaselinePass(const std::string& path, const std::vector<uint32_t>& bodies) {
  const platform::File file(path);
  const auto size = static_cast<uint64_t>(file.Size());
  const RobowordTable table = RobowordSubstitutionTable();
  std::vector<uint8_t> text;
  uint64_t bytes = 0;
  for (uint32_t body : bodies) {
    // A body that does not read as kOk adds nothing to the total and does not stop the pass.
    if (ReadRobowordBody(file, size, body, table, text) == RobowordBodyStatus::kOk) bytes += text.size();
  }
  return bytes;
}

// The sum counts char16_t units, not bytes, so it cannot be compared directly with the baseline's
// total.
uint64_t PlainPass(CRoboword& dic, const std::vector<uint32_t>& items) {
  uint64_t units = 0;
  std::u16string out;
  for (uint32_t item : items) {
    dic.GetPlainText(item, out);
    units += out.size();
  }
  return units;
}

uint64_t HtmlPass(CRoboword& dic, const std::vector<uint32_t>& items) {
  uint64_t bytes = 0;
  std::string html, heading;
  for (uint32_t item : items) {
    // Emptied before each call so that the size added below covers this entry alone, even if
    // GetHTML appends to the string.
    html.clear();
    dic.GetHTML(item, {}, true, 16, heading, html);
    bytes += html.size();
  }
  return bytes;
}

// Seconds per round, in round order; Print needs at least one, as it dereferences the smallest and
// largest.
struct Series {
  std::vector<double> runs;
  void Print(const char* name) const {
    std::printf("%-28s median %.3f s (%.3f - %.3f)\n", name, bench::Median(runs),
                *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const uint32_t entries = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  // Set before the dictionary is built or read, so that building, baseline and reader all run
  // under the same substitution.
  g_roboword_substitution = rw::SyntheticSubstitution;

  char folder[] = "/tmp/roboword_bench_XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string dir = folder;
  std::filesystem::create_directories(dir + "/work");
  std::filesystem::create_directories(dir + "/index");

  auto start = bench::Clock::now();
  const rw::Built built = rw::BuildDictionary(rw::GeneratedDictionary(entries, 1024));
  const std::string path = dir + "/BENCH.DIC";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything reads it.
  std::ofstream(path, std::ios::binary).write(built.bytes.data(), static_cast<std::streamsize>(built.bytes.size()));
  uint64_t expanded = 0;
  std::printf("%u entries, %.1f MB file, built in %.2f s\n", entries, built.bytes.size() / 1e6,
              bench::Seconds(start));

  // Constructed outside the timed stretches and kept for all rounds, so its construction counts in
  // no series.
  CRoboword dic("bench", path, "0123456789ABCDEF0123456789ABCDEF", 1, dir + "/work");
  Series baseline, plain, html, index;
  uint64_t units = 0, pages = 0;
  for (int r = 0; r < runs; ++r) {
    start = bench::Clock::now();
    // Assigned, not added up: the totals printed at the end are those of one pass, however many
    // rounds run.
    expanded = BaselinePass(path, built.bodyPositions);
    baseline.runs.push_back(bench::Seconds(start));
    start = bench::Clock::now();
    units = PlainPass(dic, built.entryPositions);
    plain.runs.push_back(bench::Seconds(start));
    start = bench::Clock::now();
    pages = HtmlPass(dic, built.entryPositions);
    html.runs.push_back(bench::Seconds(start));
    // Emptied before the clock starts, so each round's MakeIndex begins with an empty folder and
    // the removal is not timed.
    std::filesystem::remove_all(dir + "/index");
    std::filesystem::create_directories(dir + "/index");
    start = bench::Clock::now();
    if (!MakeIndexNow(dic, dir + "/index")) std::printf("MakeIndex failed\n");
    index.runs.push_back(bench::Seconds(start));
  }
  std::printf("expanded %.1f MB, plain text %.1f M units, pages %.1f MB\n", expanded / 1e6, units / 1e6,
              pages / 1e6);
  baseline.Print("read and expand bodies");
  plain.Print("GetPlainText");
  html.Print("GetHTML");
  index.Print("MakeIndex");
  std::vector<double> ratios;
  // Divided round by round, so that a slow spell of the machine weighs on both sides: 0.30 s over
  // 0.20 s gives 1.50x.
  for (int r = 0; r < runs; ++r) ratios.push_back(plain.runs[r] / baseline.runs[r]);
  std::printf("GetPlainText / baseline: median %.2fx (%.2f - %.2f)\n", bench::Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  std::filesystem::remove_all(dir);
  return 0;
}

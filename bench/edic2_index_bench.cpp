// MakeIndex of an E-DIC 2 data set into an index that already holds many
// words: the words of every table merged once per kind, against the same
// index making merging three times per table (each table's words into the
// f, b and k files as soon as the table is read, which rewrites every
// dictionary's words of each kind once per table). Both run the reader's
// own MakeIndex, each in a process of its own on a copy of the same index
// folder, in the same rounds; the baseline makes one table at a time (an
// object holding only that table), so it holds one table's words at once.
//
//   edic2_index_bench [tables] [items] [index words] [runs]
//   (defaults 20, 10000, 1000000 and 3)

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "readers/formats/edic2/edic2_reader.h"
#include "tests/fixtures/edic2_fixture.h"
#include "tests/fixtures/word_lists.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kDicId = 0x00E2D1C2;

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::string TableName(size_t t) {
  char name[32];
  std::snprintf(name, sizeof name, "U_%03u", static_cast<unsigned>(t));
  return name;
}

// tables x items items: a title, a headline of two forms and a body of
// prose with a link construct.
void WriteDataSet(const std::string& dicts, size_t tables, uint32_t items) {
  bench::RandomWords prose(7);
  fixtures::Edic2DataSet set;
  set.config = "<EDIC2DB>\r\n";
  for (size_t t = 0; t < tables; ++t) {
    set.config += fixtures::Edic2ConfigEntry(TableName(t), "dic " + std::to_string(t));
    fixtures::Edic2Table table{.folder = TableName(t), .containerName = "data"};
    for (uint32_t i = 0; i < items; ++i) {
      const uint32_t n = static_cast<uint32_t>(t) * items + i;
      const std::string word = WideToUtf8(fixtures::SyntheticWord(n));
      const std::string other = WideToUtf8(fixtures::SyntheticWord(n + 7919));
      char key[16];
      std::snprintf(key, sizeof key, "K%010u", n);
      std::string body = prose.Words(12) + " " + fixtures::Edic2LinkConstruct(other, key) + " " + prose.Words(8);
      table.items.push_back({.key = key,
                             .code = i % 4 == 3 ? "001" : "000",
                             .records = {{.kind = 4, .text = word},
                                         {.kind = 2, .text = word + " | " + other},
                                         {.kind = 3, .text = body}}});
    }
    set.tables.push_back(std::move(table));
  }
  fixtures::WriteEdic2DataSet(dicts, set);
}

// The child: one index making; prints its peak resident set in KiB.
int Child(const std::string& mode, const std::string& dicts, const std::string& work, const std::string& index) {
  CVREDIC2 whole("bench", dicts, "CODE", kDicId, work);
  bool ok = true;
  if (mode == "once") {
    ok = MakeIndexNow(whole, index);
  } else {
    for (const EDIC2_INX_INFO& table : whole.tables) {
      CVREDIC2 one("bench", dicts, "CODE", kDicId, work);
      one.tables = {table};
      ok = MakeIndexNow(one, index) && ok;
    }
  }
  std::printf("%ld\n", bench::StatusKiB("VmHWM:"));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--child") return Child(argv[2], argv[3], argv[4], argv[5]);
  const size_t tables = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
  const uint32_t items = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10000;
  const uint32_t indexWords = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1000000;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;

  const fs::path root = fs::temp_directory_path() / ("edic2_index_bench_" + std::to_string(::getpid()));
  fs::create_directories(root / "base");
  const std::string dicts = (root / "x" / "dicts").string();
  WriteDataSet(dicts, tables, items);
  {
    // The words of another dictionary already in the index, every kind.
    fixtures::SyntheticWordMaps maps;
    fixtures::MakeSyntheticWordMaps(1, indexWords, maps);
    const std::string base = (root / "base").string();
    if (!AddToIndex(base, 1, maps.forward, 'f') || !AddToIndex(base, 1, maps.backward, 'b') ||
        !AddToIndex(base, 1, maps.keyword, 'k')) {
      std::fprintf(stderr, "cannot write the index\n");
      return 1;
    }
    std::printf("%zu tables of %u items into an index of %zu forward, %zu backward, %zu keyword words; load %s\n",
                tables, items, maps.forward.size(), maps.backward.size(), maps.keyword.size(),
                bench::LoadAverage().c_str());
  }

  bench::Series once{"one merge per kind", {}, {}}, perTable{"three merges per table", {}, {}};
  std::vector<double> onceKiB, perTableKiB;
  for (int r = 0; r < runs; ++r) {
    for (auto [mode, series, kib] : {std::tuple{"once", &once, &onceKiB}, std::tuple{"per-table", &perTable, &perTableKiB}}) {
      const fs::path index = root / "index", work = root / "work";
      fs::remove_all(index);
      fs::remove_all(work);
      fs::create_directories(work);
      fs::copy(root / "base", index);
      rusage before{}, after{};
      ::getrusage(RUSAGE_CHILDREN, &before);
      const bench::ChildRun run = bench::RunSelf(std::string("--child ") + mode + " '" + dicts + "' '" +
                                                 work.string() + "' '" + index.string() + "'");
      if (!run.ok) {
        std::fprintf(stderr, "%s failed\n", mode);
        return 1;
      }
      ::getrusage(RUSAGE_CHILDREN, &after);
      series->wall.push_back(run.seconds);
      series->cpu.push_back(CpuSeconds(after) - CpuSeconds(before));
      kib->push_back(static_cast<double>(run.printed) / 1024.0);
    }
  }
  for (const bool cpu : {false, true}) {
    std::printf(" %s (s):\n", cpu ? "CPU time of the index making (user + system)" : "wall time");
    bench::ReportMedianRange(once.name, cpu ? once.cpu : once.wall);
    bench::ReportMedianRange(perTable.name, cpu ? perTable.cpu : perTable.wall);
    bench::ReportMedianRange("  speed-up (per table / once)",
                             cpu ? bench::Ratios(perTable.cpu, once.cpu) : bench::Ratios(perTable.wall, once.wall), "x");
  }
  std::printf(" peak resident set (MiB):\n");
  bench::ReportMedianRange(once.name, onceKiB, "MiB");
  bench::ReportMedianRange(perTable.name, perTableKiB, "MiB");
  fs::remove_all(root);
  return 0;
}

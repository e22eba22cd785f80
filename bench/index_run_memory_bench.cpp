// The manager's memory over repeated index runs: a word list imported into
// a binary user dictionary (EDICT, 267,379 lines, when the Debian package
// edict is installed; else a generated list of as many lines), then built
// again and again in one process through the manager's Qt-free index run,
// as "インデックス作成" with Ctrl held does. After each run it prints the
// resident set (VmRSS) and its peak during that run (VmHWM): what the
// process holds once a run is over should come back to what it held before
// the first one, whatever the run took while it lasted. Each run's wall
// time and the CPU time of all the process's threads are printed beside.
//
//   index_run_memory_bench [--full-text] [runs] [lines] [folder]
//     --full-text: the dictionary's full-text index is built too;
//     runs: default 10; lines: the first lines of the list (default all);
//     folder: default a fresh folder under /tmp, removed afterwards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "manager/dictionary_shelf.h"
#include "manager/import_run.h"
#include "manager/index_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEdict = "/usr/share/edict/edict";

// Writes the list as tab-separated UTF-8 lines (headword, tab, the rest of
// the line); the number of lines written.
uint64_t WriteList(const std::string& path, uint64_t most) {
  std::ofstream out(path, std::ios::binary);
  uint64_t lines = 0;
  if (::access(kEdict, R_OK) == 0) {
    const std::string command = std::string("iconv -f EUC-JP -t UTF-8 ") + kEdict;
    FILE* in = ::popen(command.c_str(), "r");
    if (!in) return 0;
    char* line = nullptr;
    size_t capacity = 0;
    bool header = true;
    for (ssize_t n; (n = ::getline(&line, &capacity, in)) > 0;) {
      if (header) {  // EDICT's first line names the file
        header = false;
        continue;
      }
      if (most && lines == most) break;
      std::string text(line, static_cast<size_t>(n));
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      const size_t space = text.find(' ');
      if (space == std::string::npos) continue;
      out << text.substr(0, space) << '\t' << text.substr(space + 1) << '\n';
      ++lines;
    }
    std::free(line);
    ::pclose(in);
    return lines;
  }
  bench::RandomWords words(78);
  const uint64_t total = most ? most : 267379;
  for (; lines < total; ++lines) out << "word" << lines << '\t' << words.Words(12) << '\n';
  return lines;
}

class Host : public ImportRunHost {
 public:
  explicit Host(DictionaryShelf& shelf) : shelf_(shelf) {}
  void ShowStep(const std::u16string&) override {}
  AddResult Register(const std::u16string& title, const std::string& formatName, const std::string& path,
                     const std::optional<std::string>& code) override {
    ShelfProgress quiet;
    return shelf_.AddDictionaryToList(title, formatName, path, path, code, false, quiet).result;
  }

 private:
  DictionaryShelf& shelf_;
};

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  bool fullText = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--full-text") {
      fullText = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  const int runs = args.size() > 0 ? std::atoi(args[0].c_str()) : 10;
  const uint64_t most = args.size() > 1 ? std::strtoull(args[1].c_str(), nullptr, 10) : 0;
  std::string folder;
  bool removeFolder = false;
  if (args.size() > 2) {
    folder = args[2];
    fs::create_directories(folder);
  } else {
    char tmpl[] = "/tmp/vr_index_run_memory_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    folder = tmpl;
    removeFolder = true;
  }
  const std::string prefs = folder + "/prefs", dic = folder + "/dic", list = folder + "/list.tsv";
  fs::create_directories(prefs);
  fs::create_directories(dic);

  std::printf("load average before: %s (%ld cores)\n", bench::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("start: VmRSS %.1f MiB\n", MiB(bench::StatusKiB("VmRSS:")));
  const uint64_t lines = WriteList(list, most);
  DictionaryShelf shelf(prefs);
  shelf.Load();
  Host host(shelf);
  ImportRequest request;
  request.name = u"取り込んだ単語帳";
  request.sourceKind = ImportSourceKind::kTabSeparated;
  request.sourcePath = list;
  request.binaryTarget = true;
  request.targetPath = dic;
  request.encodingChoice = 2;  // UTF-8
  if (RunImport(request, host) != ImportOutcome::kDone || shelf.dicList.size() != 1) {
    std::fprintf(stderr, "the import failed\n");
    return 1;
  }
  shelf.dicList[0].useFullTextIndex = fullText;
  std::printf("imported %llu lines (%s) into a binary user dictionary; full text %s\n",
              static_cast<unsigned long long>(lines), ::access(kEdict, R_OK) == 0 ? "EDICT" : "generated",
              fullText ? "on" : "off");
  const long before = bench::StatusKiB("VmRSS:");
  std::printf("before the first run: VmRSS %.1f MiB\n\n", MiB(before));
  std::printf("%4s  %10s  %10s  %8s  %8s  %s\n", "run", "VmRSS MiB", "peak MiB", "wall s", "CPU s", "built");

  IndexRunSettings settings;  // the manager's defaults: 512 MB of words
  settings.rebuild = true;
  IndexRunProgress quiet;
  long last = before;
  bool allBuilt = true;
  std::vector<double> walls, cpus;
  for (int run = 1; run <= runs; ++run) {
    bench::ResetPeak();
    const auto start = bench::Clock::now();
    const double cpuStart = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    IndexRun indexRun(shelf, settings);
    const IndexRunOutcome outcome = indexRun.Run({0}, quiet);
    const double wall = bench::Seconds(start), cpu = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const bool built = outcome.failures.empty() && outcome.built.size() == 1;
    allBuilt = allBuilt && built;
    last = bench::StatusKiB("VmRSS:");
    std::printf("%4d  %10.1f  %10.1f  %8.2f  %8.2f  %s\n", run, MiB(last), MiB(bench::StatusKiB("VmHWM:")), wall, cpu,
                built ? "yes" : "NO");
    walls.push_back(wall);
    cpus.push_back(cpu);
  }
  std::printf("\nafter %d runs: VmRSS %.1f MiB, %+.1f MiB against before the first run\n", runs, MiB(last),
              MiB(last - before));
  std::printf("per run: wall %s s, CPU %s s\n", bench::MedianRange(walls).c_str(), bench::MedianRange(cpus).c_str());
  if (removeFolder) fs::remove_all(folder);
  return allBuilt ? 0 : 1;
}

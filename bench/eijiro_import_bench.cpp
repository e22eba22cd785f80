// Importing a generated 2,000,000-line Eijiro word list into a binary user
// dictionary: the streaming conversion (batches of 10,000 items, written as
// they are read) against the baseline that reads the whole list into items
// first and then writes them (the road of every other import), on the same
// file in the same run. Each import runs in a child process of its own, so
// that its peak resident set (getrusage) is its own. Both must write the same
// bytes.
//
//   eijiro_import_bench [lines] [runs]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "tests/fixtures/sjis_text.h"
#include "userdic/binary_dic_writer.h"
#include "userdic/eijiro_import.h"

namespace {

namespace fs = std::filesystem;

// Writes `lines` entry lines in groups of one to three lines per head, with
// labels, readings, examples and now and then an address, as the lists hold.
uint64_t WriteList(const std::string& path, uint64_t lines) {
  const std::string label = fixtures::ToSjis("{名-1} : ");
  const std::string verb = fixtures::ToSjis("{動} : ");
  const std::string sense[] = {fixtures::ToSjis("りんご、林檎｛りんご｝"), fixtures::ToSjis("果物の一種、【変化】複 "),
                               fixtures::ToSjis("辞書を引く｛じしょをひく｝、調べる"),
                               fixtures::ToSjis("〔米〕大都会◆ニューヨーク市の愛称")};
  const std::string example = fixtures::ToSjis("■・An apple a day keeps the doctor away. : 一日一個のリンゴで医者知らず。");
  const std::string mark = fixtures::ToSjis("■");
  std::ofstream out(path, std::ios::binary);
  std::string line;
  uint64_t written = 0, group = 0;
  uint32_t x = 12345;
  while (written < lines) {
    x = x * 1103515245u + 12345u;
    const std::string head = "word" + std::to_string(group++) + ((x >> 8) % 7 == 0 ? " phrase" : "");
    const uint32_t count = 1 + (x >> 16) % 3;
    for (uint32_t i = 0; i < count && written < lines; ++i, ++written) {
      x = x * 1103515245u + 12345u;
      line = mark + head;
      if (i == 0) {
        line += " : ";
      } else {
        line += "  " + ((x >> 9) % 2 ? label : verb);
      }
      line += sense[(x >> 12) % 4];
      if ((x >> 20) % 5 == 0) line += example;
      if ((x >> 24) % 50 == 0) line += " http://www.example.com/" + head;
      line += "\r\n";
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
  }
  return static_cast<uint64_t>(out.tellp());
}

struct RunFigures {
  double seconds = 0;
  double peakMiB = 0;
};

// Runs the work in a child process; its wall time and peak resident set.
RunFigures InChild(const std::function<bool()>& work) {
  const auto start = bench::Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the import failed\n");
    std::exit(1);
  }
  return {bench::Seconds(start), usage.ru_maxrss / 1024.0};
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  char tmpl[] = "/tmp/vr_eijiro_bench_XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string source = dir + "/EIJIRO.TXT";
  const std::string streamed = dir + "/streamed", whole = dir + "/whole";
  fs::create_directories(streamed);
  fs::create_directories(whole);

  std::printf("load average before: %s (%ld cores)\n", bench::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  const auto made = bench::Clock::now();
  const uint64_t bytes = WriteList(source, lines);
  std::printf("generated %llu lines, %.1f MiB of Shift-JIS, in %.1f s\n", static_cast<unsigned long long>(lines),
              bytes / 1048576.0, bench::Seconds(made));

  std::vector<double> streamTime, streamPeak, wholeTime, wholePeak;
  for (int r = 0; r < runs; ++r) {
    const RunFigures s = InChild([&] {
      return ConvertEijiroToBinaryDic(source.c_str(), true, "英辞郎", nullptr, streamed.c_str());
    });
    const RunFigures w = InChild([&] {
      std::vector<VRTextItem> items;
      return ImportEijiroText(source.c_str(), items, true) &&
             WriteBinaryDic("英辞郎", nullptr, whole.c_str(), items);
    });
    streamTime.push_back(s.seconds);
    streamPeak.push_back(s.peakMiB);
    wholeTime.push_back(w.seconds);
    wholePeak.push_back(w.peakMiB);
    std::printf("run %d: streaming %.2f s, %.1f MiB; whole list %.2f s, %.1f MiB\n", r + 1, s.seconds, s.peakMiB,
                w.seconds, w.peakMiB);
  }
  const bool same = ReadAll(streamed + "/data.vrb") == ReadAll(whole + "/data.vrb") &&
                    ReadAll(streamed + "/entry.dat") == ReadAll(whole + "/entry.dat");
  const uint64_t items = fs::file_size(streamed + "/entry.dat") / 14;
  std::printf("items %llu, data.vrb %.1f MiB, same bytes from both: %s\n", static_cast<unsigned long long>(items),
              fs::file_size(streamed + "/data.vrb") / 1048576.0, same ? "yes" : "NO");
  std::printf("streaming:  time %s s, peak RSS %s MiB\n", bench::MedianRange(streamTime).c_str(),
              bench::MedianRange(streamPeak, "%.1f").c_str());
  std::printf("whole list: time %s s, peak RSS %s MiB\n", bench::MedianRange(wholeTime).c_str(),
              bench::MedianRange(wholePeak, "%.1f").c_str());
  std::vector<double> timeRatio, peakRatio;
  for (int r = 0; r < runs; ++r) {
    timeRatio.push_back(streamTime[r] / wholeTime[r]);
    peakRatio.push_back(streamPeak[r] / wholePeak[r]);
  }
  std::printf("streaming / whole list: time %s, peak RSS %s\n", bench::MedianRange(timeRatio, "%.3f").c_str(),
              bench::MedianRange(peakRatio, "%.3f").c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(dir);
  return same ? 0 : 1;
}

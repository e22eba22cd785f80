// The Wikipedia dump reader on a generated dump of at least 200 MB (about
// 100,000 pages, a fifth of them redirects, a few of several MB), made in a
// temporary folder at start and removed at the end:
//  - the scan, page map and titles (WritePageMap) against one plain read of
//    the file in 1 MiB reads, warm cache, in the same run;
//  - the whole MakeIndex with its merges;
//  - the peak resident memory of MakeIndex (a child process per run, so the
//    figure is the index run's alone), against 64 MiB + 512 bytes a page;
//  - rendering a 2 MB page against a 20 KB page of the same markup (MB/s).
// Each figure: the median of 3 runs and their range.
//
//   wikipedia_bench [MB] [folder]     (default 210 MB in /tmp)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "index/index_kind.h"
#include "index/index_sink.h"
#include "platform/file.h"
#include "platform/thread_budget.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "tests/fixtures/wiki_dump.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Seconds;

double PlainRead(const std::string& path) {
  const auto start = Clock::now();
  platform::File file(path);
  std::vector<char> buffer(1 << 20);
  uint64_t offset = 0, sum = 0;
  for (;;) {
    const size_t n = file.ReadAt(offset, buffer.data(), buffer.size());
    if (n == 0) break;
    sum += static_cast<unsigned char>(buffer[n - 1]);
    offset += n;
  }
  const double took = Seconds(start);
  if (sum == 1) std::printf(" ");
  return took;
}

// Runs MakeIndex in a child; its time and peak resident set (KiB).
bool MakeIndexInChild(const std::string& dump, const std::string& folder, double& seconds, long& peakKiB) {
  fs::remove_all(folder + "/work");
  fs::remove_all(folder + "/index");
  fs::create_directories(folder + "/work");
  fs::create_directories(folder + "/index");
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    const auto start = Clock::now();
    CVRWikipediaDump reader("Wikipedia", dump, "0123456789ABCDEF0123456789ABCDEF", 1, folder + "/work");
    const bool ok = MakeIndexNow(reader, folder + "/index");
    const double took = Seconds(start);
    if (write(pipeFds[1], &took, sizeof took) != sizeof took) _exit(3);
    _exit(ok ? 0 : 2);
  }
  close(pipeFds[1]);
  const bool read = ::read(pipeFds[0], &seconds, sizeof seconds) == sizeof seconds;
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  peakKiB = usage.ru_maxrss;
  return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double RenderMBps(const std::string& pageXml, int times) {
  std::string title, html;
  const auto start = Clock::now();
  for (int i = 0; i < times; ++i) {
    html.clear();
    CVRWikipediaDump::RenderPage(pageXml, "Wikipedia", title, html);
  }
  return pageXml.size() * static_cast<double>(times) / (1 << 20) / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 210;
  std::string base = argc > 2 ? argv[2] : "/tmp";
  std::string pattern = base + "/wikibench_XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  const std::string dump = folder + "/jawiki-pages-articles.xml";
  std::printf("machine: %u cores usable of %u, load average %s\n", platform::UsableCores(),
              std::thread::hardware_concurrency(), bench::LoadAverage().c_str());
  fixtures::wiki::BigDumpStats stats;
  auto start = Clock::now();
  if (!fixtures::wiki::WriteBigDump(dump, megabytes << 20, 2028, stats)) {
    std::fprintf(stderr, "cannot write %s\n", dump.c_str());
    return 1;
  }
  std::printf("dump: %.1f MB, %u pages (%u redirects, %u of several MB), written in %.1f s\n",
              stats.bytes / 1048576.0, stats.pages, stats.redirects, stats.largePages, Seconds(start));
  PlainRead(dump);  // warm the cache

  std::vector<double> reads, scans, ratios, wholes, peaks;
  WikiPageMapNotes notes;
  for (int run = 0; run < 3; ++run) {
    const double read = PlainRead(dump);
    bench::DiscardingSink dropped;
    start = Clock::now();
    // The titles sorted into their word list, as the index run hands them over.
    IndexWordCollector titles(dropped, 1, IndexWordCollector::Backward::kGiven);
    if (!CVRWikipediaDump::WritePageMap(dump, folder + "/divmap.dat", titles, notes) ||
        !titles.HandOver(kIndexForward)) {
      std::fprintf(stderr, "WritePageMap failed\n");
      return 1;
    }
    const double scan = Seconds(start);
    reads.push_back(read);
    scans.push_back(scan);
    ratios.push_back(scan / read);
    double whole = 0;
    long peak = 0;
    if (!MakeIndexInChild(dump, folder, whole, peak)) {
      std::fprintf(stderr, "MakeIndex failed\n");
      return 1;
    }
    wholes.push_back(whole);
    peaks.push_back(peak / 1024.0);
  }
  const uint32_t items = notes.pages;
  std::printf("items: %u\n", items);
  std::printf("plain read, 1 MiB reads:         %s s\n", bench::MedianRange(reads, "%.3f").c_str());
  std::printf("scan, page map and titles:       %s s\n", bench::MedianRange(scans, "%.3f").c_str());
  std::printf("  ratio to the plain read:       %s x (target <= 3)\n", bench::MedianRange(ratios).c_str());
  std::printf("whole MakeIndex with merges:     %s s\n", bench::MedianRange(wholes, "%.3f").c_str());
  std::printf("peak resident memory (MiB):      %s (limit %.1f = 64 MiB + 512 B x %u items)\n",
              bench::MedianRange(peaks, "%.1f").c_str(), 64 + items * 512.0 / 1048576, items);

  const std::string small = fixtures::wiki::PageXml({"p", 0, fixtures::wiki::ArticleText(20 << 10, 5), ""}, 1);
  const std::string large = fixtures::wiki::PageXml({"p", 0, fixtures::wiki::ArticleText(2 << 20, 5), ""}, 1);
  std::vector<double> smallRates, largeRates, renderRatios;
  for (int run = 0; run < 3; ++run) {
    const double s = RenderMBps(small, 200);
    const double l = RenderMBps(large, 2);
    smallRates.push_back(s);
    largeRates.push_back(l);
    renderRatios.push_back(l / s);
  }
  std::printf("render 20 KB page:               %s MB/s\n", bench::MedianRange(smallRates, "%.1f").c_str());
  std::printf("render 2 MB page:                %s MB/s\n", bench::MedianRange(largeRates, "%.1f").c_str());
  std::printf("  2 MB rate / 20 KB rate:        %s (target >= 0.5)\n", bench::MedianRange(renderRatios).c_str());
  std::printf("load average at the end: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(folder);
  return 0;
}

// Reading every page of a 50 MB EB book through each page reader, against
// reading the plain file page by page in the same run: the book's text is
// generated, stored plain, as S-EBXA, as compressed EPWING (standard and
// V6), as NewSS members and as NEC HDH members, then each is read from its
// first page to its last, 2048 bytes at a time (a book's reads). Three runs,
// each timing every reading three times and keeping the best; each reader's
// time is given as a ratio to the plain file's in the same run, median and
// range.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/file_reader.h"
#include "platform/file.h"
#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/eb_types.h"
#include "readers/eb/nec_hdh.h"
#include "readers/eb/newss_reader.h"
#include "readers/eb/sebxa_reader.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"

namespace {

using namespace eb_fixture;

constexpr size_t kBookBytes = 50u << 20;
constexpr int kRuns = 3;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Reader {
  std::string name;
  std::function<std::unique_ptr<CFileReader>()> make;
  int64_t from;  // the first byte the reader serves
};

// Reads [from, to) page by page; returns a checksum so that nothing is
// optimised away (and a wrong reader shows).
uint64_t ReadPages(CFileReader& reader, int64_t from, int64_t to) {
  uint8_t page[kEbPageSize];
  uint64_t sum = 0;
  for (int64_t at = from; at < to; at += kEbPageSize) {
    reader.Seek(at);
    reader.Read(page, kEbPageSize);
    for (size_t i = 0; i < kEbPageSize; i += 64) sum = sum * 31 + page[i];
  }
  return sum;
}

}  // namespace

int main() {
  const std::string dir = (std::filesystem::temp_directory_path() / "vr_eb_page_bench").string();
  std::filesystem::remove_all(dir);
  std::printf("making a %zu MB book and its stored forms...\n", kBookBytes >> 20);
  // Entries grow the body linearly: two guesses reach the size.
  int entries = 100000;
  SampleBook book = MakeSampleBook(entries);
  for (int i = 0; i < 2; ++i) {
    const double body = book.bodyEnd - book.bodyStart;
    entries = static_cast<int>(entries * (kBookBytes - book.bodyStart) / body) + 1;
    book = MakeSampleBook(entries);
  }
  const std::string& stream = book.stream;
  const int64_t size = static_cast<int64_t>(stream.size());
  std::printf("book: %.1f MB, %zu pages, %d entries\n", size / 1e6, stream.size() / kEbPageSize, entries);

  const std::string plain = dir + "/plain/HONMON";
  WriteFile(plain, stream);
  const std::string sebxa = dir + "/sebxa/HONMON";
  const std::string sebxaBytes = EncodeSebxa(stream);
  WriteFile(sebxa, sebxaBytes);
  std::vector<EBIndex> sebxaTable;
  for (int i = 0; i < static_cast<uint8_t>(sebxaBytes[1]); ++i) {
    const auto* e = reinterpret_cast<const uint8_t*>(sebxaBytes.data()) + 16 + 16 * i;
    auto be = [](const uint8_t* p) { return static_cast<int>(uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
    sebxaTable.push_back({e[0], be(e + 2), be(e + 6), be(e + 10)});
  }
  const std::string comp = dir + "/comp/HONMON2";
  const std::string compBytes = EncodeCompEpwing(stream, false);
  WriteFile(comp, compBytes);
  const std::string compV6 = dir + "/compv6/HONMON2";
  const std::string compV6Bytes = EncodeCompEpwing(stream, true);
  WriteFile(compV6, compV6Bytes);
  std::vector<NewSSFInfo> members;
  size_t newssBytes = 0;
  for (const NewSSMember& m : EncodeNewSS(stream)) {
    const std::string path = dir + "/newss/member" + std::to_string(members.size());
    WriteFile(path, m.file);
    newssBytes += m.file.size();
    members.push_back({m.id, m.start, m.end, path});
  }
  for (const auto& [path, bytes] : NecHdhFiles(stream)) WriteFile(dir + "/nec" + path, bytes);
  std::printf("stored: S-EBXA %.1f MB, EPWING %.1f MB, EPWING V6 %.1f MB, NewSS %.1f MB\n", sebxaBytes.size() / 1e6,
              compBytes.size() / 1e6, compV6Bytes.size() / 1e6, newssBytes / 1e6);

  const std::vector<Reader> readers = {
      {"plain page reader (opens per read)",
       [&] {
         auto r = std::make_unique<CClosingFileReader>();
         r->Open(plain.c_str());
         return r;
       },
       0},
      {"S-EBXA",
       [&] {
         auto r = std::make_unique<CSEBXAReader>();
         r->Open(sebxa.c_str());
         r->SetTable(sebxaTable);
         return r;
       },
       kEbPageSize},
      {"compressed EPWING",
       [&] {
         auto r = std::make_unique<CCompEPWINGReader>(false);
         r->Open(comp.c_str());
         return r;
       },
       0},
      {"compressed EPWING V6",
       [&] {
         auto r = std::make_unique<CCompEPWINGReader>(true);
         r->Open(compV6.c_str());
         return r;
       },
       0},
      {"NewSS",
       [&] {
         auto r = std::make_unique<CNewSSReader>();
         r->SetFiles(members);
         return r;
       },
       0},
      {"NEC HDH", [&] { return std::make_unique<CNecHDHReader>(dir + "/nec"); }, kEbPageSize},
  };

  // The baseline: the plain file, held open, read page by page.
  auto baseline = [&](int64_t from) {
    platform::File file(plain);
    uint8_t page[kEbPageSize];
    uint64_t sum = 0;
    for (int64_t at = from; at < size; at += kEbPageSize) {
      file.ReadAt(static_cast<uint64_t>(at), page, kEbPageSize);
      for (size_t i = 0; i < kEbPageSize; i += 64) sum = sum * 31 + page[i];
    }
    return sum;
  };

  // One pass of everything first, so that every file is in the page cache
  // for every measured run.
  baseline(0);
  for (const Reader& r : readers) ReadPages(*r.make(), r.from, size);

  std::vector<std::vector<double>> ratios(readers.size());
  std::vector<double> baseTimes;
  // Within a run every reading is timed kTries times and the best kept, the
  // baseline's as well: other work on the machine only slows a pass down.
  constexpr int kTries = 3;
  const uint64_t want = baseline(0);
  const uint64_t wantFromPage2 = baseline(kEbPageSize);
  for (int run = 0; run < kRuns; ++run) {
    double base = 1e9;
    for (int t = 0; t < kTries; ++t) {
      const auto start = bench::Clock::now();
      baseline(0);
      base = std::min(base, bench::Seconds(start));
    }
    baseTimes.push_back(base);
    for (size_t i = 0; i < readers.size(); ++i) {
      double took = 1e9;
      for (int t = 0; t < kTries; ++t) {
        const auto start = bench::Clock::now();
        auto reader = readers[i].make();
        const uint64_t got = ReadPages(*reader, readers[i].from, size);
        took = std::min(took, bench::Seconds(start));
        if (got != (readers[i].from == 0 ? want : wantFromPage2)) {
          std::fprintf(stderr, "%s read other bytes than the plain file\n", readers[i].name.c_str());
          return 1;
        }
      }
      ratios[i].push_back(took / base);
    }
  }
  std::printf("\nbaseline (plain file, open, pread per page): median %.3f s over %d runs\n", bench::Median(baseTimes),
              kRuns);
  std::printf("%-36s %10s %18s\n", "page reader", "ratio", "range");
  for (size_t i = 0; i < readers.size(); ++i) {
    const auto [lo, hi] = std::minmax_element(ratios[i].begin(), ratios[i].end());
    std::printf("%-36s %9.2fx %8.2fx - %.2fx\n", readers[i].name.c_str(), bench::Median(ratios[i]), *lo, *hi);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

// An EPWING book the size of a real dictionary through the manager and the
// viewer: registered (its body file fingerprinted, the book opened for its
// options), its forward, backward and keyword indexes built by the index
// run (the book's own index walks, the division map, the entry and
// headword files, the external-character pictures), then its full-text
// index, each timed against one sequential pass that reads and translates
// every entry's text through the page reader in the same run, with the peak
// resident memory of each phase; then exact headword searches with the
// headings of their result lists.
//
//   epwing_index_bench [entries] [text bytes per entry] [runs]
//   (defaults 250000, 400 and 3: about 100 MB of text)

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "index/full_text_index.h"
#include "manager/dictionary_shelf.h"
#include "manager/index_run.h"
#include "readers/eb/epwing.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/fixtures/epwing_book.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double PeakMiB() { return bench::StatusKiB("VmHWM:") / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 250000;
  const int textBytes = argc > 2 ? std::atoi(argv[2]) : 400;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::printf("load average before: %s\n", bench::LoadAverage().c_str());

  char pattern[] = "/tmp/epwing_index_bench_XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  // A settings store of the benchmark's own.
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);

  // The book, written and then dropped from memory; the queries keep its
  // headings and the baseline its entry positions.
  std::vector<std::u16string> headings;
  std::vector<uint32_t> positions;
  uint64_t textTotal = 0;
  const std::string source = dir + "/disc/KOJI/DATA/HONMON";
  {
    const auto t = bench::Clock::now();
    epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(entries, textBytes);
    for (const auto& e : book.entries) {
      std::u16string h;
      CodePageToWide(e.heading, h, Cp932);
      headings.push_back(h);
      textTotal += e.text.size();
    }
    positions = book.entryPositions;
    Write(dir + "/disc/CATALOGS", epwing_fixture::MakeCatalogs({epwing_fixture::EpwingBookRecords()[0]}));
    Write(source, book.stream);
    Write(dir + "/disc/KOJI/GAIJI/GAI16F", book.wideFont);
    Write(dir + "/disc/KOJI/GAIJI/GAI16H", book.narrowFont);
    std::printf("book: %zu entries, %.1f MB of entry text, %.1f MB text file (made in %.1f s)\n", book.entries.size(),
                textTotal / 1e6, book.stream.size() / 1e6, bench::Seconds(t));
  }
  malloc_trim(0);
  // The end of the body, where the baseline's last entry ends.
  uint32_t bodyEnd = 0;
  {
    auto book = CreateDictionary("bench", "EPWING", source, dir + "/probe", "0123456789ABCDEF0123456789ABCDEF", 1);
    auto* eb = dynamic_cast<CEPWING*>(book.get());
    if (!eb) {
      std::fprintf(stderr, "the book does not open\n");
      return 1;
    }
    bodyEnd = static_cast<uint32_t>(FindIndexEntry(eb->indexDirectory, 0x00)->End());
  }

  std::vector<double> pass, reg, headwords, fullText, query, ratioHead, ratioFull, peakReg, peakHead, peakFull;
  double baselinePeak = 0;
  for (int run = 0; run < runs; ++run) {
    const std::string pref = dir + "/pref" + std::to_string(run);
    fs::create_directories(pref);

    // The baseline: every entry's text read and translated once, in order.
    bench::ResetPeak();
    auto t = bench::Clock::now();
    {
      auto book = CreateDictionary("bench", "EPWING", source, pref + "/base", "0123456789ABCDEF0123456789ABCDEF", 1);
      auto* eb = dynamic_cast<CEBXA*>(book.get());
      std::vector<char> buffer(300000);
      uint64_t translated = 0;
      for (size_t i = 0; i < positions.size(); ++i) {
        int32_t start[2], end[2];
        eb->EntryToPosition(positions[i], start);
        eb->EntryToPosition(i + 1 < positions.size() ? positions[i + 1] : bodyEnd, end);
        translated += static_cast<uint64_t>(
            eb->TranslateText(start, end, nullptr, buffer.data(), static_cast<int>(buffer.size())));
      }
      if (translated != 2 * positions.size()) {
        std::fprintf(stderr, "an entry was not translated\n");
        return 1;
      }
    }
    pass.push_back(bench::Seconds(t));
    baselinePeak = std::max(baselinePeak, PeakMiB());

    // Registration.
    DictionaryShelf shelf(pref);
    shelf.Load();
    ShelfProgress quiet;
    bench::ResetPeak();
    t = bench::Clock::now();
    if (shelf.AddDictionaryToList(u"国語辞典", "EPWING", source, source, std::nullopt, false, quiet).result !=
        AddResult::kAdded) {
      std::fprintf(stderr, "registration failed\n");
      return 1;
    }
    reg.push_back(bench::Seconds(t));
    peakReg.push_back(PeakMiB());

    // The index run: forward, backward and keyword words, working files,
    // external-character pictures.
    IndexRunProgress progress;
    bench::ResetPeak();
    t = bench::Clock::now();
    const IndexRunOutcome outcome = IndexRun(shelf, IndexRunSettings{}).Run({0}, progress);
    headwords.push_back(bench::Seconds(t));
    peakHead.push_back(PeakMiB());
    if (!outcome.failures.empty() || outcome.built.size() != 1) {
      std::fprintf(stderr, "the index run failed\n");
      return 1;
    }
    const VRDicListDBItem& record = shelf.dicList[0];

    // The full-text index, as the run builds it for a dictionary with the
    // option set.
    bench::ResetPeak();
    t = bench::Clock::now();
    {
      auto dic = CreateDictionary(record.displayName, record.formatName, record.sourcePath, shelf.WorkingFolder(record),
                                  record.code, record.id);
      dic->plainTextMode = true;
      if (!MakeFullTextIndex(*dic, 4, record.id, shelf.IndexFolder(), kDefaultIndexMemory)) {
        std::fprintf(stderr, "the full-text index failed\n");
        return 1;
      }
    }
    fullText.push_back(bench::Seconds(t));
    peakFull.push_back(PeakMiB());
    ratioHead.push_back(headwords.back() / pass.back());
    ratioFull.push_back(fullText.back() / pass.back());

    // Exact headword searches, each with the headings its result list draws.
    DictionaryRegistry registry;
    registry.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath,
                                             shelf.WorkingFolder(record), record.code, record.id));
    CVRDictionary* dic = registry.Find(record.id);
    CVRSearchEngine engine(registry);
    engine.Init(shelf.IndexFolder());
    const std::vector<uint32_t> ids = {record.id};
    std::mt19937 random(7 + run);
    constexpr int kQueries = 20000;
    size_t found = 0;
    char heading[kHeadingBufferSize];
    t = bench::Clock::now();
    for (int q = 0; q < kQueries; ++q) {
      std::vector<VRSearchResultItem> hits;
      engine.Search(headings[random() % headings.size()], 'f', true, ids, hits);
      for (const VRSearchResultItem& h : hits) {
        if (dic->GetRawHeadWord(h.itemId, heading, sizeof heading)) ++found;
      }
    }
    query.push_back(bench::Seconds(t) / kQueries * 1e3);
    if (found < kQueries) {
      std::fprintf(stderr, "searches found %zu of %d headings\n", found, kQueries);
      return 1;
    }
  }

  std::printf("sequential read and translation pass:  %s s (peak %.0f MB)\n", bench::MedianRange(pass).c_str(),
              baselinePeak);
  std::printf("registration:                          %s s (peak %s MB)\n", bench::MedianRange(reg).c_str(),
              bench::MedianRange(peakReg, "%.0f").c_str());
  std::printf("forward, backward, keyword indexes:    %s s (peak %s MB)\n", bench::MedianRange(headwords).c_str(),
              bench::MedianRange(peakHead, "%.0f").c_str());
  std::printf("full-text index (4-grams):             %s s (peak %s MB)\n", bench::MedianRange(fullText).c_str(),
              bench::MedianRange(peakFull, "%.0f").c_str());
  std::printf("headword indexes / pass:               %s x (goal 4)\n", bench::MedianRange(ratioHead).c_str());
  std::printf("full text / pass:                      %s x (goal 12)\n", bench::MedianRange(ratioFull).c_str());
  std::printf("exact search with headings:            %s ms a query (goal 0.2)\n",
              bench::MedianRange(query, "%.4f").c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

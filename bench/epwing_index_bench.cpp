// An EPWING book the size of a real dictionary through the manager and the
// viewer: registered (its body file fingerprinted, the book opened for its
// options), its forward, backward and keyword indexes built by the index
// run (the book's own index walks, the division map, the entry and
// headword files, the external-character pictures), then its full-text
// index, each timed against one sequential pass that reads and translates
// every entry's text through the page reader in the same run, with the peak
// resident memory of each phase; then exact headword searches with the
// headings of their result lists, as the viewer runs them (the index folder
// watched), per query against a binary search of the same words in a sorted
// array of the book's headwords (the floor). eb_heading_search_bench sets
// the same searches against the EB library by hit count.
//
//   epwing_index_bench [entries] [text bytes per entry] [runs]
//   (defaults 250000, 400 and 3: about 100 MB of text), a generated book;
//   epwing_index_bench --book FOLDER [runs]
//   the real book that tests/support/realbook/build-edict-book.sh FOLDER 0 writes
//   (all of EDICT by FreePWING), its queries EDICT's headwords.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/edict_words.h"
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

// A quantile (0..1) of a list of figures.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const bool real = argc > 2 && std::string(argv[1]) == "--book";
  const std::string realFolder = real ? fs::absolute(argv[2]).string() : std::string();
  const int entries = !real && argc > 1 ? std::atoi(argv[1]) : 250000;
  const int textBytes = !real && argc > 2 ? std::atoi(argv[2]) : 400;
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
  const std::string source = real ? realFolder + "/edict/data/honmon" : dir + "/disc/KOJI/DATA/HONMON";
  const char16_t* title = real ? u"ＥＤＩＣＴ和英辞典" : u"国語辞典";
  if (real) {
    headings = bench::EdictWords();
    std::printf("book: %s, %zu EDICT headwords, %.1f MB text file\n", realFolder.c_str(), headings.size(),
                static_cast<double>(fs::file_size(source)) / 1e6);
    // The entry positions the baseline walks: the book's items, as an
    // index run (not timed) lists them.
    const std::string pref = dir + "/positions";
    DictionaryShelf shelf(pref);
    shelf.Load();
    ShelfProgress quiet;
    IndexRunProgress progress;
    if (shelf.AddDictionaryToList(title, "EPWING", source, source, std::nullopt, false, quiet).result !=
            AddResult::kAdded ||
        IndexRun(shelf, IndexRunSettings{}).Run({0}, progress).built.size() != 1) {
      std::fprintf(stderr, "the real book is not registered and indexed\n");
      return 1;
    }
    const VRDicListDBItem& record = shelf.dicList[0];
    auto dic = CreateDictionary(record.displayName, record.formatName, record.sourcePath, shelf.WorkingFolder(record),
                                record.code, record.id);
    uint32_t item = 0;
    for (uint32_t i = 0; dic->GetItemAt(i, &item); ++i) positions.push_back(item);
    std::error_code ec;
    fs::remove_all(pref, ec);
  } else {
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
  // The floor of a search: the same words in a sorted array.
  std::vector<std::u16string> sorted = headings;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::vector<double> pass, reg, headwords, fullText, query, ratioHead, ratioFull, peakReg, peakHead, peakFull;
  std::vector<double> lookupMedian, queryMedian, queryP99, floorMedian, floorP99, ratioQuery;
  // Process CPU seconds (every thread) of the same phases: on a busy
  // machine they count the work, not the wait for a core.
  std::vector<double> passCpu, headCpu, fullCpu, ratioHeadCpu, ratioFullCpu;
  auto cpuNow = [] { return bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); };
  double cpu = 0;
  double baselinePeak = 0;
  for (int run = 0; run < runs; ++run) {
    const std::string pref = dir + "/pref" + std::to_string(run);
    fs::create_directories(pref);

    // The baseline: every entry's text read and translated once, in order.
    bench::ResetPeak();
    auto t = bench::Clock::now();
    cpu = cpuNow();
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
      // (Every generated entry ends with one newline escape; a real
      // book's entries hold more.)
      if (real ? translated < 2 * positions.size() : translated != 2 * positions.size()) {
        std::fprintf(stderr, "an entry was not translated\n");
        return 1;
      }
    }
    pass.push_back(bench::Seconds(t));
    passCpu.push_back(cpuNow() - cpu);
    baselinePeak = std::max(baselinePeak, PeakMiB());

    // Registration.
    DictionaryShelf shelf(pref);
    shelf.Load();
    ShelfProgress quiet;
    bench::ResetPeak();
    t = bench::Clock::now();
    if (shelf.AddDictionaryToList(title, "EPWING", source, source, std::nullopt, false, quiet).result !=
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
    cpu = cpuNow();
    const IndexRunOutcome outcome = IndexRun(shelf, IndexRunSettings{}).Run({0}, progress);
    headwords.push_back(bench::Seconds(t));
    headCpu.push_back(cpuNow() - cpu);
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
    cpu = cpuNow();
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
    fullCpu.push_back(cpuNow() - cpu);
    ratioHeadCpu.push_back(headCpu.back() / passCpu.back());
    ratioFullCpu.push_back(fullCpu.back() / passCpu.back());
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
    // As the viewer runs it: the folder watched, the files looked at once
    // per user query, and only after a change.
    engine.WatchIndexFolder();
    const std::vector<uint32_t> ids = {record.id};
    std::mt19937 random(7 + run);
    const int queries = real ? 10000 : 20000;
    size_t found = 0;
    char heading[kHeadingBufferSize];
    std::vector<size_t> picks;
    for (int q = 0; q < queries; ++q) picks.push_back(random() % headings.size());
    std::vector<double> each, floorEach, lookupEach;
    std::vector<VRSearchResultItem> hits;
    t = bench::Clock::now();
    for (size_t pick : picks) {
      const auto one = bench::Clock::now();
      hits.clear();
      engine.BeginQuery();
      engine.Search(headings[pick], 'f', true, ids, hits);
      lookupEach.push_back(bench::Seconds(one) * 1e6);
      for (const VRSearchResultItem& h : hits) {
        if (dic->GetRawHeadWord(h.itemId, heading, sizeof heading)) ++found;
      }
      each.push_back(bench::Seconds(one) * 1e6);
    }
    query.push_back(bench::Seconds(t) / queries * 1e3);
    size_t floorFound = 0;
    for (size_t pick : picks) {
      const auto one = bench::Clock::now();
      floorFound += std::binary_search(sorted.begin(), sorted.end(), headings[pick]);
      floorEach.push_back(bench::Seconds(one) * 1e6);
    }
    queryMedian.push_back(Quantile(each, 0.5));
    queryP99.push_back(Quantile(each, 0.99));
    lookupMedian.push_back(Quantile(lookupEach, 0.5));
    floorMedian.push_back(Quantile(floorEach, 0.5));
    floorP99.push_back(Quantile(floorEach, 0.99));
    ratioQuery.push_back(queryMedian.back() / floorMedian.back());
    if (floorFound != picks.size() || found < picks.size() * (real ? 95 : 100) / 100) {
      std::fprintf(stderr, "searches found %zu headings for %d queries\n", found, queries);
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
  std::printf("headword indexes / pass:               %s x (goal %s)\n", bench::MedianRange(ratioHead).c_str(),
              real ? "1.5" : "4");
  std::printf("full text / pass:                      %s x (goal %s)\n", bench::MedianRange(ratioFull).c_str(),
              real ? "6" : "12");
  std::printf("CPU: pass %s s, headword indexes %s s, full text %s s\n", bench::MedianRange(passCpu).c_str(),
              bench::MedianRange(headCpu).c_str(), bench::MedianRange(fullCpu).c_str());
  std::printf("CPU: headword indexes / pass %s x, full text / pass %s x\n", bench::MedianRange(ratioHeadCpu).c_str(),
              bench::MedianRange(ratioFullCpu).c_str());
  std::printf("exact search with headings:            %s ms a query (goal 0.2)\n",
              bench::MedianRange(query, "%.4f").c_str());
  std::printf("  per query, median:                   %s us (p99 %s us)\n",
              bench::MedianRange(queryMedian, "%.1f").c_str(), bench::MedianRange(queryP99, "%.1f").c_str());
  std::printf("  of which the lookup alone, median:    %s us\n", bench::MedianRange(lookupMedian, "%.1f").c_str());
  std::printf("  floor (sorted array), median:        %s us (p99 %s us)\n",
              bench::MedianRange(floorMedian, "%.2f").c_str(), bench::MedianRange(floorP99, "%.2f").c_str());
  std::printf("  search median / floor median:        %s x (goal 3)\n", bench::MedianRange(ratioQuery).c_str());
  std::printf("load average after: %s\n", bench::LoadAverage().c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

// Times the viewer's way from a query to what the user sees, without the
// window: (1) from a query to the composed page of its 50 hits (normal
// search through the driver over a shared index of 100,050 entries, display
// order, choosing all 50 rows of the flat list, merging, composing and
// writing the page with its safe replacement), against the same lookup with
// the 50 entries' HTML written by one plain write; (2)
// the result lists with 100,000 hits (grouping by dictionary and by
// headword, opening and closing a group of 20,000 hits, and the entries of a
// click on that group and on all 100,000 rows), against the display sort
// that every search does before the lists fill. Each figure is the mean of
// its repetitions in one run; run the program three times for the median
// and the range.
//
//   viewer_results_bench [folder]   (default /tmp/vr_viewer_bench)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_merge.h"
#include "search/hit_order.h"
#include "search/merged_entries.h"
#include "search/search_engine.h"
#include "tests/fixtures/word_lists.h"
#include "viewer/page_composer.h"
#include "viewer/result_lists.h"
#include "viewer/search_driver.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr uint32_t kDictionaries = 5, kEntries = 20'000;
constexpr uint32_t kQueryHitsPerDictionary = 10;
constexpr size_t kListHits = 100'000;

// Entries of about 900 bytes of HTML: a heading line, then paragraphs.
class BenchDictionary : public CVRDictionary {
 public:
  explicit BenchDictionary(uint32_t id) : CVRDictionary("bench " + std::to_string(id), "", id, "") {}
  void GetHTML(uint32_t key, const std::vector<uint32_t>&, bool, int, std::string& title, std::string& html) override {
    const std::string head = "qqlook entry " + std::to_string(key);
    if (title.empty()) title = head;
    html += "<p><b>" + head + "</b></p>";
    for (int i = 0; i < 8; ++i) {
      html += "<p>Sense " + std::to_string(i + 1) +
              ": a word of the synthetic dictionary, with an example sentence and its "
              "translation 辞書を引く.</p>";
    }
  }
};

double MeanSeconds(int reps, const std::function<void()>& work) {
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) work();
  return Seconds(t0) / reps;
}

void QueryToPage(const std::string& folder) {
  const std::string index = folder + "/index", pages = folder + "/h";
  fs::create_directories(pages);
  if (!fs::exists(index + "/f_wl")) {
    fs::create_directories(index);
    fixtures::SyntheticWordMaps maps;
    for (uint32_t d = 1; d <= kDictionaries; ++d) {
      fixtures::MakeSyntheticWordMaps(d, kEntries, maps);
      IndexWordMap query;
      for (uint32_t i = 0; i < kQueryHitsPerDictionary; ++i)
        query[Utf8ToWide("QQLOOK" + std::to_string(i))] = {kEntries + i};
      if (!AddToIndex(index, d, maps.forward, 'f') || !AddToIndex(index, d, query, 'f')) {
        std::fprintf(stderr, "AddToIndex failed\n");
        std::exit(1);
      }
    }
  }
  DictionaryRegistry registry;
  std::vector<VRDicListDBItem> dicList;
  std::vector<uint32_t> chosen;
  for (uint32_t d = 1; d <= kDictionaries; ++d) {
    registry.Set(d, std::make_unique<BenchDictionary>(d));
    VRDicListDBItem r;
    r.id = d;
    r.useForwardIndex = 1;
    dicList.push_back(r);
    chosen.push_back(d);
  }
  CVRSearchEngine engine(registry);
  engine.Init(index);
  EngineSearchBackend backend(engine);
  BodyPageComposer composer(registry, pages);
  PageComposerSettings settings;
  settings.bodyFontName = u"Noto Sans CJK JP";

  NormalSearchRequest request;
  request.input = u"qqlook";
  size_t hitsSeen = 0, pageBytes = 0;
  auto full = [&] {
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    RunNormalSearch(backend, dicList, chosen, request, hits, words);
    SortResultsByHeadword(chosen, hits);
    std::vector<size_t> rows(hits.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    std::vector<VRDicEntry> entries;
    FlatListEntries(rows, hits, entries);
    std::vector<VRMergedDicEntry> merged;
    MergeResultEntries(registry, entries, merged);
    settings.searchWords = words;
    const ComposedPage page = composer.Compose(merged, settings);
    if (!page.written) {
      std::fprintf(stderr, "%s\n", page.error.c_str());
      std::exit(1);
    }
    hitsSeen = hits.size();
    pageBytes = page.html.size();
  };
  // The baseline: the index lookup, and the 50 entries' HTML from their
  // dictionaries written to a file with one plain write (no display order,
  // no merge, no page frame, no safe replacement).
  std::vector<VRSearchResultItem> found;
  engine.Search(u"qqlook", 'f', false, chosen, found);
  auto bare = [&] {
    std::vector<VRSearchResultItem> hits;
    engine.Search(u"qqlook", 'f', false, chosen, hits);
    std::string html, title;
    for (const VRSearchResultItem& h : hits) registry.Find(h.dicId)->GetHTML(h.itemId, {0}, false, 16, title, html);
    std::ofstream(pages + "/bare.html", std::ios::binary).write(html.data(), static_cast<std::streamsize>(html.size()));
  };
  auto lookup = [&] {
    std::vector<VRSearchResultItem> hits;
    engine.Search(u"qqlook", 'f', false, chosen, hits);
  };
  full();  // warm the index files into the page cache
  const double lookupOnly = MeanSeconds(200, lookup);
  const double baseline = MeanSeconds(100, bare);
  const double total = MeanSeconds(30, full);  // 30 pages a run: distinct names, a second apart
  std::printf("query to page: %zu hits, page of %zu bytes: %.3f ms; baseline (lookup, HTML, plain write) %.3f ms, "
              "ratio %.1f; the lookup alone %.3f ms\n",
              hitsSeen, pageBytes, total * 1e3, baseline * 1e3, total / baseline, lookupOnly * 1e3);
  fs::remove_all(pages);
}

void ListsOf100000Hits() {
  // Display order: headwords of 1 to 8 hits each, spread over the
  // dictionaries; dictionary 1 holds a fifth of them.
  std::vector<VRSearchResultItem> hits;
  hits.reserve(kListHits);
  char word[32];
  for (uint32_t i = 0; hits.size() < kListHits; ++i) {
    std::snprintf(word, sizeof word, "W%07u", i);
    const std::u16string w = Utf8ToWide(word);
    for (uint32_t k = 0; k <= i % 8 && hits.size() < kListHits; ++k)
      hits.push_back({w, 1 + static_cast<uint32_t>(hits.size() % kDictionaries), static_cast<uint32_t>(hits.size())});
  }
  const std::vector<uint32_t> chosen = {1, 2, 3, 4, 5};
  DictionaryRegistry registry;
  for (uint32_t d : chosen) registry.Set(d, std::make_unique<BenchDictionary>(d));

  const double sort = MeanSeconds(5, [&] {
    std::vector<VRSearchResultItem> copy = hits;
    SortResultsByHeadword(chosen, copy);
  });
  std::vector<VREachDicListItem> dicGroups;
  std::vector<VREachWordListItem> wordGroups;
  EachDicResultList byDic(dicGroups);
  EachWordResultList byWord(wordGroups);
  const double fill = MeanSeconds(10, [&] {
    GroupResultsByDictionary(hits, chosen, dicGroups);
    byDic.Fill();
    GroupResultsByWord(hits, wordGroups);
    byWord.Fill();
  });
  const double toggle = MeanSeconds(10, [&] {
    byDic.Press(0, 0, 10);
    byDic.ApplyPendingToggle();
    byDic.Press(0, 0, 10);
    byDic.ApplyPendingToggle();
  });
  std::vector<VRDicEntry> entries;
  std::vector<VRMergedDicEntry> merged;
  const double groupClick = MeanSeconds(3, [&] {
    entries.clear();
    merged.clear();
    byDic.CollectEntries({0}, hits, entries);
    MergeResultEntries(registry, entries, merged);
  });
  std::vector<size_t> all(hits.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const double allClick = MeanSeconds(3, [&] {
    entries.clear();
    merged.clear();
    FlatListEntries(all, hits, entries);
    MergeResultEntries(registry, entries, merged);
  });
  std::printf("lists of %zu hits (%zu headwords): grouped lists filled %.2f ms (display sort %.2f ms, ratio %.2f); "
              "group of %zu opened and closed %.2f ms; its click %.2f ms (%zu entries); all rows' click %.2f ms\n",
              hits.size(), wordGroups.size(), fill * 1e3, sort * 1e3, fill / sort, dicGroups[0].indices.size(),
              toggle * 1e3, groupClick * 1e3, merged.size() ? dicGroups[0].indices.size() : 0, allClick * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/vr_viewer_bench";
  fs::create_directories(folder);
  QueryToPage(folder);
  ListsOf100000Hits();
  return 0;
}

// Times long queries through the viewer's normal search with ending
// adjustment on (forward kind, phrase mode, prefix search, letter
// correction on: the viewer's default buttons with ending adjustment
// pressed), over the shared index of one synthetic dictionary of 20,000
// entries, with the irregular forms of res/001.dat beside the program.
// The queries find nothing as they are (the letter Q repeated, alone or
// as words, and the word "went" repeated), so the search takes every way
// that ending adjustment has (irregular forms, endings, shorter
// beginnings) to its end. Each length runs three times; the figures are
// the median with its range, wall and CPU time of the one thread.
// A second table times the same queries through the engine's other
// searches: an exact forward lookup, a partial match (custom search kind p,
// the gram table made in memory at the first one) and a full-text search
// over a 4-gram index of 40 texts, each a longer beginning of one text of
// varied kanji (1,000 to 40,000 units), for the query that beginning of
// the same text, which every longer one holds.
//
//   long_query_bench [folder] [--lengths=4000,8000,16000,32000]
//     folder: default /tmp/vr_long_query_bench; the index is built there
//     once and reused by later runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "dictionary/dictionary_registry.h"
#include "index/full_text_index.h"
#include "search/search_engine.h"
#include "viewer/search_driver.h"

namespace {

// The text the full-text entries and queries are beginnings of: kanji of
// a few thousand kinds in a fixed pseudo-random order.
std::u16string VariedText(size_t units) {
  std::u16string text;
  uint64_t state = 12345;
  for (size_t i = 0; i < units; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    text.push_back(static_cast<char16_t>(0x4E00 + (state >> 33) % 3000));
  }
  return text;
}

// Entry i (1 to 40) holds the first 1,000 i units of the varied text.
class TextsDictionary : public CVRDictionary {
 public:
  TextsDictionary() : CVRDictionary("texts", "", 2, "") {}
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (index >= kTexts) return false;
    *itemId = index + 1;
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override {
    if (itemId >= kTexts) return false;
    *nextId = itemId + 1;
    return true;
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    static const std::u16string all = VariedText(1000 * kTexts);
    out = itemId >= 1 && itemId <= kTexts ? all.substr(0, 1000 * itemId) : std::u16string();
  }

 private:
  static constexpr uint32_t kTexts = 40;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "/tmp/vr_long_query_bench";
  std::vector<size_t> lengths = {4000, 8000, 16000, 32000};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--lengths=", 0) == 0) {
      lengths.clear();
      std::stringstream list(arg.substr(10));
      for (std::string n; std::getline(list, n, ',');) lengths.push_back(std::strtoul(n.c_str(), nullptr, 10));
    } else {
      folder = arg;
    }
  }
  const std::string index = folder + "/index";
  if (!std::filesystem::exists(index + "/f_wl")) {
    std::filesystem::create_directories(index);
    fixtures::SyntheticWordMaps maps;
    fixtures::MakeSyntheticWordMaps(1, 20000, maps);
    if (!AddToIndex(index, 1, maps.forward, 'f')) {
      std::fprintf(stderr, "cannot build the index in %s\n", index.c_str());
      return 1;
    }
    TextsDictionary texts;
    texts.plainTextMode = true;
    if (!MakeFullTextIndex(texts, 4, 2, index)) {
      std::fprintf(stderr, "cannot build the full-text index in %s\n", index.c_str());
      return 1;
    }
  }

  DictionaryRegistry registry;
  registry.Set(2, std::make_unique<TextsDictionary>());
  CVRSearchEngine engine(registry);
  engine.Init(index);
  engine.WatchIndexFolder();
  // The irregular forms beside the program, as the viewer has them.
  engine.irregularFormsFile =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/res/001.dat";
  VRDicListDBItem record;
  record.id = 1;
  record.useForwardIndex = 1;
  const std::vector<VRDicListDBItem> dicList = {record};
  std::printf("Normal search, ending adjustment on\n");

  std::printf("%-8s %-8s %-28s %-28s %s\n", "query", "units", "wall s", "CPU s", "hits");
  struct Form {
    const char* name;
    std::u16string unit;  // repeated to the length
  };
  // One word; words of one letter each; the words "went", which the
  // irregular forms give a second form (GO), so that the candidates are
  // as many as are tried.
  const Form forms[] = {{"QQQ...", u"Q"}, {"Q Q ...", u"Q "}, {"went ...", u"went "}};
  for (const Form& form : forms)
  for (size_t length : lengths) {
    NormalSearchRequest request;
    while (request.input.size() < length) request.input += form.unit;
    request.input.resize(length);
    request.endingAdjustment = true;
    std::vector<double> wall, cpu;
    size_t found = 0;
    for (int round = 0; round < 3; ++round) {
      bench::TimeWallAndCpu(wall, cpu, [&] {
        EngineSearchBackend backend(engine);
        std::vector<VRSearchResultItem> hits;
        std::vector<std::u16string> words;
        RunNormalSearch(backend, dicList, {1}, request, hits, words);
        found = hits.size();
      }, CLOCK_PROCESS_CPUTIME_ID);  // the search pool's threads count too
    }
    std::printf("%-8s %-8zu %-28s %-28s %zu\n", form.name, length, bench::MedianRange(wall, "%.4f").c_str(),
                bench::MedianRange(cpu, "%.4f").c_str(), found);
  }

  struct Other {
    const char* name;
    std::function<size_t(const std::u16string&)> run;
    bool varied = false;  // the varied text's beginning, else the letter repeated
  };
  const std::vector<Other> others = {
      {"exact f", [&](const std::u16string& q) {
         std::vector<VRSearchResultItem> hits;
         return static_cast<size_t>(engine.Search(q, 'f', true, {1}, hits));
       }},
      {"partial p", [&](const std::u16string& q) {
         std::vector<VRSearchResultItem> hits;
         return static_cast<size_t>(engine.Search(q, 'p', false, {1}, hits));
       }},
      {"full text", [&](const std::u16string& q) {
         std::vector<VRSearchResultItem> hits;
         return static_cast<size_t>(engine.FullTextSearch(q, {2}, 4, hits));
       },
       true},
  };
  std::printf("\nOther searches\n%-10s %-8s %-28s %-28s %s\n", "search", "units", "wall s", "CPU s", "hits");
  for (const Other& other : others) {
    for (size_t length : lengths) {
      const std::u16string query = other.varied ? VariedText(length) : std::u16string(length, u'Q');
      std::vector<double> wall, cpu;
      size_t found = 0;
      for (int round = 0; round < 3; ++round) {
        engine.BeginQuery();
        bench::TimeWallAndCpu(wall, cpu, [&] { found = other.run(query); }, CLOCK_PROCESS_CPUTIME_ID);
      }
      std::printf("%-10s %-8zu %-28s %-28s %zu\n", other.name, length, bench::MedianRange(wall, "%.4f").c_str(),
                  bench::MedianRange(cpu, "%.4f").c_str(), found);
    }
  }
  return 0;
}

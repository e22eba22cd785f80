// Times the viewer's normal search in And and Or mode with long pastes, and
// the colouring of their words on a page, through the viewer's own paths
// (RunNormalSearch with the window's default buttons but for the multi-word
// choice; BodyPageComposer with search-word colouring on).
//
// Dictionaries: the shared forward index of one synthetic dictionary of
// 20,000 entries (ASCII words) and a text user dictionary of 5,000 entries
// whose keys begin with one kanji each, so that one-kanji words find them.
// Queries:
//   - "a" alone, and the 32,767-unit paste "a a a ..." (16,384 words): the
//     repeated word against the word searched alone;
//   - 1,024, 4,096 and 16,384 different one-kanji words (pastes of 2,047,
//     8,191 and 32,767 units): time against their number.
// Each runs three times in And and in Or mode: wall and CPU time of the
// thread, median and range, and the peak memory the search adds (in a
// process of its own for each run: the resident set's peak over what it
// was before the search, after a first search has mapped the files) beside
// the memory of the hits the result keeps.
// Then the colouring of one page (an entry of about 30 KB of prose) for the
// words of 400 x "word", 800 x "a" and the 16,384 different words, and the
// word list of the tool window taking the same words.
//
//   multi_word_bench [folder] [--search-only]
//     folder: default /tmp/vr_multi_word_bench; the index is made there
//     once and reused, the user dictionary written anew.
//     --search-only: the search table alone.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "search/search_engine.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"
#include "viewer/page_composer.h"
#include "viewer/search_driver.h"
#include "viewer/tool_files.h"

namespace {

constexpr uint32_t kIndexed = 1, kUserDic = 2, kPage = 3;
constexpr char kCode[] = "00112233445566778899AABBCCDDEEFF";

// The kanji of the different words: 16,384 of U+4E00 on.
char16_t Kanji(uint32_t i) { return static_cast<char16_t>(0x4E00 + i); }

// Words joined by single spaces.
std::u16string Paste(const std::vector<std::u16string>& words) {
  std::u16string text;
  for (const std::u16string& w : words) {
    if (!text.empty()) text += u' ';
    text += w;
  }
  return text;
}

// The memory the hits keep: the records and their headwords' own buffers.
double HitsMiB(const std::vector<VRSearchResultItem>& hits) {
  size_t bytes = hits.capacity() * sizeof(VRSearchResultItem);
  for (const VRSearchResultItem& h : hits) {
    if (h.headword.capacity() > 7) bytes += (h.headword.capacity() + 1) * sizeof(char16_t);
  }
  return static_cast<double>(bytes) / (1 << 20);
}

// One entry of prose, the page the colouring works on.
class ProseDictionary : public CVRDictionary {
 public:
  ProseDictionary() : CVRDictionary("prose", kCode, kPage, "") {
    bench::RandomWords words(7);
    while (body_.size() < 30000) body_ += "<p><b>" + words.Word() + "</b> " + words.Words(12) + " word</p>";
  }
  void GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string& title, std::string& html) override {
    if (title.empty()) title = "prose";
    html += body_;
  }

 private:
  std::string body_;
};

struct Measured {
  std::vector<double> wall, cpu, peakMiB;
  size_t hits = 0;
  double hitsMiB = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "/tmp/vr_multi_word_bench";
  bool searchOnly = false;
  int peakMode = -1, peakQuery = -1;  // a child measuring one search's peak
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--search-only") {
      searchOnly = true;
    } else if (arg.rfind("--peak=", 0) == 0) {
      std::sscanf(arg.c_str() + 7, "%d:%d", &peakMode, &peakQuery);
    } else {
      folder = arg;
    }
  }
  const std::string index = folder + "/index", userDic = folder + "/user.html", work = folder + "/work";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(folder + "/h");
  if (!std::filesystem::exists(index + "/f_wl")) {
    std::filesystem::create_directories(index);
    fixtures::SyntheticWordMaps maps;
    fixtures::MakeSyntheticWordMaps(kIndexed, 20000, maps);
    if (!AddToIndex(index, kIndexed, maps.forward, 'f')) {
      std::fprintf(stderr, "cannot build the index in %s\n", index.c_str());
      return 1;
    }
  }
  // The user dictionary, written anew each run (its ID is its code).
  std::string id;
  {
    std::vector<VRTextItem> items(5000);
    for (uint32_t i = 0; i < items.size(); ++i) {
      items[i].forwardKeys = {WideToUtf8(std::u16string(1, Kanji(i * 3 % 16384)) + u"語")};
      items[i].headword = items[i].forwardKeys[0];
      items[i].body = "<p>entry " + std::to_string(i) + "</p>";
    }
    if (!WriteTextDicFile("user", userDic.c_str(), items, id, true)) {
      std::fprintf(stderr, "cannot write %s\n", userDic.c_str());
      return 1;
    }
  }

  DictionaryRegistry registry;
  registry.Set(kUserDic, std::make_unique<CVRTextDic>("user", userDic, id, kUserDic, work));
  registry.Set(kPage, std::make_unique<ProseDictionary>());
  CVRSearchEngine engine(registry);
  engine.Init(index);
  engine.WatchIndexFolder();
  std::vector<VRDicListDBItem> dicList(2);
  dicList[0].id = kIndexed;
  dicList[1].id = kUserDic;
  dicList[0].useForwardIndex = dicList[1].useForwardIndex = 1;
  const std::vector<uint32_t> chosen = {kIndexed, kUserDic};

  std::vector<std::u16string> kanji;
  for (uint32_t i = 0; i < 16384; ++i) kanji.emplace_back(1, Kanji(i));
  struct Query {
    const char* name;
    std::u16string text;
  };
  const std::vector<Query> queries = {
      {"a alone", u"a"},
      {"a a a ... (16,384 x a)", Paste(std::vector<std::u16string>(16384, u"a"))},
      {"1,024 different words", Paste({kanji.begin(), kanji.begin() + 1024})},
      {"4,096 different words", Paste({kanji.begin(), kanji.begin() + 4096})},
      {"16,384 different words", Paste(kanji)},
  };

  const MultiWordMode modes[2] = {MultiWordMode::kAnd, MultiWordMode::kOr};
  // The words of the search, emptied before each as the window empties its
  // own (keeping their room).
  std::vector<std::u16string> words;
  auto search = [&](MultiWordMode mode, const std::u16string& text, std::vector<VRSearchResultItem>& hits) {
    NormalSearchRequest request;
    request.input = text;
    request.multiWords = mode;
    words.clear();
    EngineSearchBackend backend(engine);
    RunNormalSearch(backend, dicList, chosen, request, hits, words);
  };
  if (peakMode >= 0) {
    // The child: the files mapped and the user dictionary's table made by
    // a first search, then the peak the one search adds, in KiB.
    if (peakMode > 1 || peakQuery < 0 || static_cast<size_t>(peakQuery) >= queries.size()) return 2;
    std::vector<VRSearchResultItem> warm, hits;
    search(MultiWordMode::kOr, u"a \u4E00", warm);
    warm = std::vector<VRSearchResultItem>();
    const long before = bench::StatusKiB("VmRSS:");
    bench::ResetPeak();
    search(modes[peakMode], queries[static_cast<size_t>(peakQuery)].text, hits);
    std::printf("%ld\n", bench::StatusKiB("VmHWM:") - before);
    return 0;
  }

  std::printf("multi-word search; load %s; %s\n", bench::LoadAverage().c_str(), bench::Cores().c_str());
  std::printf("%-4s %-24s %-6s %-28s %-28s %-26s %-9s %s\n", "mode", "query", "units", "wall ms", "CPU ms",
              "peak added MiB", "hits", "hits MiB");
  for (int mode = 0; mode < 2; ++mode) {
    for (size_t q = 0; q < queries.size(); ++q) {
      Measured m;
      for (int round = 0; round < 3; ++round) {
        std::vector<VRSearchResultItem> hits;
        bench::TimeWallAndCpu(m.wall, m.cpu, [&] { search(modes[mode], queries[q].text, hits); });
        m.hits = hits.size();
        m.hitsMiB = HitsMiB(hits);
        // The peak in a process of its own, where no earlier search's
        // freed memory hides it.
        const bench::ChildRun child =
            bench::RunSelf("'" + folder + "' --peak=" + std::to_string(mode) + ":" + std::to_string(q));
        m.peakMiB.push_back(child.ok ? static_cast<double>(child.printed) / 1024 : -1);
      }
      for (double& t : m.wall) t *= 1000;
      for (double& t : m.cpu) t *= 1000;
      std::printf("%-4s %-24s %-6zu %-28s %-28s %-26s %-9zu %.2f\n", mode == 0 ? "And" : "Or", queries[q].name,
                  queries[q].text.size(), bench::MedianRange(m.wall, "%.3f").c_str(),
                  bench::MedianRange(m.cpu, "%.3f").c_str(), bench::MedianRange(m.peakMiB, "%.1f").c_str(), m.hits,
                  m.hitsMiB);
    }
  }
  if (searchOnly) return 0;

  // The colouring of one page for the words a search records (as typed).
  BodyPageComposer composer(registry, folder + "/h", folder + "/temp");
  struct Colouring {
    const char* name;
    std::vector<std::u16string> words;
  };
  const std::vector<Colouring> colourings = {
      {"none", {}},
      {"400 x word", std::vector<std::u16string>(400, u"word")},
      {"800 x a", std::vector<std::u16string>(800, u"a")},
      {"16,384 different words", kanji},
  };
  std::printf("\npage colouring (one entry of prose); load %s\n", bench::LoadAverage().c_str());
  std::printf("%-24s %-26s %-26s %s\n", "words", "wall s", "CPU s", "page bytes");
  for (const Colouring& c : colourings) {
    std::vector<double> wall, cpu;
    size_t bytes = 0;
    PageComposerSettings settings;
    settings.searchWordColoring = true;
    settings.searchWords = c.words;
    for (int round = 0; round < 3; ++round) {
      bench::TimeWallAndCpu(wall, cpu, [&] {
        const ComposedPage page = composer.Compose({VRMergedDicEntry{kPage, 1, {0}}}, settings);
        bytes = page.html.size();
      });
    }
    std::printf("%-24s %-26s %-26s %zu\n", c.name, bench::MedianRange(wall, "%.4f").c_str(),
                bench::MedianRange(cpu, "%.4f").c_str(), bytes);
  }

  // The word list the search's words go to (20 rows kept, the default).
  std::printf("\nword list (20 rows) after the search; load %s\n", bench::LoadAverage().c_str());
  std::printf("%-24s %-26s %s\n", "words", "wall s", "CPU s");
  for (const Colouring& c : colourings) {
    std::vector<double> wall, cpu;
    for (int round = 0; round < 3; ++round) {
      std::vector<std::u16string> rows = {u"old", u"rows"};
      bench::TimeWallAndCpu(wall, cpu, [&] { AddInputWordsTo(rows, c.words, 20); });
    }
    std::printf("%-24s %-26s %s\n", c.name, bench::MedianRange(wall, "%.4f").c_str(),
                bench::MedianRange(cpu, "%.4f").c_str());
  }
  return 0;
}

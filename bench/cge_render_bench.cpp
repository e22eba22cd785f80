// The Cambridge grammar title on generated pages of about 8 KB in its
// markup (heads, panels, chapter titles, Char styles, Para classes,
// examples with sound buttons, boxes, tables, pictures), written as an
// installed title whose three archives keep CONTENT in zlib blocks:
//   - MakeIndex of each archive (content cache, page titles, keyword
//     harvest, the three index kinds), three rounds into fresh folders;
//   - every page shown through GetHTML (record read from the content cache,
//     headword, footer) and rendered by XMLToHTML, shown and in
//     index-marker mode, against TokenizeMarkup plus a plain copy of the
//     tokens into the page over the same pages;
//   - TitleToHeadWord on chapter pages of 1 MB in memory whose heading lies
//     in the first KB, against the same on the pages' first KB alone.
// Three rounds, interleaved; median and range of each, and of the ratios
// per round.
//   cge_render_bench [pages] [big pages]   (default 5000 and 1000)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "index/index_sink.h"
#include "readers/idm/cge/cge_dictionary.h"
#include "tests/fixtures/cge_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kPageBytes = 8000;

class PageWriter {
 public:
  explicit PageWriter(uint32_t seed) : rng_(seed) {}

  std::string Word() {
    static const char* const kWords[] = {
        "the", "noun", "phrase", "of", "a", "clause", "verb", "subject", "object", "to", "use", "we",
        "often", "&amp;", "in", "spoken", "English", "when", "you", "are", "talking", "about", "modal",
        "tense", "aspect", "with", "their", "meaning", "&#8216;so&#8217;", "which", "is", "very"};
    return kWords[rng_() % std::size(kWords)];
  }
  std::string Words(int most) {
    std::string s;
    for (int n = 1 + static_cast<int>(rng_() % static_cast<uint32_t>(most)); n > 0; --n) {
      if (!s.empty()) s += ' ';
      s += Word();
    }
    return s;
  }
  bool OneIn(uint32_t n) { return rng_() % n == 0; }
  std::string Char(const char* cls, const std::string& text) {
    return std::string("<Char class=\"") + cls + "\">" + text + "</Char>";
  }

  // A page of about `bytes` whose heading comes first.
  std::string Page(const std::string& title, size_t bytes) {
    std::string p = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n";
    if (OneIn(2)) {
      p += "<totoro_skolzia_ChapterTitle_comp><ChapterTitle class=\"_01_Chapter_Title\">" + title +
           "</ChapterTitle></totoro_skolzia_ChapterTitle_comp>\r\n";
    } else {
      p += "<totoro_skolzia_A_Head_comp><A_Head><A_HeadNumber>" + std::to_string(rng_() % 300) +
           "</A_HeadNumber><A_HeadText>" + title + "</A_HeadText></A_Head></totoro_skolzia_A_Head_comp>\r\n";
    }
    int section = 1;
    while (p.size() < bytes) {
      p += "<B_Head><B_HeadNumber>" + std::to_string(section++) + "</B_HeadNumber><B_HeadText>" + Words(4) +
           "</B_HeadText></B_Head>\r\n";
      p += "<Para class=\"_03_Main_Text\">" + Words(20) + " " + Char("_03_Main_Text_Bold", Word()) + " " +
           Words(12) + " " + Char("_03_Main_Text_Italic", Words(3)) + ".</Para>\r\n";
      for (int x = static_cast<int>(rng_() % 3); x >= 0; --x) {
        p += "<Para class=\"_05_Example_4mm_Indent2\">";
        if (OneIn(2)) p += "<button class=\"sound\" url=\"sound/s" + std::to_string(rng_() % 900) + ".mp3\"></button>";
        p += "<?SK W?>" + Words(10) + "<?SK /W?> " + Char("_05_Example_Text_Bold_Green", Word()) + "</Para>\r\n";
      }
      if (OneIn(3)) {
        p += "<StarboxInPanel><table><tr><A_PanelNumber>P" + std::to_string(rng_() % 40) +
             "</A_PanelNumber><A_PanelText>" + Words(3) + "</A_PanelText></tr></table>" +
             "<Para class=\"_04_Panel_Text_HangingIndent\">" + Words(15) + "<Special type=\"ForcedReturn\"/>" +
             Words(8) + "</Para></StarboxInPanel>\r\n";
      }
      if (OneIn(4)) {
        p += "<table class=\"grid\" width=\"90%\"><tr><th>" + Word() + "</th><th>" + Word() + "</th></tr><tr><td>" +
             Words(4) + "</td><td>" + Char("_06_Table_Bold", Word()) + "</td></tr></table>\r\n";
      }
      if (OneIn(4)) {
        p += "<Para class=\"_03_Main_Text_HangingIndent\"><span class=\"img_png\" "
             "src_=\"chrome://cge/skin/img/data/arrow.png\"/> <A-ZReferenceChapterNumber>" +
             std::to_string(rng_() % 600) + "</A-ZReferenceChapterNumber><A-ZReferenceChapterText> " + Words(3) +
             "</A-ZReferenceChapterText></Para>\r\n";
      }
    }
    return p + "</xml>";
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  const size_t bigCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  const std::string root = (fs::temp_directory_path() / ("cge_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root);

  // The pages: three in ten A-Zs, half chapters, the rest glossary.
  PageWriter writer(52);
  fixtures::CgePages pages;
  std::vector<std::string> all;
  size_t bytes = 0;
  for (size_t n = 0; n < count; ++n) {
    const std::string page = writer.Page("topic " + std::to_string(n), kPageBytes);
    bytes += page.size();
    (n % 10 < 3 ? pages.aToZ : n % 10 < 8 ? pages.chapters : pages.glossary).push_back(page);
    all.push_back(page);
  }
  // For profiling one loop: CGE_BENCH_PROFILE=shown|marker renders every
  // page twenty times and ends (baseline: the baseline's work instead;
  // none: only makes the pages; pages: see below).
  if (const char* only = std::getenv("CGE_BENCH_PROFILE"); only && std::string(only) != "pages") {
    CVRIDM_CGE dic(12, "CGE", root + "/data/chapter.skn", kCode, 1, "");
    dic.indexMarkerMode = std::string(only) == "marker";
    const bool baseline = std::string(only) == "baseline";
    std::vector<std::string> tokens;
    std::string html;
    const double cpuStart = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const int rounds = std::string(only) == "none" ? 0 : 20;  // "none": the pages' cost alone
    for (int round = 0; round < rounds; ++round) {
      for (const std::string& p : all) {
        html.clear();
        if (baseline) {
          tokens.clear();
          TokenizeMarkup(p, tokens, false);
          for (const std::string& t : tokens) html += t;
        } else {
          dic.XMLToHTML(p, html);
        }
      }
    }
    std::printf("%.3f s\n", bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
    fs::remove_all(root);
    return 0;
  }

  const fixtures::CgeTree tree = fixtures::WriteCgeTitle(root, pages, 64 * 1024);
  std::printf("%zu pages, %.1f MB of page markup (%.0f bytes each); load %s\n", count, bytes / 1048576.0,
              static_cast<double>(bytes) / static_cast<double>(count), bench::LoadAverage().c_str());

  // MakeIndex of each archive, three rounds into fresh folders.
  std::printf("MakeIndex, 3 rounds:\n");
  for (uint32_t type = 11; type <= 13; ++type) {
    std::vector<double> wall, cpu;
    bool built = true;
    for (int round = 0; round < 3; ++round) {
      const std::string work = root + "/work" + std::to_string(type) + "_" + std::to_string(round);
      const std::string index = root + "/index" + std::to_string(type) + "_" + std::to_string(round);
      fs::create_directories(work);
      fs::create_directories(index);
      CVRIDM_CGE dic(type, "CGE", tree.SourceOf(type), kCode, 1, work);
      // The index writes run helper threads: their CPU counts too.
      bench::TimeWallAndCpu(wall, cpu, [&] { built = MakeIndexNow(dic, index) && built; }, CLOCK_PROCESS_CPUTIME_ID);
    }
    const std::string what = "archive " + std::to_string(type) + " (" +
                             std::to_string(pages.OfType(type).size()) + " pages)" + (built ? "" : " FAILED");
    bench::ReportMedianRange(what.c_str(), wall);
  }

  // Rendering: the chapter archive's object reads every page from the
  // archive of its type; each page is shown once per round.
  std::vector<std::unique_ptr<CVRIDM_CGE>> dics;
  for (uint32_t type = 11; type <= 13; ++type) {
    dics.push_back(std::make_unique<CVRIDM_CGE>(type, "CGE", tree.SourceOf(type), kCode, 1,
                                                root + "/work" + std::to_string(type) + "_0"));
  }
  // CGE_BENCH_PROFILE=pages: every page through GetHTML five times, then ends.
  if (const char* only = std::getenv("CGE_BENCH_PROFILE"); only && std::string(only) == "pages") {
    std::string html, title;
    for (int round = 0; round < 5; ++round) {
      for (auto& dic : dics) {
        for (uint32_t n = 0; n < dic->GetItemCount(); ++n) {
          html.clear();
          dic->GetHTML(n, {}, false, 16, title, html);
        }
      }
    }
    fs::remove_all(root);
    return 0;
  }
  bench::Series shown{"GetHTML, shown", {}, {}}, marked{"GetHTML, index-marker mode", {}, {}},
      render{"XMLToHTML, shown", {}, {}}, renderMarked{"XMLToHTML, index-marker mode", {}, {}},
      baseline{"TokenizeMarkup + copy (baseline)", {}, {}};
  std::string html, title;
  std::vector<std::string> tokens;
  size_t outShown = 0, outBase = 0;
  auto everyPage = [&](bool marker) {
    for (auto& dic : dics) {
      dic->indexMarkerMode = marker;
      for (uint32_t n = 0; n < dic->GetItemCount(); ++n) {
        html.clear();
        dic->GetHTML(n, {}, false, 16, title, html);
        outShown += html.size();
      }
      dic->indexMarkerMode = false;
    }
  };
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(shown.wall, shown.cpu, [&] { everyPage(false); });
    bench::TimeWallAndCpu(marked.wall, marked.cpu, [&] { everyPage(true); });
    bench::TimeWallAndCpu(render.wall, render.cpu, [&] {
      for (const std::string& p : all) {
        html.clear();
        dics[1]->XMLToHTML(p, html);
      }
    });
    dics[1]->indexMarkerMode = true;
    bench::TimeWallAndCpu(renderMarked.wall, renderMarked.cpu, [&] {
      for (const std::string& p : all) {
        html.clear();
        dics[1]->XMLToHTML(p, html);
      }
    });
    dics[1]->indexMarkerMode = false;
    bench::TimeWallAndCpu(baseline.wall, baseline.cpu, [&] {
      for (const std::string& p : all) {
        html.clear();
        tokens.clear();
        TokenizeMarkup(p, tokens, false);
        for (const std::string& t : tokens) html += t;
        outBase += html.size();
      }
    });
  }
  std::printf("Pages, 3 rounds:\n");
  bench::ReportAgainst({&shown, &marked, &render, &renderMarked}, baseline);
  std::printf("(output per round: %zu bytes shown, %zu bytes baseline)\n", outShown / 6, outBase / 3);

  // Headwords of big chapter pages: the heading in the first KB of 1 MB.
  std::vector<std::string> big, small;
  PageWriter bigWriter(53);
  for (size_t n = 0; n < bigCount; ++n) {
    std::string page = bigWriter.Page("chapter " + std::to_string(n), 1024);
    small.push_back(page);
    while (page.size() < (size_t{1} << 20)) page += bigWriter.Page("more", 8000);
    big.push_back(std::move(page));
  }
  CVRIDM_CGE chapters(12, "CGE", tree.SourceOf(12), kCode, 1, "");
  bench::Series bigTitles{"TitleToHeadWord, 1 MB pages", {}, {}}, smallTitles{"TitleToHeadWord, 1 KB pages (baseline)", {}, {}};
  size_t titled = 0;
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(bigTitles.wall, bigTitles.cpu, [&] {
      for (const std::string& p : big) {
        std::string headword;
        chapters.TitleToHeadWord(p, headword);
        titled += !headword.empty();
      }
    });
    bench::TimeWallAndCpu(smallTitles.wall, smallTitles.cpu, [&] {
      for (const std::string& p : small) {
        std::string headword;
        chapters.TitleToHeadWord(p, headword);
        titled += !headword.empty();
      }
    });
  }
  std::printf("Titles of %zu pages, 3 rounds (%zu titled):\n", bigCount, titled);
  bench::ReportAgainst({&bigTitles}, smallTitles);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}

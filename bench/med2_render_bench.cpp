// The MED2 title on 20,000 generated entries of about 4 KB (80 MB of entry
// markup in MED2 tags: head with pronunciations and stars, sense bodies
// with numbers, definitions, examples, sub-senses and span classes,
// see-also runs, phrase blocks, run-ons, phrasal verbs), written as an
// installed title with CONTENT in zlib blocks:
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - rendering every entry with XMLToHTML, shown and in index-marker mode,
//     and through GetHTML (record read from the content cache, headword,
//     footer), against TokenizeMarkup plus a plain copy of the tokens into
//     the page over the same entries;
//   - one entry of n sense bodies and phrases against one of 4n (the time
//     should grow 4 times), and an entry rendered into a page already
//     holding 1 MB against one rendered into an empty page.
// Three rounds, interleaved; median and range of each, and of the ratios
// per round.
//   med2_render_bench [entries]   (default 20000)
// MED2_BENCH_PROFILE=shown|marker|pages runs only that loop, five times.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/idm_title_bench.h"
#include "common/markup.h"
#include "index/index_sink.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "tests/fixtures/med2_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;

class EntryWriter : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  std::string Sense(int number) {
    std::string s = "<SENSE><SENSE-BODY><SENSE-NUM>" + std::to_string(number) + "</SENSE-NUM>";
    if (OneIn(3)) s += "<STYLE-LEVEL>" + Word() + "</STYLE-LEVEL>";
    if (OneIn(4)) s += "<SENSE-ENTRY>" + Words(3) + "</SENSE-ENTRY>";
    s += "<DEFINITION>" + Words(12) + " <span class=\"BOLD\">" + Word() + "</span></DEFINITION>";
    s += "<EXAMPLES>";
    for (int x = static_cast<int>(Next() % 3); x >= 0; --x) {
      s += "<EXAMPLE>" + Words(10) + " <span class=\"EX\">" + Word() + "</span></EXAMPLE>";
    }
    s += "</EXAMPLES>";
    if (OneIn(3)) s += "<SUB-SENSE-BODY><DEFINITION>" + Words(8) + "</DEFINITION></SUB-SENSE-BODY>";
    if (OneIn(3)) s += "<SEEALSO>" + Word() + "</SEEALSO>";
    return s + "</SENSE-BODY></SENSE>";
  }
  std::string Phrase() {
    return "<PHRASE><PHRASE-FIRST-VARIANT><P-HEAD>" + Word() + " <MULTIWORD>" + Words(3) +
           "</MULTIWORD></P-HEAD></PHRASE-FIRST-VARIANT><SENSE-BODY><DEFINITION>" + Words(8) +
           "</DEFINITION></SENSE-BODY></PHRASE>";
  }

  std::string Entry(const std::string& head) {
    std::string e = "<HOMOGRAPH><HEAD><MAINENTRY>" + head + "</MAINENTRY> <STARS><STAR/><STAR/></STARS>"
                    "<PRONS><PRON path=\"pron/" + head + "_uk.mp3\" variety=\"UK\">ˈæp(ə)l</PRON>"
                    "<PRON path=\"pron/" + head + "_us.mp3\" variety=\"US\"/></PRONS>"
                    "<PART-OF-SPEECH>noun</PART-OF-SPEECH><SYNTAX-CODING>[countable]</SYNTAX-CODING></HEAD>";
    int sense = 1;
    while (e.size() < kEntryBytes - 700) {
      e += Sense(sense++);
      if (OneIn(5)) e += "<THES>" + Words(10) + "</THES>";
    }
    if (OneIn(2)) e += Phrase();
    e += "<RUNON><R-HEAD><ENTRY>" + head +
         "ness</ENTRY></R-HEAD> <PART-OF-SPEECH>noun</PART-OF-SPEECH></RUNON>";
    if (OneIn(3)) {
      e += "<PV-HOMOGRAPH><PV-HEAD><ENTRY>" + head + " " + Word() + "</ENTRY></PV-HEAD><GRAMMAR-TEXT>" +
           Words(3) + "</GRAMMAR-TEXT><SENSE-BODY><DEFINITION>" + Words(6) + "</DEFINITION></SENSE-BODY>"
           "</PV-HOMOGRAPH>";
    }
    while (e.size() < kEntryBytes) e += "<USAGE-NOTE><ITAL>" + Words(10) + "</ITAL></USAGE-NOTE>";
    return e + "</HOMOGRAPH>";
  }

  // n sense bodies and n phrases.
  std::string LongEntry(int n) {
    std::string e = "<HEAD><MAINENTRY>long</MAINENTRY></HEAD>";
    for (int i = 1; i <= n; ++i) e += Sense(i) + Phrase();
    return e;
  }
};



}  // namespace

int main(int argc, char** argv) {
  if (const int child = idm_bench::MakeIndexChild<CVRIDM_MED2>(argc, argv, 8, "MED2", kCode); child >= 0) {
    return child;
  }
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const std::string root =
      (fs::temp_directory_path() / ("med2_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");

  EntryWriter writer(31);
  std::vector<std::string> entries;
  size_t bytes = 0;
  for (size_t n = 0; n < count; ++n) {
    entries.push_back(writer.Entry("word" + std::to_string(n)));
    bytes += entries.back().size();
  }
  const fixtures::Med2Tree tree = fixtures::WriteMed2Title(root, entries, 64 * 1024);
  std::printf("%zu entries, %.1f MB of entry markup (%.0f bytes each)\n", count, bytes / 1048576.0,
              static_cast<double>(bytes) / static_cast<double>(count));

  const bool indexed = idm_bench::RunMakeIndex(tree.source, root);
  CVRIDM_MED2 dic(8, "MED2", tree.source, kCode, 1, root + "/work");

  // For profiling one loop: MED2_BENCH_PROFILE=shown|marker|pages.
  if (const char* only = std::getenv("MED2_BENCH_PROFILE")) {
    dic.indexMarkerMode = std::string(only) == "marker";
    const bool wholePages = std::string(only) == "pages";
    std::string html, title;
    for (int round = 0; round < 5; ++round) {
      for (uint32_t k = 0; k < count; ++k) {
        html.clear();
        if (wholePages) dic.GetHTML(k, {}, false, 16, title, html);
        else dic.XMLToHTML(entries[k], html);
      }
    }
    fs::remove_all(root);
    return 0;
  }

  const int n = 400;
  const std::string small = writer.LongEntry(n), large = writer.LongEntry(4 * n);
  const int scaleRepeats = 40;
  const std::string megabyte(1 << 20, 'x');

  bench::Series shown{"XMLToHTML, shown", {}, {}}, marked{"XMLToHTML, index-marker mode", {}, {}},
      pages{"GetHTML (page read, headword, footer)", {}, {}},
      baseline{"TokenizeMarkup + copy (baseline)", {}, {}},
      nBodies{"entry of n bodies and phrases, 40 times", {}, {}},
      fourN{"entry of 4n bodies and phrases, 40 times", {}, {}},
      empty{"entries into an empty page", {}, {}}, afterMb{"entries after 1 MB in the page", {}, {}};
  size_t outShown = 0, outBase = 0;
  std::string html, title;
  std::vector<std::string> tokens;
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(shown.wall, shown.cpu, [&] {
      for (const std::string& e : entries) {
        html.clear();
        dic.XMLToHTML(e, html);
        outShown += html.size();
      }
    });
    dic.indexMarkerMode = true;
    bench::TimeWallAndCpu(marked.wall, marked.cpu, [&] {
      for (const std::string& e : entries) {
        html.clear();
        dic.XMLToHTML(e, html);
      }
    });
    dic.indexMarkerMode = false;
    bench::TimeWallAndCpu(pages.wall, pages.cpu, [&] {
      for (uint32_t k = 0; k < count; ++k) {
        html.clear();
        dic.GetHTML(k, {}, false, 16, title, html);
      }
    });
    bench::TimeWallAndCpu(baseline.wall, baseline.cpu, [&] {
      for (const std::string& e : entries) {
        html.clear();
        tokens.clear();
        TokenizeMarkup(e, tokens, false);
        for (const std::string& t : tokens) html += t;
        outBase += html.size();
      }
    });
    bench::TimeWallAndCpu(nBodies.wall, nBodies.cpu, [&] {
      for (int r = 0; r < scaleRepeats; ++r) {
        html.clear();
        dic.XMLToHTML(small, html);
      }
    });
    bench::TimeWallAndCpu(fourN.wall, fourN.cpu, [&] {
      for (int r = 0; r < scaleRepeats; ++r) {
        html.clear();
        dic.XMLToHTML(large, html);
      }
    });
    bench::TimeWallAndCpu(empty.wall, empty.cpu, [&] {
      for (size_t k = 0; k < count; k += 4) {
        html.clear();
        dic.XMLToHTML(entries[k], html);
      }
    });
    bench::TimeWallAndCpu(afterMb.wall, afterMb.cpu, [&] {
      for (size_t k = 0; k < count; k += 4) {
        html.assign(megabyte);
        dic.XMLToHTML(entries[k], html);
      }
    });
  }
  // The 1 MB copy itself, timed alone, is taken off the page case.
  std::vector<double> copyWall, copyCpu;
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(copyWall, copyCpu, [&] {
      for (size_t k = 0; k < count; k += 4) html.assign(megabyte);
    });
  }
  for (size_t i = 0; i < afterMb.wall.size(); ++i) {
    afterMb.wall[i] -= copyWall[i];
    afterMb.cpu[i] -= copyCpu[i];
  }
  for (const bool cpu : {false, true}) {
    std::printf("3 rounds, %s:\n", cpu ? "thread CPU time" : "wall time");
    for (const bench::Series* s : {&shown, &marked, &pages, &baseline, &nBodies, &fourN, &empty, &afterMb}) {
      bench::ReportMedianRange(s->name, cpu ? s->cpu : s->wall);
    }
    bench::ReportRatio("ratio shown / baseline", shown, baseline, cpu);
    bench::ReportRatio("ratio index-marker / baseline", marked, baseline, cpu);
    bench::ReportRatio("ratio GetHTML / baseline", pages, baseline, cpu);
    bench::ReportRatio("ratio 4n entry / n entry (4 is linear)", fourN, nBodies, cpu);
    bench::ReportRatio("ratio after 1 MB / empty page", afterMb, empty, cpu);
  }
  std::printf("(output per round: %zu bytes shown, %zu bytes baseline; entries of %zu and %zu bytes)\n",
              outShown / 3, outBase / 3, small.size(), large.size());
  std::error_code ec;
  fs::remove_all(root, ec);
  return indexed ? 0 : 1;
}

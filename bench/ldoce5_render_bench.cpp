// The LDOCE5 title on generated data: side archives of 40,000 word families
// and 30,000 etymologies (about 12 MB), and 20,000 entries of about 4 KB
// (80 MB of entry XML in LDOCE5 markup: heads with sounds, numbered senses,
// definitions, examples, keywords, boxes, derived words, a picture, a word
// family and an etymology each), written as an installed title with its
// values in zlib blocks:
//   - the id indexes of the two side archives, built, against one
//     std::string::find pass over both contents (the search the entry
//     renderer would otherwise make per entry); 100,000 lookups against the
//     same pass;
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - rendering every entry with XMLToHTML, shown and in index-marker mode,
//     and through GetHTML (record read from the content cache, headword,
//     footer), against TokenizeMarkup plus a plain copy of the tokens into
//     the page over the same entries.
// Three rounds of each, interleaved; median and range of each figure and of
// the ratios per round.
//   ldoce5_render_bench [entries]   (default 20000; 0: the side archives only)
#include <unistd.h>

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
#include "readers/idm/idm_archive.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "tests/fixtures/ldoce5_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;
constexpr size_t kFamilies = 40000;
constexpr size_t kEtymologies = 30000;
constexpr size_t kLookups = 100000;

class Writer : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;
  uint32_t Below(uint32_t n) { return Next() % n; }

  std::string Family(size_t n) {
    std::string f = "<wf id=\"wf_" + std::to_string(n) + "\">";
    for (const char* pos : {"noun", "verb", "adjective"}) {
      f += "<group><pos>" + std::string(pos) + "</pos>";
      for (int w = 1 + static_cast<int>(Below(2)); w > 0; --w) f += " <w>" + Word() + Word() + "</w>";
      f += "</group>";
    }
    return f + "</wf>";
  }
  std::string Etymology(size_t n) {
    return "<Entry id=\"et_" + std::to_string(n) + "\"><HEAD><HWD>word" + std::to_string(n) +
           "</HWD></HEAD><SENSE><span class=\"lead\">Origin:</span> <LANG>Old English</LANG> "
           "<ORIGIN>" + Word() + "</ORIGIN> <CENTURY>1000-1100</CENTURY> " + Words(6) +
           "</SENSE></Entry>";
  }

  std::string Entry(const std::string& head, size_t n) {
    std::string e = "<Entry id=\"" + head + "\"><Head><HWD><BASE>" + head + "</BASE> <INFLX>" + head +
                    "s</INFLX></HWD><HYPHENATION>" + head + "</HYPHENATION> <PronCodes><PRON>" + head +
                    "</PRON></PronCodes><Audio resource=\"GB_HWD_PRON\" topic=\"gb_hwd_pron/" + head +
                    ".mp3\"/><Audio resource=\"US_HWD_PRON\" topic=\"us_hwd_pron/" + head +
                    ".mp3\"/> <FREQ>S2</FREQ> <POS>noun</POS> <GRAM>[countable]</GRAM></Head>";
    int sense = 1;
    while (e.size() < kEntryBytes - 900) {
      e += "<Sense><span class=\"sensenum\">" + std::to_string(sense++) + "</span> <SIGNPOST>" + Word() +
           "</SIGNPOST> <REGISTERLAB>" + Word() + "</REGISTERLAB> <DEF>" + Words(14) + " <NonDV>" + Word() +
           "</NonDV></DEF>";
      for (int x = static_cast<int>(Below(3)); x >= 0; --x) {
        e += "<EXAMPLE>" + Words(10) + "<Audio resource=\"EXA_PRON\" topic=\"exa_pron/p" +
             std::to_string(Below(9999)) + ".mp3\"/></EXAMPLE>";
      }
      if (OneIn(3)) e += "<GramExa><PROPFORM>" + Words(3) + "</PROPFORM><EXAMPLE>" + Words(8) + "</EXAMPLE></GramExa>";
      if (OneIn(3)) e += "<ColloExa><COLLO>" + Words(3) + "</COLLO><EXAMPLE>" + Words(8) + "</EXAMPLE></ColloExa>";
      if (OneIn(4)) e += "<LEXUNIT>" + Words(3) + "</LEXUNIT>";
      if (OneIn(4)) {
        e += "<Crossref><Ref><REFHWD>" + Word() + "<span>" + Word() + "</span></REFHWD></Ref></Crossref>";
      }
      if (OneIn(5)) {
        e += "<Subsense><span class=\"sensenum\">a</span> <DEF>" + Words(8) + "</DEF></Subsense>";
      }
      e += "</Sense>";
    }
    if (OneIn(3)) {
      e += "<ThesBox><span class=\"heading\">Thesaurus</span><SECHEADING>" + Word() +
           "</SECHEADING><EXPR>" + Word() + "</EXPR> <THESEXA>" + Words(6) + "</THESEXA><THESEXA>" + Words(6) +
           "</THESEXA></ThesBox>";
    }
    e += "<Inflections>(<PLURALFORM><span class=\"italic\">plural</span> " + head + "s</PLURALFORM>)</Inflections>";
    e += "<RunOn><DERIV><BASE>" + head + "ness</BASE></DERIV> <POS>noun</POS></RunOn>";
    if (OneIn(4)) e += "<ILLUSTRATION thumb=\"picture/" + head + ".jpg\"/>";
    while (e.size() < kEntryBytes - 200) e += "<EXAMPLE>" + Words(10) + "</EXAMPLE>";
    e += "<Refs><Ref resource=\"word_families\" topic=\"word_families/wf_" + std::to_string(Below(kFamilies)) +
         "\"/><Ref resource=\"etymologies\" topic=\"etymologies/et_" + std::to_string(n % kEtymologies) +
         "\"/></Refs>";
    return e + "</Entry>";
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (const int child = idm_bench::MakeIndexChild<CVRIDM_LDOCE5>(argc, argv, 4, "LDOCE5", kCode); child >= 0) {
    return child;
  }
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const std::string root = (fs::temp_directory_path() / ("ldoce5_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");
  std::printf("load average: %s\n", bench::LoadAverage().c_str());

  Writer writer(48);
  fixtures::Ldoce5Plan plan{.blockSize = 64 * 1024};
  size_t sideBytes = 0;
  for (size_t n = 0; n < kFamilies; ++n) {
    plan.wordFamilies.push_back(writer.Family(n));
    sideBytes += plan.wordFamilies.back().size();
  }
  for (size_t n = 0; n < kEtymologies; ++n) {
    plan.etymologies.push_back(writer.Etymology(n));
    sideBytes += plan.etymologies.back().size();
  }
  size_t bytes = 0;
  for (size_t n = 0; n < std::max<size_t>(count, 1); ++n) {
    const std::string head = "word" + std::to_string(n);
    plan.records.push_back({"<hwd>" + head + "</hwd>", head, writer.Entry(head, n)});
    bytes += plan.records.back().content.size();
  }
  const fixtures::Ldoce5Tree tree = fixtures::WriteLdoce5Title(root, plan);
  std::printf("%zu word families and %zu etymologies, %.1f MB; %zu entries, %.1f MB of entry XML\n",
              kFamilies, kEtymologies, sideBytes / 1048576.0, count, bytes / 1048576.0);

  // ---- The id indexes of the side archives ----
  std::string families, etymologies;
  LoadArchiveContent(tree.dataFolder + "/word_families.skn/files.skn", families);
  LoadArchiveContent(tree.dataFolder + "/etymologies.skn/files.skn", etymologies);
  std::vector<std::string> ids;
  for (size_t n = 0; n < kLookups; ++n) {
    ids.push_back(n % 2 ? "et_" + std::to_string(writer.Below(kEtymologies + 100))
                        : "wf_" + std::to_string(writer.Below(kFamilies + 100)));
  }
  bench::Series build{"id indexes of both archives, built", {}, {}};
  bench::Series lookups{"100,000 lookups", {}, {}};
  bench::Series findPass{"one find pass over both (baseline)", {}, {}};
  size_t found = 0, findSink = 0;
  for (int round = 0; round < 3; ++round) {
    IdBlockIndex familyIndex, etymologyIndex;
    bench::TimeWallAndCpu(build.wall, build.cpu, [&] {
      familyIndex.Build(families, "<wf id=\"", "</wf>");
      etymologyIndex.Build(etymologies, "<Entry id=\"", "</Entry>");
    });
    bench::TimeWallAndCpu(lookups.wall, lookups.cpu, [&] {
      for (const std::string& id : ids) {
        found += (id[0] == 'w' ? familyIndex : etymologyIndex).Find(id).has_value();
      }
    });
    // What one entry's lookup costs without an index: the search text of
    // an id that is not there, through each whole content.
    bench::TimeWallAndCpu(findPass.wall, findPass.cpu, [&] {
      findSink += families.find("<wf id=\"wf_none\"") + etymologies.find("<Entry id=\"et_none\"");
    });
  }
  std::printf("Side archives (%zu of %zu lookups found a block, %zu):\n", found / 3, kLookups, findSink % 2);
  bench::ReportAgainst({&build, &lookups}, findPass);
  if (count == 0) {
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
  }

  // ---- The index run of the title ----
  const bool indexed = idm_bench::RunMakeIndex(tree.source, root);

  // ---- Rendering ----
  CVRIDM_LDOCE5 dic(4, "LDOCE5", tree.source, kCode, 1, root + "/work");
  std::string html, title;
  {
    // The first entry reads both side archives.
    const auto start = bench::Clock::now();
    dic.XMLToHTML(plan.records[0].content, html);
    std::printf("First entry, side archives read and indexed: %.3f s\n", bench::Seconds(start));
  }
  // For profiling one loop: LDOCE5_BENCH_PROFILE=shown|marker|pages.
  if (const char* only = std::getenv("LDOCE5_BENCH_PROFILE")) {
    dic.indexMarkerMode = std::string(only) == "marker";
    const bool wholePages = std::string(only) == "pages";
    for (int round = 0; round < 5; ++round) {
      for (uint32_t n = 0; n < count; ++n) {
        html.clear();
        if (wholePages) dic.GetHTML(n, {}, false, 16, title, html);
        else dic.XMLToHTML(plan.records[n].content, html);
      }
    }
    fs::remove_all(root);
    return 0;
  }
  std::vector<std::string> contents;
  for (const auto& r : plan.records) contents.push_back(r.content);
  idm_bench::RenderRounds(dic, contents);
  std::error_code ec;
  fs::remove_all(root, ec);
  return indexed ? 0 : 1;
}

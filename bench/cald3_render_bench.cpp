// The CALD3 title on 20,000 generated entries of about 4 KB (80 MB of entry
// XML in CALD3 markup: heads with pronunciations, two includes, part-of-
// speech and guide-word blocks, senses, examples, extra examples, idioms,
// phrase records, a picture table, collocation and usage panels, derived
// words), written as an installed title with CONTENT in zlib blocks, its
// include archive of 5,000 snippets beside it:
//   - opening the title, and whether that read an include file;
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - rendering every entry with XMLToHTML, shown and in index-marker mode,
//     and through GetHTML, against TokenizeMarkup plus a plain copy of the
//     tokens into the page over the same entries;
//   - 10,000 snippet lookups (entries of one include each) in an include
//     archive of 50,000 names against the same in one of 500.
// Three rounds, interleaved; median and range of each, and of the ratios
// per round.
//   cald3_render_bench [entries]   (default 20000)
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
#include "readers/idm/cald3/cald3_dictionary.h"
#include "tests/fixtures/cald3_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;
constexpr size_t kSnippets = 5000;
constexpr size_t kLookups = 10000;

class EntryWriter : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;
  uint32_t Below(uint32_t n) { return Next() % n; }

  std::string Entry(const std::string& head) {
    std::string e = "<entry><head><hw>" + head + "</hw> <prons><pron reg=\"UK\">/" + head +
                    "/</pron><ussymbol/><pron reg=\"US\">/" + head + "/</pron></prons>"
                    "<include path=\"include/s" + std::to_string(Below(kSnippets)) + ".xml\"/></head>\n";
    e += "<posblock><posblock_h><pos>noun</pos> <grams><gram>C</gram></grams> <infgrp><inf>" + head +
         "s</inf></infgrp></posblock_h><posblock_b>";
    int sense = 1;
    while (e.size() < kEntryBytes - 1400) {
      e += "<gwblock><gwblock_h/><gwblock_b>";
      for (int s = 0; s < 2; ++s) {
        e += "<sense><senseno>" + std::to_string(sense++) + "</senseno><sense_b><def>" + Words(14) +
             "</def></sense_b><sense_t>";
        for (int x = static_cast<int>(Below(3)); x >= 0; --x) {
          e += "<examp><eg>" + Words(10) + " <b>" + Word() + "</b></eg></examp>";
        }
        e += "</sense_t></sense>\n";
      }
      if (OneIn(2)) {
        e += "<extraexamps><extraexamp>" + Words(8) + "</extraexamp><extraexamp>" + Words(8) +
             "</extraexamp></extraexamps>";
      }
      e += "</gwblock_b></gwblock>";
      if (OneIn(3)) {
        e += "<idiom><idiom_h><phrase>" + Words(4) + "</phrase></idiom_h><idiom_b><sense><sense_b>"
             "<def>" + Words(8) + "</def></sense_b></sense></idiom_b></idiom>";
      }
      if (OneIn(4)) {
        e += "<phraserec><phraserec_h><phrase><senseno>" + std::to_string(sense++) + "</senseno>" +
             head + " " + Word() + "</phrase></phraserec_h><phraserec_b><sense><sense_t>" + Words(6) +
             "</sense_t></sense></phraserec_b></phraserec>";
      }
    }
    e += "</posblock_b></posblock>";
    e += "<include path=\"include/s" + std::to_string(Below(kSnippets)) + ".xml\"/>";
    e += "<table class=\"picture_table\"><tr><td><sk_img type=\"thumb\" src=\"pict/" + head +
         ".jpg\"/></td><td>" + Word() + "</td></tr></table>";
    e += "<!--!!!Collocation panel!--><collpan><cp-title>Collocations</cp-title><cp-head>verb + " +
         head + "</cp-head><category>Types<cg><c>" + Word() + "</c><c>" + Word() + "</c></cg><eg>" +
         Words(6) + "</eg></category></collpan>";
    if (OneIn(2)) e += "<upan>" + Words(20) + "</upan>";
    e += "<runon><runon_h><w>" + head + "ness</w> <pos>noun</pos></runon_h></runon>";
    while (e.size() < kEntryBytes) e += "<xref><xtext>see</xtext> <x>" + Word() + "</x></xref> ";
    return e + "</entry>";
  }

  std::string Snippet(size_t n) {
    return "<include><hw>s" + std::to_string(n) + "</hw><prons><pron reg=\"UK\">x</pron></prons>"
           "<spoken-prons><spoken-pron file=\"snd/s" + std::to_string(n) + "_uk.mp3\">"
           "<img src=\"snd/uk_speak.png\"/></spoken-pron><spoken-pron file=\"snd/s" +
           std::to_string(n) + "_us.mp3\"><img src=\"snd/us_speak.png\"/></spoken-pron></spoken-prons>"
           "<gw>" + Word() + "</gw> " + Words(12) + "</include>";
  }
};

// An installed title whose include archive holds `names` snippets (and one
// entry).
std::string WriteLookupTitle(const std::string& root, size_t names, EntryWriter& writer) {
  fixtures::Cald3Plan plan{.records = {{"x", "<entry>x</entry>"}}, .blockSize = 64 * 1024};
  for (size_t n = 0; n < names; ++n) plan.snippets.push_back({"s" + std::to_string(n) + ".xml", writer.Snippet(n)});
  return fixtures::WriteCald3Title(root, plan).source;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int child = idm_bench::MakeIndexChild<CVRIDM_CALD3>(argc, argv, 7, "CALD3", kCode); child >= 0) {
    return child;
  }
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const std::string root = (fs::temp_directory_path() / ("cald3_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");

  EntryWriter writer(31);
  fixtures::Cald3Plan plan{.blockSize = 64 * 1024};
  size_t bytes = 0;
  for (size_t n = 0; n < count; ++n) {
    const std::string head = "word" + std::to_string(n);
    plan.records.push_back({head, writer.Entry(head)});
    bytes += plan.records.back().content.size();
  }
  for (size_t n = 0; n < kSnippets; ++n) plan.snippets.push_back({"s" + std::to_string(n) + ".xml", writer.Snippet(n)});
  const fixtures::Cald3Tree tree = fixtures::WriteCald3Title(root + "/main", plan);
  std::printf("%zu entries, %.1f MB of entry XML (%.0f bytes each), %zu snippets\n", count,
              bytes / 1048576.0, static_cast<double>(bytes) / static_cast<double>(count), kSnippets);

  // Opening: the include archive is read on the first include only.
  const auto openStart = bench::Clock::now();
  CVRIDM_CALD3 dic(7, "CALD3", tree.source, kCode, 1, root + "/work");
  const double openSeconds = bench::Seconds(openStart);
  std::printf("Opening: %.4f s; include archive read: %s\n", openSeconds,
              dic.includeArchiveLoaded() || !dic.valueFileCache.empty() ? "YES" : "no");

  // The manager's index run of the title, in a process of its own (this one
  // holds the generated entries): its time and its peak resident memory.
  const bool indexed = idm_bench::RunMakeIndex(tree.source, root);

  // For profiling one loop: CALD3_BENCH_PROFILE=shown|marker.
  if (const char* only = std::getenv("CALD3_BENCH_PROFILE")) {
    dic.indexMarkerMode = std::string(only) == "marker";
    std::string html;
    for (int round = 0; round < 20; ++round) {
      for (const auto& r : plan.records) {
        html.clear();
        dic.XMLToHTML(r.content, html);
      }
    }
    fs::remove_all(root);
    return 0;
  }
  std::vector<std::string> contents;
  for (const auto& r : plan.records) contents.push_back(r.content);
  idm_bench::RenderRounds(dic, contents, true);
  plan.records.clear();

  // Snippet lookups: the same 10,000 lookups (names spread over the archive)
  // in an archive of 50,000 names and in one of 500.
  CVRIDM_CALD3 large(7, "CALD3", WriteLookupTitle(root + "/large", 50000, writer), kCode, 1, "");
  CVRIDM_CALD3 small(7, "CALD3", WriteLookupTitle(root + "/small", 500, writer), kCode, 1, "");
  bench::Series inLarge{"10,000 lookups, 50,000 names", {}, {}}, inSmall{"10,000 lookups, 500 names", {}, {}};
  size_t found = 0;
  auto lookups = [&](CVRIDM_CALD3& t, size_t names) {
    // Each an entry of one include, as the renderer meets it.
    std::string page;
    for (size_t i = 0; i < kLookups; ++i) {
      page.clear();
      t.XMLToHTML("<include path=\"s" + std::to_string((i * 7919) % names) + ".xml\"/>", page);
      if (!page.empty()) ++found;
    }
  };
  lookups(large, 50000);  // the first include loads the archive
  lookups(small, 500);
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(inLarge.wall, inLarge.cpu, [&] { lookups(large, 50000); });
    bench::TimeWallAndCpu(inSmall.wall, inSmall.cpu, [&] { lookups(small, 500); });
  }
  std::printf("Snippet lookups and expansion, 3 rounds (%zu found of %zu):\n", found, 8 * kLookups);
  bench::ReportAgainst({&inLarge}, inSmall);
  std::error_code ec;
  fs::remove_all(root, ec);
  return indexed ? 0 : 1;
}

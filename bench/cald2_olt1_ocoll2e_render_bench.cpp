// The CALD2, OLT1 and OCOLL2E titles, each on 20,000 generated entries of
// about 4 KB in its own markup (CALD2: head with pronunciations, senses as
// definition lists with examples, panels, run-ons with derived words,
// idioms, spans; OLT1: entry documents with inflections, keyword groups,
// examples, references, synonyms, patterns, tables and sounds; OCOLL2E:
// collocation lists by title, phrasal verbs, keywords, inflections, usage
// lists), written as an installed title with its entries in zlib blocks:
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - rendering every entry with XMLToHTML, shown and in index-marker mode,
//     and through GetHTML (record read from the content cache, headword,
//     footer), against TokenizeMarkup plus a plain copy of the tokens into
//     the page over the same entries;
//   - one entry of n senses (CALD2: lists closed by the balance of what
//     the call wrote) against one of 4n: the time should grow 4 times.
// Three rounds, interleaved; median and range of each, and of the ratios
// per round.
//   cald2_olt1_ocoll2e_render_bench cald2|olt1|ocoll2e [entries]   (default 20000)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "index/index_sink.h"
#include "readers/idm/cald2/cald2_dictionary.h"
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "tests/fixtures/cald2_title.h"
#include "tests/fixtures/ocoll2e_title.h"
#include "tests/fixtures/olt1_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;

class Cald2Writer : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  std::string Sense(int number) {
    std::string s = "<p:hwsense><p:gw>" + Word() + "</p:gw> <span class=\"numsense\">" +
                    std::to_string(number) + "</span> <p:def>" + Words(12);
    if (OneIn(3)) s += " <p:lab>informal</p:lab>";
    s += "</p:def>";
    for (int x = static_cast<int>(Next() % 3); x >= 0; --x) {
      s += "<p:examp>" + Words(10) + " <p:b>" + Word() + "</p:b></p:examp>";
    }
    if (OneIn(4)) s += "<p:ExtraExamples><p:eg>" + Words(10) + "</p:eg></p:ExtraExamples>";
    if (OneIn(5)) s += "<p:unote>" + Words(8) + " <span class=\"superscript\">2</span></p:unote>";
    return s + "</p:hwsense>";
  }
  std::string RunOn(const std::string& head) {
    return "<div class=\"runon\"><p:sense><p:sensehead><ro>" + head +
           "ness</ro></p:sensehead><p:def>" + Words(8) + "</p:def></p:sense></div>";
  }
  std::string Idiom() {
    return "<p:idsense><p:idiom>" + Words(3) + "</p:idiom> <p:def>" + Words(8) +
           "</p:def><p:examp><p:eg>" + Words(6) + "</p:eg></p:examp></p:idsense>";
  }

  fixtures::IdmTitledEntry Entry(const std::string& head) {
    std::string e = "<p:CALD2><p:head><p:w status=\"HW\" sortkey=\"" + head + " 1\">" + head +
                    "</p:w> <p:posgram><p:pos>noun</p:pos> <p:gram>[C]</p:gram></p:posgram> <p:pron>"
                    "<span class=\"pronuk\" path=\"pronuk/" + head + "_uk.mp3\"/>/ˈæp.əl/ "
                    "<span class=\"pronus\" path=\"pronus/" + head + "_us.mp3\"/></p:pron> "
                    "<p:infgrp><p:inf>" + head + "s</p:inf></p:infgrp></p:head>";
    int sense = 1;
    while (e.size() < kEntryBytes - 600) e += Sense(sense++);
    e += RunOn(head);
    while (e.size() < kEntryBytes) e += Idiom();
    return {head, e + "</p:CALD2>"};
  }
  // n senses, every other one a run-on sense.
  std::string LongEntry(int n) {
    std::string e = "<p:CALD2><p:head><p:w status=\"HW\">long</p:w></p:head>";
    for (int i = 1; i <= n; ++i) e += i % 2 ? Sense(i) : RunOn("long");
    return e + "</p:CALD2>";
  }
};

constexpr char kOlt1Head[] = "<?xml version=\"1.0\"?><html><head><title>t</title></head><body>";
constexpr char kOlt1Tail[] = "</body></html>";

class Olt1Writer : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  std::string Group() {
    std::string s = "<sh-g id=\"g\"><sh>" + Word() + "</sh> <d>" + Words(12) + "</d>";
    for (int x = static_cast<int>(Next() % 3); x >= 0; --x) {
      s += "<x>" + Words(6) + " <cl_in_x>" + Word() + "</cl_in_x> " + Words(4) + "</x>";
    }
    if (OneIn(2)) s += "<xr-g id=\"x\">see <xr>" + Word() + "</xr></xr-g>";
    s += "</sh-g><syn-g id=\"s\"><syn id=\"1\">" + Word() + "</syn>, <v>" + Word() + "</v></syn-g>";
    if (OneIn(3)) s += "<pat-g id=\"p\"><z_pat>" + Words(4) + "</z_pat></pat-g>";
    if (OneIn(6)) {
      s += "<table class=\"t\"><tr><td class=\"d\">" + Word() + "</td><td>" + Words(3) +
           "</td></tr></table>";
    }
    return s;
  }

  fixtures::IdmTitledEntry Entry(const std::string& head) {
    std::string e = std::string(kOlt1Head) + "<entry id=\"" + head + "\"><h>" + head +
                    "</h><hm>1</hm> <pos id=\"p\"/><z_p>verb</z_p> "
                    "<sk_img src=\"img/info_sym_808080.gif\"/> a<sk_img src=\"img/blue_pstress.gif\"/>b"
                    "<sk_img src=\"img/speaker.gif\" file=\"sound/" + head + ".mp3\"/>"
                    "<infl id=\"i\"><inflection>" + head + "s</inflection>, <inflection>" + head +
                    "ed</inflection></infl>";
    while (e.size() < kEntryBytes) e += Group();
    return {"<h>" + head + "</h>", e + "</entry>" + kOlt1Tail};
  }
  std::string LongEntry(int n) {
    std::string e = std::string(kOlt1Head) + "<entry id=\"l\"><h>long</h>";
    for (int i = 0; i < n; ++i) e += Group();
    return e + "</entry>" + kOlt1Tail;
  }
};

class Ocoll2eWriter : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  std::string List() {
    std::string s = "<z_title>ADJ.</z_title><sl-g>";
    for (int g = static_cast<int>(Next() % 3); g >= 0; --g) {
      s += "<sb-g><v>" + Word() + "</v>, <v>" + Words(2) + "</v>&#xA0;<x>" + Words(8) + "</x></sb-g>";
    }
    s += "</sl-g>";
    if (OneIn(4)) s += "<un><zp_un_cl/>" + Words(6) + "<zp_un_x/></un>";
    if (OneIn(5)) s += "<img src=\"arrow.png\"/> <xr ref=\"x\">" + Word() + "</xr>";
    return s;
  }

  fixtures::IdmTitledEntry Entry(const std::string& head) {
    std::string e = "<?xml version=\"1.0\"?><entry id=\"" + head + "\"><h id=\"h\">" + head +
                    "</h> <hm>1</hm> verb";
    while (e.size() < kEntryBytes - 300) e += List();
    e += "<pv><z_pvsym>PHR V</z_pvsym><xh>" + head + " " + Word() + "</xh> to sth</pv>"
         "<infl><inflection>" + head + "s</inflection>, <inflection>" + head + "ed</inflection></infl>";
    while (e.size() < kEntryBytes) e += List();
    return {head, e + "</entry>"};
  }
  std::string LongEntry(int n) {
    std::string e = "<entry id=\"l\"><h id=\"h\">long</h>";
    for (int i = 0; i < n; ++i) e += List();
    return e + "</entry>";
  }
};

// One title of the three: its entries, its installation and its object.
struct Title {
  std::vector<fixtures::IdmTitledEntry> entries;
  std::string small, large;  // entries of n and 4n senses
  std::string source;
  uint32_t type = 0;  // the title's IDM type
};

template <class Writer>
void Generate(Writer& writer, size_t count, int n, Title& t) {
  for (size_t k = 0; k < count; ++k) t.entries.push_back(writer.Entry("word" + std::to_string(k)));
  t.small = writer.LongEntry(n);
  t.large = writer.LongEntry(4 * n);
}

// The title's entries and installation below root; false for an unknown name.
bool MakeTitle(const std::string& name, size_t count, const std::string& root, Title& t) {
  constexpr size_t kBlock = 64 * 1024;
  if (name == "cald2") {
    Cald2Writer writer(37);
    Generate(writer, count, 200, t);
    t.source = fixtures::WriteCald2Title(root, t.entries, kBlock).source;
    t.type = 6;
  } else if (name == "olt1") {
    Olt1Writer writer(41);
    Generate(writer, count, 200, t);
    t.source = fixtures::WriteOlt1Title(root, t.entries, kBlock).source;
    t.type = 1;
  } else if (name == "ocoll2e") {
    Ocoll2eWriter writer(43);
    Generate(writer, count, 200, t);
    t.source = fixtures::WriteOcoll2eTitle(root, t.entries, kBlock).source;
    t.type = 2;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<CVRIDM> MakeByType(uint32_t type, const std::string& source, const std::string& work) {
  switch (type) {
    case 6: return std::make_unique<CVRIDM_CALD2>(6, "CALD2", source, kCode, 1, work);
    case 1: return std::make_unique<CVRIDM_OLT1>(1, "OLT1", source, kCode, 1, work);
    case 2: return std::make_unique<CVRIDM_OCOLL2E>(2, "OCOLL2E", source, kCode, 1, work);
    default: return nullptr;
  }
}

// A shell word: single-quoted, its own quotes escaped (OLT1's folder is
// "Oxford Learner's Thesaurus").
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}


}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--make-index") {
    const std::unique_ptr<CVRIDM> dic =
        MakeByType(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)), argv[3], argv[4]);
    const bool built = dic && MakeIndexNow(*dic, argv[5]);
    std::printf("%ld\n", bench::StatusKiB("VmHWM:"));
    return built ? 0 : 1;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s cald2|olt1|ocoll2e [entries]\n", argv[0]);
    return 2;
  }
  const std::string name = argv[1];
  const size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20000;
  const std::string root =
      (fs::temp_directory_path() / (name + "_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");
  Title t;
  if (!MakeTitle(name, count, root, t)) {
    std::fprintf(stderr, "no title %s\n", name.c_str());
    return 2;
  }
  size_t bytes = 0;
  for (const fixtures::IdmTitledEntry& e : t.entries) bytes += e.content.size();
  std::printf("%s: %zu entries, %.1f MB of entry markup (%.0f bytes each); load %s\n", name.c_str(),
              count, bytes / 1048576.0, static_cast<double>(bytes) / static_cast<double>(count),
              bench::LoadAverage().c_str());

  const std::unique_ptr<CVRIDM> dic = MakeByType(t.type, t.source, root + "/work");
  const bench::ChildRun run =
      bench::RunSelf("--make-index " + std::to_string(t.type) + " " + Quoted(t.source) + " " +
                     Quoted(root + "/work") + " " + Quoted(root + "/index"));
  std::printf("MakeIndex (own process): %s in %.2f s; peak resident %.1f MB\n",
              run.ok ? "built" : "FAILED", run.seconds, run.printed / 1024.0);

  const int scaleRepeats = 40;
  bench::Series shown{"XMLToHTML, shown", {}, {}}, marked{"XMLToHTML, index-marker mode", {}, {}},
      pages{"GetHTML (page read, headword, footer)", {}, {}},
      baseline{"TokenizeMarkup + copy (baseline)", {}, {}},
      nSenses{"entry of n senses, 40 times", {}, {}}, fourN{"entry of 4n senses, 40 times", {}, {}};
  size_t outShown = 0, outBase = 0, red = 0;
  std::string html, title;
  std::vector<std::string> tokens;
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(shown.wall, shown.cpu, [&] {
      for (const fixtures::IdmTitledEntry& e : t.entries) {
        html.clear();
        dic->XMLToHTML(e.content, html);
        outShown += html.size();
      }
    });
    dic->indexMarkerMode = true;
    bench::TimeWallAndCpu(marked.wall, marked.cpu, [&] {
      for (const fixtures::IdmTitledEntry& e : t.entries) {
        html.clear();
        dic->XMLToHTML(e.content, html);
      }
    });
    dic->indexMarkerMode = false;
    bench::TimeWallAndCpu(pages.wall, pages.cpu, [&] {
      for (uint32_t k = 0; k < count; ++k) {
        html.clear();
        dic->GetHTML(k, {}, false, 16, title, html);
      }
    });
    bench::TimeWallAndCpu(baseline.wall, baseline.cpu, [&] {
      for (const fixtures::IdmTitledEntry& e : t.entries) {
        html.clear();
        tokens.clear();
        TokenizeMarkup(e.content, tokens, false);
        for (const std::string& token : tokens) html += token;
        outBase += html.size();
      }
    });
    bench::TimeWallAndCpu(nSenses.wall, nSenses.cpu, [&] {
      for (int r = 0; r < scaleRepeats; ++r) {
        html.clear();
        dic->XMLToHTML(t.small, html);
      }
    });
    bench::TimeWallAndCpu(fourN.wall, fourN.cpu, [&] {
      for (int r = 0; r < scaleRepeats; ++r) {
        html.clear();
        dic->XMLToHTML(t.large, html);
      }
    });
  }
  // The generated markup uses only known tags: no page shows one escaped.
  for (size_t k = 0; k < count; k += 97) {
    html.clear();
    dic->XMLToHTML(t.entries[k].content, html);
    if (html.find("&lt;") != std::string::npos) ++red;
  }
  for (const bool cpu : {false, true}) {
    std::printf("3 rounds, %s:\n", cpu ? "thread CPU time" : "wall time");
    for (const bench::Series* s : {&shown, &marked, &pages, &baseline, &nSenses, &fourN}) {
      bench::ReportMedianRange(s->name, cpu ? s->cpu : s->wall);
    }
    bench::ReportRatio("ratio shown / baseline", shown, baseline, cpu);
    bench::ReportRatio("ratio index-marker / baseline", marked, baseline, cpu);
    bench::ReportRatio("ratio GetHTML / baseline", pages, baseline, cpu);
    bench::ReportRatio("ratio 4n entry / n entry (4 is linear)", fourN, nSenses, cpu);
  }
  std::printf("(output per round: %zu bytes shown, %zu bytes baseline; entries of %zu and %zu bytes;"
              " sampled pages with an escaped tag: %zu)\n",
              outShown / 3, outBase / 3, t.small.size(), t.large.size(), red);
  std::error_code ec;
  fs::remove_all(root, ec);
  return run.ok ? 0 : 1;
}

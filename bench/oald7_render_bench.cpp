// The OALD7 title on 20,000 generated entries of about 4 KB (80 MB of entry
// XML in OALD7 markup: headword blocks with pronunciations and sounds,
// numbered senses, examples, idioms with keyword terms, phrasal verbs,
// derived words, outdented notes, boxes and pictures), written as the
// compressed installed form (type 9, CONTENT in zlib blocks):
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - every entry through XMLToHTML, shown and in index-marker mode, and
//     through GetHTML (record read from the content cache, headword,
//     footer), against TokenizeMarkup plus a plain copy of the tokens into
//     the page over the same entries. Three rounds, interleaved; median and
//     range of each, and of the ratios per round;
//   - scaling: one entry of n units (keyword terms joining in one list,
//     numbered and unnumbered groups, outdented paragraphs, pronunciations)
//     against one of 4n units, rendered shown: the time ratio (4 when the
//     work grows linearly).
//   oald7_render_bench [entries] [units]   (defaults 20000 and 4000)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/idm_title_bench.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "tests/fixtures/oald7_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;
constexpr uint32_t kCompressedForm = 9;

class EntryWriter : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  // A pronunciation in the entries' notation.
  std::string Phonetic() {
    static const char* const kParts[] = {"'k", "V", "l", "J", "(r)", "&", "p", "%", "S", "n", "I",
                                         "T", "U", ":", "D", "Z", "eI", "Q"};
    std::string s;
    for (int n = 3 + static_cast<int>(Next() % 6); n > 0; --n) s += kParts[Next() % std::size(kParts)];
    return s;
  }

  std::string Entry(const std::string& head) {
    std::string e = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:OALD><p:entry><p:h-g><p:h>" +
                    head + "</p:h> <p:core>core</p:core><p:i>" + Phonetic() + "</p:i>" +
                    "<span class=\"speakeruk\" path=\"pronuk/" + head + "__gb_1.mp3\">uk</span> " +
                    "<p:y>" + Phonetic() + "</p:y><span class=\"speakerus\" path=\"pronus/" + head +
                    "__us_1.mp3\">us</span> <p:pos>noun</p:pos>";
    if (OneIn(3)) e += " (<p:alt>also <p:v>" + head + "e</p:v></p:alt>)";
    e += "</p:h-g>";
    if (OneIn(4)) e += "<span class=\"ill\" src=\"image_thumbs/" + head + ".png\"></span>";
    int sense = 1;
    while (e.size() < kEntryBytes - 700) {
      e += "<p:n-g><p:ngnum>" + std::to_string(sense++) + "</p:ngnum><p:gr>[C]</p:gr> <p:d>" +
           Words(14) + "</p:d>";
      for (int x = static_cast<int>(Next() % 3); x >= 0; --x) {
        e += "<span class=\"exa\"><p:x>" + Words(10) + " <p:cl>" + Word() + "</p:cl></p:x></span>";
      }
      if (OneIn(3)) e += "<p:xr><p:xs>see also</p:xs> <p:xh>" + Word() + "</p:xh></p:xr>";
      e += "</p:n-g>";
      if (OneIn(4)) {
        e += "<p:id-g><p:id>" + Words(4) + "</p:id>, <p:id>" + Words(3) + "</p:id><p:n-g><p:d>" +
             Words(8) + "</p:d></p:n-g></p:id-g>";
      }
      if (OneIn(5)) {
        e += "<p:pv-g><p:pv>" + head + " " + Word() + "</p:pv> <p:n-g><p:d>" + Words(6) +
             "</p:d></p:n-g></p:pv-g>";
      }
    }
    e += "<p:dr-g><p:dr>" + head + "ness</p:dr> <p:pos>noun</p:pos></p:dr-g>";
    if (OneIn(2)) {
      e += "<p:para outdent=\"y\">" + Words(8) + "</p:para><p:para outdent=\"y\">" + Words(8) +
           "</p:para>";
    }
    if (OneIn(3)) {
      e += "<span class=\"etymbox\"></span><p:etym id=\"e\"><p:etympanel>WORD ORIGIN</p:etympanel> "
           "<p:e_lang>Old English</p:e_lang> <p:e_ff>" + Word() + "</p:e_ff></p:etym>";
    }
    while (e.size() < kEntryBytes) e += "<span class=\"exa\"><p:x>" + Words(10) + "</p:x></span>";
    return e + "</p:entry></p:OALD>";
  }

  // One entry of n units in one keyword list.
  std::string ScalingEntry(size_t units) {
    std::string e = "<p:entry><p:h-g><p:h>scale</p:h></p:h-g><p:id-g>";
    for (size_t u = 0; u < units; ++u) {
      e += "<p:id>t</p:id>, <p:id>u</p:id><p:n-g><p:ngnum>" + std::to_string(u % 90 + 1) +
           "</p:ngnum>def <p:i>" + Phonetic() + "</p:i></p:n-g><p:n-g>" + Word() +
           "</p:n-g><p:para outdent=\"y\">" + Word() + "</p:para>";
    }
    return e + "</p:id-g></p:entry>";
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (const int child = idm_bench::MakeIndexChild<CVRIDM_OALD7>(argc, argv, kCompressedForm, "OALD7", kCode);
      child >= 0) {
    return child;
  }
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const size_t units = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4000;
  const std::string root = (fs::temp_directory_path() / ("oald7_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");

  EntryWriter writer(47);
  std::vector<fixtures::Oald7Record> records;
  size_t bytes = 0;
  for (size_t n = 0; n < count; ++n) {
    const std::string head = "word" + std::to_string(n);
    records.push_back({head, writer.Entry(head)});
    bytes += records.back().content.size();
  }
  const fixtures::Oald7Tree tree = fixtures::WriteOald7Title(root, kCompressedForm, records, 64 * 1024);
  std::printf("%zu entries, %.1f MB of entry XML (%.0f bytes each); load %s\n", count, bytes / 1048576.0,
              static_cast<double>(bytes) / static_cast<double>(count), bench::LoadAverage().c_str());

  // The manager's index run of the title, in a process of its own (this one
  // holds the generated entries): its time and its peak resident memory.
  const bool indexed = idm_bench::RunMakeIndex(tree.source, root);
  CVRIDM_OALD7 dic(kCompressedForm, "OALD7", tree.source, kCode, 1, root + "/work");
  std::string html;

  // For profiling one loop: OALD7_BENCH_PROFILE=shown|marker|pages.
  if (const char* only = std::getenv("OALD7_BENCH_PROFILE")) {
    const std::string loop = only;
    dic.indexMarkerMode = loop == "marker";
    std::string title;
    const double cpuStart = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int round = 0; round < 20; ++round) {
      for (uint32_t n = 0; n < count; ++n) {
        html.clear();
        if (loop == "pages") {
          dic.GetHTML(n, {}, false, 16, title, html);
        } else {
          dic.XMLToHTML(records[n].content, html);
        }
      }
    }
    std::printf("%s: %.3f s CPU\n", loop.c_str(), bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
    fs::remove_all(root);
    return 0;
  }

  std::vector<std::string> contents;
  for (const auto& r : records) contents.push_back(r.content);
  idm_bench::RenderRounds(dic, contents);

  // Scaling: n units against 4n, rendered shown, each several times a round.
  const std::string small = writer.ScalingEntry(units);
  const std::string large = writer.ScalingEntry(4 * units);
  std::vector<double> oneWall, oneCpu, fourWall, fourCpu;
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(oneWall, oneCpu, [&] {
      for (int k = 0; k < 8; ++k) {
        html.clear();
        dic.XMLToHTML(small, html);
      }
    });
    bench::TimeWallAndCpu(fourWall, fourCpu, [&] {
      for (int k = 0; k < 8; ++k) {
        html.clear();
        dic.XMLToHTML(large, html);
      }
    });
  }
  std::printf("Growth, one entry of %zu against %zu units (%zu and %zu bytes), 3 rounds, thread CPU time:\n",
              4 * units, units, large.size(), small.size());
  bench::ReportMedianRange("one entry of n units", oneCpu);
  bench::ReportMedianRange("one entry of 4n units", fourCpu);
  std::vector<double> ratios;
  for (size_t i = 0; i < oneCpu.size(); ++i) ratios.push_back(fourCpu[i] / oneCpu[i]);
  bench::ReportMedianRange("  ratio: 4n units / n units", ratios, "x");
  std::error_code ec;
  fs::remove_all(root, ec);
  return indexed ? 0 : 1;
}

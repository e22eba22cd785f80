// The LAAD2 title on 20,000 generated entries of about 4 KB (80 MB of entry
// XML in LAAD2 markup: whole documents with the headword, pronunciation and
// sound, inflections, numbered senses, examples, collocations, variants,
// cross-references, thesaurus boxes, grammar notes, spoken boxes, phrasal
// verbs, run-ons and pictures), written as an installed title with CONTENT
// in zlib blocks:
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - rendering every entry with XMLToHTML, shown and in index-marker mode,
//     and through GetHTML (record read from the content cache, headword,
//     footer), against TokenizeMarkup plus a plain copy of the tokens into
//     the page over the same entries. Three rounds, interleaved; median and
//     range of each, and of the ratios per round;
//   - how one entry's rendering grows: n and 4n phrasal verb blocks each
//     followed by a spoken box (the writer's list and item counts), and n
//     and 4n DERIV tags with no "</DERIV>" after them in index-marker mode
//     (the look-ahead for the close). Linear work gives about 4.
//   laad2_render_bench [entries [units]]   (default 20000 and 3000)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/idm_title_bench.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "tests/fixtures/laad2_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;

class EntryWriter : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  std::string Entry(const std::string& head) {
    std::string e = "<Entry sk_hwd_file=\"sound/" + head + ".wav\"><Head><HWD>" + head +
                    "</HWD><HYPHENATION>" + head + "</HYPHENATION> <PronCodes>/<PRON>h&#x286;E3d</PRON>/"
                    "</PronCodes> <FREQ>S1</FREQ> <POS>noun</POS> <Inflections>(<PLURALFORM>" + head +
                    "s</PLURALFORM>)</Inflections></Head>";
    int sense = 1;
    while (e.size() < kEntryBytes - 700) {
      e += "<Sense><numsense>" + std::to_string(sense++) + "</numsense><SIGNPOST>" + Word() +
           "</SIGNPOST> <GRAM>[C]</GRAM> <DEF>" + Words(14) + "</DEF>";
      for (int x = static_cast<int>(Next() % 3); x >= 0; --x) {
        e += "<EXAMPLE>" + Words(10) + " <COLLOINEXA>" + Word() + "</COLLOINEXA></EXAMPLE>";
      }
      if (OneIn(3)) e += "<ColloExa><COLLO>" + Words(3) + "</COLLO><EXAMPLE>" + Words(8) + "</EXAMPLE></ColloExa>";
      if (OneIn(3)) {
        e += "<Crossref><CROSSREFTYPE>see also</CROSSREFTYPE> <Crossrefto><REFHWD>" + Word() +
             "</REFHWD></Crossrefto></Crossref>";
      }
      if (OneIn(4)) e += "<Variant> (also <LEXVAR>" + head + "e</LEXVAR>)</Variant>";
      e += "</Sense>";
      if (OneIn(6)) {
        e += "<Activebox TYPE=\"thesaurus\"><div class=\"tactivebox\"><div class=\"tactiveboxhead\">"
             "THESAURUS</div><Para><LEXICALCHUNK>" + Word() + "</LEXICALCHUNK> " + Words(12) +
             "</Para></div></Activebox>";
      }
      if (OneIn(6)) {
        e += "<GramNote><GramTitle>GRAMMAR</GramTitle><GramPara>" + Words(16) + "</GramPara></GramNote>";
      }
      if (OneIn(5)) {
        e += "<PhrVbEntry><Head><PHRVBHWD>" + head + " " + Word() + "</PHRVBHWD></Head><Sense><DEF>" +
             Words(8) + "</DEF></Sense></PhrVbEntry>";
      }
      if (OneIn(7)) e += "<SpokenOn>SPOKEN</SpokenOn>" + Words(12) + "<SpokenOff>off</SpokenOff>\r\n";
    }
    e += "<RunOn><DERIV>" + head + "ness</DERIV> <POS>noun</POS></RunOn>";
    if (OneIn(4)) e += "<sk_img src_file=\"pics/" + head + ".jpg\"/>";
    while (e.size() < kEntryBytes) e += "<EXAMPLE>" + Words(10) + "</EXAMPLE>";
    return fixtures::Laad2Document(head, e + "</Entry>");
  }

};

// CPU seconds per call: the call repeated until 0.2 s have passed, the best
// of three such rounds.
double SecondsPerCall(const std::function<void()>& call) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    int calls = 0;
    const double start = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double took = 0;
    do {
      call();
      ++calls;
      took = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    } while (took < 0.2);
    best = std::min(best, took / calls);
  }
  return best;
}

std::string PhrasalVerbsAndSpokenBoxes(int n) {
  std::string body = "<body>";
  for (int i = 0; i < n; ++i) {
    body += "<PhrVbEntry><Head><PHRVBHWD>put up</PHRVBHWD></Head><Sense><DEF>to accept</DEF></Sense>"
            "<SpokenOn>SPOKEN</SpokenOn>words<SpokenOff>off</SpokenOff></PhrVbEntry>";
  }
  return body;
}

std::string UnclosedDerivedWords(int n) {
  std::string body = "<body>";
  for (int i = 0; i < n; ++i) body += "<DERIV>penful <POS>noun</POS> ";
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int child = idm_bench::MakeIndexChild<CVRIDM_LAAD2>(argc, argv, 5, "LAAD2", kCode); child >= 0) {
    return child;
  }
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const int units = argc > 2 ? std::atoi(argv[2]) : 3000;
  const std::string root = (fs::temp_directory_path() / ("laad2_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");

  EntryWriter writer(49);
  std::vector<fixtures::Laad2Record> records;
  size_t bytes = 0;
  for (size_t n = 0; n < count; ++n) {
    const std::string head = "word" + std::to_string(n);
    records.push_back({head, writer.Entry(head)});
    bytes += records.back().content.size();
  }
  const fixtures::Laad2Tree tree = fixtures::WriteLaad2Title(root, records, 64 * 1024);
  std::printf("%zu entries, %.1f MB of entry XML (%.0f bytes each); load %s\n", count, bytes / 1048576.0,
              static_cast<double>(bytes) / static_cast<double>(count), bench::LoadAverage().c_str());

  // The manager's index run of the title, in a process of its own (this one
  // holds the generated entries): its time and its peak resident memory.
  const bool indexed = idm_bench::RunMakeIndex(tree.source, root);
  CVRIDM_LAAD2 dic(5, "LAAD2", tree.source, kCode, 1, root + "/work");

  std::vector<std::string> contents;
  for (const auto& r : records) contents.push_back(r.content);
  idm_bench::RenderRounds(dic, contents);
  std::string html;

  // Growth of one entry's rendering, n against 4n units (CPU time).
  const struct {
    const char* name;
    std::string (*entry)(int);
    bool marker;
  } cases[] = {
      {"phrasal verb blocks with spoken boxes", PhrasalVerbsAndSpokenBoxes, false},
      {"DERIV without a close, index-marker mode", UnclosedDerivedWords, true},
  };
  std::printf("Growth, %d against %d units (CPU time per entry):\n", 4 * units, units);
  for (const auto& c : cases) {
    dic.indexMarkerMode = c.marker;
    double t[2];
    for (int k = 0; k < 2; ++k) {
      const std::string xml = c.entry(k == 0 ? units : 4 * units);
      t[k] = SecondsPerCall([&] {
        html.clear();
        dic.XMLToHTML(xml, html);
      });
    }
    std::printf("  %-44s %9.3f ms  %9.3f ms  ratio %5.2f\n", c.name, t[0] * 1e3, t[1] * 1e3, t[1] / t[0]);
  }
  dic.indexMarkerMode = false;
  std::error_code ec;
  fs::remove_all(root, ec);
  return indexed ? 0 : 1;
}

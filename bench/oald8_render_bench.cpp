// The OALD8 title on 20,000 generated entries of about 4 KB (80 MB of entry
// XML in OALD8 markup: headword blocks, sounds, senses, examples, idioms,
// phrasal verbs, derived words, side panels, thumbnails), written as an
// installed title with CONTENT in zlib blocks:
//   - MakeIndex of the title (content cache, title words, keyword harvest,
//     the three index kinds) in a process of its own, its time and peak
//     memory;
//   - rendering every entry with XMLToHTML, shown and in index-marker mode,
//     and through GetHTML (record read from the content cache, headword,
//     footer), against TokenizeMarkup plus a plain copy of the tokens into
//     the page over the same entries. Three rounds, interleaved; median and
//     range of each, and of the ratios per round.
//   oald8_render_bench [entries]   (default 20000)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/idm_title_bench.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "tests/fixtures/oald8_title.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kEntryBytes = 4000;

class EntryWriter : public bench::RandomWords {
 public:
  using RandomWords::RandomWords;

  std::string Entry(const std::string& head) {
    std::string e = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><entry><h-g><h>" + head + "</h> ";
    e += "<ipa_block><z_phon-gb>BrE</z_phon-gb><Media type=\"sound\" resource=\"uk_pron\" topic=\"uk_pron/" +
         head + "__gb_1.mp3\"/><z_phon-us>NAmE</z_phon-us><Media type=\"sound\" resource=\"us_pron\" "
         "topic=\"us_pron/" + head + "__us_1.mp3\"/></ipa_block><pos>noun</pos>";
    e += "<infl><inflection>" + head + "s</inflection></infl>";
    if (OneIn(3)) e += "<vs-g display=\"inline\"> (also <v>" + head + "e</v>)</vs-g>";
    e += "</h-g>";
    if (OneIn(4)) e += "<Media thumb_resource=\"thumb\" thumb=\"thumb/" + head + ".png\"/>";
    int sense = 1;
    while (e.size() < kEntryBytes - 600) {
      e += "<n-g><sn><z_n>" + std::to_string(sense++) + "</z_n> <label_block><z_r>" + Word() +
           "</z_r></label_block><def_block>" + Words(14) + "</def_block>";
      for (int x = static_cast<int>(Next() % 3); x >= 0; --x) {
        e += "<x-g><x>" + Words(10) + " <cl>" + Word() + "</cl></x></x-g>";
      }
      if (OneIn(3)) e += "<xr-g><xr><z_xr>see also</z_xr> <xh>" + Word() + "</xh></xr></xr-g>";
      e += "</sn></n-g>";
      if (OneIn(4)) e += "<id-g><id>" + Words(4) + "</id><def_block>" + Words(8) + "</def_block></id-g>";
      if (OneIn(5)) e += "<pv-g><pv>" + head + " " + Word() + "</pv><def_block>" + Words(6) + "</def_block></pv-g>";
      if (OneIn(6)) e += "<hsrch>" + head + "</hsrch>";
    }
    e += "<dr-g><dr>" + head + "ness</dr> <pos>noun</pos></dr-g>";
    e += "<side-panel type=\"word_origin\"><z_side_panel type=\"word_origin\">Word Origin</z_side_panel>"
         "<etymology><lang>Old English</lang> <ff>" + Word() + "</ff></etymology></side-panel>";
    if (OneIn(2)) {
      e += "<side-panel type=\"thesaurus\"><z_side_panel type=\"thesaurus\">Thesaurus</z_side_panel><syn-g>"
           "<syn>" + Word() + "</syn> <z_synsep2>&#8226;</z_synsep2> <syn>" + Word() + "</syn></syn-g>" +
           "<unbox><para>" + Words(20) + "</para></unbox></side-panel>";
    }
    if (OneIn(3)) {
      e += "<side-panel type=\"verb_forms\"><table class=\"vf\"><tr><td><vt>" + head + "s</vt></td>"
           "<td><vt>" + head + "ed</vt></td></tr></table></side-panel>";
    }
    while (e.size() < kEntryBytes) e += "<x-g><x>" + Words(10) + "</x></x-g>";
    return e + "</entry>";
  }
};


}  // namespace

int main(int argc, char** argv) {
  if (const int child = idm_bench::MakeIndexChild<CVRIDM_OALD8>(argc, argv, 10, "OALD8", kCode); child >= 0) {
    return child;
  }
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const std::string root = (fs::temp_directory_path() / ("oald8_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root + "/work");
  fs::create_directories(root + "/index");

  EntryWriter writer(30);
  std::vector<fixtures::Oald8Record> records;
  size_t bytes = 0;
  for (size_t n = 0; n < count; ++n) {
    const std::string head = "word" + std::to_string(n);
    records.push_back({"<h>" + head + "</h>", head, writer.Entry(head)});
    bytes += records.back().content.size();
  }
  const fixtures::Oald8Tree tree = fixtures::WriteOald8Title(root, records, 64 * 1024);
  std::printf("%zu entries, %.1f MB of entry XML (%.0f bytes each)\n", count, bytes / 1048576.0,
              static_cast<double>(bytes) / static_cast<double>(count));

  // The manager's index run of the title, in a process of its own (this one
  // holds the generated entries): its time and its peak resident memory.
  const bool indexed = idm_bench::RunMakeIndex(tree.source, root);
  CVRIDM_OALD8 dic(10, "OALD8", tree.source, kCode, 1, root + "/work");

  // For profiling one loop: OALD8_BENCH_PROFILE=shown|marker|pages.
  if (const char* only = std::getenv("OALD8_BENCH_PROFILE")) {
    dic.indexMarkerMode = std::string(only) == "marker";
    const bool pages = std::string(only) == "pages";
    std::string html, title;
    for (int round = 0; round < 5; ++round) {
      for (uint32_t n = 0; n < count; ++n) {
        html.clear();
        if (pages) dic.GetHTML(n, {}, false, 16, title, html);
        else dic.XMLToHTML(records[n].content, html);
      }
    }
    fs::remove_all(root);
    return 0;
  }
  std::vector<std::string> contents;
  for (const auto& r : records) contents.push_back(r.content);
  idm_bench::RenderRounds(dic, contents);
  std::error_code ec;
  fs::remove_all(root, ec);
  return indexed ? 0 : 1;
}

// Fuzz target of the E-DIC 2 reader. The input is a data set and working
// files (vr_fuzz::JoinParts, one part per name of kFiles; an empty part is
// not written): config.ini, three tables' fragmens and containers, and a
// divmap.dat and base.map as an earlier index run may have left them. The
// target opens the data set, shows the pages of the items the old working
// files name and follows their links, builds its index (new working files),
// shows and follows them again, then lists, renders and searches it as the
// viewer does. A page with anything live on it, or a title holding markup,
// stops the run.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/formats/edic2/edic2_reader.h"
#include "tests/fixtures/edic2_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kFiles[] = {
    "dicts/config.ini",   "dicts/U_015/fragmens", "dicts/U_015/a.inx", "dicts/U_001/fragmens",
    "dicts/U_001/b.inx",  "dicts/U_002/fragmens", "dicts/U_002/c.inx", "work/divmap.dat",
    "work/base.map",
};
constexpr uint32_t kId = 0x0E0D1C02;

// Each entry link of a page resolved as the link dispatcher hands it over
// (the browser turns "%25" into "%").
void FollowLinks(CVREDIC2& dic, std::string_view html) {
  constexpr std::string_view kMark = "href=\"VRL_";
  for (size_t at = html.find(kMark); at != std::string::npos; at = html.find(kMark, at + 1)) {
    const size_t start = at + kMark.size() + 9;  // behind the id and its "_"
    const size_t end = html.find('"', start);
    if (start > html.size() || end == std::string::npos) continue;
    std::string locator(html.substr(start, end - start));
    for (size_t p = locator.find("%25"); p != std::string::npos; p = locator.find("%25", p + 1))
      locator.erase(p + 1, 2);
    uint32_t item = 0;
    dic.ResolveLink(locator.c_str(), &item);
  }
}

// Locators no page of a data set writes.
void ResolveOddLocators(CVREDIC2& dic) {
  uint32_t item = 0;
  for (const char* locator : {"", "A", "%00", "KEY45678901XX", "%5F%22%"}) dic.ResolveLink(locator, &item);
}

// Every page with its links followed, every page's headword, and the odd
// locators.
void ShowAndFollow(CVREDIC2& dic) {
  vr_fuzz::ForEachItemPage(dic, [&](const std::string& html) { FollowLinks(dic, html); });
  vr_fuzz::CheckItemPagesInert(dic);
  for (uint32_t item = 0; item < dic.GetItemCount() && item < vr_fuzz::kMaxItems; ++item) {
    std::string headword;
    dic.GetUTF8HeadWord(item, headword);
  }
  ResolveOddLocators(dic);
}

std::string Fdx(const fixtures::Edic2Table& t) {
  std::vector<uint32_t> offsets;
  uint32_t at = 0;
  for (const auto& item : t.items) {
    offsets.push_back(at);
    at += static_cast<uint32_t>(fixtures::Edic2Body(item).size());
  }
  return fixtures::Edic2Fdx(offsets);
}

// The parts of a data set whose tables are named a, b and c, with working
// files for its items as they lie in the containers.
std::vector<std::string> Parts(fixtures::Edic2DataSet set) {
  const char* names[] = {"a", "b", "c"};
  std::vector<std::string> parts = {set.config};
  std::string divmap, basemap;
  for (size_t t = 0; t < 3; ++t) {
    if (t >= set.tables.size()) {
      parts.insert(parts.end(), {"", ""});
      continue;
    }
    fixtures::Edic2Table& table = set.tables[t];
    table.containerName = names[t];
    parts.push_back(fixtures::Edic2Fragments(names[t]));
    parts.push_back(fixtures::Edic2TableContainer(table));
    // Bodies lie behind the other members listed first and .fdx.
    uint32_t at = 1024 + static_cast<uint32_t>(Fdx(table).size());
    for (const auto& m : table.otherFirst) at += static_cast<uint32_t>(m.bytes.size());
    for (const auto& item : table.items) {
      const std::string body = fixtures::Edic2Body(item);
      for (uint32_t v : {uint32_t(t), at, uint32_t(body.size())}) {
        const int width = divmap.size() % 10 == 0 ? 2 : 4;
        for (int i = 0; i < width; ++i) divmap.push_back(static_cast<char>(v >> (8 * i)));
      }
      std::string key = item.key.substr(0, 11);
      key.resize(11, '\0');
      if (item.code == "000") {
        const uint32_t n = static_cast<uint32_t>(divmap.size() / 10 - 1);
        basemap += key;
        for (int i = 0; i < 4; ++i) basemap.push_back(static_cast<char>(n >> (8 * i)));
      }
      at += static_cast<uint32_t>(body.size());
    }
  }
  parts.push_back(divmap);
  parts.push_back(basemap);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::FuzzInput input(data, size);
  std::vector<std::pair<std::string, std::string_view>> files;
  for (const char* name : kFiles) files.emplace_back(name, input.Part());
  files.emplace_back("work/", "");  // the working folder, whatever the input holds
  const std::string root = vr_fuzz::PlaceCaseFiles(files);
  auto dic = std::make_unique<CVREDIC2>("Fuzz", root + "/dicts", "CODE", kId, root + "/work");
  // Nothing of the reader may throw: it runs unguarded. Before the index
  // run the walk shows the pages and headwords of the old working files
  // (this reader's page is the same whatever the walk's anchor and line
  // height), and their links are followed from its pages; all is shown
  // and followed again after the run.
  CVREDIC2& edic = *dic;
  ResolveOddLocators(edic);
  vr_fuzz::ExerciseOptions options;
  options.eachPage = [&](std::string_view html) { FollowLinks(edic, html); };
  vr_fuzz::ExerciseDictionary(std::move(dic), [&](CVRDictionary&) { ShowAndFollow(edic); }, options);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  using fixtures::Edic2Item;
  using fixtures::Edic2LinkConstruct;
  using fixtures::Edic2Table;
  const fixtures::Edic2DataSet sample = fixtures::SampleEdic2DataSet();
  // Every file is a part with its length; the rest of the input is unused.
  auto seed = [&](const std::string& name, std::vector<std::string> parts) {
    parts.push_back("");
    sink(name, vr_fuzz::JoinParts(parts));
  };
  seed("sample", Parts(sample));

  // config.ini edges: U_000, a missing table, a repeat, DicName first, an
  // entry without its end.
  fixtures::Edic2DataSet edges = sample;
  edges.config = "<EDIC2DB>" + fixtures::Edic2ConfigEntry("U_000", "z") + fixtures::Edic2ConfigEntry("U_009", "m") +
                 fixtures::Edic2ConfigEntry("U_015", "a") + "<DBInfo DicName=\"d\" TableName=\"U_001\"/>" +
                 fixtures::Edic2ConfigEntry("U_015", "again") + "<DBInfo TableName=\"U_002\" DicName=\"open";
  seed("config_edges", Parts(edges));

  // Bodies: multiplier counts, 3-byte characters, early stops, kinds 2, 3,
  // 4, 11 and unknown ones, "<CR>", link constructs whole and too short.
  fixtures::Edic2DataSet bodies = sample;
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "か";
  bodies.tables[0].items = {
      {.key = "K_\"%<>&0001", .code = "000",
       .records = {{.kind = 2, .text = " | head | "},
                   {.kind = 11, .text = kana, .multiplier = 2},
                   {.kind = 3, .text = "ab", .count = 5},
                   {.kind = 200, .text = "unknown"},
                   {.kind = 3, .text = "x<CR>" + Edic2LinkConstruct("go", "K_\"%<>&0001") + "▲▲s△△<CR>"}}},
      {.key = "K2", .code = "001",
       .records = {{.kind = 4, .text = "café, cafe"}, {.kind = 2, .text = "a［b］c | d, e"}}},
      // Markup that would run or load, in a headline, a body and a link.
      {.key = "K3", .code = "000",
       .records = {{.kind = 2, .text = "</title><base href=x>"},
                   {.kind = 3, .text = "<img src=x onerror=y>" + Edic2LinkConstruct("<svg onload=x>", "K2") +
                                           "<span style=\"background:url(x)\">s</span>"}}},
  };
  bodies.tables[1].fdtFirst = true;
  bodies.tables[2].otherFirst = {{"x.idx", "other"}};
  seed("bodies", Parts(bodies));

  // Huge counts: every count byte 0xFF with multiplier 0xFF, a directory
  // of 255 entries, an .fdx offset near 4 GiB.
  std::vector<std::string> huge = Parts(sample);
  huge[2][0] = static_cast<char>(0xFF);
  for (size_t at = 1024 + 16 + 21 + 2; at < huge[4].size() && at < 1200; at += 7) huge[4][at] = static_cast<char>(0xFF);
  vr_fuzz::PatchU32(huge[6], 1024 + 4, 0xFFFFFFF0);
  seed("huge_counts", huge);

  // Offsets past the end: divmap records of a table past the list, an
  // offset and a length past the container; a member offset past the file;
  // base.map cut inside a record.
  std::vector<std::string> past = Parts(sample);
  vr_fuzz::PatchU32(past[7], 2, 0xFFFFFF00);
  past[7][10] = static_cast<char>(0xFF);
  past[7][11] = static_cast<char>(0xFF);
  vr_fuzz::PatchU32(past[7], 26, 0x7FFFFFFF);
  vr_fuzz::PatchU32(past[2], 22, 0x00FFFFFF);  // the .fdx entry (behind "eiwa.idx")
  past[8].resize(past[8].size() - 4);
  seed("offsets_past_end", past);

  // Cut short: containers halved, a fragmens of 21 bytes, divmap.dat and
  // base.map inside a record.
  std::vector<std::string> cut = Parts(sample);
  cut[2].resize(cut[2].size() / 2);
  cut[4].resize(cut[4].size() - 5);
  cut[5].resize(21);
  cut[7].resize(15);
  cut[8].resize(7);
  seed("cut_short", cut);
}

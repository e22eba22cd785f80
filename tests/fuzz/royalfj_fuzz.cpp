// Fuzz target of the Royal French-Japanese reader. The input is the files
// of an installation and its working folder in the order of kFiles, each a
// part (vr_fuzz::JoinParts; an empty part is no file, except the first item
// page, which the probe needs), then a link locator as the rest. The target
// opens the installation through the factory on the given divmap.dat and
// "sem", asks for headwords, steps, links and entry pages of items and
// phrases, builds its index (which writes both files anew), asks again, and
// lists, renders and searches it as the viewer does, and makes the verb
// table of "00123", whose product page holds the second item page's bytes.
// A page with an event handler, a loading style or a script address stops
// the run.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "readers/factory.h"
#include "readers/formats/royalfj/royalfj.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/live_markup.h"
#include "readers/base/markup_safety.h"

namespace {

namespace fj = fixtures::royalfj;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 43;
// Below the case folder: the contents folder's pages, then the working
// folder's files.
constexpr const char* kFiles[] = {
    "Royal/Contents/fr/itemPages/A/A-00001.htm",  "Royal/Contents/fr/itemPages/A/A-00001_head.htm",
    "Royal/Contents/fr/itemPages/A/A-00002.htm",  "Royal/Contents/fr/itemPages/A/A-00002_head.htm",
    "Royal/Contents/fr/index/Midasi/A/iA001.htm", "Royal/Contents/fr/index/Conju/A/iA001.htm",
    "Royal/Contents/fr/index/Seiku/A/iA001.htm",  "work/divmap.dat",
    "work/sem",
};

// What the page's own tags may bring (the renderer copies tags it does not
// know, without handlers) is allowed; a handler, a loading style or a script
// address is not.
void CheckNothingLive(const std::string& html) {
  for (const std::string& p : live_markup::Problems(html)) {
    const size_t address = p.find(" address ");
    const size_t eq = p.find('=', address == std::string::npos ? 0 : address);
    if (p.find(" handler ") != std::string::npos || p.find(" style ") != std::string::npos ||
        (address != std::string::npos && eq != std::string::npos && IsScriptUrl(p.substr(eq + 1)))) {
      std::abort();
    }
  }
}

// Ask's pages, each checked once an input: the look after the index run
// mostly meets the same pages again.
using CheckedPages = std::unordered_set<std::string>;

void Ask(CVRRoyalFJ& fj, const std::string& locator, CheckedPages& checked) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 4; ++i) ids.push_back(i);
  for (uint32_t offset : {0u, 1u, 8u, 17u, 255u, 0x7FFFFFFFu}) ids.push_back(kRoyalFJPhraseBase + offset);
  ids.push_back(fj.GetItemCount());
  uint32_t out = 0;
  for (uint32_t id : ids) {
    std::string headword, aux, html = "<p>before</p>";
    fj.GetUTF8HeadWord(id, headword);
    fj.GetHTML(id, {}, true, 16, aux, html);
    if (checked.insert(html).second) CheckNothingLive(html);
    fj.StepItem(id, true, &out);
    fj.StepItem(id, false, &out);
  }
  fj.ResolveLink(locator.c_str(), &out);
  for (const auto& [number, name] : fj.pageNames) fj.ResolveLink(name.c_str(), &out);
  // The verb table a head page's button names (the product's page is the
  // second item page's bytes).
  const std::optional<std::string> table = fj.ReadMediaBytes(MediaRef{kCode, kRoyalFJVerbTableMark, "00123", ".html"});
  if (table && checked.insert(*table).second) CheckNothingLive(*table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::FuzzInput input(data, size);
  std::vector<std::pair<std::string, std::string_view>> files;
  for (const char* name : kFiles) {
    std::string_view bytes = input.Part();
    if (bytes.empty() && name == kFiles[0]) bytes = "<html/>";
    files.emplace_back(name, bytes);
  }
  files.emplace_back("Royal/Contents/fr/conju/0/00123.htm", files[2].second);
  files.emplace_back("work/", "");
  const std::string root = vr_fuzz::PlaceCaseFiles(files);
  const std::string contents = root + "/Royal/Contents/fr";
  const std::string work = root + "/work";
  const std::string locator(input.Rest());

  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Royal", "RoyalFJ", contents, work, kCode, kId);
  auto* fj = dynamic_cast<CVRRoyalFJ*>(dic.get());
  if (!fj) return 0;
  // Ask steps through the browse order; the rest may not throw.
  CheckedPages checked;
  vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered, [&] { Ask(*fj, locator, checked); });
  // Asked again after the index run (which writes both files anew).
  vr_fuzz::ExerciseDictionary(std::move(dic), [&](CVRDictionary&) {
    vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered, [&] { Ask(*fj, locator, checked); });
  });
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const fj::Installation sample = fj::SampleInstallation();
  auto file = [&](const std::string& path) {
    for (const fj::IndexFile& f : sample.files) {
      if (f.path == path) return f.bytes;
    }
    return std::string();
  };
  const std::string sem = fj::SemRecord("A-00002", fj::Sjis("aller &agrave; pied 歩いて行く")) +
                          fj::SemRecord("A-00001", fj::Sjis("&agrave; l'abandon 放置されて"));
  std::vector<std::string> parts = {
      sample.items[0].body,
      sample.items[0].head,
      sample.items[1].body,
      sample.items[1].head,
      file("index/Midasi/A/iA001.htm"),
      file("index/Conju/A/iA001.htm"),
      file("index/Seiku/A/iA001.htm"),
      fj::DivMapRecord(0, "A-00001") + fj::DivMapRecord(1, "A-00002"),
      sem,
      "A-00002",
  };
  sink("sample", vr_fuzz::JoinParts(parts));

  // Every body class the index reads, gaiji codes of both blocks and one
  // without a character, brackets and separators.
  std::vector<std::string> rich = parts;
  rich[0] = fj::BodyPage(fj::Yakugo(fj::Gaiji(0x82A2) + fj::Gaiji(0x88C2) + fj::Gaiji(0x88B5)) +
                         fj::Yakugo(fj::Sjis("=（注）大きい, 広い；「白・黒」[植物]の…[x]")) +
                         fj::Yakugo(fj::Jump("A-00002", fj::Sjis("跳")) + fj::Rubi("x") + "<a href=\"y\">z</a>&amp;"));
  rich[6] = fj::SeikuPage({{"A-00001", fj::Sjis("pas -- &agrave; ---『pas』 ｢x｣ ((?!+/[]))&nbsp;&zz 一歩")},
                           {"A-00001", std::string(300, '\x88')}});
  rich[2] = fj::BodyPage(fj::RichBody());
  rich[3] = fj::HeadPage("aller") + fj::VerbButton("00123");
  sink("rich", vr_fuzz::JoinParts(rich));

  // Damaged: each file cut short (in a tag, a gaiji span, a double-byte
  // character), huge numbers and lengths, offsets past the end, hostile
  // page names.
  std::vector<std::string> cut = rich;
  for (size_t i = 0; i + 1 < cut.size(); ++i) cut[i] = cut[i].substr(0, cut[i].size() / 2 + 1);
  sink("cut_short", vr_fuzz::JoinParts(cut));
  std::vector<std::string> huge = parts;
  huge[7] = fj::DivMapRecord(0xFFFFFFFFu, "A-00001") + fj::DivMapRecord(0x7FFFFFFFu, "A-00002") + "xyz";
  huge[8] = fj::SemRecord("A-00001", "abc").substr(0, 8) + std::string("\xff", 1);
  huge[9] = std::string(2000, 'A');
  sink("huge_counts", vr_fuzz::JoinParts(huge));
  std::vector<std::string> hostile = parts;
  hostile[7] = fj::DivMapRecord(0, "../../x") + fj::DivMapRecord(1, std::string("A\0/..", 5)) +
               fj::DivMapRecord(2, "A/../..");
  hostile[8] = "";
  hostile[9] = "../../x";
  hostile[0] = fj::BodyPage("&lt;script&gt;<span class=\"jump\" onClick=\"jump('\"><x')\">q</span>" +
                            fj::PictureJump("../x.gif", "a") + fj::PictureJump("/etc/passwd", "b") +
                            fj::PictureJump("&#46;&#46;/x", "c") + "<img src=x onerror=y><span class=\"gaiji\">");
  hostile[1] = fj::HeadPage("x") + fj::VerbButton("../a\"");
  sink("hostile_names", vr_fuzz::JoinParts(hostile));

  // A verb table nested and sized past any page: a jump whose call stands
  // in an attribute value (a link once rendered) around 40 nested <big>,
  // another around nested padded blocks, and 500 nested blocks.
  auto repeated = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string jump = "<span class=\"jump\" title='onClick=\"jump('>";
  std::vector<std::string> made = parts;
  made[2] = fj::BodyPage(jump + repeated("<big>", 40) + "x" + repeated("</big>", 40) + "</span>" + jump +
                         repeated("<div style=\"padding:64px\">", 30) + "y" + repeated("</div>", 30) + "</span>" +
                         repeated("<div>", 500) + "z" + repeated("</div>", 500));
  made[3] = fj::HeadPage("aller") + fj::VerbButton("00123");
  sink("made_page_sizes", vr_fuzz::JoinParts(made));
}

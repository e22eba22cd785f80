// Fuzz target of the Petit Royal reader. The input is an item's heading and
// body markup, a conjugation id, the "sem" file and divmap.dat, each a part
// (vr_fuzz::JoinParts), then a link locator as the rest. The target writes
// a database holding that item (and a conjugation row of that id) with the
// fixture generator (the rows of a file made once), opens it through the
// factory, renders the item and a phrase, asks for headings, steps, links
// and the conjugation page (the body is the installation's sheet too),
// builds its index, and asks again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/factory.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace pr = fixtures::petitroyal;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 45;

// afterIndex: the look after the index run, which rewrote "sem" and
// divmap.dat but not the database. The pages of plain ids and the
// conjugation page come from the database alone, so they are shown in the
// first look only; the phrases' pages and the steps are shown again.
void Ask(CVRPetitRoyal& dic, const std::string& locator, std::string_view conjugationId, bool afterIndex) {
  std::vector<uint32_t> ids = {0, 1, 2, 5, 0x7FFFFFFF};
  for (uint32_t offset : {0u, 1u, 5u, 17u, 255u, 0x7FFFFFFFu}) ids.push_back(kPetitRoyalPseudoBase + offset);
  uint32_t out = 0;
  for (uint32_t id : ids) {
    std::string heading, title, html;
    dic.GetUTF8HeadWord(id, heading);
    if (!afterIndex || id >= kPetitRoyalPseudoBase) dic.GetHTML(id, {}, true, 16, title, html);
    dic.GetPrevItem(id, &out);
    dic.GetNextItem(id, &out);
  }
  dic.GetItemCount();
  dic.ResolveLink(locator.c_str(), &out);
  if (!afterIndex) dic.ConjugationPage(conjugationId);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::FuzzInput input(data, size);
  const std::string_view heading = input.Part();
  const std::string_view body = input.Part();
  const std::string_view conjugationId = input.Part();
  const std::string_view sem = input.Part();
  const std::string_view divmap = input.Part();
  // The link as the viewer hands it over: a C string.
  static std::string locator;
  locator.assign(input.Rest());

  // The rows of every input, in one shape: only the input's values are
  // written into them (their strings keep their room from input to input).
  static pr::Database db = [] {
    pr::Database shape;
    shape.items = {{"1", "", ""}, {"2", "b", ""}};
    shape.indices = {{"1", "a", ""}, {"2", "b", ""}};
    shape.conjuItems = {{"", "", ""}};
    return shape;
  }();
  db.items[0].heading = heading;
  db.items[0].body = body;
  db.items[1].body = body;
  db.conjuItems[0].conjuId = conjugationId;
  db.conjuItems[0].title = heading;
  db.conjuItems[0].body = body;
  // The working folder holds this input's "sem" and divmap.dat (none for
  // an empty part) and nothing else: the index run replaces those two
  // whole and writes its index elsewhere. So each is written or removed by
  // name, without a listing of the folder.
  static const std::string work = [] {
    const std::string folder = vr_fuzz::ScratchFolder() + "/work";
    ::mkdir(folder.c_str(), 0755);
    return folder;
  }();
  static const std::string semPath = work + "/sem", divmapPath = work + "/divmap.dat";
  // A fixture that cannot be written tests nothing: the target fails.
  for (const auto& [path, bytes] : {std::pair{&semPath, sem}, std::pair{&divmapPath, divmap}}) {
    if (bytes.empty()) {
      ::unlink(path->c_str());
    } else if (!vr_fuzz::WriteWhole(*path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path->c_str());
      std::abort();
    }
  }
  // The installation lies beside the case folder: its database file is
  // made once and only its rows are rewritten for each input.
  static const std::string install = vr_fuzz::ScratchFolder() + "/install";
  static std::unique_ptr<pr::DatabaseFile> file;
  // (Nor can the database: what the fixture throws escapes and fails it.)
  if (!file) {
    std::filesystem::create_directories(install + "/DB");
    file = std::make_unique<pr::DatabaseFile>(install + "/DB/petit_royal.sqlite", db);
  }
  file->Write(db);
  // The body is the installation's sheet as well, which the conjugation
  // page takes its safe rules from.
  static const std::string sheet = [] {
    std::filesystem::create_directories(install + "/css");
    return install + "/css/conju.css";
  }();
  if (!vr_fuzz::WriteWhole(sheet, body)) {
    std::fprintf(stderr, "cannot write %s\n", sheet.c_str());
    std::abort();
  }

  std::unique_ptr<CVRDictionary> made = CreateDictionary("Petit", "PetitRoyal", install, work, kCode, kId);
  auto* dic = dynamic_cast<CVRPetitRoyal*>(made.get());
  if (!dic) return 0;
  // Petit Royal offers its browse order: nothing here may throw.
  Ask(*dic, locator, conjugationId, false);
  // Asked again after the index run.
  vr_fuzz::ExerciseDictionary(std::move(made), [&](CVRDictionary&) { Ask(*dic, locator, conjugationId, true); });
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  using pr::Span;
  const pr::Item& item = pr::SampleDatabase().items[0];
  const std::string sem = pr::SemRecord(1, "aller à pied") + pr::SemRecord(2, "");
  const std::string divmap = pr::DivMap({1, 2, 0xFFFFFFFF});
  sink("sample", vr_fuzz::JoinParts({*item.heading, *item.body, "12", sem, divmap, "REF2"}));

  // Every kind of span and tag the renderer has a rule for, nested.
  std::string rich;
  for (const char* code : {"mid", "ggi", "hat", "hak", "tyk", "yri", "sku", "eng", "dbg", "gos", "bny", "kri",
                           "zzz", "HNS", "ykg", "blockmark"}) {
    rich += Span(code, std::string("a") + Span("eng", "b", " sf='/'") + "c", " rank='20' pf='/' sf='/' pf='P'");
  }
  rich += "<span class='blockmark'>用例</span><table class='hyou'><tr><td>x</td></tr></table><tt>t</tt><br>"
          "<a name='ruigo' /><a name='idiom_1' /><a name='zz' />" +
          pr::EntryLink("12", "e") + "<span style='x'>s</span><span class=\"q\">";
  sink("rich", vr_fuzz::JoinParts({"<b>h</b>" + pr::ConjugationButton("a_1"), rich, "a_1", sem, divmap, "REF"}));

  // Damaged and hostile: cut markup, spans without end, a cut "sem", a
  // divmap of odd size, quotes and paths in the ids.
  sink("hostile", vr_fuzz::JoinParts({"x" + pr::ConjugationButton("../../x'"), rich.substr(0, rich.size() / 2),
                                      "1' OR '1'='1", sem.substr(0, sem.size() - 3), divmap + "xy",
                                      "REF99999999999"}));
  sink("empty", vr_fuzz::JoinParts({"", "", "", "", "", ""}));

  // A conjugation table (and sheet) nested and sized past any page: 40
  // nested <big> in a link, nested padded blocks in another, and 500
  // nested blocks.
  auto repeated = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string deep = "<a href='http://h/big'>" + repeated("<big>", 40) + "x" + repeated("</big>", 40) +
                           "</a><a href='http://h/padding'>" + repeated("<div style='padding:64px'>", 30) + "y" +
                           repeated("</div>", 30) + "</a>" + repeated("<div>", 500) + "z" + repeated("</div>", 500);
  sink("made_page_sizes", vr_fuzz::JoinParts({"aller", deep, "12", sem, divmap, "REF1"}));
}

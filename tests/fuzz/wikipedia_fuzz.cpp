// Fuzz target of the Wikipedia dump reader. The input is a dump, a page
// map and a wiki text (vr_fuzz::JoinParts: the dump as the first part, the
// page map as the second, an empty one not written, the wiki text as the
// rest). The target creates the reader through the factory, reads and
// renders every page the given page map names, builds its index (which
// writes the page map anew), reads and renders every page again, and
// lists, renders and searches it as the viewer does. The wiki text goes
// through the page renderer on its own; any page with live markup (a
// script, a handler, a script address) stops the run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/live_markup.h"

namespace {

namespace wiki = fixtures::wiki;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 28;

void CheckNothingLive(const std::string& html) {
  if (!live_markup::Problems(html).empty()) std::abort();
}

void ReadEveryPage(CVRWikipediaDump& dump) {
  const uint32_t count = std::min(dump.GetItemCount(), vr_fuzz::kMaxItems);
  for (uint32_t i = 0; i < count; ++i) {
    std::string headword, title, html, page;
    dump.GetUTF8HeadWord(i, headword);
    dump.ReadPage(i, page, 300);
    dump.GetHTML(i, {i}, i == 0, 16, title, html);
    CheckNothingLive(html);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::ClearScratchFolder();
  vr_fuzz::FuzzInput input(data, size);
  const std::string source = vr_fuzz::WriteScratchFile("dump/jawiki-pages-articles.xml", input.Part());
  const std::string_view map = input.Part();
  const std::string text(input.Rest());
  if (!map.empty()) vr_fuzz::WriteScratchFile("work/divmap.dat", map);
  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  // The index run makes its index folder before it builds.
  const std::string index = vr_fuzz::ScratchFolder() + "/index";
  std::filesystem::create_directories(index, ec);

  std::string title, html;
  CVRWikipediaDump::RenderPage("<page><title>t</title><text>" + text + "</text></page>", "W", title, html);
  CheckNothingLive(html);

  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Wikipedia", "WikiDump", source, work, kCode, kId);
  auto* dump = dynamic_cast<CVRWikipediaDump*>(dic.get());
  if (!dump) return 0;
  ReadEveryPage(*dump);
  MakeIndexNow(*dump, index);
  ReadEveryPage(*dump);
  vr_fuzz::ExerciseDictionary(std::move(dic));
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string sample = wiki::BuildDump(wiki::SamplePages());
  const std::string hostile =
      "<script>x</script><span onclick=x title=\"[onclick=x// y]\">[javascript:x y]</span>\n"
      "{|\n| onclick=x style=\"background:url(x)\" | c\n|}\n<nowiki><img src=x onerror=x></nowiki>";
  sink("sample", vr_fuzz::JoinParts({sample, "", "'''b''' [[l|x]] {{JPN}} [http://x y]\n* a\n** b"}));
  sink("article", vr_fuzz::JoinParts({wiki::BuildDump({{"記事", 0, wiki::ArticleText(4000, 1), ""},
                                                       {"転送", 0, "#REDIRECT [[記事]]", "記事"}}),
                                      "", wiki::ArticleText(2000, 2)}));
  sink("hostile", vr_fuzz::JoinParts({wiki::BuildDump({{"</title><script>", 0, hostile, ""}}), "", hostile}));
  // Damaged: cut short, tags that do not pair, page map records past the dump.
  sink("cut", vr_fuzz::JoinParts({sample.substr(0, sample.size() * 2 / 3), "", "{{Indent|''x"}));
  std::string unpaired = sample;
  unpaired.replace(unpaired.find("</page>"), 7, "</pag>>");
  unpaired.insert(unpaired.rfind("<page>"), "<page><page></page>");
  sink("unpaired", vr_fuzz::JoinParts({unpaired, "", "[[a [[b]] c]] [a [b] c]"}));
  sink("map_past_end",
       vr_fuzz::JoinParts({sample,
                           wiki::PageMapRecord(0, 100) + wiki::PageMapRecord(sample.size() - 5, 10) + wiki::PageMapRecord(~0ull - 3, 8) +
                               wiki::PageMapRecord(10, 0x7FFFFFFF) + "x",
                           ""}));
  // A bracket around a ":" alone links to a relative address, nothing live.
  sink("bracket_colon", vr_fuzz::JoinParts({"", "", "[:]"}));
  // Styles that the browser reads as url() or as a cover over the page.
  const std::string styles =
      "<span style=\"background:url&lpar;x&rpar;\">a</span> <span style=\"color:red\">b</span>"
      "<span style=\"background:u&bsol;72l(x)\">c</span> <span style=\"color:red;&#0;;background:url(x)\">d</span>"
      "<span style=\"color:red;background:u&#114l(x)\">e</span> <span style=\"color:blue\">f</span>"
      "<span style=\"position:fixed;top:0;left:0;width:100%;height:100%\">[http://x/ g]</span>";
  sink("hostile_styles", vr_fuzz::JoinParts({wiki::BuildDump({{"s", 0, styles, ""}}), "", styles}));
}

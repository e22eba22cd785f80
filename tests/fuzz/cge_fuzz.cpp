// Fuzz target of the Cambridge grammar title: one input is one page. For
// each of the three archive types it goes through the four operations the
// title gives: the index words and the headword of the page as a title,
// the page rendered in the three modes (shown, plain text, index marks) and
// its first two bytes taken as a temp media mark. Checked: the renderer only appends;
// plain text holds no media; a page gives at most one index word, the
// headword when there is one; nothing live reaches the page but the renderer's own
// pictures of the installed skin.
#include <stdlib.h>

#include <string>
#include <vector>

#include "readers/idm/cge/cge_dictionary.h"
#include "tests/fixtures/cge_title.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/live_markup.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kPictures[] = "file:///fuzz/CGE/chrome/cge/skin/img/data/";

void Check(bool ok) {
  if (!ok) abort();
}

// Handlers, loading styles, elements other than formatting and the
// renderer's pictures, pictures from anywhere else, links that are not
// plain: none may reach a page.
void CheckNothingLive(const std::string& html) {
  const std::string ours = std::string("img address src=") + kPictures;
  for (const std::string& p : live_markup::Problems(html)) {
    if (p == "element img") continue;
    if (p.starts_with(ours)) {
      Check(p.find("..") == std::string::npos && p.find('/', ours.size()) == std::string::npos);
      continue;
    }
    Check(p.find(" handler ") == std::string::npos && p.find(" style ") == std::string::npos &&
          !p.starts_with("element ") && !p.starts_with("img ") && !p.starts_with("a "));
  }
}

void RunPage(CVRIDM_CGE& title, std::string_view page) {
  std::vector<std::string> words = {"old"};
  title.GetIndexWords(page, words);
  Check(words.size() <= 1);
  for (const std::string& w : words) Check(!w.empty());
  std::string headword = "IDM: error";
  title.TitleToHeadWord(page, headword);
  Check(words.empty() ? headword == "IDM: error" || headword.empty() : headword == words[0]);
  for (int mode = 0; mode < 3; ++mode) {
    title.plainTextMode = mode == 1;
    title.indexMarkerMode = mode == 2;
    std::string html = "page";
    title.XMLToHTML(page, html);
    Check(html.starts_with("page"));
    // Text never holds a "<", so a picture or a sound link is the renderer's.
    if (mode == 1) Check(html.find("<img") == std::string::npos && html.find("<a ") == std::string::npos);
    CheckNothingLive(html);
  }
  title.plainTextMode = title.indexMarkerMode = false;
  std::string archive = "none";
  const bool sound = title.GetMediaArchive(page.substr(0, 2), archive);
  Check(sound ? archive == "/fuzz/CGE/data/sound.skn/files.skn" : archive == "none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CVRIDM_CGE titles[] = {
      {11, "Fuzz", "/fuzz/CGE/data/a_z.skn", kCode, 1, ""},
      {12, "Fuzz", "/fuzz/CGE/data/chapter.skn", kCode, 1, ""},
      {13, "Fuzz", "/fuzz/CGE/data/glossary.skn", kCode, 1, ""},
  };
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  for (CVRIDM_CGE& title : titles) RunPage(title, page);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const fixtures::CgePages pages = fixtures::CgeSamplePages();
  for (uint32_t type = 11; type <= 13; ++type) {
    const std::vector<std::string>& list = pages.OfType(type);
    for (size_t i = 0; i < list.size(); ++i) sink("page-" + std::to_string(type) + "-" + std::to_string(i), list[i]);
  }
  std::string forms;
  for (const std::string& f : fixtures::CgeElementForms()) forms += f;
  sink("every-form", forms);
  // Malformed and hostile pages: cut-off tags, unclosed headings, nested
  // paragraphs, handlers, script URLs, loading styles, paths out of the
  // picture folder, a temp media name.
  sink("malformed", "<A_HeadText>open<Char class=\"_Text_Bold\"><Para class=\"_05_Example_4mm_Ind\">"
                    "<Para class=\"_C_Head\"></Para></Para></Char></Char><ChapterTitle x");
  sink("hostile", "<span onclick=\"x\" style=\"background:url(x)\">a</span><Char style=\"color:red\" "
                  "onmouseover=\"x\">b</Char><td data-x=\"javascript:x\">c</td>"
                  "<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/..\\..\\x.png\"/>"
                  "<button url=\"a&#46;&#46;.mp3\"></button>");
  sink("media-path", "/p/temp/vrd_0123456789ABCDEF0123456789ABCDEF_Sabout_01.mp3");
}

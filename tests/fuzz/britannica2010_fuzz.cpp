// Fuzz target of the 2010 encyclopedia's article renderer: the input is an
// article's escape text, as the book's translator writes it (tags between
// ESC_SMALLCAPS_IN and ESC_SMALLCAPS_OUT, text, escapes), rendered by the
// frame in a set whose "Media" folder holds the fixture's files, with
// external characters by replacement and by picture. Seeds: the escape
// text of the fixture book's entries, an article with every tag of the
// tables once, and cut and hostile variants.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers/base/escape_text.h"
#include "readers/eb/britannica2010.h"
#include "tests/fixtures/britannica2010_book.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fixtures/fixture_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace b2010 = britannica2010_fixture;

struct FuzzSet {
  std::string folder;
  std::unique_ptr<CBritanica2010> book;
};

// The set and its book, made once: the book needs no text for the frame.
const FuzzSet& Set() {
  static const FuzzSet set = [] {
    FuzzSet s;
    s.folder = vr_fuzz::ScratchFolder() + "/brit2010";
    for (const auto& [name, bytes] : b2010::MediaFiles()) fixtures::WriteFixtureFile(s.folder + "/" + name, bytes);
    s.book = std::make_unique<CBritanica2010>(std::string(b2010::kDisplayName), "BRICODE", 0x2010, s.folder);
    s.book->gaiji.narrowGaijiFolder = s.folder + "/gaiji_n";
    s.book->gaiji.wideGaijiFolder = s.folder + "/gaiji_w";
    s.book->gaiji.narrowReplacements[0xA121] = "<i>r</i>";
    return s;
  }();
  return set;
}

std::string T(std::string_view tag) {
  return escape_fixture::Esc(ESC_SMALLCAPS_IN) + std::string(tag) + escape_fixture::Esc(ESC_SMALLCAPS_OUT);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzSet& set = Set();
  // What the caller wrote before counts where the frame checks open runs.
  std::string html = "<p><b>";
  const size_t length = std::min<size_t>(size, kBritannica2010ArticleBytes);
  RenderBritannica2010Article(*set.book, set.folder, ByteView(data, length), size % 40, html);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  using escape_fixture::End;
  using escape_fixture::Esc;
  using escape_fixture::EscData;
  // The fixture book's entries as the translator writes them.
  const b2010::Britannica2010Book generated = b2010::MakeBritannica2010Book();
  const std::string path = vr_fuzz::WriteScratchFile("seedbook/BRI2010.DAT", generated.stream);
  CBritanica2010 book(std::string(b2010::kDisplayName), "BRICODE", 0x2010, vr_fuzz::ScratchFolder());
  book.AttachTextFile(path, nullptr, false);
  book.SetUpBook();
  for (size_t i = 0; i < generated.entryPositions.size(); ++i) {
    std::vector<char> text(kBritannica2010ArticleBytes);
    book.ReadEntryText(generated.entryPositions[i], text.data(), static_cast<int>(text.size()));
    EscapeTextCursor cursor(ByteView(text.data(), text.size()), SmallCapsReading::kCodeOnly);
    EscapeItem item;
    while (cursor.TakeTextRun().size() || cursor.Next(item, false)) {
    }
    sink("book-" + std::to_string(i), std::string(text.data(), cursor.pos()));
  }
  // Every tag of the tables once, with the escapes the frame handles.
  const char* const tags[] = {
      "<title>", "</title>", "<gov>", "</gov>", "<parenthesis>", "</parenthesis>", "<formula>", "</formula>",
      "<vendor>", "</vendor>", "<subtitle>", "</subtitle>", "<b>", "</b>", "<i>", "</i>", "<sup>", "</sup>",
      "<sub>", "</sub>", "<p>", "</p>", "<p class=\"x\">", "<font color=\"red\">", "</font>", "<br>", "</br>",
      "<table>", "<table border=\"1\">", "<tr>", "<tr align=\"left\">", "<td>", "<td width=\"1\">", "</td>",
      "</tr>", "</table>", "<titleVariant variantType=\"a\">", "</titleVariant>", "<life>", "<lifeLabel>",
      "</lifeLabel>", "<birth>", "</birth>", "<death>", "</death>", "</life>", "<body>", "<xrefs>",
      "<xref id=\"1\">", "</xref>", "</xrefs>", "</body>", "<media>", "<assembly>", "<asset>", "<credit>",
      "</credit>", "<comment>", "</comment>", "<rendition type=\"photo\" filename=\"earth.jpg\">",
      "</rendition>", "<rendition type=\"movie\" filename=\"earth.mov\">", "</rendition>", "<caption>",
      "</caption>", "<imagemap id=\"m\">", "</imagemap>", "</asset>", "</assembly>", "</media>",
      "<weblinkData>", "<weblink href=\"http://example.com/\">", "</weblink>", "</weblinkData>",
      "<letter id=\"A001\">", "</letter>", "<math id=\"m\">", "</math>", "<internalRef>", "<browseMenuLink>",
      "<browseMenuRef>", "</browseMenuRef>", "</browseMenuLink>", "</internalRef>", "<item1>", "<nvpair>",
      "<name>", "</name>", "<value>", "</value>", "</nvpair>", "</item1>", "<articleRef id=\"1\">",
      "</articleRef>", "<timelineLink>", "<timelineRef id=\"1\">", "</timelineRef>", "</timelineLink>",
      "<articleLink>", "</articleLink>", "<unknown a=\"1\">", "<br />", "</article>"};
  std::string all = Esc(ESC_KEYWORD_IN) + "k" + Esc(ESC_KEYWORD_OUT) + T("<?xml?>") + T("<article>");
  for (const char* tag : tags) all += T(tag) + "t";
  all += Esc(ESC_GAIJI_NARROW, "\xA1\x21") + Esc(ESC_GAIJI_WIDE, "\xA1\x22") + Esc(ESC_LINK_IN) + "l" +
         EscData(ESC_LINK_OUT, 0, std::string(6, '\1')) + Esc(ESC_UTF16, "\x42\x30") +
         Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)) + Esc(ESC_NEWLINE, std::string(8, '\0')) + End();
  sink("all-tags", all);
  const std::string menu = T("<?xml?>") + T("<browseMenuData id=\"1\">") + T("<item1>") + T("<nvpair>") + "n" +
                           T("</nvpair>") + T("</item1>") + T("</browseMenuData>") + "after" + End();
  sink("browse-menu", menu);
  sink("cut-in-tag", all.substr(0, all.find("<rendition") + 12));
  sink("no-end", all.substr(0, all.size() - 2));
  sink("hostile", T("<x>") + T("<article>") + T("<p onclick=\"x()\">") + T("<weblink href=\"javascript:x()\">") +
                      T("<rendition filename=\"../../x.jpg\">") + T("</rendition>") + "<script>" + End());
}

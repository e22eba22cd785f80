#include "readers/eb/eb_book_quirks.h"

namespace {

enum class Mark {
  kTitleContains,     // the title holds the text anywhere
  kTitleIs,           // the title is exactly the text
  kTitleBegins,       // the title begins with the text
  kEditionIndexEnds,  // the edition index's path ends with the text
};

struct QuirkRow {
  Mark mark;
  std::string_view text;
  bool EbBookQuirks::* quirk;
  std::string_view unlessTitleHas = {};  // the row does not match a title holding this
};

constexpr QuirkRow kQuirkRows[] = {
    {Mark::kTitleContains, "ジーニアス", &EbBookQuirks::headingBeforeItemStart},
    {Mark::kTitleIs, "メリアム・ウェブスター英英辞典", &EbBookQuirks::soundMarkA427},
    {Mark::kTitleIs, "ビッグ・アップル英語辞典", &EbBookQuirks::hidesJpegGraphics},
    {Mark::kEditionIndexEnds, "/Readers3.IDX", &EbBookQuirks::readersLayout},
    {Mark::kTitleContains, "ジーニアス英和大辞典", &EbBookQuirks::dividesBodyByIndexes},
    {Mark::kTitleContains, "類義語使い分け辞典", &EbBookQuirks::dividesBodyByIndexes},
    // The encyclopedia's editions of 2007 to 2009 carry their year.
    {Mark::kTitleBegins, "ブリタニカ国際大百科事典", &EbBookQuirks::dividesBodyByIndexes, "200"},
    {Mark::kTitleContains, "ブリタニカ国際大百科事典", &EbBookQuirks::encyclopediaTitle},
};

bool Matches(const QuirkRow& row, const EbBookMarks& marks) {
  if (!row.unlessTitleHas.empty() && marks.title.find(row.unlessTitleHas) != std::string_view::npos) return false;
  switch (row.mark) {
    case Mark::kTitleContains: return marks.title.find(row.text) != std::string_view::npos;
    case Mark::kTitleIs: return marks.title == row.text;
    case Mark::kTitleBegins: return marks.title.starts_with(row.text);
    case Mark::kEditionIndexEnds: return marks.editionIndexPath.ends_with(row.text);
  }
  return false;
}

}  // namespace

EbBookQuirks ChooseEbBookQuirks(const EbBookMarks& marks) {
  EbBookQuirks quirks;
  for (const QuirkRow& row : kQuirkRows) {
    if (Matches(row, marks)) quirks.*row.quirk = true;
  }
  return quirks;
}

uint8_t DefaultEBFlagByTitle(const std::string& utf8Title) {
  return ChooseEbBookQuirks({utf8Title, {}}).dividesBodyByIndexes ? 0 : 1;
}

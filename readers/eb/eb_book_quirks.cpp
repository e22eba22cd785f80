#include "readers/eb/eb_book_quirks.h"

namespace {

enum class Mark {
  kTitleContains,     // the title holds the text anywhere
  kTitleIs,           // the title is exactly the text
  kEditionIndexEnds,  // the edition index's path ends with the text
};

struct QuirkRow {
  Mark mark;
  std::string_view text;
  bool EbBookQuirks::* quirk;
};

constexpr QuirkRow kQuirkRows[] = {
    {Mark::kTitleContains, "ジーニアス", &EbBookQuirks::headingBeforeItemStart},
    {Mark::kTitleIs, "メリアム・ウェブスター英英辞典", &EbBookQuirks::soundMarkA427},
    {Mark::kTitleIs, "ビッグ・アップル英語辞典", &EbBookQuirks::hidesJpegGraphics},
    {Mark::kEditionIndexEnds, "/Readers3.IDX", &EbBookQuirks::readersLayout},
};

bool Matches(const QuirkRow& row, const EbBookMarks& marks) {
  switch (row.mark) {
    case Mark::kTitleContains: return marks.title.find(row.text) != std::string_view::npos;
    case Mark::kTitleIs: return marks.title == row.text;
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

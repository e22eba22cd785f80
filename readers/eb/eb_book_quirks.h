// What one EB book does differently from the rest of its family, chosen
// once when the book opens from one table of rows (a title or a mark of the
// book's files -> the quirks it sets), and read by the translator and the
// renderers as plain fields. A new book with a quirk of its own is a new
// row here, never a title test in a reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The book families of the EB engine (CEBXA::BookTypeCode).
enum BookType : uint32_t {
  kBookTypeNone = 0,
  kBookTypeEbxa = 1,
  kBookTypeEpwing = 2,
  kBookTypeNecHdh = 3,
};

struct EbBookQuirks {
  // An entry that begins an item of the book's map gets its heading in
  // front, bold, on a line of its own.
  bool headingBeforeItemStart = false;
  // A4 27 in entry text is a sound mark: 16 bytes naming the sound, 2 more.
  bool soundMarkA427 = false;
  // The readers' layout: its external characters B924-B938 are styles or
  // nothing, and each "<br /> <br />" of a page collapses into one.
  bool readersLayout = false;
  // The book's JPEG colour graphics are not shown.
  bool hidesJpegGraphics = false;
  // A new record of the book divides its body by the book's indexes
  // (body-dividing choice 0) rather than by analysing the body (1).
  bool dividesBodyByIndexes = false;
  // The title is the Britannica encyclopedia's: a LogoVista edition index
  // whose file name begins with "BRI20" opens as its 2010 edition.
  bool encyclopediaTitle = false;

  bool operator==(const EbBookQuirks&) const = default;
};

// What the rows look at: the book's title (its display name) and, for a
// book opened through a LogoVista edition index, that index's path.
struct EbBookMarks {
  std::string_view title;
  std::string_view editionIndexPath;
};

// The quirks of every row that matches the marks, in table order.
EbBookQuirks ChooseEbBookQuirks(const EbBookMarks& marks);

// The body-dividing choice of a new EB book from its UTF-8 title: 0
// (divide by the book's index) for the titles known to need it, else 1
// (divide by analysing the body).
uint8_t DefaultEBFlagByTitle(const std::string& utf8Title);

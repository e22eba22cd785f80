// Fuzz target of the EB book engine: the input is a book's text file (plain
// or S-EBXA), a compressed EPWING file or a NewSS member, chosen by its first
// byte. The book is opened and set up, the index run's files (division map,
// entry list, headword file) are written, its entries' boundaries and keys
// are looked up, and then it is listed, rendered and searched as every
// reader's target does.
#include <cstdint>
#include <memory>
#include <string>

#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/ebxa.h"
#include "readers/eb/newss_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Entry boundaries are looked up at this many item starts at the most.
constexpr uint32_t kMaxBoundaryItems = 16;

void ExerciseBook(CEBXA& book, const std::string& folder) {
  // The index run's files, from the areas' starts, then the viewer's use.
  EBPositionMap positions;
  for (const EBIndex& e : book.indexDirectory) positions[static_cast<uint32_t>(e.Start()) + 16].push_back(0);
  book.WriteDivisionMap(positions, folder, 1);
  book.MakeEntryFiles(positions, folder);
  book.LoadEntryList();

  const uint32_t count = book.GetItemCount();
  for (uint32_t i = 0; i < count && i < kMaxBoundaryItems; ++i) {
    uint32_t item = 0;
    if (!book.GetItemAt(i, &item)) break;
    int32_t at[2], out[2];
    book.EntryToPosition(item + 3, at);
    book.FindNextEntry(at, out);
    book.FindEntryStart(at, out);
    char heading[kHeadingBufferSize];
    book.GetHeadword(at, heading, sizeof heading);
  }
  // Keys of the body's first bytes, and the glyphs of both fonts.
  if (const EBIndex* body = FindIndexEntry(book.indexDirectory, 0x00)) {
    uint8_t bytes[256] = {};
    book.pageReader->Seek(body->Start());
    book.pageReader->Read(bytes, sizeof bytes);
    std::u16string wide;
    book.ConvertTextToWide(wide, bytes, sizeof bytes);
  }
  for (const EBGaijiInfo* font : {&book.wideFont, &book.narrowFont}) {
    GaijiGlyph glyph;
    book.GetGaijiGlyph(glyph, static_cast<uint8_t>(font->firstCode >> 8), static_cast<uint8_t>(font->firstCode),
                       font == &book.narrowFont);
  }
  // From the directory page on, as far as one translation reads.
  const int32_t start[2] = {1, 0}, end[2] = {0, 0};
  char text[4096];
  book.TranslateText(start, end, nullptr, text, sizeof text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vr_fuzz::ClearScratchFolder();
  const std::string& folder = vr_fuzz::ScratchFolder();
  const uint8_t mode = data[0] % 4;
  const std::string path =
      vr_fuzz::WriteScratchFile("book/HONMON", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  auto book = std::make_unique<CEBXA>("Fuzz Book", "FUZZ", 1, folder);
  book->BookTypeCode = 1 + (data[0] >> 2) % 3;
  if (mode == 0) {
    book->OpenTextFile((data[0] & 0x10) ? "ABC" : "\x30\x21\x30\x22", path);
  } else if (mode == 1 || mode == 2) {
    auto reader = std::make_unique<CCompEPWINGReader>(mode == 2);
    reader->Open(path.c_str());
    book->textFilePath = path;
    book->pageReader = std::move(reader);
  } else {
    // One member holding the body, listed on the index page.
    auto reader = std::make_unique<CNewSSReader>();
    reader->SetFiles({{0x00, 2048, 2048 + 8 * kNewSSBlockSize, path}, {0xF1, 0, 2048, path}});
    book->textFilePath = path;
    book->pageReader = std::move(reader);
  }
  book->SetUpBook();
  ExerciseBook(*book, folder);
  vr_fuzz::ExerciseDictionary(std::move(book));
  return 0;
}

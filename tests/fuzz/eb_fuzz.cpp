// Fuzz target of the EB book engine: the input is a book's text file (plain
// or S-EBXA), a compressed EPWING file or a NewSS member, chosen by its first
// byte. The book is opened and set up, the index run's sequence walks its
// indexes into index files and writes its division map, entry list and
// headword file, its own searches run on the words it holds, its menu,
// image maps and pictures are read, its entries' boundaries and keys are
// looked up, and then it is listed, rendered and searched as every reader's
// target does.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/japanese.h"
#include "dictionary/media_links.h"
#include "index/index_batch.h"
#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/eb_book_index.h"
#include "readers/eb/ebxa.h"
#include "readers/eb/newss_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Entry boundaries are looked up at this many item starts at the most.
constexpr uint32_t kMaxBoundaryItems = 16;

// Searches of the book's own indexes with the words its walks found.
constexpr size_t kMaxSearchWords = 8;

// The book's own search, its menu and copyright page, with keys taken from
// its word indexes (and a few fixed ones).
void SearchBook(CEBXA& book) {
  std::vector<std::string> keys = {"A", "\x82\xA9\x82\xC8", "\x83\x4A\x83\x69", "\x8E\xAB"};
  EbPageBuffer page{};
  for (int id : {0x90, 0x91, 0x92}) {
    EbIndexSearch& walk = book.indexSearch;
    walk.currentIndex = FindIndexEntry(book.indexDirectory, id);
    if (!walk.currentIndex || !walk.DescendIndex(walk.currentIndex->Start(), page)) continue;
    for (size_t i = 0; i < kMaxSearchWords; ++i) {
      const EBLeafEntry* e = walk.NextLeafEntry(page);
      if (!e) break;
      std::string key(e->word.AsString());
      if (book.IsShiftJisText()) JisToSjis(key);
      keys.push_back(key);
    }
  }
  for (const std::string& key : keys) {
    for (int variant = 0; variant < 4; ++variant) {
      CSearchInfo info;
      info.key = key;
      info.mode = kSearchModeWord;
      info.maxHits = 50;
      info.exactMatch = variant & 1;
      info.kanaVariants = variant & 2;
      info.language = variant == 3 ? 'e' : 'j';
      CSearchResult result;
      book.Search(info, result);
    }
  }
  CSearchInfo menu;
  menu.mode = kSearchModeMenu;
  CSearchResult result;
  book.Search(menu, result);
  book.ReadCopyright(menu, result);
}

// The image maps and pictures at the start of every area, and the picture
// files of the pages the viewer shows.
void ReadPictures(CEBXA& book, const std::string& folder) {
  for (const EBIndex& e : book.indexDirectory) {
    const int32_t position[2] = {e.startPage, 0};
    XABmpInfo info;
    if (book.media.ReadImageMap(position, info)) {
      const int32_t picture[2] = {info.page, info.offset};
      uint8_t buffer[kEbPictureBytes];
      bool jpeg = false;
      if (book.media.ReadPicture(picture, buffer, jpeg) && jpeg) book.media.ReadJpegData(picture);
    }
  }
  const std::string temp = folder + "/temp";
  std::error_code ec;
  std::filesystem::create_directories(temp, ec);
  vr_fuzz::ForEachItemPage(book, [&](const std::string& html) {
    std::vector<std::string> links;
    CollectTempMediaLinks(html, links);
    for (const std::string& link : links) book.MakeLinkedFile(folder + link.substr(1));
  });
}

void ExerciseBook(CEBXA& book, const std::string& folder) {
  // The index run's files from the areas' starts, then from the book's own
  // index walks; then the viewer's use.
  EBPositionMap positions;
  for (const EBIndex& e : book.indexDirectory) positions[static_cast<uint32_t>(e.Start()) + 16].push_back(0);
  book.WriteDivisionMap(positions, folder, 1);
  book.MakeEntryFiles(positions, folder);
  const std::string index = folder + "/index";
  std::error_code ec;
  std::filesystem::create_directories(index, ec);
  IndexMergeBatch sink(index);
  MakeEbBookIndexes(book, sink, folder, book.BookTypeCode % 2, book.BookTypeCode == kBookTypeEpwing);
  sink.Flush();
  book.LoadEntryList();
  SearchBook(book);
  ReadPictures(book, folder);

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
    book.gaiji.ConvertTextToWide(wide, bytes, sizeof bytes);
  }
  for (const EBGaijiInfo* font : {&book.gaiji.wideFont, &book.gaiji.narrowFont}) {
    GaijiGlyph glyph;
    book.GetGaijiGlyph(glyph, static_cast<uint8_t>(font->firstCode >> 8), static_cast<uint8_t>(font->firstCode),
                       font == &book.gaiji.narrowFont);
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
  book->SetBookType(1 + (data[0] >> 2) % 3);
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

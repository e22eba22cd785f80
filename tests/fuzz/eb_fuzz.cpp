// Fuzz target of the EB book engine: the input is a book's text file (plain
// or S-EBXA), a compressed EPWING file or a NewSS member, chosen by its first
// byte. The book is opened and set up, divided into items, listed, its keys
// converted, and every entry rendered as HTML and plain text.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/ebxa.h"
#include "readers/eb/newss_reader.h"

namespace {

// Enough to reach every code path; a few hundred items would only repeat.
constexpr uint32_t kMaxItems = 40;

class FuzzFolder {
 public:
  FuzzFolder() {
    // In memory where the system offers it: the book's files are synced
    // when written, which on a disk would cost more than the whole run.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string t = (base / "eb_fuzz_XXXXXX").string();
    if (::mkdtemp(t.data())) path_ = t;
  }
  ~FuzzFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const uint8_t* data, size_t size) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p;
  }

 private:
  std::string path_;
};

void Exercise(CEBXA& book, const std::string& folder) {
  // The index run's files, then the viewer's use of them.
  EBPositionMap positions;
  for (const EBIndex& e : book.indexDirectory) positions[static_cast<uint32_t>(e.Start()) + 16].push_back(0);
  book.WriteDivisionMap(positions, folder, 1);
  book.MakeEntryFiles(positions, folder);
  book.LoadEntryList();

  const uint32_t count = book.GetItemCount();
  for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
    uint32_t item = 0;
    if (!book.GetItemAt(i, &item)) break;
    uint32_t key = 0, sub = 0, next = 0;
    book.GetEntryKey(item + 3, &key, &sub);
    book.GetNextItem(item, &next);
    std::string heading, html;
    book.GetHTML(key, {sub}, true, 16, heading, html);
    std::u16string plain;
    book.GetPlainText(item, plain);
    char raw[kHeadingBufferSize];
    book.GetRawHeadWord(item, raw, sizeof raw);
    int32_t at[2], out[2];
    book.EntryToPosition(item, at);
    book.FindNextEntry(at, out);
    book.FindEntryStart(at, out);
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
  const int32_t start[2] = {1, 0}, end[2] = {0, 0};
  char text[4096];
  book.TranslateText(start, end, nullptr, text, sizeof text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzFolder folder;
  if (folder.path().empty()) return 0;
  const uint8_t mode = data[0] % 4;
  const std::string path = folder.Write("HONMON", data + 1, size - 1);
  CEBXA book("Fuzz Book", "FUZZ", 1, folder.path());
  book.BookTypeCode = 1 + (data[0] >> 2) % 3;
  if (mode == 0) {
    book.OpenTextFile((data[0] & 0x10) ? "ABC" : "\x30\x21\x30\x22", path);
  } else if (mode == 1 || mode == 2) {
    auto reader = std::make_unique<CCompEPWINGReader>(mode == 2);
    reader->Open(path.c_str());
    book.textFilePath = path;
    book.pageReader = std::move(reader);
  } else {
    // One member holding the body, listed on the index page.
    auto reader = std::make_unique<CNewSSReader>();
    reader->SetFiles({{0x00, 2048, 2048 + 8 * kNewSSBlockSize, path}, {0xF1, 0, 2048, path}});
    book.textFilePath = path;
    book.pageReader = std::move(reader);
  }
  book.SetUpBook();
  Exercise(book, folder.path());
  return 0;
}

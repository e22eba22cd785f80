// Fuzz target of EPWING books: the input is a book's CATALOGS file, the
// text file of its sub-books, their two font files, a media file and a
// graphics file. The catalog is read, each of its first sub-books opened as
// the factory does it (the page reader its extension asks for, the fonts,
// the sound format), its index run made (the one of the walk every
// reader's target makes), every entry rendered and every media file its
// page names written, its external characters listed, and it is listed,
// rendered and searched as every reader's target does.
#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "readers/eb/eb_book_creation.h"
#include "readers/eb/ebxa_probe.h"
#include "readers/eb/epwing.h"
#include "tests/fixtures/eb_encoders.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
// Sub-books opened per input at the most.
constexpr size_t kMaxSubBooks = 2;
constexpr size_t kMaxLinks = 32;
// External characters drawn per font.
constexpr size_t kMostGlyphs = 256;

// The preference folder's temp folder, in a home of this process's own:
// the only folder the book writes its media files into.
const std::string& TempFolder() {
  static const std::string temp = [] {
    const std::string home = vr_fuzz::ScratchFolder() + "_home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(vr_fuzz::ScratchFolder() + "_home", ec);
    });
    const std::string folder = GetPreferencePathUtf8(kPrefTemp);
    fs::create_directories(folder);
    return folder;
  }();
  return temp;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string ExtensionName(const EPCatalogsData& record, size_t at) {
  std::string name(reinterpret_cast<const char*>(record.extension.data() + at), 8);
  TrimTrailingSpaces(name);
  return name;
}

// The case folder, with the book's folder in it: what every input's
// CATALOGS is written into before anything else of the input is known.
const std::string& CaseFolder() {
  static const std::string root = vr_fuzz::PlaceCaseFiles({{"book/", {}}});
  return root;
}

// The files of an input's book, written in order (a later write of a path
// wins), placed below the case folder as if it had been emptied and they
// written: the tree stays from one input to the next and is rewritten in
// place, rather than removed and made again for every input (which was a
// fifth of an input's time).
class CaseFiles {
 public:
  // A path ending in "/" is a folder to have.
  void Add(std::string path, std::string_view bytes) { last_[std::move(path)] = bytes; }
  void Place() const {
    // PlaceCaseFiles takes an empty part for no file; here it is an empty
    // file, so its folder is had and the file made after.
    std::vector<std::pair<std::string, std::string_view>> placed;
    for (const auto& [path, bytes] : last_) {
      placed.emplace_back(bytes.empty() && !path.ends_with('/') ? path.substr(0, path.rfind('/') + 1) : path, bytes);
    }
    const std::string root = vr_fuzz::PlaceCaseFiles(placed);
    for (const auto& [path, bytes] : last_) {
      if (bytes.empty() && !path.ends_with('/')) vr_fuzz::WriteWhole(root + "/" + path, {});
    }
  }

 private:
  std::map<std::string, std::string_view> last_;
};

// Removes the files the last input's book wrote into the temp folder.
void EmptyFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (::unlink(path.c_str()) != 0) {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  }
}

// Every temporary media file the page names, sounds and movies included.
void WriteMedia(CEBXA& book, std::string_view html) {
  const std::string_view prefix = "../temp/";
  size_t n = 0;
  for (size_t at = html.find(prefix); at != std::string::npos && n < kMaxLinks; at = html.find(prefix, at + 1), ++n) {
    const size_t begin = at + prefix.size();
    const std::string name(html.substr(begin, html.find('"', begin) - begin));
    if (IsSafeMediaName(name)) book.MakeLinkedFile(TempFolder() + "/" + name);
  }
}

// One index run, the walk's own (items divided by the body): right after
// it the external characters are drawn, and every item's page the walk
// shows has its media written.
void ExerciseBook(std::unique_ptr<CEPWING> book) {
  CEBXA& shown = *book;
  vr_fuzz::ExerciseEbBook(
      std::move(book), 1,
      [](CEBXA& b) {
        // The list the run wrote, counted as the viewer counts it on
        // opening the book, before the walk looks at it.
        b.GetItemCount();
        // The external characters as the manager writes their pictures.
        for (bool narrow : {true, false}) {
          std::vector<EB_Gaiji> glyphs;
          b.gaiji.CollectGaiji(glyphs, narrow, kMostGlyphs);
          for (const EB_Gaiji& glyph : glyphs) GaijiGlyphBmp(glyph);
        }
      },
      [&](std::string_view html) { WriteMedia(shown, html); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::FuzzInput in(data, size);
  const std::string_view catalogs(in.Part()), text(in.Part()), wide(in.Part()), narrow(in.Part()), media(in.Part());
  const std::string_view graphics(in.Rest());
  EmptyFolder(TempFolder());
  const std::string& root = CaseFolder();
  const std::string book = root + "/book";
  vr_fuzz::WriteWhole(book + "/CATALOGS", catalogs);

  std::vector<EPCatalogsData> records;
  ReadEpwingCatalogs((book + "/CATALOGS").c_str(), records);
  CaseFiles files;
  files.Add("book/CATALOGS", catalogs);
  size_t opened = 0;
  for (const EPCatalogsData& record : records) {
    if (opened == kMaxSubBooks) break;
    if (!IsPlainName(record.directory)) continue;
    const std::string sub = "book/" + record.directory;
    files.Add(sub + "/DATA/HONMON", text);
    files.Add(sub + "/DATA/HONMOG", graphics);
    for (size_t at : {kExtFirstMediaName, kExtSecondMediaName}) {
      const std::string name = ExtensionName(record, at);
      if (IsPlainName(name) && name != "HONMON" && name != "HONMOG") files.Add(sub + "/DATA/" + name, media);
    }
    if (IsPlainName(record.fontFileNames[0])) files.Add(sub + "/GAIJI/" + record.fontFileNames[0], wide);
    if (IsPlainName(record.fontFileNames[4])) files.Add(sub + "/GAIJI/" + record.fontFileNames[4], narrow);
    files.Add(sub + "/MOVIE/MOV1", "movie");
    const std::string working = "work" + std::to_string(opened);
    files.Add(working + "/", {});
    // This sub-book's files join those of the ones before it; every working
    // folder is empty again (the book that used one is gone).
    files.Place();
    std::unique_ptr<CEPWING> epwing;
    epwing = OpenEpwingBook("Fuzz", book + "/" + record.directory + "/DATA/HONMON", root + "/" + working, kCode, 1);
    ++opened;
    if (!epwing) continue;
    ExerciseBook(std::move(epwing));
  }
  return 0;
}

namespace {

// The seeds of the whole sample book (cut to the 16 KB an input may have
// when fuzzed: their fonts, media and graphics are cut or missing then).
void SinkWholeBookSeeds(const vr_fuzz::SeedSink& sink) {
  using namespace epwing_fixture;
  const EpwingBook book = MakeEpwingBook(6);
  const std::vector<CatalogRecord> records = EpwingBookRecords();
  auto seed = [&](const std::string& name, const CatalogRecord& record, const std::string& text,
                  const std::string& graphics = {}, bool extensions = true) {
    sink(name, vr_fuzz::JoinParts({MakeCatalogs({record}, extensions), text, book.wideFont, book.narrowFont,
                                   book.stream, graphics.empty() ? book.stream : graphics}));
  };
  seed("plain", records[0], book.stream);
  seed("compressed", records[1], eb_fixture::EncodeCompEpwing(book.stream, false));
  seed("compressed_v6", records[2], eb_fixture::EncodeCompEpwing(book.stream, true));
  seed("no_extensions", records[0], book.stream, {}, false);
  seed("cut", records[0], book.stream.substr(0, book.stream.size() / 2));
  // Lengths and sizes that lie: a bitmap of a gigabyte, a format chunk of
  // four gigabytes, a font of 65535 glyphs of 255 x 255 dots.
  std::string lying = book.stream;
  lying.replace(book.bitmapPosition + 4, 4, eb_fixture::U32LE(1u << 30));
  lying.replace(book.soundArea + 4, 4, eb_fixture::U32LE(0xFFFFFFF0u));
  seed("lying_lengths", records[0], lying, lying);
  CatalogRecord unknown = records[0];
  unknown.textHint = 0x35;
  seed("unknown_hint", unknown, book.stream);
  std::string font = book.wideFont;
  font[8] = font[9] = '\xFF';
  font.replace(12, 2, "\xFF\xFF");
  sink("huge_font", vr_fuzz::JoinParts({MakeCatalogs({records[0]}), book.stream, font, font, book.stream, book.stream}));
  // A catalog with two sub-books, one a name that leaves the book.
  CatalogRecord outside = records[0];
  outside.directory = "..";
  sink("two_sub_books", vr_fuzz::JoinParts({MakeCatalogs({outside, records[0]}), book.stream, book.wideFont,
                                            book.narrowFont, book.stream, book.stream}));
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  using namespace epwing_fixture;
  SinkWholeBookSeeds(sink);
  // The same seeds of a compact book (named compact_*), so that a whole
  // seed fits in the 16 KB an input may have. A plain text holds its own sounds and graphics: its seeds have no
  // media or graphics file. A compressed book's media and graphics files
  // are the plain stream up to where its sound and graphics end; the V6
  // layout's tables leave room for the media file only (the graphics file
  // is read the same way in both layouts).
  const EpwingBook book = MakeEpwingBook(6, 200, true);
  const std::vector<CatalogRecord> records = EpwingBookRecords();
  const std::string media = book.stream.substr(0, book.mediaEnd);
  auto seed = [&](const std::string& name, const std::vector<CatalogRecord>& catalog, const std::string& text,
                  const std::string& mediaFile = {}, const std::string& graphicsFile = {},
                  bool extensions = true, const std::string& font = {}) {
    sink("compact_" + name, vr_fuzz::JoinParts({MakeCatalogs(catalog, extensions), text, font.empty() ? book.wideFont : font,
                                   font.empty() ? book.narrowFont : font, mediaFile, graphicsFile}));
  };
  seed("plain", {records[0]}, book.stream);
  seed("compressed", {records[1]}, eb_fixture::EncodeCompEpwing(book.stream, false), media, media);
  seed("compressed_v6", {records[2]}, eb_fixture::EncodeCompEpwing(book.stream, true), media);
  // Media and graphics files that end inside the sound and the bitmap.
  seed("media_cut", {records[1]}, eb_fixture::EncodeCompEpwing(book.stream, false),
       media.substr(0, book.soundStart + 100), media.substr(0, book.bitmapPosition + 20));
  seed("no_extensions", {records[0]}, book.stream, {}, {}, false);
  seed("cut", {records[0]}, book.stream.substr(0, book.stream.size() / 2));
  // Cut where the body begins (after the sound's page); a wide font cut
  // inside its header page and an empty narrow font.
  seed("cut_at_body", {records[0]}, book.stream.substr(0, book.soundArea + eb_fixture::kPage));
  sink("compact_fonts_cut", vr_fuzz::JoinParts({MakeCatalogs({records[0]}), book.stream, book.wideFont.substr(0, 1000),
                                        std::string(), std::string(), std::string()}));
  // An input that ends inside the wide font: the parts after it are empty.
  const std::string whole = vr_fuzz::JoinParts({MakeCatalogs({records[0]}), book.stream, book.wideFont,
                                                book.narrowFont, std::string(), std::string()});
  sink("compact_input_cut", whole.substr(0, whole.size() - book.narrowFont.size() - 1000));
  // Lengths and sizes that lie: a bitmap of a gigabyte, a format chunk of
  // four gigabytes, a font of 65535 glyphs of 255 x 255 dots.
  std::string lying = book.stream;
  lying.replace(book.bitmapPosition + 4, 4, eb_fixture::U32LE(1u << 30));
  lying.replace(book.soundArea + 4, 4, eb_fixture::U32LE(0xFFFFFFF0u));
  seed("lying_lengths", {records[0]}, lying);
  CatalogRecord unknown = records[0];
  unknown.textHint = 0x35;
  seed("unknown_hint", {unknown}, book.stream);
  std::string font = book.wideFont;
  font[8] = font[9] = '\xFF';
  font.replace(12, 2, "\xFF\xFF");
  seed("huge_font", {records[0]}, book.stream, {}, {}, true, font);
  // A catalog with two sub-books, one a name that leaves the book.
  CatalogRecord outside = records[0];
  outside.directory = "..";
  seed("two_sub_books", {outside, records[0]}, book.stream);
}

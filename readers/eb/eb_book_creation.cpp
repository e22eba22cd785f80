/*
 * Turns a source path into an open book object of the EB family, or null when a lookup, detection
 * or opening step it checks fails. The EPWING and EBXA openers cut the path into a book folder and
 * a sub-book name, and build a reader only once the folder's catalog has a record for that name.
 * The NEC opener depends on a detection of the folder, the LogoVista one on an edition index that
 * also supplies fonts and sound members. Where fonts are used, their paths are set before
 * SetUpBook, and wave format or set loading follows it. The caller owns the result.
 */
#include "readers/eb/eb_book_creation.h"

#include <algorithm>
#include <vector>

#include "dictionary/file_helpers.h"
#include "common/encoding.h"
#include "platform/path.h"
#include "readers/eb/britannica.h"
#include "readers/eb/britannica2010.h"
#include "readers/eb/ebxa_probe.h"
#include "readers/eb/logovista_probe.h"
#include "readers/eb/epwing_probe.h"
#include "readers/eb/nec_hdh_probe.h"

namespace {

// Folds only ASCII capitals, so bytes of multi-byte characters must match exactly. The size test
// has to come first, because std::equal reads as many characters from b as a has.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The first record whose directory is the sub-book's name exactly, else
// the first one equal to it without regard to letter case.
template <class Record>
const Record* FindSubBook(const std::vector<Record>& records, const std::string& subBook) {
  // The exact pass covers the whole catalog before case is ignored: with records "koji" and
  // "KOJI", a search for "KOJI" gives the second one.
  auto record = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.directory == subBook; });
  if (record == records.end()) {
    record = std::find_if(records.begin(), records.end(),
                          [&](const Record& r) { return EqualIgnoringCase(r.directory, subBook); });
  }
  // The result points into the caller's vector, so it holds only while that vector lives and is
  // not changed.
  return record == records.end() ? nullptr : &*record;
}

// A font file of the sub-book's "GAIJI" folder as it is on disk; empty when
// the catalog names none or it is not there.
std::string FontPath(const std::string& folder, const std::string& name) {
  // The name comes from the catalog and must be a single path component; a slash, "." or ".."
  // would lead out of the font folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  return FindRegularFile(folder + name).value_or(std::string());
}

// A file name as the LogoVista creation compares it: ASCII letters and
// full-width Latin letters as ASCII capitals.
std::u16string FoldedFileName(const std::string& path) {
  std::u16string name = Utf8ToWide(platform::FileNameOf(path));
  for (char16_t& c : name) {
    // Full-width letters of either case go straight to ASCII capitals, so the later tests leave
    // them alone: U+FF42 becomes 'B', as does a plain 'b'.
    if (c >= u'\uFF21' && c <= u'\uFF3A') c = static_cast<char16_t>(c - 0xFF21 + 'A');
    if (c >= u'\uFF41' && c <= u'\uFF5A') c = static_cast<char16_t>(c - 0xFF41 + 'A');
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

std::unique_ptr<CEPWING> OpenEpwingBook(const std::string& displayName, const std::string& sourcePath,
                                        const std::string& dataDir, const std::string& code, uint32_t id) {
  if (!FileExistsA(sourcePath.c_str())) return nullptr;
  // ".../BOOK/KOJI/DATA/HONMON": the sub-book folder ".../BOOK/KOJI", the
  // book folder ".../BOOK/" with its catalog, the sub-book "KOJI".
  const size_t data = FindDataFolder(sourcePath);
  // Without a data folder in the path, the whole path is taken as the sub-book folder.
  const std::string subBookFolder = data == std::string::npos ? sourcePath : sourcePath.substr(0, data);
  const size_t slash = subBookFolder.rfind('/');
  // The trailing slash is kept, so that the catalog's name can be appended directly.
  const std::string bookFolder = slash == std::string::npos ? std::string() : subBookFolder.substr(0, slash + 1);
  const std::string subBook = slash == std::string::npos ? subBookFolder : subBookFolder.substr(slash + 1);

  std::vector<EPCatalogsData> records;
  ReadEpwingCatalogs((bookFolder + "CATALOGS").c_str(), records);
  // A catalog that yields no records ends here too, as a null result.
  const EPCatalogsData* record = FindSubBook(records, subBook);
  if (!record) return nullptr;
  auto book = std::make_unique<CEPWING>(displayName, code, id, dataDir);
  if (!book->AttachTextFile(sourcePath, record->extension.data(), false)) return nullptr;
  const std::string gaiji = subBookFolder + "/GAIJI/";
  // A missing font leaves its path empty and does not stop the book from opening.
  book->wideFontPath = FontPath(gaiji, record->fontFileNames[0]);
  book->narrowFontPath = FontPath(gaiji, record->fontFileNames[4]);
  book->SetUpBook();
  book->ReadWaveFormat();
  return book;
}

std::unique_ptr<CEBXA> OpenEbxaBook(const std::string& displayName, const std::string& sourcePath,
                                    const std::string& dataDir, const std::string& code, uint32_t id) {
  // ".../BOOK/KOKUGO/START": the sub-book folder ".../BOOK/KOKUGO", the book
  // folder ".../BOOK/" with its catalog, the sub-book "KOKUGO".
  const size_t slash = sourcePath.rfind('/');
  // Only the file name is cut off here, so the sub-book's name is always the folder directly
  // holding the file.
  const std::string subBookFolder = slash == std::string::npos ? sourcePath : sourcePath.substr(0, slash);
  const size_t above = subBookFolder.rfind('/');
  const std::string bookFolder = above == std::string::npos ? std::string() : subBookFolder.substr(0, above + 1);
  const std::string subBook = above == std::string::npos ? subBookFolder : subBookFolder.substr(above + 1);

  std::vector<XACatalogData> records;
  ReadEbxaCatalog(bookFolder + "CATALOG", records);
  const XACatalogData* record = FindSubBook(records, subBook);
  if (!record) return nullptr;
  auto book = std::make_unique<CEBXA>(displayName, code, id, dataDir);
  book->OpenTextFile(record->title, sourcePath);
  book->SetUpBook();
  return book;
}

std::unique_ptr<CEBXA> OpenNecHdhBook(const std::string& displayName, const std::string& folder,
                                      const std::string& dataDir, const std::string& code, uint32_t id) {
  if (!DetectNecHDH(folder.c_str())) return nullptr;
  auto book = std::make_unique<CEBXA>(displayName, code, id, dataDir);
  book->SetUpNecHdh(folder);
  return book;
}

std::unique_ptr<CEPWING> MakeBritannica2010Book(const std::string& displayName, const std::string& code,
                                                uint32_t id, const std::string& dataDir) {
  return std::make_unique<CBritanica2010>(displayName, code, id, dataDir);
}

std::unique_ptr<CEPWING> OpenLogoVistaBook(const std::string& displayName, const std::string& sourcePath,
                                           const std::string& dataDir, const std::string& code, uint32_t id) {
  std::string title, wideFont, narrowFont;
  std::vector<NewSSFInfo> members;
  if (!ReadEditionIndex(sourcePath.c_str(), title, &members, &wideFont, &narrowFont)) return nullptr;
  const std::u16string name = FoldedFileName(sourcePath);
  const bool set = name.ends_with(u"BRI");
  // The file name alone does not decide: a name starting with BRI20 whose display title is not
  // recognised as the encyclopedia's gets the plain reader below. A name ending in BRI is a set
  // even if it starts with BRI20.
  const bool edition2010 =
      !set && name.starts_with(u"BRI20") && ChooseEbBookQuirks({displayName, {}}).encyclopediaTitle;
  std::unique_ptr<CEPWING> book;
  if (set) {
    book = std::make_unique<CBritanica>(displayName, code, id, dataDir);
  } else if (edition2010) {
    book = MakeBritannica2010Book(displayName, code, id, dataDir);
  } else {
    book = std::make_unique<CEPWING>(displayName, code, id, dataDir);
  }
  book->AttachTextFile(sourcePath, nullptr, true);
  book->SetSoundFiles(members);
  book->wideFontPath = wideFont;
  book->narrowFontPath = narrowFont;
  book->SetUpBook();
  if (set) {
    // The cast holds because a set is always built as CBritanica above. If the set does not open,
    // the book already set up is destroyed on return.
    if (!static_cast<CBritanica&>(*book).OpenSet(platform::FolderOf(sourcePath))) return nullptr;
  } else if (!edition2010) {
    book->ReadWaveFormat();
  }
  return book;
}

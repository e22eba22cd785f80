/*
 * Recognises dictionaries by testing folders one at a time and passing each find to the caller's
 * sink. DiscoverDictionaries gathers the folder paths before testing starts; ExamineFolder then
 * lists one folder into a Folder object, whose sorted entries serve the name tests of both test
 * groups. The probes open the disk themselves by path and fill in a title, and often a file, which
 * the branch converts to UTF-16 and reports through Hit. A hit's source is either a single file or
 * the whole folder; in the latter case a file inside it is named for the fingerprint.
 */
#include "manager/discovery.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/encoding.h"
#include "common/japanese.h"
#include "dictionary/file_helpers.h"
#include "manager/registration_helpers.h"
#include "platform/path.h"
#include "readers/format_probes.h"

namespace {

namespace fs = std::filesystem;

// One entry of a folder: its name and whether it is a regular file (a link
// to one counts; a folder or anything else does not).
struct FolderEntry {
  std::string name;
  bool isFile = false;
};

// The entries of a folder by name, listed once for all the folder's tests.
std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  // The error-code overloads keep an unreadable folder from throwing: the loop ends and the names
  // gathered so far, perhaps none, are returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so an entry whose type cannot be read counts as no file instead of
    // ending the listing.
    std::error_code typeError;
    entries.push_back({it->path().filename().string(), it->is_regular_file(typeError)});
  }
  // Directory iteration has no fixed order, so sorting is what makes "first" repeatable. The
  // comparison is bytewise: "B.idx" comes before "a.idx".
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// Bytes outside A-Z pass unchanged, so the bytes of a multi-byte UTF-8 character are compared
// exactly, whatever the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match of '*' (any run) and '?' (one byte), ASCII case ignored.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // starP is the place of the latest '*' in the pattern and starN the place in the name where its
  // run currently ends. For "a.idx.IDX" against "*.IDX", the pattern is used up after "a.idx"; the
  // run then grows until it is "a.idx" and the rest matches.
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the latest '*' takes one more byte and matching resumes right after it.
      // Earlier stars need no retry, since the latest one can absorb whatever they could.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so a pattern with anything but stars left over does not match.
  return p == pattern.size();
}

// What one folder's tests share: its path and its entries.
class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)), entries_(ListFolder(path_)) {}

  const std::string& path() const { return path_; }
  std::string Join(std::string_view name) const { return platform::JoinPath(path_, name); }
  // A file of the folder, as it is on disk when found in another case.
  std::string FileOrSame(std::string_view relative) const {
    // When no such file exists the plain joined path is returned, so a result is no proof that the
    // file is there.
    const std::string joined = Join(relative);
    return FindRegularFile(joined).value_or(joined);
  }

  // The first entry of any kind whose name ends in "." + extension.
  std::optional<std::string> FirstWithExt(std::string_view extension) const {
    // The '*' may match nothing, so an entry named just ".trd" also has the extension "trd".
    const std::string pattern = "*." + std::string(extension);
    for (const FolderEntry& e : entries_) {
      if (MatchesPattern(e.name, pattern)) return Join(e.name);
    }
    return std::nullopt;
  }
  // Every file (not folder) whose name matches the pattern, in name order.
  std::vector<std::string> FilesMatching(std::string_view pattern) const {
    std::vector<std::string> files;
    for (const FolderEntry& e : entries_) {
      if (e.isFile && MatchesPattern(e.name, pattern)) files.push_back(Join(e.name));
    }
    return files;
  }

 private:
  // Must stay declared before entries_: members are initialised in this order, and the listing
  // reads path_ after the constructor's argument has been moved away.
  std::string path_;
  std::vector<FolderEntry> entries_;
};

std::u16string FromUtf8(std::string_view text) { return Utf8ToWide(text); }
std::u16string FromSjis(std::string_view text) {
  std::u16string out;
  CodePageToWide(text, out, Cp932);
  return out;
}

void Hit(const DiscoveryHitSink& sink, std::u16string title, const char* format,
         std::string source, std::string fingerprint) {
  // The hit is a temporary that lives for this call; a sink that needs it later must copy it.
  sink(DiscoveryHit{std::move(title), format, std::move(source), std::move(fingerprint)});
}

// --- The branches of the format chain ----------------------------------------

void EpwingBranch(const Folder& f, const DiscoveryHitSink& sink) {
  std::vector<EPCatalogsData> subBooks;
  ReadEpwingCatalogs(f.Join("CATALOGS").c_str(), subBooks);
  for (const EPCatalogsData& book : subBooks) {
    std::string body;
    GetHonmonFileName(book, body);
    // A sub-book with directory "JISHO" and body name "HONMON" is looked up as JISHO/DATA/HONMON.
    // One whose body file is not found is passed over without a hit.
    const std::optional<std::string> file = FindRegularFile(f.Join(book.directory + "/DATA/" + body));
    // Catalog titles are Shift-JIS, the system text of the product's platform.
    if (file) Hit(sink, FromSjis(book.title), "EPWING", *file, *file);
  }
}

// An EBXA title holds JIS X 0208 codes, unless it has an odd length or a
// space: then it is single-byte Western text.
std::u16string EbxaTitle(std::string title) {
  // JIS X 0208 characters take two bytes, each in 0x21-0x7E, so neither an odd length nor a space
  // (0x20) can occur in such a title. "Abc", with three bytes, is therefore read as code page
  // 1252.
  if (title.size() % 2 != 0 || title.find(' ') != std::string::npos) {
    std::u16string out;
    CodePageToWide(title, out, Cp1252);
    return out;
  }
  JisToSjis(title);
  return FromSjis(title);
}

void EbxaBranch(const Folder& f, const DiscoveryHitSink& sink) {
  std::vector<XACatalogData> subBooks;
  ReadEbxaCatalog(f.Join("CATALOG"), subBooks);
  for (const XACatalogData& book : subBooks) {
    // Unlike EPWING, the body has one fixed name and lies directly in the sub-book's directory,
    // with no DATA level.
    const std::optional<std::string> start = FindRegularFile(f.Join(book.directory + "/START"));
    if (start) Hit(sink, EbxaTitle(book.title), "EBXA", *start, *start);
  }
}

void LogoVistaFile(const std::string& file, const DiscoveryHitSink& sink) {
  std::string title;
  if (ReadEditionIndex(file.c_str(), title)) Hit(sink, FromSjis(title), "LogoVista", file, file);
}

// Runs the chain; true when one of its selecting tests held.
bool RunFormatChain(const Folder& f, const DiscoveryHitSink& sink) {
  // Borrowed from the Folder's own string, so it stays valid as long as f does.
  const char* folder = f.path().c_str();
  std::string title, file;
  if (FileExistsInFolder(folder, "CATALOGS")) {
    EpwingBranch(f, sink);
  } else if (FileExistsInFolder(folder, "CATALOG")) {
    EbxaBranch(f, sink);
  } else if (DetectSRD(folder)) {
    // The dictionary is the folder as a whole, so the folder is the source and one file in it
    // stands for it in the fingerprint.
    Hit(sink, u"ランダムハウス英語辞典", "SRD", f.path(), f.FileOrSame("main.txt"));
  } else if (f.FirstWithExt("IDX")) {
    // The first index that is a book's; the encyclopedia indexes are refused.
    for (const std::string& index : f.FilesMatching("*.IDX")) {
      if (ReadEditionIndex(index.c_str(), title)) {
        Hit(sink, FromSjis(title), "LogoVista", index, index);
        // One book per folder here, unlike the trd, dic and xml loops below, which report each
        // file their probe accepts.
        break;
      }
    }
  } else if (std::optional<std::string> bri = f.FirstWithExt("BRI")) {
    LogoVistaFile(*bri, sink);
  } else if (DetectIDMType(folder, title, file, nullptr)) {
    Hit(sink, FromUtf8(title), "idm", f.path(), file);
  } else if (f.FirstWithExt("trd")) {
    for (const std::string& volume : f.FilesMatching("*.trd")) {
      if (DetectCobuild(volume, title)) Hit(sink, FromUtf8(title), "COBUILD", volume, volume);
    }
  } else if (DetectCCJAD(folder)) {
    Hit(sink, u"Collins COBUILD Advanced Dictionary of American English, English/Japanese",
        "CCJAD", f.path(), f.FileOrSame("xmls/a.xml"));
  } else if (DetectEDic(folder, title, file)) {
    Hit(sink, FromUtf8(title), "E-DIC", f.path(), file);
  } else if (std::optional<std::string> vrb = f.FirstWithExt("vrb")) {
    if (ReadBinaryDicTitle(vrb->c_str(), title)) Hit(sink, FromUtf8(title), "VRBinary", *vrb, *vrb);
  } else if (f.FirstWithExt("dic")) {
    for (const std::string& dic : f.FilesMatching("*.dic")) {
      if (DetectRoboword(dic.c_str(), title)) Hit(sink, FromUtf8(title), "Roboword", dic, dic);
    }
  } else if (DetectEDIC2(folder, title, file)) {
    Hit(sink, FromUtf8(title), "E-DIC2", f.path(), file);
  } else if (DetectRoyalFJ(folder, title, file)) {
    Hit(sink, FromUtf8(title), "RoyalFJ", f.path(), file);
  } else if (DetectPetitRoyal(folder, title, file)) {
    Hit(sink, FromUtf8(title), "PetitRoyal", f.path(), file);
  } else if (f.FirstWithExt("xml")) {
    // Any entry ending in .xml selects this branch, but the probe sees just the files matching the
    // longer pattern. "jawiki-pages-articles.xml" matches with '*' taking "jawiki-p".
    for (const std::string& dump : f.FilesMatching("*ages-articles.xml")) {
      if (DetectWikipediaDump(dump.c_str(), title)) Hit(sink, FromUtf8(title), "WikiDump", dump, dump);
    }
  } else {
    return false;
  }
  return true;
}

void RunIndependentTests(const Folder& f, const DiscoveryHitSink& sink) {
  const char* folder = f.path().c_str();
  // Shared by the tests below. Each hit copies what it needs before the next probe can overwrite
  // them.
  std::string title, file;
  if (FileExistsInFolder(folder, "data.qmx")) {
    const std::string qmx = f.FileOrSame("data.qmx");
    if (DetectCuralex3(qmx.c_str(), title)) Hit(sink, FromUtf8(title), "qmx", qmx, qmx);
  }
  if (DetectPromedica3(folder, title, file)) Hit(sink, FromUtf8(title), "Promedica3", f.path(), file);
  if (f.FirstWithExt("db")) {
    for (const std::string& db : f.FilesMatching("*.db")) {
      // Zero counts as recognised; a negative result does not. The source is the .db itself, while
      // the fingerprint comes from the file the probe names.
      if (DetectSinidx(db.c_str(), title, file) >= 0) Hit(sink, FromUtf8(title), "sinidx", db, file);
    }
  }
  if (DetectNecHDH(folder)) {
    Hit(sink, u"平凡社 世界大百科事典(NEC版)", "NEC HDH", f.path(), f.FileOrSame("SEKAI/HONMON.DAT"));
  }
}

void ListInto(const std::string& folder, bool allDepths, std::vector<std::string>& out) {
  for (const FolderEntry& e : ListFolder(folder)) {
    const std::string path = platform::JoinPath(folder, e.name);
    std::error_code ec;
    // symlink_status: a link to a folder is not a folder of the walk.
    if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
    // Added before descending, which puts a parent ahead of its subfolders. An entry whose status
    // cannot be read is no directory to the test above and is skipped.
    out.push_back(path);
    if (allDepths) ListInto(path, true, out);
  }
}

}  // namespace

std::vector<std::string> ListSubfolders(const std::string& root, bool allDepths) {
  std::vector<std::string> folders;
  ListInto(root, allDepths, folders);
  return folders;
}

std::vector<std::string> ListFilesMatching(const std::string& folder, std::string_view pattern) {
  return Folder(folder).FilesMatching(pattern);
}

bool FindFirstFileWithExt(const std::string& folder, std::string_view extension,
                          std::string& path) {
  // A found path contains at least the dot and the extension, so an empty string can stand for
  // "none".
  path = Folder(folder).FirstWithExt(extension).value_or(std::string());
  return !path.empty();
}

void ExamineFolder(const std::string& folder, const DiscoveryHitSink& sink) {
  const Folder f(folder);
  RunFormatChain(f, sink);
  RunIndependentTests(f, sink);
}

void DiscoverDictionaries(const std::string& root, bool allDepths,
                          const DiscoveryCallbacks& callbacks) {
  // The list is complete before the first callback runs: a folder created during the walk is not
  // visited, and one removed meanwhile is still announced and examined.
  std::vector<std::string> folders{root};
  const std::vector<std::string> below = ListSubfolders(root, allDepths);
  folders.insert(folders.end(), below.begin(), below.end());
  for (const std::string& folder : folders) {
    if (callbacks.folderStarted) callbacks.folderStarted(folder);
    // Calling an empty std::function throws, so a missing hit callback is replaced by one that
    // does nothing. The conditional makes a copy for each folder, so a sink should keep its state
    // by reference, not inside itself.
    ExamineFolder(folder, callbacks.hit ? callbacks.hit : DiscoveryHitSink([](const DiscoveryHit&) {}));
    if (callbacks.folderDone) callbacks.folderDone();
  }
}

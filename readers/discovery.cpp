#include "readers/discovery.h"

#include <algorithm>
#include <filesystem>

#include "common/encoding.h"
#include "common/japanese.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"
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

// The entries of a folder by name, listed once for all the folder's tests;
// `listed` false when the folder could not be read (what was read stays).
std::vector<FolderEntry> ListFolder(const std::string& folder, bool* listed = nullptr) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    entries.push_back({it->path().filename().string(), it->is_regular_file(typeError)});
  }
  if (listed) *listed = !ec;
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match of '*' (any run) and '?' (one byte), ASCII case ignored.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::u16string FromUtf8(std::string_view text) { return Utf8ToWide(text); }
std::u16string FromSjis(std::string_view text) {
  std::u16string out;
  CodePageToWide(text, out, Cp932);
  return out;
}

void Hit(const DiscoveryHitSink& sink, std::u16string title, std::string_view format, std::string source,
         std::string fingerprint) {
  sink(DiscoveryHit{std::move(title), std::string(format), std::move(source), std::move(fingerprint)});
}

// The title a probe found, in the encoding the row's rule gives.
std::u16string TitleOf(const DiscoveryRule& rule, const std::string& found) {
  switch (rule.title) {
    case TitleSource::kShiftJis: return FromSjis(found);
    case TitleSource::kFixed: return std::u16string(rule.fixedTitle);
    case TitleSource::kUtf8: break;
  }
  return FromUtf8(found);
}

// A dictionary the probe took at `source`: its title, and the file whose
// fingerprint makes its code (the rule's, else the one the probe found,
// else the source itself).
void HitOf(const DiscoveryFolder& f, const FormatRow& row, const std::string& source, const ProbeFinding& found,
           const DiscoveryHitSink& sink) {
  const DiscoveryRule& rule = row.discovery;
  std::string fingerprint = !rule.fingerprint.empty() ? f.FileOrSame(rule.fingerprint)
                            : !found.file.empty()      ? found.file
                                                       : source;
  Hit(sink, TitleOf(rule, found.title), row.typeName, source, std::move(fingerprint));
}

void Skip(const DiscoverySkipSink& skipped, std::string path, std::string_view format, DiscoverySkipReason reason,
          std::string title = {}) {
  if (skipped) skipped(DiscoverySkip{std::move(path), std::string(format), reason, std::move(title)});
}

// Why an entry that is no readable regular file cannot be used: a pipe, a
// socket or a device (told apart, since opening one may wait forever), or
// anything else (a folder, a broken link, a file without read permission).
DiscoverySkipReason WhyUnusable(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(platform::ResolvedOrSame(path), ec);
  switch (status.type()) {
    case fs::file_type::fifo:
    case fs::file_type::socket:
    case fs::file_type::block:
    case fs::file_type::character:
      return DiscoverySkipReason::kNotAFile;
    default:
      return DiscoverySkipReason::kUnreadable;
  }
}

// A book's text file that is not there as a regular file: compressed by
// ebzip (the same name with ".ebz", in any letter case), missing, or no
// file that can be read.
void BookFileSkipped(const FormatRow& row, const std::string& path, const std::u16string& title,
                     const DiscoverySkipSink& skipped) {
  if (const std::optional<std::string> packed = FindRegularFile(path + ".ebz")) {
    Skip(skipped, *packed, row.typeName, DiscoverySkipReason::kCompressed, WideToUtf8(title));
  } else if (!platform::ResolvePath(path)) {
    Skip(skipped, path, row.typeName, DiscoverySkipReason::kMissing, WideToUtf8(title));
  } else {
    Skip(skipped, *platform::ResolvePath(path), row.typeName, WhyUnusable(path), WideToUtf8(title));
  }
}

// A file the probe refused: one that cannot be opened is unreadable, else
// its contents were not recognised.
void Refused(const FormatRow& row, const std::string& file, const DiscoverySkipSink& skipped) {
  platform::File probe;
  const bool opens = probe.Open(file);
  if (!opens) {
    Skip(skipped, file, row.typeName, WhyUnusable(file));
  } else if (!row.discovery.quietRefusals) {
    Skip(skipped, file, row.typeName, DiscoverySkipReason::kDamaged);
  }
}

// Entries matching the pattern that are no regular files (a pipe or a
// folder named like the format's files).
void NonFiles(const DiscoveryFolder& f, const FormatRow& row, std::string_view pattern,
              const DiscoverySkipSink& skipped) {
  if (pattern.empty() || pattern.find_first_of("*?") == std::string_view::npos) return;
  for (const std::string& entry : f.NonFilesMatching(pattern)) {
    std::error_code ec;
    // A folder matching a pattern is an ordinary folder (a "data.xml"
    // folder is no dump); a pipe, a device or a broken link is reported.
    if (fs::is_directory(fs::status(entry, ec))) continue;
    Skip(skipped, entry, row.typeName, WhyUnusable(entry));
  }
}

// The probe of the row on a path; false for a row without one.
bool Probe(const FormatRow& row, const std::string& path, ProbeFinding& found) {
  found = ProbeFinding();
  return row.probe && row.probe(path, found);
}

// Whether the name or pattern the rule gives lies in the folder.
bool Selects(const DiscoveryFolder& f, std::string_view selects) {
  if (selects.find_first_of("*?") != std::string_view::npos) return f.FirstMatching(selects).has_value();
  return f.HasFile(selects);
}

// Runs one row's rule in the folder; true when its selection held.
bool RunRule(const DiscoveryFolder& f, const FormatRow& row, const DiscoveryHitSink& sink,
             const DiscoverySkipSink& skipped) {
  const DiscoveryRule& rule = row.discovery;
  ProbeFinding found;
  if (rule.shape == FolderShape::kFolder) {
    // The probe taking the folder is what selects it.
    if (!Probe(row, f.path(), found)) return false;
    HitOf(f, row, f.path(), found, sink);
    return true;
  }
  if (!rule.selects.empty() && !Selects(f, rule.selects)) {
    // A named file that is there but no readable file (a pipe called
    // "CATALOGS") selects nothing, and is said to be passed over.
    // (A pattern selects entries of any kind: its pipes are met below.)
    if (rule.selects.find_first_of("*?") == std::string_view::npos) {
      if (std::optional<std::string> entry = f.UnusableEntry(rule.selects)) {
        const DiscoverySkipReason reason = WhyUnusable(*entry);
        Skip(skipped, std::move(*entry), row.typeName, reason);
      }
    }
    return false;
  }
  switch (rule.shape) {
    case FolderShape::kEachFile:
    case FolderShape::kFirstTaken: {
      bool taken = false;
      std::vector<std::string> refused;
      for (const std::string& file : f.FilesMatching(rule.files)) {
        if (!Probe(row, file, found)) {
          refused.push_back(file);
          continue;
        }
        HitOf(f, row, file, found, sink);
        taken = true;
        if (rule.shape == FolderShape::kFirstTaken) break;
      }
      // The first taken file stands for the folder: the others are no loss.
      if (rule.shape == FolderShape::kEachFile || !taken) {
        for (const std::string& file : refused) Refused(row, file, skipped);
      }
      NonFiles(f, row, rule.files, skipped);
      return true;
    }
    case FolderShape::kFirstEntry:
      if (const std::optional<std::string> entry = f.FirstMatching(rule.selects); entry) {
        if (Probe(row, *entry, found)) {
          HitOf(f, row, *entry, found, sink);
        } else {
          Refused(row, *entry, skipped);
        }
      }
      return true;
    case FolderShape::kNamedFile: {
      const std::string file = f.FileOrSame(rule.selects);
      if (Probe(row, file, found)) {
        HitOf(f, row, file, found, sink);
      } else {
        Refused(row, file, skipped);
      }
      return true;
    }
    case FolderShape::kCustom:
      return rule.finder && rule.finder(f, row, sink, skipped);
    case FolderShape::kFolder:
      break;
  }
  return false;
}

void ListInto(const std::string& folder, bool allDepths, std::vector<std::string>& out) {
  for (const FolderEntry& e : ListFolder(folder)) {
    const std::string path = platform::JoinPath(folder, e.name);
    std::error_code ec;
    // symlink_status: a link to a folder is not a folder of the walk.
    if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
    out.push_back(path);
    if (allDepths) ListInto(path, true, out);
  }
}

// An EBXA title holds JIS X 0208 codes, unless it has an odd length or a
// space: then it is single-byte Western text.
std::u16string EbxaTitle(std::string title) {
  if (title.size() % 2 != 0 || title.find(' ') != std::string::npos) {
    std::u16string out;
    CodePageToWide(title, out, Cp1252);
    return out;
  }
  JisToSjis(title);
  return FromSjis(title);
}

}  // namespace

// ---- DiscoveryFolder ----

DiscoveryFolder::DiscoveryFolder(std::string path) : path_(std::move(path)) {
  for (FolderEntry& e : ListFolder(path_, &listed_)) entries_.push_back({std::move(e.name), e.isFile});
}

std::string DiscoveryFolder::Join(std::string_view name) const { return platform::JoinPath(path_, name); }

std::string DiscoveryFolder::FileOrSame(std::string_view relative) const {
  const std::string joined = Join(relative);
  return FindRegularFile(joined).value_or(joined);
}

std::optional<std::string> DiscoveryFolder::FirstMatching(std::string_view pattern) const {
  for (const Entry& e : entries_) {
    if (MatchesPattern(e.name, pattern)) return Join(e.name);
  }
  return std::nullopt;
}

std::vector<std::string> DiscoveryFolder::FilesMatching(std::string_view pattern) const {
  std::vector<std::string> files;
  for (const Entry& e : entries_) {
    if (e.isFile && MatchesPattern(e.name, pattern)) files.push_back(Join(e.name));
  }
  return files;
}

bool DiscoveryFolder::HasFile(std::string_view name) const {
  return FileExistsInFolder(path_.c_str(), std::string(name).c_str());
}

std::optional<std::string> DiscoveryFolder::UnusableEntry(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (!MatchesPattern(e.name, name)) continue;
    const std::string path = Join(e.name);
    platform::File file;
    if (!e.isFile || !file.Open(path)) return path;
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> DiscoveryFolder::NonFilesMatching(std::string_view pattern) const {
  std::vector<std::string> found;
  for (const Entry& e : entries_) {
    if (!e.isFile && MatchesPattern(e.name, pattern)) found.push_back(Join(e.name));
  }
  return found;
}

// ---- The finders of their own ----

bool FindEpwingBooks(const DiscoveryFolder& f, const FormatRow& row, const DiscoveryHitSink& sink,
                     const DiscoverySkipSink& skipped) {
  std::vector<EPCatalogsData> subBooks;
  const std::string catalogs = f.FileOrSame("CATALOGS");
  ReadEpwingCatalogs(catalogs.c_str(), subBooks);
  if (subBooks.empty()) Skip(skipped, catalogs, row.typeName, DiscoverySkipReason::kDamaged);
  for (const EPCatalogsData& book : subBooks) {
    std::string body;
    GetHonmonFileName(book, body);
    const std::string path = f.Join(book.directory + "/DATA/" + body);
    const std::optional<std::string> file = FindRegularFile(path);
    // Catalog titles are Shift-JIS, the system text of the product's platform.
    if (file) {
      Hit(sink, FromSjis(book.title), row.typeName, *file, *file);
    } else {
      BookFileSkipped(row, path, FromSjis(book.title), skipped);
    }
  }
  return true;
}

bool FindEbxaBooks(const DiscoveryFolder& f, const FormatRow& row, const DiscoveryHitSink& sink,
                   const DiscoverySkipSink& skipped) {
  std::vector<XACatalogData> subBooks;
  const std::string catalog = f.FileOrSame("CATALOG");
  ReadEbxaCatalog(catalog, subBooks);
  if (subBooks.empty()) Skip(skipped, catalog, row.typeName, DiscoverySkipReason::kDamaged);
  for (const XACatalogData& book : subBooks) {
    const std::string path = f.Join(book.directory + "/START");
    const std::optional<std::string> start = FindRegularFile(path);
    if (start) {
      Hit(sink, EbxaTitle(book.title), row.typeName, *start, *start);
    } else {
      BookFileSkipped(row, path, EbxaTitle(book.title), skipped);
    }
  }
  return true;
}

bool FindLogoVistaBook(const DiscoveryFolder& f, const FormatRow& row, const DiscoveryHitSink& sink,
                       const DiscoverySkipSink&) {
  // Other programs' ".IDX" files are common: a folder whose indexes no
  // probe takes is passed over without a report.
  ProbeFinding found;
  if (f.FirstMatching("*.IDX")) {
    // The first index that is a book's; the encyclopedia indexes are refused.
    for (const std::string& index : f.FilesMatching("*.IDX")) {
      if (Probe(row, index, found)) {
        HitOf(f, row, index, found, sink);
        break;
      }
    }
    return true;
  }
  const std::optional<std::string> bri = f.FirstMatching("*.BRI");
  if (!bri) return false;
  if (Probe(row, *bri, found)) HitOf(f, row, *bri, found, sink);
  return true;
}

// ---- The walk ----

std::vector<std::string> ListSubfolders(const std::string& root, bool allDepths) {
  std::vector<std::string> folders;
  ListInto(root, allDepths, folders);
  return folders;
}

std::vector<std::string> ListFilesMatching(const std::string& folder, std::string_view pattern) {
  return DiscoveryFolder(folder).FilesMatching(pattern);
}

bool FindFirstFileWithExt(const std::string& folder, std::string_view extension,
                          std::string& path) {
  path = DiscoveryFolder(folder).FirstMatching("*." + std::string(extension)).value_or(std::string());
  return !path.empty();
}

bool FileExistsInFolder(const char* folder, const char* name) {
  if (folder == nullptr || name == nullptr) return false;
  return FileExistsA(platform::JoinPath(folder, name).c_str());
}

void ExamineFolder(const std::string& folder, const DiscoveryHitSink& sink, FormatTable formats,
                   const DiscoverySkipSink& skipped) {
  const DiscoveryFolder f(folder);
  if (!f.listed()) {
    Skip(skipped, folder, {}, DiscoverySkipReason::kUnreadable);
    return;
  }
  for (const FormatRow& row : formats) {
    if (row.discovery.stage == DiscoveryStage::kChain && RunRule(f, row, sink, skipped)) break;
  }
  for (const FormatRow& row : formats) {
    if (row.discovery.stage == DiscoveryStage::kAlways) RunRule(f, row, sink, skipped);
  }
}

void DiscoverDictionaries(const std::string& root, bool allDepths,
                          const DiscoveryCallbacks& callbacks) {
  std::vector<std::string> folders{root};
  const std::vector<std::string> below = ListSubfolders(root, allDepths);
  folders.insert(folders.end(), below.begin(), below.end());
  const DiscoveryHitSink ignore = [](const DiscoveryHit&) {};
  for (const std::string& folder : folders) {
    if (callbacks.folderStarted) callbacks.folderStarted(folder);
    ExamineFolder(folder, callbacks.hit ? callbacks.hit : ignore, BuiltInFormats(), callbacks.skipped);
    if (callbacks.folderDone) callbacks.folderDone();
  }
}

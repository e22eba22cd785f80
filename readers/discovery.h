// Finding the dictionaries installed under a folder: the walk over its
// subfolders and, in each folder, the tests of the format table's
// discovery rules (format_table.h): the chain, whose first test that holds
// decides the folder, then the tests tried in every folder. Every
// dictionary found is handed on as a hit; the walk registers nothing itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/format_table.h"

// One dictionary found.
struct DiscoveryHit {
  std::u16string title;
  std::string formatName;       // the factory's format name
  std::string sourcePath;       // what the list records and the factory opens
  std::string fingerprintFile;  // the file whose fingerprint becomes the code
};

// Why a file or folder that looked like a dictionary was passed over.
enum class DiscoverySkipReason {
  kUnreadable,  // a folder, a broken link, or a file that cannot be opened
  kDamaged,     // named like a dictionary file, but its contents were not recognised
                // (an empty or damaged catalog)
  kNotAFile,    // a named pipe, a socket or a device: never opened, it could wait forever
  kMissing,     // a book its catalog lists whose text file is not there
  kCompressed,  // a book whose text file is there only compressed by ebzip ("<name>.ebz"),
                // which no reader of the suite reads
};

// One thing passed over: the path, the format it was named like, and why.
struct DiscoverySkip {
  std::string path;        // for kCompressed the compressed file, as it is on disk
  std::string formatName;  // empty for a folder that could not be listed
  DiscoverySkipReason reason = DiscoverySkipReason::kDamaged;
  std::string title;       // UTF-8: the book's title, when a catalog gave one
};
using DiscoverySkipSink = std::function<void(const DiscoverySkip&)>;

// One folder as its tests see it: its path and its entries, listed once.
class DiscoveryFolder {
 public:
  explicit DiscoveryFolder(std::string path);

  const std::string& path() const { return path_; }
  std::string Join(std::string_view name) const;
  // A file of the folder, as it is on disk when found in another case.
  std::string FileOrSame(std::string_view relative) const;
  // The first entry of any kind (file or folder) whose name matches the
  // pattern ('*' any run, '?' one byte, ASCII case ignored).
  std::optional<std::string> FirstMatching(std::string_view pattern) const;
  // Every file (not folder) whose name matches the pattern, in name order.
  std::vector<std::string> FilesMatching(std::string_view pattern) const;
  // Whether the file `name` lies in the folder (in any letter case).
  bool HasFile(std::string_view name) const;
  // The entry `name` (any letter case) when it lies in the folder but is
  // no regular file that can be opened for reading.
  std::optional<std::string> UnusableEntry(std::string_view name) const;
  // Every entry matching the pattern that is no regular file, in name order.
  std::vector<std::string> NonFilesMatching(std::string_view pattern) const;
  // False when the folder could not be listed (missing, or not readable).
  bool listed() const { return listed_; }

 private:
  struct Entry {
    std::string name;
    bool isFile = false;
  };
  std::string path_;
  std::vector<Entry> entries_;
  bool listed_ = true;
};

// The folders below root, in the order they are examined after root itself:
// every subfolder at every depth (allDepths) or only the direct ones, each
// folder before its own subfolders, siblings by name. Symbolic links to
// folders are not followed, so a link cannot lead the walk in circles or out
// of the tree.
std::vector<std::string> ListSubfolders(const std::string& root, bool allDepths);

// The path of the first entry (file or folder, by name order) of the folder
// whose name ends in "." + extension, compared without regard to ASCII case;
// false, path empty, when there is none.
bool FindFirstFileWithExt(const std::string& folder, std::string_view extension,
                          std::string& path);

// Every regular file directly in the folder whose name matches the pattern
// ('*' any run, '?' one byte, ASCII case ignored), as full paths in name
// order.
std::vector<std::string> ListFilesMatching(const std::string& folder, std::string_view pattern);

// Whether the file `name` exists directly in `folder` (found in any letter
// case, as installations copied from CD-ROMs need).
bool FileExistsInFolder(const char* folder, const char* name);

// Runs the tests of one folder: the rows of the chain in table order, the
// first whose selection holds deciding the folder (EPWING, EBXA, SRD,
// LogoVista by index and by encyclopedia index, IDM, COBUILD, CCJAD,
// E-DIC, binary user dictionary, Roboword, E-DIC 2, Royal, Petit Royal,
// Wikipedia dump in the built-in table), then the rows tried in every
// folder (Curalex3, Promedica 3, sinidx books, NEC HDH). Names in the
// folder are matched without regard to letter case.
// What was passed over goes to `skipped`: an entry named or matched like a
// dictionary file that is no readable file, a named file or catalog whose
// contents were not recognised, a book a catalog lists whose text file is
// missing, and the folder itself when it cannot be listed.
void ExamineFolder(const std::string& folder, const DiscoveryHitSink& sink,
                   FormatTable formats = BuiltInFormats(), const DiscoverySkipSink& skipped = {});

// The whole walk: root, then ListSubfolders(root, allDepths). folderStarted
// is called with each folder before its tests, folderDone after them.
struct DiscoveryCallbacks {
  std::function<void(const std::string& folder)> folderStarted;
  std::function<void()> folderDone;
  DiscoveryHitSink hit;
  DiscoverySkipSink skipped;
};
void DiscoverDictionaries(const std::string& root, bool allDepths, const DiscoveryCallbacks& callbacks);

// The finders of their own of the built-in table: the sub-books an EPWING
// "CATALOGS" or EBXA "CATALOG" lists (each whose text file is there), and
// a LogoVista book (the first book index of the folder, the encyclopedia
// indexes refused; else the first encyclopedia set index, ".BRI").
// A catalog that lists no book, or a listed book whose text file is not
// there, is reported to `skipped`.
bool FindEpwingBooks(const DiscoveryFolder& folder, const FormatRow& row, const DiscoveryHitSink& sink,
                     const DiscoverySkipSink& skipped);
bool FindEbxaBooks(const DiscoveryFolder& folder, const FormatRow& row, const DiscoveryHitSink& sink,
                   const DiscoverySkipSink& skipped);
bool FindLogoVistaBook(const DiscoveryFolder& folder, const FormatRow& row, const DiscoveryHitSink& sink,
                       const DiscoverySkipSink& skipped);

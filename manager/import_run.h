// The import run of the manager's import dialog, free of window code: one
// importer reads the source into items, one writer writes them as a text or
// a binary user dictionary, and the new dictionary is registered. An Eijiro
// word list with the binary target streams into the files instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "manager/dictionary_shelf.h"  // AddResult
#include "userdic/text_dic_format.h"   // TextDicProgress

// The source kinds, in the order of the dialog's choices.
enum class ImportSourceKind { kJamming = 0, kEijiro = 1, kTabSeparated = 2, kTextDic = 3 };

// True when the folder's last component is exactly "DATA", the one name a
// Jamming data folder has.
bool IsJammingDataFolder(const std::string& folder);

// The ".txt" files directly in the folder (the extension in any letter
// case), full paths in name order.
std::vector<std::string> ListJammingFiles(const std::string& folder);

// The source's size in bytes: the file's, or for a Jamming folder the sum of
// its ".txt" files (one that cannot be measured counts 0). A file that
// cannot be measured counts UINT64_MAX, so that it is never small enough for
// the text target.
uint64_t MeasureImportSource(ImportSourceKind kind, const std::string& path);

// The encoding of a tab-separated source from the dialog's choice:
// 0 Shift-JIS, 1 code page 1252, 2 UTF-8.
TextEncoding TabSeparatedEncoding(int choice);

struct ImportRequest {
  std::u16string name;  // the new dictionary's title
  ImportSourceKind sourceKind = ImportSourceKind::kJamming;
  std::string sourcePath;  // a file, or the DATA folder
  bool binaryTarget = false;
  std::string targetPath;  // the ".html" file, or the folder of a binary dictionary
  bool removeReadings = true;  // Eijiro: drop the readings
  int encodingChoice = 0;      // tab-separated: TabSeparatedEncoding
};

// What the run needs of the windows.
class ImportRunHost {
 public:
  virtual ~ImportRunHost() = default;
  // The step under way.
  virtual void ShowStep(const std::u16string& text) = 0;
  // Registers the new dictionary (code: its VRText ID, or none for its
  // content fingerprint).
  virtual AddResult Register(const std::u16string& title, const std::string& formatName,
                             const std::string& path, const std::optional<std::string>& code) = 0;
  // The format table the registration reads, which names the formats the
  // import writes.
  virtual FormatTable Formats() const { return BuiltInFormats(); }
  // A tab-separated source held `count` characters its chosen encoding
  // cannot decode, or (readsAsUtf8) is UTF-8 text read in another
  // encoding: true to write the dictionary all the same, false to stop
  // before anything is written (the user chooses another encoding).
  virtual bool AcceptUndecodable(size_t count, TextEncoding encoding, bool readsAsUtf8) {
    (void)count;
    (void)encoding;
    (void)readsAsUtf8;
    return true;
  }
};

enum class ImportOutcome {
  kNoName,         // the name is empty: nothing done
  kImportFailed,   // the source could not be read: nothing written
  kWriteFailed,    // the dictionary could not be written: old files kept, nothing registered
  kListRefused,    // written, but the list did not take it (full, path too long,
                   // not saved): the main window has said why
  kNotRegistered,  // written, but registration refused it
  kDone,           // written and registered (or listed already)
  kCancelled,      // the user stopped it after the source was read: nothing written
};

// Whether a tab-separated source looks like UTF-8 text: it starts with a
// byte-order mark (UTF-8 or UTF-16, read as UTF-8), or its first 64 KiB
// are valid UTF-8 with characters beyond ASCII. The dialog then proposes
// its UTF-8 choice.
bool LooksLikeUtf8Source(const std::string& path);

// Runs one import. Nothing the importers or writers throw leaves it.
ImportOutcome RunImport(const ImportRequest& request, ImportRunHost& host,
                        const TextDicProgress& progress = {});

// The manager's registered dictionaries, free of any window code: the
// dictionary list and the local-id table of the preference folder, and what
// the main window does to them (registering a dictionary, removing
// dictionaries and indexes, showing and editing one dictionary's options).
// The window mirrors dicList row for row and shows the progress it is told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic_list.h"
#include "dictionary/local_id.h"
#include "dictionary/vr_dictionary.h"
#include "readers/factory.h"
#include "readers/format_table.h"

// The list holds at most this many dictionaries.
inline constexpr size_t kMaxDictionaries = 65534;

// What registration stores of an EB book (a reader of the EB book engine).
struct EbBookInfo {
  bool isEbBook = false;
  bool hasGaiji = false;  // its narrow or wide external-character font holds a character
};
// How registration learns it from an opened dictionary of a format of the
// table.
using EbBookInspector = EbBookInfo (*)(FormatTable formats, CVRDictionary& dictionary,
                                       const std::string& formatName);

// The built-in inspector: an EB book by its format's capability in the
// table (FormatCapabilities::bodyDividing), with external characters when
// its fonts hold any.
EbBookInfo InspectEbBook(FormatTable formats, CVRDictionary& dictionary, const std::string& formatName);

// What the window shows while the shelf works; every call is optional.
class ShelfProgress {
 public:
  virtual ~ShelfProgress() = default;
  virtual void StepProgress() {}
  // The first progress line (the dictionary) and the second one (the step).
  virtual void ShowProgressText(const std::u16string&) {}
  virtual void ShowStepText(const std::u16string&) {}
};

enum class AddResult {
  kAdded,
  kListFull,         // the list already holds kMaxDictionaries: the caller says so
  kNoCode,           // the fingerprint file cannot be read
  kAlreadyListed,    // a listed dictionary has the same code
  kNoDictionaryId,   // no free dictionary id
  kNotOpened,        // the factory made no reader: nothing listed changes
  kPathTooLong,      // the source path does not fit a record (kDicListTextMax bytes)
  kNotSaved,         // dic_list could not be written: nothing listed changes
};
struct AddOutcome {
  AddResult result = AddResult::kNotOpened;
  // The row of the entry with the same source path that the new one
  // replaced (removed before the new row was appended at the end).
  std::optional<size_t> replacedRow;
  // kAlreadyListed: the row of the listed dictionary with the same code.
  std::optional<size_t> listedRow;
  // kAdded: false when the local-id table, which had to take the new
  // code, could not be written (it is written again with the next change).
  bool localIdsSaved = true;
};

// What one dictionary's information panel shows, and what it writes back.
struct DicInfoPanel {
  // Availability (the check boxes' enabled states) and use (their checks).
  bool forwardEnabled = false, backwardEnabled = false, keywordEnabled = false,
       menuEnabled = false, fullTextEnabled = true;
  bool useForward = false, useBackward = false, useKeyword = false, useMenu = false,
       useFullText = false;
  int bodyDividing = -1;  // chosen item of "本文の区切り方": -1 none, 0, 1
  bool showBodyDividing = false;
  bool showGaijiReplace = false;
  bool showUserDicInfo = false;  // a text user dictionary whose file exists
  std::string userDicTitle, userDicAuthor;  // UTF-8
  bool showBinaryDic = false;
  bool vrbHeadToKeyword = false;
};
// The panel of one record, its format's capabilities asked of `formats`.
DicInfoPanel DescribeDictionary(const VRDicListDBItem& item, FormatTable formats = BuiltInFormats());
// Writes the panel's states back into the record, all at once: the five use
// checks, the body-dividing choice (none as 255) and the binary option.
void StoreDictionaryPanel(const DicInfoPanel& panel, VRDicListDBItem& item);

// The index kinds whose files may hold the dictionary's words: those it
// offers (f, b, k), then full text (z) always.
std::string IndexKindsOf(const VRDicListDBItem& item);

class DictionaryShelf {
 public:
  explicit DictionaryShelf(std::string prefFolder, FormatTable formats = BuiltInFormats(),
                           EbBookInspector inspect = InspectEbBook);

  // Creates the preference folder with its parents, finishes or rolls back
  // an index rewrite that a crash cut short, then loads local_id and
  // dic_list (missing or damaged files give what could be read).
  void Load();

  const std::string& prefFolder() const { return prefFolder_; }
  // The format table readers are created from.
  FormatTable formats() const { return formats_; }
  // The format a text user dictionary the manager makes is registered as.
  std::string UserTextFormat() const { return std::string(FormatNameWith(formats_, &FormatCapabilities::userText)); }
  // The dictionary's working folder: "dic/<code>" in the preference folder;
  // empty when the record's code is no valid code (it must not name a path).
  std::string WorkingFolder(const VRDicListDBItem& item) const;
  std::string IndexFolder() const;

  // Registers one dictionary: its code (the given one, else the
  // fingerprint of fingerprintFile), its id from the local-id table, one
  // opening through the factory for its option bytes and the full-text
  // default ftsDefaultOn, then the record at the end of the list and a
  // rewritten dic_list; once that is on disk, the local-id table (saved
  // when it changed) and the working folder. The title is cut to what a
  // record holds (FitDicListText); a source path too long for a record is
  // refused. A listed record with the same source path is replaced, but
  // only once the new dictionary has opened and the list with it is on
  // disk: any failure leaves the list, the local-id table and the folders
  // as they were.
  AddOutcome AddDictionaryToList(const std::u16string& title, const std::string& formatName,
                                 const std::string& sourcePath, const std::string& fingerprintFile,
                                 const std::optional<std::string>& code, bool ftsDefaultOn,
                                 ShelfProgress& progress);

  // Removes the records of the given rows (any order, repeats ignored). A
  // record whose indexes were built first is marked not built in dic_list,
  // then has its words taken out of the shared index files (f, b, k as
  // available, z always); when that fails it stays listed, its status as
  // before. dic_list is written afterwards. When a write of dic_list fails
  // the list is left as the file holds it: nothing is removed when the
  // first write fails, and when the last one fails every record stays,
  // those whose words went marked not built (as the file has them).
  struct RemovalOutcome {
    std::vector<size_t> removedRows;      // ascending, as they were before the removal
    std::vector<std::string> keptNames;   // names of records kept after a failure, as the lists name them
    bool saved = false;                   // false: dic_list could not be written, removedRows empty
    bool wordsRemoved = false;            // words went from the index files (also when not saved)
  };
  RemovalOutcome RemoveDictionaries(const std::vector<size_t>& rows, ShelfProgress& progress);

  // Marks every dictionary but the text user dictionaries as not built and
  // writes dic_list, then deletes every file of the index folder and makes
  // sure the folder exists. Returns the rows whose status changed; none,
  // with the list and the index files as they were, when dic_list could
  // not be written.
  struct IndexRemovalOutcome {
    std::vector<size_t> changedRows;
    bool saved = false;
  };
  IndexRemovalOutcome RemoveAllIndexes();

  // Writes dic_list; false when it could not be written (the old file stays).
  [[nodiscard]] bool SaveDicList() const;
  // The records that dic_list does not hold as the list does (changed since
  // the last write, as the options of the information panel are, or not in
  // the file at all), as the lists name them.
  std::vector<std::string> UnsavedNames() const;

  std::vector<VRDicListDBItem> dicList;
  LocalIdTable localIds;

 private:
  std::string prefFolder_;
  FormatTable formats_;
  EbBookInspector inspect_;
};

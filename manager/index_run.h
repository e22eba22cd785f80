// The index run: builds the indexes of the selected dictionaries of the
// list, free of any window code (the main window shows its progress).
//
// Each dictionary's words are gathered in turn and kept in one
// IndexMergeBatch; whenever the batch holds as much memory as the run may
// use, and at the end, it rewrites each index kind once for all the
// dictionaries it holds. A dictionary's status becomes "OK" only once its
// reader was made, every step of its index making succeeded and the batch
// that held its words reached the files; dic_list is saved after each
// batch. A dictionary built again (Ctrl held, status "OK") is first marked
// not built and the list saved, before its old words are taken out (in the
// same rewrite that brings its new ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/dictionary_shelf.h"
#include "platform/registry.h"

// The memory the run keeps words and full-text grams in, unless the
// setting says otherwise.
inline constexpr uint64_t kDefaultIndexMemory = uint64_t(512) << 20;

struct IndexRunSettings {
  bool rebuild = false;     // Ctrl was held: dictionaries with status "OK" are built again
  uint32_t gramLength = 4;  // full-text n-gram length, 4 to 10
  uint64_t memoryBudget = kDefaultIndexMemory;
};

// The settings of a run from the manager's values: the gram length
// "fts_index_size" (4 when absent, brought into 4..10) and the memory
// budget "index_memory_mb" (512 when absent, brought into 64..65536).
IndexRunSettings ReadIndexRunSettings(platform::Registry& registry, bool rebuild);

// Whether a normal run (Ctrl not held) builds the dictionary: it is no text
// user dictionary (as `formats` says), it offers an index kind, a menu or
// full text, and its status is not "OK".
bool NeedsIndex(const VRDicListDBItem& item, FormatTable formats = BuiltInFormats());
// Whether a normal run has the dictionary to build or to name: it needs
// its index, or it is no text user dictionary, is not built and offers
// nothing to build (the run names it, and why).
bool AwaitsIndex(const VRDicListDBItem& item, FormatTable formats = BuiltInFormats());

// What the window shows of a run; every call is optional.
class IndexRunProgress : public ShelfProgress {
 public:
  // The run reached the position-th (from 1) of the total rows it was given.
  virtual void DictionaryStarted(size_t position, size_t total) {
    (void)position;
    (void)total;
  }
  // The run reached this row (it is brought into view).
  virtual void RowStarted(size_t) {}
  // The row's status changed (its first column shows it).
  virtual void RowStatusChanged(size_t) {}
  // dic_list was written (the window repaints).
  virtual void ListSaved() {}
};

enum class IndexRunFailure {
  kNothingOffered,  // it offers no index kind, menu or full text (registered so)
  kNothingBuilt,    // its index making gave no word, and it has no menu or full text
  kNoReader,        // the dictionary could not be opened
  kNotSupported,    // its format's index making is not available yet
  kIndexFailed,     // a step of its index making failed
  kGaijiFailed,     // its external-character pictures could not be written
  kFullTextFailed,  // its full-text index could not be built
  kWriteFailed,     // the index files could not be written
  kListNotSaved,    // a rebuild was not started: dic_list could not be saved first
  kListSaveFailed,  // built, but dic_list could not be saved: it stays not built
};

struct IndexRunOutcome {
  struct Failure {
    size_t row = 0;
    std::string displayName;  // UTF-8, as the lists name it (DistinguishingNames)
    std::string sourcePath;
    IndexRunFailure reason = IndexRunFailure::kIndexFailed;
    // Why, as the dictionary's reader put it (IndexFailureReason); empty
    // when it gave no reason.
    std::string readerReason;
    // kNoReader: nothing is at the source path (the book moved or went).
    bool sourceMissing = false;
  };
  std::vector<size_t> built;  // rows whose status became "OK", in order
  std::vector<Failure> failures;
  // Built rows whose files are shorter than their own tables or markup
  // say: what lies past the cut is missing from their indexes. By row.
  std::vector<Failure> cutShort;
  // Built rows whose reader left items out for another reason, with its
  // words on them (readerReason). By row.
  std::vector<Failure> leftOut;
  bool listSaveFailed = false;  // a save of dic_list after a batch failed
  // The index folder's keys were made another way: the built dictionaries
  // were built again as well (the message says so).
  bool keysRenewed = false;
  // The dictionaries of the list, outside the rows given, that a run still
  // has to build (NeedsIndex), as the lists name them (DistinguishingNames).
  std::vector<std::string> notSelected;
};

class IndexRun {
 public:
  IndexRun(DictionaryShelf& shelf, IndexRunSettings settings);

  // Builds the dictionaries of the given rows (ascending; rows past the
  // list are ignored). Skipped, with nothing shown but the name: text user
  // dictionaries, dictionaries with status "OK" unless rebuilding, and
  // dictionaries that offer no index kind, menu or full text (named among
  // the failures, with why, as their reader says it). When the index
  // folder's keys are of another form (IndexKeyFormIsCurrent), every
  // dictionary with status "OK" is built again too, in row order.
  IndexRunOutcome Run(const std::vector<size_t>& rows, IndexRunProgress& progress);

 private:
  DictionaryShelf& shelf_;
  IndexRunSettings settings_;
};

// The caption and text of the message that ends a run: the usual notice,
// then every dictionary that failed or was passed over for offering
// nothing, with the reason (and its reader's words on it, when the reader
// gave any; one that could not be opened with the path it was looked for
// at), then those built from files cut short, then those built
// without some items (the reader's words on them), then those still to be
// built that were not selected.
inline constexpr char kIndexRunCaption[] = "インデックスの作成が終了しました";
std::string IndexRunMessage(const IndexRunOutcome& outcome);

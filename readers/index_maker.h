// Making the indexes of one registered dictionary by its format's row of
// the format table: the reader is created by the row's step, and the words
// of its index kinds are gathered by the reader's own index routine, as the
// row's index routing says, and handed to the sink (merged into the shared
// index files, or kept in the index run's batch, which merges them later).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dictionary/dic_list.h"
#include "dictionary/vr_dictionary.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_table.h"

// What making one dictionary's indexes came to.
enum class IndexMakeStatus {
  kBuilt,          // every word gathered and handed on, working files written
  kUnknownFormat,  // a format the table does not name, or one without indexes ("VRText")
  kNoReader,       // the reader could not be created (files missing or damaged)
  kNotSupported,   // the format has no reader yet
  kFailed,         // a step of the index making failed or threw
};

// One dictionary list record as the index making takes it.
struct DictionaryIndexJob {
  std::string displayName;  // UTF-8
  std::string sourcePath;
  std::string formatName;
  std::string code;
  uint32_t id = 0;
  std::string workingFolder;  // <preference folder>/dic/<code>
  int bodyDividing = -1;      // EB books: 0 by the indexes, 1 by the body
  bool headToKeyword = true;  // binary user dictionaries: headword words as keywords
};
// The job of a record, its working folder given.
DictionaryIndexJob IndexJobOf(const VRDicListDBItem& item, const std::string& workingFolder);

struct IndexMakeResult {
  IndexMakeStatus status = IndexMakeStatus::kUnknownFormat;
  // The reader, for the steps that follow (full text); set when built.
  std::unique_ptr<CVRDictionary> dictionary;
  // Built, but not all of it: what the reader left out of the indexes
  // (GetIndexShortfall), past the end of a file cut short or for another
  // reason.
  IndexShortfall shortfall;
  // Failed: why, as the reader put it (IndexFailureReason); empty when it
  // gave no reason.
  std::string failureReason;
};

// Creates the dictionary's reader from `formats` and has it hand its
// forward, backward and keyword words to the sink, by the format name
// (compared exactly). No exception leaves it: a reader that throws is that
// dictionary's failure.
IndexMakeResult MakeDictionaryIndex(FormatTable formats, const DictionaryIndexJob& job, IndexSink& sink);

// Why a dictionary that offers no index kind, menu or full text offers
// none, as its reader puts it (IndexFailureReason; empty when it gives no
// reason); nothing when the reader cannot be created.
std::optional<std::string> WhyNothingToIndex(FormatTable formats, const DictionaryIndexJob& job);

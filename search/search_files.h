// Reading the shared index files for the searches: one memory map per index
// file that follows the commit protocol (a file's identity tells that the
// manager replaced it), and the first-word tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "index/full_text_positions.h"
#include "platform/mapped_file.h"
#include "search/search_index.h"

// The word list and entry lists of one kind, each mapped whole, always a
// pair of one version. While a rewrite's commit marker lies in the folder,
// each file's new version is under its temporary name or, once renamed,
// under its final one, and that is what is mapped; otherwise the final
// files, checked not to have changed while they were mapped.
class IndexKindMaps {
 public:
  // Maps the kind's files anew (dropping the old maps). False, with
  // nothing mapped, when either file is missing or cannot be mapped.
  bool Map(const std::string& indexFolder, char kind);
  void Close();
  bool isOpen() const { return wordList_.IsOpen() && entryLists_.IsOpen(); }
  // True when the maps were taken from a rewrite that waits for its renames.
  bool fromPendingCommit() const { return pending_; }
  // True when the last Map failed for want of a word list under its final
  // name, no rewrite's marker being there when it looked after: what looks
  // at the two, in that order, would tell.
  bool foundNoKind() const { return noKind_; }
  // Names this mapping of the files among all the process's mappings (0:
  // nothing mapped), so that what is made from them can tell when the
  // files were read anew.
  uint64_t id() const { return id_; }

  ByteView wordList() const { return ByteView(wordList_.data(), wordList_.size()); }
  ByteView entryLists() const { return ByteView(entryLists_.data(), entryLists_.size()); }
  const platform::MappedFile& wordListMap() const { return wordList_; }
  const platform::MappedFile& entryListsMap() const { return entryLists_; }
  // The full-text kind's positions file of the same version, mapped as far
  // as it is there (not open otherwise); whether it describes the two
  // files is for its reader to check.
  const platform::MappedFile& positionsMap() const { return positions_; }
  // The same for the gram table of the forward and keyword kinds.
  const platform::MappedFile& gramsMap() const { return grams_; }

 private:
  platform::MappedFile wordList_, entryLists_, positions_, grams_;
  bool pending_ = false;
  bool noKind_ = false;
  uint64_t id_ = 0;
};

// Parses a first-word table (u16 length and units per row, to the end).
// False when a row is cut short.
bool ParseFirstWordTable(const std::string& bytes, std::vector<std::u16string>& rows);
// The first word of every block of a word list; stops at the first block
// that does not check out.
void RebuildFirstWordTable(ByteView wordList, std::vector<std::u16string>& rows);
// The same for the word list at path; false when it cannot be read at all.
bool RebuildFirstWordTable(const std::string& wordListPath, std::vector<std::u16string>& rows);
// True when every row comes after the one before it (code-unit order).
bool StrictlyIncreasing(const std::vector<std::u16string>& rows);

// What the engine keeps per index kind besides the first-word table.
struct SearchIndex::KindState {
  std::string wordListPath;     // the final word list, asked once per search
  platform::FileIdentity tableWordList;  // the word list the table and maps belong to
  bool tableRead = false;
  // The full-text positions file checked for the maps named positionsFor.
  FullTextPositionsFile positions;
  uint64_t positionsFor = 0;
  uint64_t lookedInQuery = 0;   // the query in which the files were last looked at
  IndexKindMaps maps;
};

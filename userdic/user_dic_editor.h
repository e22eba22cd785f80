// The rules of the user dictionary editor window without its widgets: how
// the shown fields become an entry (validation, forward and keyword keys),
// how an entry is stored into the dictionary, and which row a removal
// leaves selected.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "userdic/text_dic_format.h"

// What the editor shows when Save is chosen.
struct UserDicEditorFields {
  std::u16string headword;
  std::u16string body;            // HTML source in HTML mode, plain text otherwise
  std::u16string forwardIndex;    // the forward keys' field, one key a line
  std::u16string keywordIndex;    // the keyword keys' field
  bool htmlMode = false;
  bool useHeadWordAsFirstIndex = true;
  // The text of the selected word list row (the headword the entry had when
  // it was loaded); nothing when no row is selected.
  std::optional<std::u16string> selectedRowText;
};

enum class UserDicEditorRefusal {
  kNone,
  kEmptyHeadwordOrBody,
  kNoForwardIndex,
  kUnbalancedDivisions,  // the body's <div> tags do not pair up
};

struct UserDicEditorResult {
  UserDicEditorRefusal refusal = UserDicEditorRefusal::kNone;
  VRTextItem item;
};

// The simple upper-case mapping of UTF-16 text, unit by unit.
using WideUpperCase = std::function<std::u16string(std::u16string_view)>;

// The lines of a multi-line field: none for an empty text; a line end at
// the very end starts no further line. CR LF and LF both end a line.
std::vector<std::u16string> FieldLines(std::u16string_view text);

// The entry the fields give, or the reason Save refuses.
UserDicEditorResult BuildUserDicEntry(const UserDicEditorFields& fields, const WideUpperCase& upper);

// The editor edits the dictionaries the user writes himself (those whose
// IsEditedByUser is true) and reaches their entries only through these, so
// that the window never names their format. For any other dictionary there
// are no entries and nothing is stored or removed.
const std::vector<VRTextItem>& UserDicEntries(CVRDictionary& dic);

// The file of a dictionary the user edits (to name it in a message); empty
// for any other dictionary.
std::string UserDicFilePath(CVRDictionary& dic);

// Stores the entry: replaces the selected row or adds it as a new entry,
// and saves the file. The row at which the entry now stands; nothing when
// dic is not a dictionary the user edits, or when its file could not be
// written (the dictionary then stays as its file has it).
[[nodiscard]] std::optional<uint32_t> StoreUserDicEntry(CVRDictionary& dic, std::optional<uint32_t> selectedRow,
                                                        const VRTextItem& item);

// Removes the entry at row and saves the file; false when there is none, or
// when the file could not be written (the entry then stays).
[[nodiscard]] bool RemoveUserDicEntry(CVRDictionary& dic, uint32_t row);

// The row selected after row removed was taken away, with countAfter rows
// left: the row above, row 0 for the first; nothing when the list is empty.
std::optional<uint32_t> RowAfterRemoval(uint32_t removed, uint32_t countAfter);

/*
 * Turns the editor's fields into an entry and applies entries to a dictionary. BuildUserDicEntry
 * validates and converts in one pass, so a refusal may leave its item partly filled; the item
 * counts only when the refusal is kNone. The storing and removing functions first pass through
 * EditedByUser, then check the row against the present item count before they change anything.
 */
#include "userdic/user_dic_editor.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/markup.h"
#include "userdic/paragraph_html.h"
#include "userdic/text_dic.h"

std::vector<std::u16string> FieldLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    // Drops one CR, also at the end of a text without a final LF; a CR inside a line stays.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

UserDicEditorResult BuildUserDicEntry(const UserDicEditorFields& fields, const WideUpperCase& upper) {
  UserDicEditorResult result;
  if (fields.headword.empty() || fields.body.empty()) {
    result.refusal = UserDicEditorRefusal::kEmptyHeadwordOrBody;
    return result;
  }
  const std::vector<std::u16string> forwardLines = FieldLines(fields.forwardIndex);
  // Catches a field without lines. One with blank lines, such as two line feeds, passes here and
  // is refused after the loop below.
  if (forwardLines.empty() && !fields.useHeadWordAsFirstIndex) {
    result.refusal = UserDicEditorRefusal::kNoForwardIndex;
    return result;
  }

  VRTextItem& item = result.item;
  item.headword = WideToUtf8(fields.headword);
  if (fields.htmlMode) item.body = WideToUtf8(fields.body);
  else TextToParagraphHtml(WideToUtf8(fields.body), item.body);
  // The file's reader finds an entry's end by its division tags: a body
  // whose divisions do not pair up would cut the dictionary short.
  if (CheckElementBalance(item.body, "<div>", "</div>") != kElementBalanced) {
    result.refusal = UserDicEditorRefusal::kUnbalancedDivisions;
    return result;
  }

  std::u16string first, previous;
  if (fields.useHeadWordAsFirstIndex) {
    first = upper(fields.headword);
    if (fields.selectedRowText) previous = upper(*fields.selectedRowText);
    item.forwardKeys.push_back(WideToUtf8(first));
  }
  for (size_t i = 0; i < forwardLines.size(); ++i) {
    const std::u16string line = upper(forwardLines[i]);
    if (line.empty() || (!first.empty() && line == first) || (i == 0 && !previous.empty() && line == previous))
      continue;
    item.forwardKeys.push_back(WideToUtf8(line));
  }
  if (item.forwardKeys.empty()) {
    result.refusal = UserDicEditorRefusal::kNoForwardIndex;
    return result;
  }

  // Keyword keys are sorted and keep repeats, while forward keys stay in the order of the field.
  for (const std::u16string& line : FieldLines(fields.keywordIndex)) {
    const std::u16string key = upper(line);
    if (!key.empty()) item.keywordKeys.push_back(WideToUtf8(key));
  }
  // std::string compares its bytes as unsigned char.
  std::sort(item.keywordKeys.begin(), item.keywordKeys.end());
  return result;
}

namespace {

// Both must hold: the flag, and the class that has the items; otherwise the callers see null.
CVRTextDic* EditedByUser(CVRDictionary& dic) {
  return dic.IsEditedByUser() ? dynamic_cast<CVRTextDic*>(&dic) : nullptr;
}

}  // namespace

const std::vector<VRTextItem>& UserDicEntries(CVRDictionary& dic) {
  // Static because a reference is returned: a local list would be gone before the caller read it.
  static const std::vector<VRTextItem> kNone;
  const CVRTextDic* text = EditedByUser(dic);
  return text ? text->items() : kNone;
}

std::string UserDicFilePath(CVRDictionary& dic) {
  const CVRTextDic* text = EditedByUser(dic);
  return text ? text->filePath() : std::string();
}

std::optional<uint32_t> StoreUserDicEntry(CVRDictionary& dic, std::optional<uint32_t> selectedRow,
                                          const VRTextItem& item) {
  CVRTextDic* text = EditedByUser(dic);
  if (!text) return std::nullopt;
  // A row past the end counts as no selection, so the entry is added. A replaced entry may move,
  // so callers must go on with the returned row.
  if (selectedRow && *selectedRow < text->GetItemCount()) return text->ReplaceItemAndSave(*selectedRow, item);
  return text->AddItem(item);
}

bool RemoveUserDicEntry(CVRDictionary& dic, uint32_t row) {
  CVRTextDic* text = EditedByUser(dic);
  // The row is checked here because RemoveItem returns true for a row past the end.
  if (!text || row >= text->GetItemCount()) return false;
  return text->RemoveItem(row);
}

std::optional<uint32_t> RowAfterRemoval(uint32_t removed, uint32_t countAfter) {
  if (countAfter == 0) return std::nullopt;
  // Row 0 is handled apart since 0u - 1 would wrap to the largest value; the minimum keeps the
  // result within the rows left.
  return std::min(removed == 0 ? 0u : removed - 1, countAfter - 1);
}

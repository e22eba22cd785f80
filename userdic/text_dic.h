// The text user dictionary as the engine sees it: the items of one VRText
// file in memory, shown, searched directly (it has no index files) and
// edited by the viewer's editor window. Item ids are positions in the item
// list; adding, replacing and removing move them, so after an edit the object
// shows a request to search again until a search has handed out fresh ids.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "dictionary/search_result.h"
#include "userdic/text_dic_format.h"

// Shown instead of a headword while the items changed since the last search.
inline constexpr const char* kTextDicModifiedHeadword = "VRText: File is modified";
// Shown instead of an entry (then the footer) in the same state.
inline constexpr const char* kTextDicModifiedMessage =
    "<p>ファイルが変更されたので再検索して下さい</p>";

class CVRTextDic : public CVRDictionary {
 public:
  // Reads the file at filePath at once; a file that cannot be read gives an
  // empty dictionary. dataDir is kept by the base but not used here.
  CVRTextDic(const std::string& displayName, const std::string& filePath,
             const std::string& code, uint32_t id, const std::string& dataDir);
  ~CVRTextDic() override;

  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  bool SupportsForwardIndex() override { return true; }
  bool SupportsBackwardIndex() override { return true; }
  bool SupportsKeywordIndex() override { return true; }
  // Appends the entry (only entryKey is used) and sets title to its
  // headword. Never throws.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  uint32_t GetItemCount() override;

  // Read access for the editor window.
  const std::vector<VRTextItem>& items() const { return items_; }
  const VRTextItem& item(uint32_t index) const { return items_[index]; }
  const std::string& filePath() const { return filePath_; }
  bool modified() const { return modified_; }
  bool IsEditedByUser() const override { return true; }

  // --- Searches (they append to hits and return its whole size) -----------
  // Forward (f), backward (b) and keyword (k) search over the index words of
  // each item; query is already normalised. Any other kind finds nothing.
  // Clears the modified state.
  bool IsSearchedDirectly() const override { return true; }
  uint32_t SearchIndexKeys(const std::u16string& query, char kind, bool exact,
                           std::vector<VRSearchResultItem>& hits) override;
  // Substring (or, with wildcard, WildcardMatch) search over the index forms
  // of the forward keys (kind p) or keyword keys (any other kind); at most
  // one hit per item. Clears the modified state.
  uint32_t SearchPartial(const std::u16string& pattern, char kind, bool wildcard,
                         std::vector<VRSearchResultItem>& hits) override;
  // Items whose normalised plain text holds the normalised query. Leaves
  // the modified state as it is.
  uint32_t SearchFullText(const std::u16string& query,
                          std::vector<VRSearchResultItem>& hits) override;
  // Forward keys for kind p, keyword keys for any other kind.
  bool GetSearchKeys(uint32_t itemId, char kind, std::vector<std::string>& keys) override;

  // The index words of a key list: every form MakeIndexKeys derives from
  // each key, in UTF-8, empty ones dropped, sorted by bytes, without repeats.
  static void ExpandIndexKeys(const std::vector<std::string>& keys, std::vector<std::string>& out);

  // The searches keep per-item caches of the expanded keys and of the
  // normalised plain text, and sorted word tables for prefix and suffix
  // lookup. Switched off, they derive everything anew at every call (the
  // reference the caches must agree with; used by tests and benchmarks).
  void SetSearchCacheEnabled(bool enabled) { searchCacheEnabled_ = enabled; }
  bool searchCacheEnabled() const { return searchCacheEnabled_; }

  // --- Editing (each change puts the list into item order) -----------------
  // Item order: by first forward key (none: the empty key), then headword,
  // bytes compared unsigned; stable.
  // A change that saves and that the file does not take is undone: the
  // items, their order and the modified state stay as the file has them.
  // Appends, sorts, saves; the item's new position (0 when not found), or
  // nothing when the file could not be written.
  [[nodiscard]] std::optional<uint32_t> AddItem(const VRTextItem& item);
  // Overwrites the item at index and sorts; does not save. The item's new
  // position; an index at or past the count changes nothing and gives the
  // count.
  uint32_t ReplaceItem(uint32_t index, const VRTextItem& item);
  // ReplaceItem, then Save: the item's new position, or nothing (also for
  // an index at or past the count) when the file could not be written.
  [[nodiscard]] std::optional<uint32_t> ReplaceItemAndSave(uint32_t index, const VRTextItem& item);
  // Removes the item at index and saves; false, the item kept, when the file
  // could not be written. An index past the end changes nothing (true).
  [[nodiscard]] bool RemoveItem(uint32_t index);
  // Rewrites the file from the items (title = display name, ID = code; a
  // title longer than the dictionary list holds stays whole when the display
  // name is its start, as the list cut it: the title the file has now, which
  // the manager may have given it since the file was opened). False, the file unchanged, when
  // it cannot be written (a file marked read-only is not written).
  [[nodiscard]] bool Save();
  // Whether the last save (also the one inside AddItem/RemoveItem) succeeded.
  bool lastSaveSucceeded() const { return lastSaveSucceeded_; }

 private:
  struct ItemCache;    // per item, kept in step with items_
  struct SearchIndex;  // sorted index words of all items

  uint32_t SearchIndexKeysUncached(const std::string& q, char kind, bool exact,
                                   std::vector<VRSearchResultItem>& hits);
  uint32_t SearchPartialUncached(const std::u16string& pattern, char kind, bool wildcard,
                                 std::vector<VRSearchResultItem>& hits);
  uint32_t SearchFullTextUncached(const std::u16string& nq,
                                  std::vector<VRSearchResultItem>& hits);
  // Sorts into item order; gives where each sorted item stood before, for
  // UnsortItems to put it back.
  std::vector<uint32_t> SortItems();
  void UnsortItems(const std::vector<uint32_t>& order);
  // Overwrites the item at index and sorts: its new position, and the
  // order SortItems gave.
  uint32_t ReplaceSorted(uint32_t index, const VRTextItem& item, std::vector<uint32_t>& order);
  uint32_t FindItem(const VRTextItem& item) const;
  const ItemCache& KeysOf(uint32_t index);
  const std::u16string& PlainTextOf(uint32_t index);
  const SearchIndex& Index();

  std::string filePath_;
  bool modified_ = false;
  std::vector<VRTextItem> items_;

  bool searchCacheEnabled_ = true;
  bool lastSaveSucceeded_ = true;
  std::vector<ItemCache> caches_;  // same length and order as items_
  std::unique_ptr<SearchIndex> index_;  // built by the first search; dropped on edit
};

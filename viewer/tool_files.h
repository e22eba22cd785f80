// The tool window's four files in the preference folder, shared by every
// viewer window: "dicset" (dictionary sets), "history" (shown pages),
// "words" (searched words) and "web" (web searches). Each is written whole
// after every change and read whole; a reader stops at the first record that
// does not fit in the bytes left, keeping the records before it, so a damaged
// file gives a shorter (or empty) list and never more than the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"

inline constexpr char kDicSetFileName[] = "dicset";
inline constexpr char kHistoryFileName[] = "history";
inline constexpr char kWordListFileName[] = "words";
inline constexpr char kWebListFileName[] = "web";

// The name set 0 is created under.
inline constexpr char kAllDictionariesSetName[] = "すべての辞書";

// ---- Dictionary sets ----

// One named, ordered list of dictionary ids; set 0 holds every open one.
struct VRDicSet {
  std::string name;           // UTF-8
  std::vector<uint32_t> ids;  // in set order

  friend bool operator==(const VRDicSet&, const VRDicSet&) = default;
};

// Per set: u32 name length, the name, u32 id count, the ids (u32 each).
std::vector<VRDicSet> ParseDicSets(ByteView bytes);
std::string SerializeDicSets(const std::vector<VRDicSet>& sets);

// Builds set 0 from the open dictionaries (ascending ids) when there is no
// set; otherwise set 0 keeps those of its ids that are open, in its order,
// followed by the open ids it lacks in ascending order. Other sets stay.
void ReconcileAllDictionariesSet(std::vector<VRDicSet>& sets, const std::vector<uint32_t>& openIds);

// ---- Search history ----

struct HistoryRecord {
  std::u16string caption;
  std::u16string page;  // a page file name of the page folder

  friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// Per record: u32 caption length in UTF-16 units, the caption (UTF-16LE),
// u32 page name length, the page name. A record whose page name is not a
// bare page file name (IsPageFileName) is skipped: it could lead outside
// the page folder.
std::vector<HistoryRecord> ParseHistory(ByteView bytes);
std::string SerializeHistory(const std::vector<HistoryRecord>& records);

// Whether a name is a page of the page folder as the composer names them:
// one or more ASCII digits and ".html", nothing else.
bool IsPageFileName(std::u16string_view name);

// The history after one shown page: the record on top, then the list cut
// to limit rows. A limit of 0 (or less) leaves the list empty. Returns
// false for limit 0 (nothing to save).
bool AddHistoryRecord(std::vector<HistoryRecord>& records, HistoryRecord record, int32_t limit);

// The page files of the folder that none of the kept names lists, with the
// ".ndat" companion of each (names only, sorted): what the end of a window
// deletes. Only page file names are considered.
std::vector<std::string> PageFilesToDelete(const std::vector<std::string>& folderNames,
                                           const std::vector<std::u16string>& keptPages);

// ---- Word list ----

// Per record: 1 byte length in UTF-16 units, the word (UTF-16LE). A last
// record cut short is dropped.
std::vector<std::u16string> ParseWordList(ByteView bytes);
// A word longer than 255 units is written cut to 255 units, so that the
// file stays readable.
std::string SerializeWordList(const std::vector<std::u16string>& words);

// Whether two words are the same apart from letter case.
using SameWordIgnoringCase = bool (*)(std::u16string_view, std::u16string_view);
// The simple case-insensitive comparison of the engine: UTF-16 units
// compared after ASCII and Latin-1 upper-casing.
bool SameWordIgnoringLatinCase(std::u16string_view a, std::u16string_view b);

// Each word in turn moves its first equal row (ignoring case; the row keeps
// its own text) to the top, or goes on top as a new row; then the list is
// cut to limit rows (a negative limit counts as 0).
void AddInputWordsTo(std::vector<std::u16string>& rows, const std::vector<std::u16string>& words, int32_t limit,
                     SameWordIgnoringCase same = SameWordIgnoringLatinCase);

// ---- Web searches ----

struct WebSearchEntry {
  std::u16string name;
  std::u16string url;  // the template, "[WORDS]" standing for the words
  bool checked = false;

  friend bool operator==(const WebSearchEntry&, const WebSearchEntry&) = default;
};

struct WebSearchList {
  bool autoSearch = false;
  std::vector<WebSearchEntry> entries;

  friend bool operator==(const WebSearchList&, const WebSearchList&) = default;
};

// Flag byte, then per entry: checked byte, u32 name length in UTF-16
// units, the name, u32 URL length, the URL. An empty file: no entries and
// the flag off.
WebSearchList ParseWebList(ByteView bytes);
std::string SerializeWebList(const WebSearchList& list);

// The entries a window shows while there is no "web" file, unchecked.
std::vector<WebSearchEntry> BuiltInWebSearches();

inline constexpr char16_t kWordsPlaceholder[] = u"[WORDS]";

// The non-empty words joined by one space; the first ideographic space
// becomes an ASCII space.
std::u16string JoinSearchWords(const std::vector<std::u16string>& words);
// The text as UTF-8, byte by byte: ASCII letters, digits and ! $ ' ( ) * - . _ @
// stay, a space becomes "+", every other byte "%XX" (upper-case hex).
std::string UrlEncodeSearchText(std::u16string_view text);
// The address a web search opens: the template (UTF-8) with every
// "[WORDS]" replaced by the encoded words. Nothing unless the result is an
// http or https address: a template must not open a local program or file.
std::optional<std::string> WebSearchAddress(std::u16string_view urlTemplate, const std::vector<std::u16string>& words);

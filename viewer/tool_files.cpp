/*
 * Converts the tool window's lists to and from their file bytes and applies the rules by which
 * those lists change. The parsers read through a ByteCursor and keep a record only once all its
 * fields have been read; the serializers write the same fields in the same order. Reconciling
 * sets, adding history and adding words edit the caller's lists in place, and PageFilesToDelete
 * shares its name test with ParseHistory. A web search goes through JoinSearchWords and
 * UrlEncodeSearchText to WebSearchAddress. Nothing here opens or deletes a file: that is left to
 * the caller.
 */
#include "viewer/tool_files.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/encoding.h"
#include "common/latin.h"

namespace {

// count UTF-16LE units from the cursor; nothing when fewer bytes are left.
std::optional<std::u16string> TakeUnits(ByteCursor& in, uint64_t count) {
  // The count is 64-bit so that doubling cannot wrap: 0x80000001 units ask for 0x100000002 bytes
  // and fail, where 32-bit arithmetic would ask for 2.
  const ByteView bytes = in.Bytes(count * 2);
  if (in.bad()) return std::nullopt;
  std::u16string out;
  bytes.CopyUnitsLE(out);
  return out;
}

// A u32 length and that many UTF-16 units.
std::optional<std::u16string> TakeCountedUnits(ByteCursor& in) {
  const uint32_t count = in.U32LE();
  if (in.bad()) return std::nullopt;
  return TakeUnits(in, count);
}

// Counterpart of TakeCountedUnits: the length counts UTF-16 units, not bytes or characters, so a
// surrogate pair counts as 2.
void PutCountedUnits(ByteWriter& w, std::u16string_view s) {
  w.U32LE(static_cast<uint32_t>(s.size()));
  w.UnitsLE(s);
}

}  // namespace

// ---- Dictionary sets ----

std::vector<VRDicSet> ParseDicSets(ByteView bytes) {
  std::vector<VRDicSet> sets;
  ByteCursor in(bytes);
  while (!in.AtEnd()) {
    VRDicSet set;
    const uint32_t nameLength = in.U32LE();  // bytes of the UTF-8 name
    const ByteView name = in.Bytes(nameLength);
    const uint32_t count = in.U32LE();  // ids that follow, 4 bytes each
    // Widened before the multiplication, since 0x40000000 ids would wrap to 0 bytes in 32 bits and
    // pass the check below.
    const ByteView ids = in.Bytes(uint64_t(count) * 4);
    if (in.bad()) break;  // the record does not fit: it and the rest are dropped
    set.name = std::string(name.AsString());
    // Must stay after the check: by now count * 4 bytes are known to exist, so a damaged count
    // cannot reserve a huge block, and each read in the loop lies within `ids`.
    set.ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) set.ids.push_back(*ids.U32LE(size_t(i) * 4));
    sets.push_back(std::move(set));
  }
  return sets;
}

std::string SerializeDicSets(const std::vector<VRDicSet>& sets) {
  std::string out;
  ByteWriter w(out);
  for (const VRDicSet& set : sets) {
    w.U32LE(static_cast<uint32_t>(set.name.size()));
    w.Bytes(set.name.data(), set.name.size());
    w.U32LE(static_cast<uint32_t>(set.ids.size()));
    for (uint32_t id : set.ids) w.U32LE(id);
  }
  return out;
}

void ReconcileAllDictionariesSet(std::vector<VRDicSet>& sets, const std::vector<uint32_t>& openIds) {
  // Sorted and without duplicates, because binary_search and set_difference below need ascending
  // input and a repeated id must not enter the set twice.
  std::vector<uint32_t> open = openIds;
  std::sort(open.begin(), open.end());
  open.erase(std::unique(open.begin(), open.end()), open.end());
  if (sets.empty()) {
    sets.push_back(VRDicSet{kAllDictionariesSetName, open});
    return;
  }
  std::vector<uint32_t> kept;
  // With 2, 5, 7 open and 7, 9, 7, 2 stored, 9 is dropped as not open and the second 7 as a
  // duplicate, leaving 7, 2; the set_difference below appends 5, giving 7, 2, 5.
  for (uint32_t id : sets[0].ids) {
    if (std::binary_search(open.begin(), open.end(), id) && std::find(kept.begin(), kept.end(), id) == kept.end())
      kept.push_back(id);
  }
  // `kept` has to hold the set's own order, so a copy is sorted for set_difference.
  std::vector<uint32_t> sortedKept = kept;
  std::sort(sortedKept.begin(), sortedKept.end());
  std::set_difference(open.begin(), open.end(), sortedKept.begin(), sortedKept.end(), std::back_inserter(kept));
  sets[0].ids = std::move(kept);
}

// ---- Search history ----

bool IsPageFileName(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".html";
  // `<=` also refuses a bare ".html", whose empty stem would pass the all_of below.
  if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension) return false;
  const std::u16string_view stem = name.substr(0, name.size() - kExtension.size());
  // Allowing ASCII digits alone shuts out path separators, dots and full-width digits.
  return std::all_of(stem.begin(), stem.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::vector<HistoryRecord> ParseHistory(ByteView bytes) {
  std::vector<HistoryRecord> records;
  ByteCursor in(bytes);
  while (!in.AtEnd()) {
    std::optional<std::u16string> caption = TakeCountedUnits(in);
    std::optional<std::u16string> page = caption ? TakeCountedUnits(in) : std::nullopt;
    if (!page) break;
    // This record was read whole, so the cursor stands at the next one and reading goes on; after
    // a record cut short there is no such position, hence the break above.
    if (!IsPageFileName(*page)) continue;
    records.push_back(HistoryRecord{std::move(*caption), std::move(*page)});
  }
  return records;
}

std::string SerializeHistory(const std::vector<HistoryRecord>& records) {
  std::string out;
  ByteWriter w(out);
  for (const HistoryRecord& r : records) {
    PutCountedUnits(w, r.caption);
    PutCountedUnits(w, r.page);
  }
  return out;
}

bool AddHistoryRecord(std::vector<HistoryRecord>& records, HistoryRecord record, int32_t limit) {
  if (limit <= 0) {
    records.clear();
    return false;
  }
  records.insert(records.begin(), std::move(record));
  // The limit is positive here, so the cast cannot turn it into a huge size. When the limit has
  // been lowered, several old rows can go at once.
  if (records.size() > size_t(limit)) records.resize(size_t(limit));
  return true;
}

std::vector<std::string> PageFilesToDelete(const std::vector<std::string>& folderNames,
                                           const std::vector<std::u16string>& keptPages) {
  const std::set<std::u16string> kept(keptPages.begin(), keptPages.end());
  std::vector<std::string> out;
  for (const std::string& name : folderNames) {
    const std::u16string wide = Utf8ToWide(name);
    if (!IsPageFileName(wide) || kept.count(wide)) continue;
    out.push_back(name);
    // 5 is the length of ".html", which the name test has just confirmed: "12.html" also yields
    // "12.ndat". The companion is listed whether or not the folder has it.
    out.push_back(name.substr(0, name.size() - 5) + ".ndat");
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Word list ----

std::vector<std::u16string> ParseWordList(ByteView bytes) {
  std::vector<std::u16string> words;
  ByteCursor in(bytes);
  while (!in.AtEnd()) {
    const uint8_t length = in.U8();  // UTF-16 units of the word
    std::optional<std::u16string> word = TakeUnits(in, length);
    if (!word) break;
    words.push_back(std::move(*word));
  }
  return words;
}

std::string SerializeWordList(const std::vector<std::u16string>& words) {
  std::string out;
  ByteWriter w(out);
  for (const std::u16string& word : words) {
    // Cut before both writes, so that length and text agree: an uncut word of 300 units would
    // store 300 - 256 = 44 as its length, and the other 256 units would be read as further
    // records.
    const std::u16string_view kept = std::u16string_view(word).substr(0, 255);
    w.U8(static_cast<uint8_t>(kept.size()));
    w.UnitsLE(kept);
  }
  return out;
}

bool SameWordIgnoringLatinCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  std::u16string ua(a), ub(b);
  return ToUpperLatin1Wide(ua) == ToUpperLatin1Wide(ub);
}

void AddInputWordsTo(std::vector<std::u16string>& rows, const std::vector<std::u16string>& words, int32_t limit,
                     SameWordIgnoringCase same) {
  // What the words in turn make of the list, worked out for the rows kept
  // alone, so that a paste of many words costs words x rows kept, not its
  // words squared: on top, the words last searched, most recent first, up
  // to `keep` different ones; each as its row has it, else as the word
  // first had it; below them the rows no word moved, in their order.
  const size_t keep = limit > 0 ? size_t(limit) : 0;
  std::vector<size_t> recent;  // indices into words, newest first, different
  // Walking backwards finds the last use of each word first: for a, b, A and a limit of 2,
  // `recent` becomes 2, 1. The test `i-- > 0` compares before it decrements, so the body sees
  // valid indices and the loop ends without wrapping.
  for (size_t i = words.size(); i-- > 0 && recent.size() < keep;) {
    if (std::none_of(recent.begin(), recent.end(), [&](size_t r) { return same(words[r], words[i]); })) {
      recent.push_back(i);
    }
  }
  // A word not among the rows goes on top as it first had it.
  std::vector<size_t> first(recent);
  for (size_t i = 0; i < words.size(); ++i) {
    // Lowers each index to the earliest equal word: in a, b, A the 2 becomes 0, so a new row reads
    // "a" although its place comes from the later "A".
    for (size_t& f : first) {
      if (i < f && same(words[i], words[f])) f = i;
    }
  }
  std::vector<std::u16string> out;
  out.reserve(std::min(keep, recent.size() + rows.size()));
  std::vector<bool> moved(rows.size(), false);
  for (size_t r = 0; r < recent.size(); ++r) {
    // Takes the first equal row; a second one is not marked as moved and stays in the lower part.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const std::u16string& x) { return same(x, words[recent[r]]); });
    if (row != rows.end()) {
      moved[static_cast<size_t>(row - rows.begin())] = true;
      // Copied, not moved, because the searches for the remaining words still compare against
      // every row.
      out.push_back(*row);
    } else {
      out.push_back(words[first[r]]);
    }
  }
  // No search follows, so the rows can be moved out now. When the words alone fill the limit, no
  // old row is added.
  for (size_t i = 0; i < rows.size() && out.size() < keep; ++i) {
    if (!moved[i]) out.push_back(std::move(rows[i]));
  }
  rows = std::move(out);
}

// ---- Web searches ----

WebSearchList ParseWebList(ByteView bytes) {
  WebSearchList list;
  ByteCursor in(bytes);
  if (in.AtEnd()) return list;
  list.autoSearch = in.U8() != 0;  // the automatic-search flag, non-zero = on
  while (!in.AtEnd()) {
    WebSearchEntry entry;
    entry.checked = in.U8() != 0;
    std::optional<std::u16string> name = TakeCountedUnits(in);
    // The URL is tried only after the name was read. An entry cut short is dropped, while the flag
    // and the entries before it are kept.
    std::optional<std::u16string> url = name ? TakeCountedUnits(in) : std::nullopt;
    if (!url) break;
    entry.name = std::move(*name);
    entry.url = std::move(*url);
    list.entries.push_back(std::move(entry));
  }
  return list;
}

std::string SerializeWebList(const WebSearchList& list) {
  std::string out;
  ByteWriter w(out);
  w.U8(list.autoSearch ? 1 : 0);
  for (const WebSearchEntry& e : list.entries) {
    w.U8(e.checked ? 1 : 0);
    PutCountedUnits(w, e.name);
    PutCountedUnits(w, e.url);
  }
  return out;
}

// The quotation marks in the phrase search belong to the template and stay as they are, since
// WebSearchAddress encodes only the words.
std::vector<WebSearchEntry> BuiltInWebSearches() {
  return {
      {u"Google", u"https://www.google.co.jp/search?q=[WORDS]", false},
      {u"Google 成句検索", u"https://www.google.co.jp/search?q=\"[WORDS]\"", false},
      {u"Yahoo! 百科事典", u"https://search.yahoo.co.jp/search?p=[WORDS]", false},
      {u"Wikipedia", u"https://ja.wikipedia.org/w/index.php?search=[WORDS]", false},
  };
}

std::u16string JoinSearchWords(const std::vector<std::u16string>& words) {
  std::u16string text;
  for (const std::u16string& w : words) {
    if (w.empty()) continue;
    // Tests the text so far, not the position, so empty words leave no stray spaces: "", "a", "",
    // "b" gives "a b".
    if (!text.empty()) text += u' ';
    text += w;
  }
  // Only the first: later ideographic spaces are sent encoded, as before.
  if (const size_t at = text.find(u'\u3000'); at != std::u16string::npos) text[at] = u' ';
  return text;
}

std::string UrlEncodeSearchText(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = WideToUtf8(text);
  std::string out;
  // Unsigned, so that bytes from 0x80 up stay positive and `c >> 4` is an index from 0 to 15: é is
  // C3 A9 in UTF-8 and becomes "%C3%A9".
  for (unsigned char c : utf8) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::string_view("!$'()*-._@").find(char(c)) != std::string_view::npos;
    if (plain) {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> WebSearchAddress(std::u16string_view urlTemplate,
                                            const std::vector<std::u16string>& words) {
  const std::string encoded = UrlEncodeSearchText(JoinSearchWords(words));
  const std::string placeholder = WideToUtf8(kWordsPlaceholder);
  std::string url = WideToUtf8(urlTemplate);
  // The search resumes behind the inserted text, so that text is not scanned again. With no words
  // the placeholder is simply removed.
  for (size_t at = url.find(placeholder); at != std::string::npos; at = url.find(placeholder, at + encoded.size())) {
    url.replace(at, placeholder.size(), encoded);
  }
  // The scheme decides what would run: only web addresses are opened.
  std::string scheme;
  for (char c : url.substr(0, url.find(':'))) scheme += char(std::tolower(static_cast<unsigned char>(c)));
  if (url.find(':') == std::string::npos || (scheme != "http" && scheme != "https")) return std::nullopt;
  const size_t rest = url.find(':') + 1;
  if (url.compare(rest, 2, "//") != 0 || url.size() <= rest + 2) return std::nullopt;
  return url;
}

/*
 * Turns a MediaWiki XML dump into dictionary items that are addressed by number. An index run
 * scans the dump, writes one fixed-size record per accepted page to the page map and collects the
 * page's title under the same number; the words are merged only after the map is committed. A
 * later read goes from item number to map record to a byte range of the dump, opening both files
 * again each time. Rendering decodes and tokenizes one page, puts kept tags and nowiki text behind
 * numbered markers, runs the wiki passes on the rest and then restores what was set aside. Item
 * numbers mean nothing without the map they were made with, so map and indexes must change
 * together.
 */
#include "readers/formats/wikipedia/wikipedia_dump.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "dictionary/browse_order.h"
#include "dictionary/page_text.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/base/index_words.h"
#include "readers/base/markup_filter.h"
#include "readers/formats/wikipedia/wiki_page_scan.h"

namespace {

// Titles of the namespaces whose pages get no item.
constexpr std::string_view kSkippedNamespaces[] = {
    "Wikipedia:", "MediaWiki:", "Portal:", "ファイル:", "カテゴリ:", "テンプレート:", "ヘルプ:"};

// Compares bytes at the start of the title as the dump spells it, before references are decoded,
// so letter case and the colon must match exactly.
bool InSkippedNamespace(std::string_view rawTitle) {
  for (std::string_view prefix : kSkippedNamespaces) {
    if (rawTitle.starts_with(prefix)) return true;
  }
  return false;
}

// Record n of the page map: where page n lies in the dump.
struct WikiPageMapRecord {
  uint64_t offset = 0;
  uint32_t length = 0;
};

bool ReadPageMapRecord(const std::string& dataDir, uint32_t page, WikiPageMapRecord& record) {
  const std::string path = DivMapPath(dataDir);
  if (path.empty()) return false;
  platform::File map;
  if (!map.Open(path)) return false;
  uint8_t bytes[kWikiPageRecordSize];
  // The page number is widened before the multiplication because a 32-bit product would wrap from
  // page 357913942 on. Page 3 is read at offset 36; a page past the end of the map fails here.
  if (!map.ReadExactAt(uint64_t{page} * kWikiPageRecordSize, bytes, sizeof bytes)) return false;
  ByteCursor cursor(ByteView(bytes, sizeof bytes));
  record.offset = cursor.U64LE();  // the "<" of the page's "<page>"
  record.length = cursor.U32LE();  // through the ">" of its "</page>"
  return true;
}

}  // namespace

CVRWikipediaDump::CVRWikipediaDump(const std::string& displayName, const std::string& dumpPath,
                                   const std::string& code, uint32_t id,
                                   const std::string& workingFolder)
    : CVRDictionary(displayName, code, id, workingFolder), dumpPath(dumpPath) {
  navigationMode = kNavigateByNumber;
  const std::string path = DivMapPath(dataDir);
  platform::File map;
  if (!path.empty() && map.Open(path) && map.Size() > 0) {
    // The division drops an incomplete record at the end: a map of 30 bytes counts as 2 pages.
    const uint64_t records = static_cast<uint64_t>(map.Size()) / kWikiPageRecordSize;
    pageCount = static_cast<uint32_t>(std::min<uint64_t>(records, UINT32_MAX));
  }
}

CVRWikipediaDump::~CVRWikipediaDump() = default;

bool CVRWikipediaDump::ReadPage(uint32_t page, std::string& out, uint32_t maxBytes) const {
  if (page >= pageCount) return false;
  WikiPageMapRecord record;
  if (!ReadPageMapRecord(dataDir, page, record)) return false;
  // The index run gives no page this long an item: the record is damaged.
  if (record.length > maxPageBytes) return false;
  platform::File dump;
  if (!dump.Open(dumpPath)) return false;
  const int64_t size = dump.Size();
  // Must come before the subtraction below, which would wrap to a huge value for an offset past
  // the end of the dump.
  if (size < 0 || static_cast<uint64_t>(size) < record.offset) return false;
  uint32_t n = record.length;
  // The cut is made before the range check, so only the bytes asked for have to exist. A record of
  // 10000 bytes read with maxBytes 4096 needs 4096 bytes after its offset.
  if (maxBytes != 0 && n >= maxBytes) n = maxBytes;
  if (n > static_cast<uint64_t>(size) - record.offset) return false;
  std::string bytes(n, '\0');
  if (n > 0 && !dump.ReadExactAt(record.offset, bytes.data(), n)) return false;
  out = std::move(bytes);
  return true;
}

void CVRWikipediaDump::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  // Set first, so that every early return below leaves this text as the headword.
  out = "error";
  std::string page;
  if (!ReadPage(itemId, page, kWikiHeadwordBytes)) return;
  std::string_view title;
  if (!FindWikiTitle(page, title)) {
    // A title that ends later than the first read: the index run took it
    // from the title window, and so does its headword.
    if (page.size() < kWikiHeadwordBytes) return;
    // Reached only when the first read filled its limit; a shorter result was already the whole
    // page, and reading again would find nothing new.
    if (!ReadPage(itemId, page, kWikiTitleWindow) || !FindWikiTitle(page, title)) return;
  }
  DecodeCharacterReferences(std::string(title), out);
}

bool CVRWikipediaDump::WritePageMap(const std::string& dumpPath, const std::string& mapPath,
                                    IndexWordCollector& titles, WikiPageMapNotes& notes, uint32_t maxPageBytes) {
  // Emptied at once and filled only after the commit, so a failed run reports nothing. The words
  // already added to `titles` are not taken back, so on failure the caller must not hand them
  // over.
  notes = {};
  platform::File dump;
  if (mapPath.empty() || !dump.Open(dumpPath)) return false;
  const int64_t size = dump.Size();
  if (size <= 0) return false;
  platform::AtomicFile map(mapPath);
  if (!map.Open()) return false;
  WikiPageMapNotes found;
  uint32_t& count = found.pages;
  std::string decoded;
  std::u16string word;
  const bool scanned = ScanWikiPages(dump, static_cast<uint64_t>(size), kWikiTitleWindow,
                                     [&](const WikiPageSpan& page) {
    // Returning true here passes over this page only: it gets no record and no number, and the
    // next accepted page takes the number instead.
    if (!page.hasTitle || InSkippedNamespace(page.rawTitle)) return true;
    if (page.length > maxPageBytes) {
      // Left out, and named in what the run tells.
      if (found.oversizedTitles.size() < kWikiNotedTitles) {
        DecodeCharacterReferences(std::string(page.rawTitle), decoded);
        found.oversizedTitles.push_back(decoded);
      }
      ++found.oversized;
      return true;
    }
    // Also keeps the count from wrapping to 0, which would give two pages the same number.
    if (count == UINT32_MAX) return true;  // no item number left
    // The record: u64 offset and u32 length, little-endian, in one write.
    uint8_t record[kWikiPageRecordSize];
    // Written byte by byte, so the layout does not depend on the machine: offset 0x1234 becomes 34
    // 12 and six zero bytes. ReadPageMapRecord reads the fields in the same order.
    for (size_t k = 0; k < 8; ++k) record[k] = static_cast<uint8_t>(page.offset >> (8 * k));
    for (size_t k = 0; k < 4; ++k) record[8 + k] = static_cast<uint8_t>(page.length >> (8 * k));
    if (!map.Write(record, sizeof record)) return false;
    // A title without "&" has no reference to decode, so it goes straight to the wide form.
    if (page.rawTitle.find('&') == std::string_view::npos) {
      Utf8ToWide(page.rawTitle, word);
    } else {
      DecodeCharacterReferences(std::string(page.rawTitle), decoded);
      Utf8ToWide(decoded, word);
    }
    // The count is raised only after this call, so the word carries the number of the record just
    // written.
    titles.AddWord(word, count);
    ++count;
    StepMainProgress(300);
    return true;
  }, kWikiScanChunk, &found.cutInsidePage);
  // The commit waits for the complete scan, so a scan that breaks off leaves the old map in place.
  if (!scanned || !map.Commit()) return false;
  notes = std::move(found);
  return true;
}

namespace {

// "64MB" for whole mebibytes, else the bytes.
std::string SizeText(uint32_t bytes) {
  // 64u << 20 gives "64MB", while 1000000 is no whole number of mebibytes and gives "1000000バイト".
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + "MB";
  return std::to_string(bytes) + "バイト";
}

// A title as the run's message shows it: its first 50 characters (a
// title may run to the whole title window).
std::string NotedTitle(const std::string& title) {
  constexpr size_t kMostUnits = 50;
  // Length is counted in UTF-16 units, so the cut cannot fall inside a multi-byte UTF-8 sequence.
  const std::u16string wide = Utf8ToWide(title);
  if (wide.size() <= kMostUnits) return title;
  size_t n = kMostUnits;
  // When unit 50 is the first half of a surrogate pair, 49 units are kept.
  if (wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;  // no pair cut apart
  return WideToUtf8(wide.substr(0, n)) + "…";
}

// The run's words on the pages too long to take.
std::string OversizedText(const WikiPageMapNotes& notes, uint32_t maxPageBytes) {
  // For 5 pages over 64 MiB with noted titles A, B and C, the result is "64MBを超えるページ5件：A、B、Cほか";
  // the last word appears only when there are more pages than noted titles.
  std::string text = SizeText(maxPageBytes) + "を超えるページ" + std::to_string(notes.oversized) + "件";
  for (size_t i = 0; i < notes.oversizedTitles.size(); ++i) {
    text += (i == 0 ? "：" : "、") + NotedTitle(notes.oversizedTitles[i]);
  }
  if (notes.oversized > notes.oversizedTitles.size()) text += "ほか";
  return text;
}

}  // namespace

bool CVRWikipediaDump::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  // Cleared before anything can fail, so a failed run does not go on reporting what an earlier one
  // left out.
  shortfall_ = {};
  IndexWordCollector words(sink, id);
  WikiPageMapNotes notes;
  // Nothing is handed over unless the page map that the item numbers refer
  // to is in place.
  if (!WritePageMap(dumpPath, DivMapPath(dataDir), words, notes, maxPageBytes)) return false;
  // Follows the new map before the merges, since the map is already replaced even if a merge then
  // fails.
  pageCount = notes.pages;
  shortfall_.cutShort = notes.cutInsidePage;
  if (notes.oversized > 0) shortfall_.leftOut = OversizedText(notes, maxPageBytes);
  // The backward words are the forward ones reversed.
  return words.HandOver(kIndexForward) && words.HandOver(kIndexBackward);
}

// ---- The page renderer -------------------------------------------------------

namespace {

constexpr std::string_view kMathText = "＜数式＞";

// The marker of protected section n.
void AppendMarker(size_t n, std::string& out) {
  char digits[24];
  // At least four hex digits and an "X": section 26 is written as "001AX" between the two marker
  // bytes. The buffer has room for the 16 digits of a 64-bit number.
  const int len = std::snprintf(digits, sizeof digits, "%04zX", n);
  out += kWikiMarkerOpen;
  out.append(digits, static_cast<size_t>(len));
  out += kWikiMarkerClose;
}

void Protect(std::string text, std::string& pageText, std::vector<std::string>& protectedTexts) {
  // The marker must be written before the push, while the size is still the index that the text is
  // about to get.
  AppendMarker(protectedTexts.size(), pageText);
  protectedTexts.push_back(std::move(text));
}

bool TagNameIs(const std::string& token, std::string& name, std::string_view wanted) {
  return GetTagName(token, name, true) && name == wanted;
}

// The index of the first token at or after `from` that is a tag named
// `name`; tokens.size() when there is none.
size_t FindTag(const std::vector<std::string>& tokens, size_t from, std::string_view wanted) {
  std::string name;
  for (size_t i = from; i < tokens.size(); ++i) {
    if (TagNameIs(tokens[i], name, wanted)) return i;
  }
  return tokens.size();
}

bool HasMarkerBytes(const std::string& token) {
  return token.find(kWikiMarkerOpen) != std::string::npos ||
         token.find(kWikiMarkerClose) != std::string::npos;
}

std::string WithoutMarkerBytes(const std::string& token) {
  std::string out;
  out.reserve(token.size());
  for (char c : token) {
    if (c != kWikiMarkerOpen && c != kWikiMarkerClose) out += c;
  }
  return out;
}

}  // namespace

std::string RemoveWikiMarkers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Each marker goes with everything between its two bytes. An opening byte without a closing
    // one takes the rest of the text with it; a closing byte with no opening one before it stays.
    const size_t open = text.find(kWikiMarkerOpen, i);
    if (open == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const size_t close = text.find(kWikiMarkerClose, open);
    i = close == std::string_view::npos ? text.size() : close + 1;
  }
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

void CVRWikipediaDump::BuildPageText(const std::vector<std::string>& tokens, size_t first,
                                     std::string& pageText, std::vector<std::string>& protectedTexts) {
  SafeMarkupFilter filter;
  std::string name;
  std::string tag;
  for (size_t i = first; i < tokens.size(); ++i) {
    // The marker bytes never stand in page text, so no text poses as a marker.
    std::string stripped;
    const bool strip = HasMarkerBytes(tokens[i]);
    if (strip) stripped = WithoutMarkerBytes(tokens[i]);
    const std::string& token = strip ? stripped : tokens[i];
    const bool isTag = GetTagName(token, name, true);
    // Tested before the dropping state, so an element that is being dropped and never closed
    // cannot carry the loop past the end of the text element.
    if (isTag && name == "/text") break;
    if (filter.Dropping()) {
      // The filter has to see these tokens too, as nothing else here could end its dropping state.
      // Whatever it puts in `tag` is ignored.
      filter.Feed(token, tag);
      continue;
    }
    if (isTag && (name == "ref" || name == "math")) {
      // Everything up to the end tag goes, to the end when there is none.
      i = FindTag(tokens, i + 1, name == "ref" ? "/ref" : "/math");
      if (name == "math") pageText += kMathText;
      continue;
    }
    // A self-closing reference has no end tag; handled like "ref", it would swallow the text up to
    // the next "/ref".
    if (isTag && name == "ref/") continue;
    if (isTag && name == "nowiki") {
      const size_t end = FindTag(tokens, i + 1, "/nowiki");
      std::string raw;
      // These tokens are read directly and not through `token`, so the marker bytes have to be
      // removed here as well.
      for (size_t k = i + 1; k < end; ++k) {
        if (HasMarkerBytes(tokens[k])) raw += WithoutMarkerBytes(tokens[k]);
        else raw += tokens[k];
      }
      std::string shown;
      AppendFilteredMarkup(raw, shown);
      // The whole section becomes one marker, so quotes, brackets and braces inside it are not
      // taken for wiki markup by the later passes.
      Protect(std::move(shown), pageText, protectedTexts);
      i = end;
      continue;
    }
    tag.clear();
    if (filter.Feed(token, tag) == SafeMarkupFilter::Kind::kTag) {
      // A kept tag is no wiki text: no pass may change or cut it.
      Protect(std::move(tag), pageText, protectedTexts);
    } else {
      // Text stays in the open, where the wiki passes can work on it.
      pageText += tag;
    }
  }
}

void CVRWikipediaDump::RestoreProtectedSections(std::string& html,
                                                const std::vector<std::string>& protectedTexts) {
  if (html.find(kWikiMarkerOpen) == std::string::npos) return;
  std::string out;
  out.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    const size_t open = html.find(kWikiMarkerOpen, i);
    if (open == std::string::npos) break;
    // Output goes to a new string and the search continues behind the marker in the old one, so
    // restored text is never itself searched for markers.
    out.append(html, i, open - i);
    const size_t close = html.find(kWikiMarkerClose, open);
    if (close == std::string::npos) {
      i = html.size();
      break;
    }
    const std::optional<uint32_t> n =
        ParseHexU32(std::string_view(html).substr(open + 1, close - open - 1));
    // A number that cannot be parsed or has no stored text makes the marker vanish with nothing in
    // its place.
    if (n && *n < protectedTexts.size()) out += protectedTexts[*n];
    i = close + 1;
  }
  if (i < html.size()) out.append(html, i, std::string::npos);
  html = std::move(out);
}

void CVRWikipediaDump::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int,
                               std::string& title, std::string& html) {
  std::string pageXml;
  // A limit of 0 asks for the whole page.
  if (!ReadPage(entryKey, pageXml, 0)) return;
  RenderPage(pageXml, displayName, title, html);
}

void CVRWikipediaDump::RenderPage(const std::string& pageXml, const std::string& footerName,
                                  std::string& title, std::string& html) {
  std::vector<std::string> tokens;
  {
    std::string decoded;
    // The export holds wiki text with its markup escaped: "&lt;ref&gt;" has to become "<ref>"
    // before tokenizing, or BuildPageText would see it as plain text and not as a tag.
    DecodeCharacterReferences(pageXml, decoded);
    TokenizeMarkup(decoded, tokens, false);
  }

  // The title, and where the text element begins.
  std::string name;
  // Stays at the end when there is no text element; the page then gets its heading and footer
  // around an empty text.
  size_t textStart = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!GetTagName(tokens[i], name, true)) continue;
    if (name == "title" && i + 1 < tokens.size()) {
      title.clear();
      // The token was decoded above, so it is escaped again before it goes into HTML. Without a
      // title element, `title` keeps the caller's value and the heading shows that.
      AppendEscapedHtml(tokens[i + 1], title);
      ++i;
    } else if (name == "text") {
      textStart = i + 1;
      break;
    }
  }

  std::string page = "<p><span style=\"font-weight:bold; font-size:160%; \">";
  page += title;
  page += "</span></p>";
  std::string text;
  std::vector<std::string> protectedTexts;
  BuildPageText(tokens, textStart, text, protectedTexts);
  tokens.clear();
  // clear() alone keeps the vector's storage; a page may be many megabytes long, and the passes
  // below build further copies of its text.
  tokens.shrink_to_fit();
  ConvertQuotes(text);
  FlattenInternalLinks(text);
  ConvertTemplates(text);
  ReplaceRedirectMarkers(text);
  ConvertExternalLinks(text);
  ConvertBlocks(text, page);
  // Has to follow all the passes, which would otherwise treat the restored tags and nowiki text as
  // wiki text.
  RestoreProtectedSections(page, protectedTexts);
  AppendCopyrightFooter(footerName, page);
  html += page;
}

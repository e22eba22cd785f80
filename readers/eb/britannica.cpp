// The encyclopedia set: its HTML book and data folder, the article of an
// item and its page, article links, and the set's index words.
#include "readers/eb/britannica.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/encoding.h"
#include "common/japanese.h"
#include "common/latin.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "dictionary/page_text.h"
#include "index/index_progress.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/escape_text.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/eb/logovista_probe.h"

namespace {

// "Ｈ" in Shift-JIS: the article headings of the HTML book begin with it.
constexpr std::string_view kArticleHeadingMark = "\x82\x67";
constexpr std::string_view kItemOpen = "<boj.item>";
constexpr std::string_view kItemClose = "</boj.item>";
// The escape text of one article: this much per raw byte to start with.
constexpr size_t kEscapeBytesPerRawByte = 4;
constexpr size_t kMaxArticleEscapeText = 64u << 20;

// The HTML folder's name for the set folder's name.
std::string HtmlFolderName(const std::string& setName) {
  const size_t at = setName.size() < 4 ? 0 : setName.size() - 4;
  return setName.substr(0, at) + "HTML" + setName.substr(at);
}

// The value of the first attribute value that begins with prefix right
// after a double quote: where it begins and how long it is (up to the next
// double quote, else the tag's ">").
bool FindQuotedValue(std::string_view tag, std::string_view prefix, size_t& from, size_t& length) {
  const size_t quote = tag.find("\"" + std::string(prefix));
  if (quote == std::string_view::npos) return false;
  from = quote + 1;
  size_t end = tag.find('"', from);
  if (end == std::string_view::npos) end = tag.size() - (tag.ends_with('>') ? 1 : 0);
  length = end - from;
  return true;
}

}  // namespace

CBritanica::CBritanica(const std::string& displayName, const std::string& code, uint32_t id,
                       const std::string& dataDir)
    : CEPWING(displayName, code, id, dataDir) {}

CBritanica::~CBritanica() = default;

// --- The set -----------------------------------------------------------------

bool CBritanica::OpenSet(const std::string& setFolder) {
  std::string folder = setFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string parent = platform::FolderOf(folder);
  const std::string htmlName = HtmlFolderName(platform::FileNameOf(folder));
  const std::optional<std::string> htmlFolder = platform::ResolvePath(platform::JoinPath(parent, htmlName));
  if (!htmlFolder || !platform::IsDirectory(*htmlFolder)) return false;
  const std::string dataPath = platform::JoinPath(parent, "data");
  dataFolder = platform::ResolvedOrSame(dataPath);

  // The ".BRC" index: the last eleven characters of the HTML folder's name.
  const std::string brcName = htmlName.size() > 11 ? htmlName.substr(htmlName.size() - 11) : htmlName;
  const std::string brcPath = platform::ResolvedOrSame(platform::JoinPath(*htmlFolder, brcName + ".BRC"));
  platform::File file;
  if (!file.Open(brcPath)) return false;
  // Only the header and the entries a one-byte count can name are read.
  const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(file.Size(), 0));
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(size, kMaxEditionIndexBytes)), '\0');
  if (!file.ReadExactAt(0, bytes.data(), bytes.size())) return false;
  const std::optional<EditionIndex> index = ParseEditionIndex(ByteView(bytes));
  if (!index) return false;

  // Members whose file exists, fonts listed as members too.
  std::vector<NewSSFInfo> members;
  std::string wide, narrow;
  for (const EditionIndexEntry& entry : index->entries) {
    const std::optional<std::string> path = EditionMemberPath(*htmlFolder + "/", entry.name);
    if (!path || !FileExistsA(path->c_str())) continue;
    members.push_back(EditionMember(entry, false, *path));
    if (entry.id == kEditionWideFont) wide = *path;
    if (entry.id == kEditionNarrowFont) narrow = *path;
  }
  auto book = std::make_unique<CEPWING>();
  book->AttachTextFile(brcPath, nullptr, true);
  book->SetSoundFiles(members);
  book->wideFontPath = wide;
  book->narrowFontPath = narrow;
  book->SetUpBook();
  htmlBook = std::move(book);
  return true;
}

// --- Articles ----------------------------------------------------------------

bool CBritanica::SearchArticleKey(const std::string& key, int32_t position[2], bool keyIsJis) {
  if (!htmlBook) return false;
  std::string text = key;
  if (keyIsJis) JisToSjis(text);
  CSearchInfo info;
  info.key = std::string(kArticleHeadingMark) + text;
  info.mode = kSearchModeWord;
  info.maxHits = 1;
  info.exactMatch = true;
  CSearchResult result;
  if (htmlBook->Search(info, result) <= 0 || result.hits.empty()) return false;
  position[0] = result.hits.front().textPage;
  position[1] = result.hits.front().textOffset;
  return true;
}

bool CBritanica::FindArticle(uint32_t itemId, int32_t position[2]) {
  if (itemId >= kHtmlBookItemBase) {
    EntryToPosition(itemId - kHtmlBookItemBase, position);
    return htmlBook != nullptr;
  }
  const EBIndex* area = FindIndexEntryAt(indexDirectory, itemId);
  if (!area) return false;
  // The item's text up to its area's end, at most 204800 bytes, read a step
  // at a time: the first key is normally on the item's first page.
  const int64_t end = std::min(area->End(), StreamSize());
  const size_t limit = static_cast<size_t>(std::clamp<int64_t>(end - itemId, 0, kMaxTranslateBytes));
  const size_t step = std::max<size_t>(articleScanStep, 1);
  std::string scan;
  auto have = [&](size_t n) {
    while (scan.size() < n && scan.size() < limit) {
      const size_t more = std::min(step, limit - scan.size());
      const size_t at = scan.size();
      scan.resize(at + more);
      ReadStream(int64_t{itemId} + static_cast<int64_t>(at), reinterpret_cast<uint8_t*>(scan.data() + at), more);
    }
    return scan.size() >= n;
  };
  size_t i = 0;
  while (have(i + 2)) {
    // On to the next code byte in what has been read.
    const void* code = std::memchr(scan.data() + i, 0x1F, scan.size() - i);
    if (!code) {
      i = scan.size();
      continue;
    }
    i = static_cast<size_t>(static_cast<const char*>(code) - scan.data());
    if (!have(i + 2)) break;
    if (scan[i + 1] != '\x12') {
      ++i;
      continue;
    }
    // The key: the bytes after 1F 12 up to the next 1F, or to the end.
    size_t k = i + 2;
    while (have(k + 1) && scan[k] != '\x1F') ++k;
    if (SearchArticleKey(scan.substr(i + 2, std::min(k, scan.size()) - (i + 2)), position, true)) return true;
    i = k + 1;
  }
  return false;
}

bool CBritanica::ReadArticleBlock(const int32_t start[2], std::string& block) {
  int32_t end[2] = {start[0], start[1]};
  // In a book whose entries are marked, an article with no next entry is
  // the last of its area: it runs as far as a translation reads (the text's
  // end code stops it). Without the marks no article has a known end, and
  // each reads as empty rather than as a long read on through the book.
  if (!htmlBook->FindNextEntry(start, end) && htmlBook->keywordMarked) {
    EntryToPosition(EbBytePosition(start) + kMaxTranslateBytes, end);
  }
  // The work area holds the whole translated article: a text that fills it
  // is translated again into one twice the size.
  const uint32_t raw = std::min(EbBytePosition(end) - EbBytePosition(start), kMaxTranslateBytes);
  size_t capacity = std::max<size_t>(4096, size_t{raw} * kEscapeBytesPerRawByte);
  // The area is sized for the longest text the raw bytes can give, but a
  // translation always ends what it wrote with ESC_END and nothing reads
  // past that: only its start (an empty text, should nothing be written)
  // and the slack after the capacity are set, not the whole area.
  std::unique_ptr<char[]> area;
  size_t used = 0;
  for (;;) {
    area.reset(new char[capacity + 64]);
    area[0] = 0;
    area[1] = static_cast<char>(ESC_END);
    std::fill_n(area.get() + capacity, 64, '\0');
    htmlBook->TranslateText(start, end, nullptr, area.get(), static_cast<int>(capacity));
    // The text ends at its ESC_END, which the cursor finds.
    EscapeTextCursor probe(ByteView(area.get(), capacity + 64), SmallCapsReading::kCodeOnly);
    EscapeItem item;
    while (probe.Next(item, true)) {}
    used = probe.pos();

    if (used + 256 < capacity || capacity >= kMaxArticleEscapeText) break;
    capacity *= 2;
  }

  // The block from "<boj.item>" through "</boj.item>" in the text between
  // escapes: bytes of an escape's data are never taken for either marker,
  // and the block ends at the first escape after its start (as the
  // conversion of a text that escapes interrupt would), or at its close.
  EscapeTextCursor cursor(ByteView(area.get(), used), SmallCapsReading::kCodeOnly);
  EscapeItem item;
  std::string run;
  auto takeBlock = [&] {
    const size_t open = run.find(kItemOpen);
    if (open == std::string::npos) return false;
    const size_t close = run.find(kItemClose, open + kItemOpen.size());
    const size_t stop = close == std::string::npos ? run.size() : close + kItemClose.size();
    CodePageToUtf8(std::string_view(run).substr(open, stop - open), block, Cp932);
    return true;
  };
  while (cursor.Next(item, true)) {
    if (item.isText) {
      run.append(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size());
      continue;
    }
    if (takeBlock()) return true;
    run.clear();
  }
  return takeBlock();
}

void CBritanica::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int, std::string& title,
                         std::string& html) {
  int32_t start[2];
  if (!FindArticle(entryKey, start)) return;
  std::string text;
  if (!ReadArticleBlock(start, text)) return;


  // The title: the first bold text, each tag in it as "*".
  const size_t bold = text.find("<b>");
  if (bold != std::string::npos) {
    const size_t boldEnd = text.find("</b>", bold + 3);
    if (boldEnd != std::string::npos) title = text.substr(bold + 3, boldEnd - bold - 3);
    for (size_t lt = title.find('<'); lt != std::string::npos; lt = title.find('<', lt + 1)) {
      const size_t gt = title.find('>', lt);
      if (gt == std::string::npos) break;
      title.replace(lt, gt - lt + 1, "*");
    }
    // A "<" that no ">" follows is left as text, escaped for the page's title.
    for (size_t lt = title.find('<'); lt != std::string::npos; lt = title.find('<', lt)) title.replace(lt, 1, "&lt;");
  }
  for (size_t at = text.find("<font size=\"+2\">"); at != std::string::npos; at = text.find("<font size=\"+2\">", at)) {
    text[at + 13] = '1';
  }

  std::vector<std::string> tokens;
  TokenizeMarkup(text, tokens, true);
  std::string body, upper;
  bool skipClose = false;
  // A tag whose lved.path value is rewritten to the installed file; false
  // when the value may leave the data folder.
  auto rewritePath = [&](const std::string& tag, std::string& out) {
    size_t from = 0, length = 0;
    FindQuotedValue(tag, "lved.path/", from, length);
    const std::string_view rest = std::string_view(tag).substr(from + 9, length - 9);  // "/..." after lved.path
    if (MayLeaveFolder(rest)) return false;
    // The installed file is the tag's one address.
    AppendAllowedTagWithLink(tag, InstalledFileUrl(dataFolder + std::string(rest)), out);
    return true;
  };
  for (const std::string& token : tokens) {
    std::string name;
    if (!GetTagName(token, name, false)) {
      // Text; a "<" that no ">" closes is shown as text.
      if (token.starts_with('<')) {
        AppendEscapedData(token, body);
      } else {
        body += token;
      }
      continue;
    }
    if (name == "boj.item" || name == "boj.display" || name == "/boj.display") continue;
    if (name == "/boj.item") break;
    if (name == "a") {
      skipClose = false;
      size_t from = 0, length = 0;
      if (FindQuotedValue(token, "lved.path/", from, length)) {
        // A link to another page of the set (".html" in any letter case:
        // the file system of a copied disc may give either) goes with its
        // closing tags; its text stays.
        ToUpperAscii(token.c_str(), upper);
        if (upper.find(".HTML") != std::string::npos || !rewritePath(token, body)) skipClose = true;
      } else if (FindQuotedValue(token, "lved.search", from, length)) {
        // The article link: the eight characters after "lved.search" and
        // one more (its "?"), within the value.
        char head[32];
        std::snprintf(head, sizeof head, "<a href=\"VRL_%08X_", id);
        body += head;
        const size_t keyFrom = std::min(length, size_t{12});
        AppendEntryLinkLocator(std::string_view(token).substr(from + keyFrom, std::min<size_t>(8, length - keyFrom)), body);
        body += "\">";
      } else {
        // A link of the article keeps its address only when it leads to the web.
        AppendAllowedTagWithLink(token, WebAddressOf(token), body);
      }
      continue;
    }
    if (name == "/a" && skipClose) continue;
    if (name == "img" || name == "IMG") {
      if (token.find("/images/plus.gif") != std::string::npos) continue;
      size_t from = 0, length = 0;
      // A picture shows only an installed file.
      if (FindQuotedValue(token, "lved.path/", from, length)) rewritePath(token, body);
      continue;
    }
    AppendAllowedTag(token, body);
  }
  html += body;
  AppendCopyrightFooter(displayName, html);
}

bool CBritanica::ResolveLink(const char* locator, uint32_t* itemId) {
  if (!locator) return false;
  int32_t position[2];
  if (!SearchArticleKey(DecodeEntryLinkLocator(locator), position, false)) return false;
  const uint32_t at = EbBytePosition(position);
  // Articles beyond the range's reach cannot be named by an id.
  if (at >= kHtmlBookItemBase) return false;
  if (itemId) *itemId = kHtmlBookItemBase + at;
  return true;
}

void CBritanica::GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) {
  if (itemId < kHtmlBookItemBase) return CEBXA::GetEntryKey(itemId, entryKey, subPosition);
  if (entryKey) *entryKey = itemId;
  if (subPosition) *subPosition = 0;
}

void CBritanica::GetPlainText(uint32_t itemId, std::u16string& out) { CVRDictionary::GetPlainText(itemId, out); }

bool CBritanica::GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity) {
  if (itemId >= kHtmlBookItemBase) {
    if (buffer && capacity >= 2) EscapeTextWriter(buffer, capacity).Finish();
    return false;
  }
  return CDictionary::GetRawHeadWord(itemId, buffer, capacity);
}

int CBritanica::TranslateText(const int32_t[2], const int32_t[2], void*, char* buffer, int capacity) {
  if (buffer && capacity >= 2) EscapeTextWriter(buffer, static_cast<size_t>(capacity)).Finish();
  return 2;
}

// --- Index words -------------------------------------------------------------

bool HeadingToIndexWord(const char* heading, size_t size, std::u16string& word, bool reverse) {
  if (!heading) return false;
  // The heading's characters (Shift-JIS pairs or single bytes), escapes
  // passed over whole; an external character gives no word.
  std::vector<std::string_view> characters;
  EscapeTextCursor cursor(ByteView(heading, size), SmallCapsReading::kCodeOnly);
  EscapeItem item;
  while (cursor.Next(item, true)) {
    if (item.isText) {
      characters.emplace_back(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size());
    } else if (item.code == ESC_GAIJI_NARROW || item.code == ESC_GAIJI_WIDE) {
      return false;
    }
  }
  auto cutAt = [&](std::string_view mark) {
    const auto at = std::find(characters.begin(), characters.end(), mark);
    characters.erase(at, characters.end());
  };
  cutAt("\x81\x43");  // ，
  cutAt("\x81\x69");  // （
  std::erase_if(characters, [](std::string_view c) {
    return c == "\x81\x6B" || c == "\x81\x6C" || c == "\x81\x45";  // 〔 〕 ・
  });
  std::string sjis;
  for (std::string_view c : characters) sjis += c;
  CodePageToWide(sjis, word, Cp932);
  if (reverse) ReverseWideString(word);
  return true;
}

void CBritanica::CollectIndexWords(IndexWordCollector& words, EBPositionMap& positions, char kind) {
  if (kind == 'f' || kind == 'b') {
    CEBXA::CollectIndexWords(words, positions, kind);
    std::string heading(kHeadingBufferSize, '\0');
    std::u16string word;
    for (const auto& [position, headings] : positions) {
      StepMainProgress(100);
      if (!GetRawHeadWord(position, heading.data(), heading.size())) continue;
      if (!HeadingToIndexWord(heading.data(), heading.size(), word, kind == 'b')) continue;
      words.Add(kind, word, position);
    }
    return;
  }
  // The keyword kind: index 0x80 alone, single words and groups.
  const EBIndex* index = FindIndexEntry(indexDirectory, 0x80);
  if (!index) return;
  indexSearch.currentIndex = index;
  EbPageBuffer page{};
  if (!indexSearch.DescendIndex(index->Start(), page)) return;
  std::u16string word;
  auto add = [&](uint32_t text) {
    words.Add(kind, word, text);
    positions[text].push_back(text);
  };
  // The entry that ends a group short of its count is taken like any other.
  const EBLeafEntry* pending = nullptr;
  while (const EBLeafEntry* entry = indexSearch.NextWalkEntry(page, pending)) {
    if (entry->kind == 0x00) {
      gaiji.ConvertTextToWide(word, entry->word.data(), static_cast<int>(entry->word.size()));
      add(entry->TextPosition());
    } else if (entry->kind == 0x80) {
      gaiji.ConvertTextToWide(word, entry->word.data(), static_cast<int>(entry->word.size()));
      for (uint32_t i = entry->groupCount; i > 0; --i) {
        const EBLeafEntry* member = indexSearch.NextLeafEntry(page);
        if (!member) break;
        if (member->kind != 0xC0) {
          pending = member;
          break;
        }
        add(member->TextPosition());
      }
    }
    StepMainProgress(1000);  // once per entry taken, a group's members with their head
  }
}

void CBritanica::NormalizeKanaKey(CSearchResult& result) {
  std::string key = result.key;
  KatakanaToHiragana(key);
  result.kanaKey = key;
}

#include "dictionary/page_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/latin.h"

// ---- heading line ----

void ExtractHeadingText(const std::string& html, std::string& out) {
  size_t marker = html.find(kBodyStartMarker);
  if (marker == std::string::npos) return;
  std::string_view text(html);
  size_t i = marker + kBodyStartMarker.size();
  while (i < text.size()) {
    char c = text[i];
    if (c == '<') {
      std::string_view rest = text.substr(i);
      if (rest.starts_with("<br />") || rest.starts_with("</p>")) return;
      size_t close = text.find('>', i);
      if (close == std::string_view::npos) return;
      // An external character's picture stands for "*": the encyclopedias'
      // ".tiff" pictures, and every picture whose alternative text is "*".
      const std::string_view tag = text.substr(i, close - i + 1);
      if (tag.find(".tiff") != std::string_view::npos ||
          (tag.starts_with("<img ") && tag.find(" alt=\"*\"") != std::string_view::npos)) {
        out += '*';
      }
      i = close + 1;
    } else {
      if (c != '\r' && c != '\n') out += c;
      ++i;
    }
  }
}

// ---- search-word colouring ----

namespace {

enum class UnitKind { kChar, kTransparent, kBlocking };

struct Unit {
  size_t length;
  UnitKind kind;
  char ch;  // the character a kChar unit stands for
};

// Inline tags a coloured word may run across, as they look in the upper-cased
// page. A span with attributes is transparent too ("<SPAN " prefix).
constexpr std::string_view kTransparentTags[] = {
    "</SPAN>", "<B>",   "</B>",   "<I>",     "</I>",     "<U>",   "</U>",
    "<SUP>",   "</SUP>", "<SUB>", "</SUB>",  "<FONT>",   "</FONT>", "<SMALL>",
    "</SMALL>", "<BIG>", "</BIG>", "<EM>",   "</EM>",    "<STRONG>", "</STRONG>"};

bool IsTransparentTag(std::string_view tag) {
  if (tag.starts_with("<SPAN ")) return true;
  for (std::string_view t : kTransparentTags) {
    if (tag == t) return true;
  }
  return false;
}

// The entity units and what they stand for, tested in this order.
constexpr std::pair<std::string_view, char> kEntityUnits[] = {
    {"&AMP;", '&'}, {"&LT;", '<'}, {"&GT;", '>'}, {"&QUOT;", '"'}};

// The first '>' at or after a position of one NUL-terminated text. The
// matcher keeps returning to positions it has already passed (each candidate
// restarts at its beginning), so the last answer is remembered: a page of
// many '<' and few '>' must not cost a scan to the end per '<'.
class CloseFinder {
 public:
  const char* From(const char* p) {
    if (known_ && p >= from_ && (!close_ || p <= close_)) return close_;
    if (known_ && p < from_) {
      // Nothing between from_ and close_; look only at what lies before from_.
      if (const void* hit = std::memchr(p, '>', static_cast<size_t>(from_ - p))) {
        return static_cast<const char*>(hit);
      }
      from_ = p;
      return close_;
    }
    known_ = true;
    from_ = p;
    close_ = std::strchr(p, '>');
    return close_;
  }

 private:
  bool known_ = false;
  const char* from_ = nullptr;
  const char* close_ = nullptr;  // null: no '>' after from_
};

// One unit of the upper-cased page at p (p points at a non-NUL byte).
Unit ReadUnit(const char* p, CloseFinder& closes) {
  if (*p == '<') {
    const char* close = closes.From(p);
    if (!close) return {1, UnitKind::kBlocking, 0};
    size_t length = static_cast<size_t>(close - p) + 1;
    return {length, IsTransparentTag(std::string_view(p, length)) ? UnitKind::kTransparent
                                                                  : UnitKind::kBlocking, 0};
  }
  if (*p == '&') {
    for (const auto& [name, ch] : kEntityUnits) {
      if (std::strncmp(p, name.data(), name.size()) == 0) return {name.size(), UnitKind::kChar, ch};
    }
    return {1, UnitKind::kChar, '&'};
  }
  unsigned char ascii = 0;
  if (FullWidthToAscii(p, ascii)) {
    if (ascii >= 'a' && ascii <= 'z') ascii = static_cast<unsigned char>(ascii - 0x20);
    return {3, UnitKind::kChar, static_cast<char>(ascii)};
  }
  return {1, UnitKind::kChar, *p};
}

}  // namespace

void ToUpperLatin1WideCopy(const std::u16string& in, std::u16string& out) {
  out = in;
  ToUpperLatin1Wide(out);
}

void FoldSearchWord(const std::u16string& in, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  for (char16_t u : in) {
    if (u == 0x3000) {
      u = u' ';
    } else if (u >= 0xFF01 && u <= 0xFF5E) {
      u = static_cast<char16_t>(u - 0xFEE0);
    }
    out += u;
  }
  // After the width folding, so that full-width small letters become capitals too.
  ToUpperLatin1Wide(out);
}

namespace {

// The bytes at which a candidate for a word can begin to match: its first
// byte, and the first bytes of the units that are more than one byte
// (tags, references, full-width forms) or end the text. Every other byte is
// a unit of its own that stands for another character, so a candidate
// beginning there fails at once and the next begins after it.
class CandidateStarts {
 public:
  explicit CandidateStarts(const char* word) {
    for (unsigned char c : {'\0', '<', '&', '\xEF'}) may_[c] = true;
    may_[static_cast<unsigned char>(*word)] = true;
  }
  const char* Next(const char* p) const {
    while (!may_[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }

 private:
  bool may_[256] = {};
};

const char* FindFolded(const char* text, const char* word, uint32_t* matchLength,
                       CloseFinder& closes, const CandidateStarts& starts) {
  const char* start = text;
  while (*(start = starts.Next(start))) {
    // Try a candidate beginning at `start`.
    const char* p = start;
    const char* w = word;
    while (*p) {
      Unit u = ReadUnit(p, closes);
      if (u.kind == UnitKind::kTransparent) {
        p += u.length;
        continue;
      }
      if (u.kind == UnitKind::kBlocking || u.ch != *w) break;
      p += u.length;
      if (*++w == '\0') {
        if (matchLength) *matchLength = static_cast<uint32_t>(p - start);
        return start;
      }
    }
    // The next candidate begins after the next unit that is not a
    // transparent tag.
    Unit u = ReadUnit(start, closes);
    while (u.kind == UnitKind::kTransparent) {
      start += u.length;
      if (!*start) return nullptr;
      u = ReadUnit(start, closes);
    }
    start += u.length;
  }
  return nullptr;
}

}  // namespace

const char* FindFoldedWord(const char* text, const char* word, uint32_t* matchLength) {
  if (!text || !word || !*word) return nullptr;
  CloseFinder closes;
  return FindFolded(text, word, matchLength, closes, CandidateStarts(word));
}

namespace {

// The folded form of a search word, as HighlightSearchWords compares it.
std::string FoldedKey(const char* word) {
  std::u16string wide;
  DecodeUtf8ToWide(word, wide);
  std::u16string folded;
  FoldSearchWord(wide, folded);
  std::string key;
  WideToUtf8(folded, key);
  return key;
}

// The upper-cased copy of a text, byte for byte where the text survives
// decoding (else of another length).
std::string UpperCopy(std::string_view text) {
  std::u16string page;
  DecodeUtf8ToWide(text, page);
  std::u16string upper;
  ToUpperLatin1WideCopy(page, upper);
  std::string copy;
  WideToUtf8(upper, copy);
  return copy;
}

// Colours search words one after another in one page. The page is read
// into its units once: the characters a word is matched against, in order,
// a blocking unit as a zero byte (no word holds one), transparent tags left
// out, each with where its unit ends. A word's matches are then a plain
// search of that text, and its tags go into the page and into the units (its
// opening tag blocks, its closing tag is transparent), so that the next word
// sees the page as it now is. Where the units could read otherwise once tags
// are in (a "<" with no ">" after it, which a later tag would close; a colour
// text that is not plain), the upper-cased copy of the page is kept in step
// instead and read anew for each word.
class PageHighlighter {
 public:
  PageHighlighter(const char* colour, std::string& html)
      : html_(html), open_(std::string("<font color=") + colour + ">") {
    // The upper-cased copy must line up byte for byte with the page; a page
    // with bytes that do not survive decoding (invalid UTF-8, NUL) is left
    // alone.
    if (html.find('\0') != std::string::npos) return;
    copy_ = UpperCopy(html);
    if (copy_.size() != html.size()) return;
    body_ = html.find("<body>");
    if (body_ == std::string::npos) return;
    usable_ = true;
    const std::string_view colourText(colour);
    const bool plainColour = colourText.find_first_of("<>&") == std::string_view::npos &&
                             std::all_of(colourText.begin(), colourText.end(),
                                         [](char c) { return c >= 0x20 && c < 0x7F; });
    const size_t lastClose = copy_.rfind('>');
    const size_t lastOpen = copy_.rfind('<');
    units_ = plainColour && (lastOpen == std::string::npos || lastOpen < body_ + 6 ||
                             (lastClose != std::string::npos && lastClose > lastOpen));
    if (units_) {
      ReadUnits();
      copy_ = std::string();
    } else {
      openUpper_ = UpperCopy(open_);
      closeUpper_ = UpperCopy(kClose);
    }
  }

  // Wraps every match of the folded key after "<body>".
  void Colour(const std::string& key) {
    if (!usable_ || key.empty()) return;
    matches_.clear();
    if (units_) {
      FindInUnits(key);
    } else {
      FindInCopy(key);
    }
    if (matches_.empty()) return;
    Insert(html_, open_, kClose);
    if (units_) {
      InsertIntoUnits(key.size());
      return;
    }
    // Tags whose copy is not of their own length (a colour text that does
    // not survive decoding) leave the page as one coloured word at a time
    // would: unlike its copy, and so alone from here on.
    if (openUpper_.size() != open_.size() || closeUpper_.size() != kClose.size()) {
      usable_ = false;
      return;
    }
    Insert(copy_, openUpper_, closeUpper_);
  }

 private:
  static constexpr std::string_view kClose = "</font>";
  struct Match {
    size_t start, length;  // in the page
    size_t unit;           // the units' index of its first character
  };

  void ReadUnits() {
    CloseFinder closes;
    const char* text = copy_.c_str();
    for (size_t pos = body_ + 6; pos < copy_.size();) {
      const Unit u = ReadUnit(text + pos, closes);
      pos += u.length;
      if (u.kind == UnitKind::kTransparent) continue;
      chars_.push_back(u.kind == UnitKind::kChar ? u.ch : '\0');
      ends_.push_back(static_cast<uint32_t>(pos));
    }
  }
  // A candidate begins right after a character or blocking unit (with the
  // transparent tags before its first character) and must match without
  // a blocking unit; matches of one word do not overlap.
  void FindInUnits(const std::string& key) {
    const std::string_view chars(chars_);
    for (size_t at = 0; (at = chars.find(key, at)) != std::string_view::npos; at += key.size()) {
      const size_t start = at == 0 ? body_ + 6 : ends_[at - 1];
      matches_.push_back({start, ends_[at + key.size() - 1] - start, at});
    }
  }
  void FindInCopy(const std::string& key) {
    size_t pos = body_ + 6;
    CloseFinder closes;  // shared: the searches move forward through one text
    const CandidateStarts starts(key.c_str());
    while (pos < copy_.size()) {
      uint32_t length = 0;
      const char* found = FindFolded(copy_.c_str() + pos, key.c_str(), &length, closes, starts);
      if (!found) break;
      const size_t start = static_cast<size_t>(found - copy_.c_str());
      matches_.push_back({start, length, 0});
      pos = start + length;
    }
  }
  // One pass building the new text; inserting into it match by match would
  // move the rest of the text once per match.
  void Insert(std::string& text, std::string_view open, std::string_view close) {
    std::string out;
    out.reserve(text.size() + matches_.size() * (open.size() + close.size()));
    size_t done = 0;
    for (const Match& m : matches_) {
      out.append(text, done, m.start - done);
      out += open;
      out.append(text, m.start, m.length);
      out += close;
      done = m.start + m.length;
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
  }
  // The units of the page with the tags in: each opening tag a blocking
  // unit before the match's first character; every unit's end moved by the
  // tags before it (the closing tag comes after the match's last unit).
  void InsertIntoUnits(size_t keyLength) {
    const uint32_t open = static_cast<uint32_t>(open_.size()), both = open + static_cast<uint32_t>(kClose.size());
    std::string chars;
    std::vector<uint32_t> ends;
    chars.reserve(chars_.size() + matches_.size());
    ends.reserve(chars_.size() + matches_.size());
    uint32_t moved = 0;  // by the matches before
    size_t m = 0;
    for (size_t i = 0; i < chars_.size(); ++i) {
      const bool inside = m < matches_.size() && i >= matches_[m].unit;
      if (inside && i == matches_[m].unit) {
        chars.push_back('\0');
        ends.push_back(static_cast<uint32_t>(matches_[m].start) + moved + open);
      }
      chars.push_back(chars_[i]);
      ends.push_back(ends_[i] + moved + (inside ? open : 0));
      if (inside && i == matches_[m].unit + keyLength - 1) {
        moved += both;
        ++m;
      }
    }
    chars_ = std::move(chars);
    ends_ = std::move(ends);
  }

  std::string& html_;
  std::string open_, openUpper_, closeUpper_, copy_;
  size_t body_ = std::string::npos;
  bool usable_ = false;
  bool units_ = false;   // matched over the units, else over the copy
  std::string chars_;    // the units' characters, a blocking one as 0
  std::vector<uint32_t> ends_;  // where each unit ends in the page
  std::vector<Match> matches_;
};

}  // namespace

void HighlightSearchWords(const char* word, const char* colour, std::string& html) {
  if (!word || !colour) return;
  const std::string key = FoldedKey(word);
  if (key.empty()) return;
  PageHighlighter(colour, html).Colour(key);
}

size_t HighlightSearchWordList(const std::vector<std::string>& words, size_t most, const char* colour,
                               std::string& html) {
  if (!colour) return 0;
  std::unordered_set<std::string> seen;
  std::vector<std::string> keys;
  for (const std::string& word : words) {
    if (keys.size() >= most) break;
    std::string key = FoldedKey(word.c_str());
    if (!key.empty() && seen.insert(key).second) keys.push_back(std::move(key));
  }
  if (keys.empty()) return 0;
  PageHighlighter page(colour, html);
  for (const std::string& key : keys) page.Colour(key);
  return keys.size();
}

// ---- footer ----

namespace {

constexpr std::string_view kFooterOpen = "<div align=\"right\"><p><span style=\"font-size: x-small;\">";
constexpr std::string_view kFooterClose = "</span></p></div>";

}  // namespace

void AppendCopyrightFooter(std::string_view copyright, std::string& html) {
  // Room for all of it at once (a title that needs references may still
  // grow the page once more).
  html.reserve(html.size() + kEndOfBodyMarker.size() + kFooterOpen.size() + copyright.size() +
               kFooterClose.size());
  html += kEndOfBodyMarker;
  html += kFooterOpen;
  AppendEscapedHtml(copyright, html);
  html += kFooterClose;
}

void AppendToEntryFooter(std::string_view text, size_t entryStart, std::string& html) {
  const size_t marker = html.rfind(kEndOfBodyMarker);
  if (marker != std::string::npos && marker >= entryStart && std::string_view(html).ends_with(kFooterClose)) {
    html.insert(html.size() - kFooterClose.size(), text);
    return;
  }
  html += kFooterOpen;
  html += text;
  html += kFooterClose;
}

// ---- entities in plain text ----

void UnescapeHtmlWide(const std::u16string& in, std::u16string& out) {
  static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
      {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
  out.clear();
  out.reserve(in.size());
  std::u16string_view text(in);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'&') {
      bool decoded = false;
      for (const auto& [name, ch] : kEntities) {
        if (text.substr(i).starts_with(name)) {
          out += ch;
          i += name.size();
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    out += text[i];
    ++i;
  }
}

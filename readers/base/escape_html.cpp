#include "readers/base/escape_html.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/gaiji_files.h"
#include "dictionary/media_links.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_text.h"
#include "readers/base/escape_walk.h"

namespace {

constexpr std::string_view kSoundPlaceholder = "[EP_SOUND_IN]";
constexpr std::string_view kSoundLabel = kDefaultSoundLabel;  // "[音声]"
constexpr std::string_view kLineBreak = "<br />";

// Text whose ASCII bytes are characters: copied, the three that HTML
// reserves as references. UTF-8 sequences pass, as none of their bytes is
// ASCII.
void AppendTextBytes(std::string_view text, std::string& html) {
  size_t copied = 0;
  for (size_t i = FindReservedByte(text.data(), text.size()); i < text.size();
       i = copied + FindReservedByte(text.data() + copied, text.size() - copied)) {
    html.append(text.substr(copied, i - copied));
    html += TextReference(static_cast<unsigned char>(text[i]));
    copied = i + 1;
  }
  html.append(text.substr(copied));
}

// A character given by its code point (ESC_UTF16, ESC_UCS4) is text too.
void AppendCodePointAsHtml(char32_t cp, std::string& html) {
  if (cp < 0x80) {
    const char c = static_cast<char>(cp);
    AppendTextBytes(std::string_view(&c, 1), html);
  } else {
    AppendCodePointUtf8(cp, html);
  }
}

void AppendTextItem(const EscapeItem& item, bool shiftJis, std::string& html) {
  const uint8_t* b = item.bytes.data();
  switch (item.unit) {
    case EscapeTextUnit::kSingle:
      AppendCodePointAsHtml(SingleByteToUtf16(b[0], shiftJis), html);
      return;
    case EscapeTextUnit::kShiftJisPair:
      AppendCodePointUtf8(ShiftJisPairToUtf16(b[0], b[1]), html);
      return;
    case EscapeTextUnit::kCp936Pair:
    case EscapeTextUnit::kCp950Pair: {
      // A pair of a Chinese code page may stand for two ASCII letters; they
      // are still text, so < > " among them are escaped as well.
      std::string utf8;  // at most six bytes: no allocation
      CodePageToUtf8(item.bytes.AsString(), utf8,
                     item.unit == EscapeTextUnit::kCp936Pair ? Cp936 : Cp950);
      AppendTextBytes(utf8, html);
      return;
    }
  }
}

// One UTF-16 unit of the code pages' tables as UTF-8 (at most 3 bytes);
// a surrogate, which stands for no character by itself, as U+FFFD.
inline size_t PutUnitUtf8(char16_t u, char* o) {
  if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
  if (u < 0x80) {
    o[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    o[0] = static_cast<char>(0xC0 | (u >> 6));
    o[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  o[0] = static_cast<char>(0xE0 | (u >> 12));
  o[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  o[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

void AppendTextRunAsHtml(ByteView run, bool shiftJis, std::string& html) {
  AppendTextRun(
      run, shiftJis, html, [&](ByteView ascii) { AppendTextBytes(ascii.AsString(), html); },
      [](char16_t u, char* o) { return PutUnitUtf8(u, o); });
}

void AppendExternalCharacter(CDictionary& dic, const EscapeItem& item, int lineHeight,
                             std::string& html) {
  std::string name;
  const char* folder = ExternalCharacterPictureFolder(dic, item, html, name);
  if (!folder) return;
  std::string path = folder;
  path += '/';
  path += name;
  dic.GetGaijiPicture(static_cast<uint16_t>(item.operands.data()[0] << 8 | item.operands.data()[1]), path);
  // A small line height must not wrap to a huge picture: a picture is at
  // least one pixel high.
  const int height = lineHeight > 5 ? lineHeight - 5 : 1;
  html += "<img src=\"";
  AppendEscapedHtml(path, html);
  html += "\" height=\"";
  html += std::to_string(height);
  html += "\" align=\"top\" alt=\"*\" />";
}

// Counts, over HTML in document order, what the keyword and the sound rules
// ask of a page: the b elements as CheckElementBalance counts them ("<b>",
// "<b " unless a "/>" closes it before the next '<', and "</b>") and the
// "<img" tags. It is fed the text as it grows and reads each byte once, so
// a check costs the bytes written since the last one, not the whole page.
class TagTally {
 public:
  // Counts text from where the last call stopped to its end; the bytes
  // before were counted already (text only ever grows at its end).
  void Count(std::string_view text);
  // Open b elements less closed ones; a "<b " whose end is not known yet
  // counts as open, as CheckElementBalance counts it.
  int boldBalance() const { return open_ + (pending_ ? 1 : 0) - close_; }
  uint64_t pictures() const { return pictures_; }

 private:
  size_t counted_ = 0;
  int open_ = 0;
  int close_ = 0;
  bool pending_ = false;  // a "<b " with no '<' and no "/>" after it yet
  uint64_t pictures_ = 0;
};

void TagTally::Count(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  auto endsWith = [p](size_t i, std::string_view tag) {
    return i + 1 >= tag.size() && std::memcmp(p + i + 1 - tag.size(), tag.data(), tag.size()) == 0;
  };
  auto step = [&](size_t i) {
    switch (p[i]) {
      case '<':
        if (pending_) ++open_;  // the next tag begins before any "/>"
        pending_ = false;
        break;
      case '>':
        // A '/' before it lies after the pending "<b "'s blank.
        if (pending_ && p[i - 1] == '/') {
          pending_ = false;  // closes itself: no element
        } else if (endsWith(i, "<b>")) {
          ++open_;
        } else if (endsWith(i, "</b>")) {
          ++close_;
        }
        break;
      case ' ':
        if (endsWith(i, "<b ")) pending_ = true;
        break;
      case 'g':
        if (endsWith(i, "<img")) ++pictures_;
        break;
      default:
        break;
    }
  };
  size_t i = counted_;
  while (i < n) {
    if (pending_) {
      step(i++);
      continue;
    }
    // With no "<b " pending, a byte counts only as the end of a tag that
    // began with a '<' at most three bytes before it (perhaps before the
    // last count): the bytes between go over unread.
    const size_t from = i >= 3 ? i - 3 : 0;
    const void* next = std::memchr(p + from, '<', n - from);
    if (!next) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(next) - p);
    const size_t stop = std::min(n, at + 4);
    for (i = std::max(i, at); i < stop; ++i) step(i);
  }
  counted_ = n;
}

// The fixed HTML of the codes that need nothing else.
constexpr std::pair<uint8_t, std::string_view> kFixedTags[] = {
    {ESC_NEWLINE, kLineBreak},
    {ESC_BOLD_IN, "<b>"},
    {ESC_BOLD_OUT, "</b>"},
    {ESC_ITALIC_IN, "<i>"},
    {ESC_ITALIC_OUT, "</i>"},
    {ESC_UNDERLINE_IN, "<u>"},
    {ESC_UNDERLINE_OUT, "</u>"},
    {ESC_SUP_IN, "<sup>"},
    {ESC_SUP_OUT, "</sup>"},
    {ESC_SUB_IN, "<sub>"},
    {ESC_SUB_OUT, "</sub>"},
    {ESC_LINK_OUT, "</a>"},
    {ESC_FONT_OUT, "</font>"},
};

// One call of RenderEscapeTextToHtml: the sink of the shared walk.
class HtmlRenderer {
 public:
  HtmlRenderer(CDictionary& dic, bool markAnchor, int lineHeight, std::string& html)
      : dic_(dic), html_(html), lineHeight_(lineHeight), anchorPending_(markAnchor) {}

  void TextRun(ByteView run, bool shiftJis) { AppendTextRunAsHtml(run, shiftJis, html_); }
  void AsciiRun(ByteView run) { AppendTextBytes(run.AsString(), html_); }
  void Text(const EscapeItem& item, bool shiftJis) { AppendTextItem(item, shiftJis, html_); }
  void Escape(const EscapeItem& item, EscapeTextCursor& cursor);
  // Puts the sound links in their placeholders' places.
  void Finish();

  // The codes whose HTML is not a fixed tag, each by its name.
  void KeywordIn(const EscapeItem&, EscapeTextCursor&);
  void KeywordOut(const EscapeItem&, EscapeTextCursor&);
  void ExternalCharacter(const EscapeItem& item, EscapeTextCursor&);
  void LinkIn(const EscapeItem&, EscapeTextCursor& cursor);
  void SoundIn(const EscapeItem&, EscapeTextCursor&);
  void SoundOut(const EscapeItem& item, EscapeTextCursor&);
  void MediaOut(const EscapeItem& item, EscapeTextCursor&);
  void FontIn(const EscapeItem& item, EscapeTextCursor&);
  void HtmlPiece(const EscapeItem& item, EscapeTextCursor&);
  void Utf16(const EscapeItem& item, EscapeTextCursor& cursor);
  void Ucs4(const EscapeItem& item, EscapeTextCursor&);
  void Anchor(const EscapeItem&, EscapeTextCursor&);
  void SmallCaps(const EscapeItem& item, EscapeTextCursor&);

 private:
  // A sound link whose ESC_SOUND_OUT has not come yet.
  struct OpenSound {
    size_t at;          // its placeholder in html_
    size_t editedEnd;   // the page's length after the placeholder, replacements counted
    uint64_t pictures;  // "<img" tags on the page up to there
  };
  // What a placeholder becomes; applied by Finish, in one pass.
  struct Replacement {
    size_t at;
    std::string text;
  };
  void Replace(size_t at, std::string text);
  // The page's length once the replacements are made.
  size_t EditedSize() const { return html_.size() + grown_ - shrunk_; }

  CDictionary& dic_;
  std::string& html_;
  const int lineHeight_;
  bool firstKeyword_ = true;
  bool anchorPending_;
  std::string scratch_;
  TagTally tally_;  // over html_ as it grows
  // What the replacements add to the page that tally_ does not see.
  int replacedBoldBalance_ = 0;
  uint64_t replacedPictures_ = 0;
  size_t grown_ = 0, shrunk_ = 0;
  std::vector<OpenSound> openSounds_;
  std::vector<Replacement> replacements_;
};

using EscapeHandler = void (HtmlRenderer::*)(const EscapeItem&, EscapeTextCursor&);

// The codes handled by a helper; every other code without a fixed tag
// renders nothing.
constexpr std::pair<uint8_t, EscapeHandler> kHandlers[] = {
    {ESC_KEYWORD_IN, &HtmlRenderer::KeywordIn},
    {ESC_KEYWORD_OUT, &HtmlRenderer::KeywordOut},
    {ESC_GAIJI_NARROW, &HtmlRenderer::ExternalCharacter},
    {ESC_GAIJI_WIDE, &HtmlRenderer::ExternalCharacter},
    {ESC_LINK_IN, &HtmlRenderer::LinkIn},
    {ESC_SOUND_IN, &HtmlRenderer::SoundIn},
    {ESC_SOUND_OUT, &HtmlRenderer::SoundOut},
    {ESC_MEDIA_OUT, &HtmlRenderer::MediaOut},
    {ESC_FONT_IN, &HtmlRenderer::FontIn},
    {ESC_HTML, &HtmlRenderer::HtmlPiece},
    {ESC_UTF16, &HtmlRenderer::Utf16},
    {ESC_UCS4, &HtmlRenderer::Ucs4},
    {ESC_ANCHOR, &HtmlRenderer::Anchor},
    {ESC_SMALLCAPS_IN, &HtmlRenderer::SmallCaps},
};

struct EscapeRule {
  std::string_view tag;
  EscapeHandler handler = nullptr;
};

constexpr std::array<EscapeRule, 256> kRules = [] {
  std::array<EscapeRule, 256> rules{};
  for (const auto& [code, tag] : kFixedTags) rules[code].tag = tag;
  for (const auto& [code, handler] : kHandlers) rules[code].handler = handler;
  return rules;
}();

void HtmlRenderer::Escape(const EscapeItem& item, EscapeTextCursor& cursor) {
  const EscapeRule& rule = kRules[item.code];
  if (rule.handler) {
    (this->*rule.handler)(item, cursor);
  } else {
    html_ += rule.tag;
  }
}

void HtmlRenderer::KeywordIn(const EscapeItem&, EscapeTextCursor&) {
  if (firstKeyword_) html_ += "<b>";
  firstKeyword_ = false;
}

// Closes the keyword's bold when the page holds exactly one b element more
// opened than closed.
void HtmlRenderer::KeywordOut(const EscapeItem&, EscapeTextCursor&) {
  tally_.Count(html_);
  if (tally_.boldBalance() + replacedBoldBalance_ == kElementOneCloseMissing) html_ += "</b>";
}

void HtmlRenderer::ExternalCharacter(const EscapeItem& item, EscapeTextCursor&) {
  AppendExternalCharacter(dic_, item, lineHeight_, html_);
}

void HtmlRenderer::LinkIn(const EscapeItem&, EscapeTextCursor& cursor) {
  scratch_.clear();
  dic_.MakeLinkHtml(cursor.rest(), scratch_);
  html_ += scratch_;
}

void HtmlRenderer::SoundIn(const EscapeItem&, EscapeTextCursor&) {
  tally_.Count(html_);
  openSounds_.push_back({html_.size(), EditedSize() + kSoundPlaceholder.size(),
                         tally_.pictures() + replacedPictures_});
  html_ += kSoundPlaceholder;
}

// The sound link takes the place of the placeholder of the innermost open
// ESC_SOUND_IN, and the text rendered since then becomes its label.
void HtmlRenderer::SoundOut(const EscapeItem& item, EscapeTextCursor&) {
  scratch_.clear();
  dic_.MakeMediaHtml(item.operands, scratch_);
  if (openSounds_.empty()) return;
  const OpenSound open = openSounds_.back();
  openSounds_.pop_back();
  const size_t label = scratch_.find(kSoundLabel);
  if (scratch_.empty() || scratch_ == "[?]" || label == std::string::npos) {
    Replace(open.at, {});
    return;
  }
  tally_.Count(html_);
  const bool nothingFollows = EditedSize() == open.editedEnd;
  const bool pictureFollows = tally_.pictures() + replacedPictures_ > open.pictures;
  if (nothingFollows || pictureFollows) {
    Replace(open.at, {});
    html_ += scratch_;
    return;
  }
  Replace(open.at, scratch_.substr(0, label));
  html_.append(scratch_, label + kSoundLabel.size());
}

void HtmlRenderer::Replace(size_t at, std::string text) {
  TagTally tally;
  tally.Count(text);
  replacedBoldBalance_ += tally.boldBalance();
  replacedPictures_ += tally.pictures();
  grown_ += text.size();
  shrunk_ += kSoundPlaceholder.size();
  replacements_.push_back({at, std::move(text)});
}

void HtmlRenderer::Finish() {
  if (replacements_.empty()) return;
  // Inner links close first: their placeholders lie further on.
  std::sort(replacements_.begin(), replacements_.end(),
            [](const Replacement& a, const Replacement& b) { return a.at < b.at; });
  const size_t first = replacements_.front().at;
  std::string tail;
  tail.reserve(html_.size() - first + grown_);
  size_t copied = first;
  for (const Replacement& r : replacements_) {
    tail.append(html_, copied, r.at - copied);
    tail += r.text;
    copied = r.at + kSoundPlaceholder.size();
  }
  tail.append(html_, copied);
  html_.resize(first);
  html_ += tail;
}

void HtmlRenderer::MediaOut(const EscapeItem& item, EscapeTextCursor&) {
  scratch_.clear();
  dic_.MakeMediaHtml(item.operands, scratch_);
  html_ += scratch_;
}

void HtmlRenderer::FontIn(const EscapeItem& item, EscapeTextCursor&) {
  // The face name is data; it must not end the attribute.
  html_ += "<font face=\"";
  AppendEscapedHtml(item.operands.AsString().substr(2), html_);
  html_ += "\">";
}

void HtmlRenderer::HtmlPiece(const EscapeItem& item, EscapeTextCursor&) {
  const std::string_view piece = item.operands.AsString().substr(1);
  html_ += piece.substr(0, piece.find('\0'));
}

void HtmlRenderer::Utf16(const EscapeItem& item, EscapeTextCursor& cursor) {
  char32_t unit = *item.operands.U16LE(0);
  // A surrogate pair written as two escapes becomes one character.
  const ByteView next = cursor.rest();
  if (unit >= 0xD800 && unit <= 0xDBFF && next.size() >= 4 && next.data()[0] == 0 &&
      next.data()[1] == ESC_UTF16) {
    const char32_t low = *next.U16LE(2);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      EscapeItem lowItem;
      cursor.Next(lowItem, false);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  if (unit != 0) AppendCodePointAsHtml(unit, html_);
}

void HtmlRenderer::Ucs4(const EscapeItem& item, EscapeTextCursor&) {
  const char32_t cp = *item.operands.U32LE(0);
  if (cp != 0) AppendCodePointAsHtml(cp, html_);
}

void HtmlRenderer::Anchor(const EscapeItem&, EscapeTextCursor&) {
  if (!anchorPending_) return;
  html_ += "<a name=\"VR_REF\"></a>";
  anchorPending_ = false;
}

void HtmlRenderer::SmallCaps(const EscapeItem& item, EscapeTextCursor&) {
  switch (item.smallCaps) {
    case EscapeSmallCaps::kStartMarker:
      html_ += "<span style=\"font-variant: small-caps;\">";
      break;
    case EscapeSmallCaps::kEndMarker:
      html_ += "</span>";
      break;
    case EscapeSmallCaps::kSpan:
      html_ += ' ';
      break;
    case EscapeSmallCaps::kVd:
    case EscapeSmallCaps::kBare:
      break;
  }
}

}  // namespace

const char* ExternalCharacterPictureFolder(CDictionary& dic, const EscapeItem& item, std::string& html,
                                           std::string& name) {
  const bool narrow = item.code == ESC_GAIJI_NARROW;
  const uint8_t high = item.operands.data()[0];
  const uint8_t low = item.operands.data()[1];
  if (const std::string* replacement = dic.FindGaijiReplacement(static_cast<uint16_t>(high << 8 | low), narrow)) {
    html += *replacement;
    return nullptr;
  }
  const char* folder = dic.GetGaijiFolder(narrow);
  if (!folder || !*folder) {
    html += '*';
    return nullptr;
  }
  name = GaijiPictureName(static_cast<uint16_t>(high << 8 | low));
  return folder;
}

size_t RenderEscapeTextToHtml(CDictionary& dic, ByteView text, bool markAnchor, int lineHeight,
                              std::string& html) {
  HtmlRenderer renderer(dic, markAnchor, lineHeight, html);
  const size_t walked = WalkEscapeText(dic, text, renderer);
  renderer.Finish();
  return walked;
}

void CollapseLineBreakRuns(std::string& html) {
  // Appending to `out` and collapsing whenever its tail becomes
  // "<br /> <br />" gives what repeated first-occurrence removal gives: a
  // removal leaves " <br />", which can only form a new occurrence with a
  // "<br />" right before it, i.e. again at the tail.
  static constexpr std::string_view kPair = "<br /> <br />";
  if (html.find(kPair) == std::string::npos) return;
  std::string out;
  out.reserve(html.size());
  for (char c : html) {
    out += c;
    while (c == '>' && out.size() >= kPair.size() &&
           std::string_view(out).substr(out.size() - kPair.size()) == kPair) {
      out.erase(out.size() - kPair.size(), kLineBreak.size());
    }
  }
  html.swap(out);
}

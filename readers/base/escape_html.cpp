#include "readers/base/escape_html.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/media_links.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_text.h"

namespace {

constexpr std::string_view kSoundPlaceholder = "[EP_SOUND_IN]";
constexpr std::string_view kSoundLabel = kDefaultSoundLabel;  // "[音声]"
constexpr std::string_view kLineBreak = "<br />";

// Text whose ASCII bytes are characters: copied, the three that HTML
// reserves as references. UTF-8 sequences pass, as none of their bytes is
// ASCII.
void AppendTextBytes(std::string_view text, std::string& html) {
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view reference = TextReference(static_cast<unsigned char>(text[i]));
    if (reference.empty()) continue;
    html.append(text.substr(copied, i - copied));
    html += reference;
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

void AppendExternalCharacter(CDictionary& dic, const EscapeItem& item, int lineHeight,
                             std::string& html) {
  const bool narrow = item.code == ESC_GAIJI_NARROW;
  const uint8_t high = item.operands.data()[0];
  const uint8_t low = item.operands.data()[1];
  const auto code = static_cast<uint16_t>(high << 8 | low);
  if (const std::string* replacement = dic.FindGaijiReplacement(code, narrow)) {
    html += *replacement;
    return;
  }
  const char* folder = dic.GetGaijiFolder(narrow);
  if (!folder || !*folder) {
    html += '*';
    return;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%02X%02X.bmp", high, low);
  std::string path = folder;
  path += '/';
  path += name;
  dic.GetGaijiPicture(code, path);
  // The original subtracted on an unsigned byte, so small line heights
  // wrapped to huge pictures; a picture is at least one pixel high.
  const int height = lineHeight > 5 ? lineHeight - 5 : 1;
  html += "<img src=\"";
  AppendEscapedHtml(path, html);
  html += "\" height=\"";
  html += std::to_string(height);
  html += "\" align=\"top\" alt=\"*\" />";
}

// ESC_SOUND_OUT: the sound link takes the place of the placeholder that its
// ESC_SOUND_IN left, and the text rendered since then becomes its label.
void ApplySoundLink(const std::string& media, std::string& html) {
  const size_t at = html.rfind(kSoundPlaceholder);
  if (at == std::string::npos) return;
  const size_t label = media.find(kSoundLabel);
  if (media.empty() || media == "[?]" || label == std::string::npos) {
    html.erase(at, kSoundPlaceholder.size());
    return;
  }
  const size_t after = at + kSoundPlaceholder.size();
  if (after == html.size() || html.find("<img", at) != std::string::npos) {
    html.erase(at, kSoundPlaceholder.size());
    html += media;
    return;
  }
  html.replace(at, kSoundPlaceholder.size(), media, 0, label);
  html.append(media, label + kSoundLabel.size());
}

}  // namespace

size_t RenderEscapeTextToHtml(CDictionary& dic, ByteView text, bool markAnchor, int lineHeight,
                              std::string& html) {
  EscapeTextCursor cursor(text, dic.BookTypeCode == kBookTypeNecHdh);
  bool firstKeyword = true;
  bool anchorPending = markAnchor;
  std::string scratch;
  EscapeItem item;
  for (;;) {
    if (const ByteView run = cursor.TakeAsciiRun(); !run.empty()) {
      AppendTextBytes(run.AsString(), html);
      continue;
    }
    // Asked for every text character, as a reader may answer per part.
    const bool shiftJis = !cursor.AtEscape() && dic.IsShiftJisText();
    if (!cursor.Next(item, shiftJis)) break;
    if (item.isText) {
      AppendTextItem(item, shiftJis, html);
      continue;
    }
    const ByteView& ops = item.operands;
    switch (item.code) {
      case ESC_KEYWORD_IN:
        if (firstKeyword) {
          html += "<b>";
          firstKeyword = false;
        }
        break;
      case ESC_KEYWORD_OUT:
        if (CheckElementBalance(html, "<b>", "</b>") == kElementOneCloseMissing) html += "</b>";
        break;
      case ESC_NEWLINE:
        html += kLineBreak;
        break;
      case ESC_BOLD_IN:
        html += "<b>";
        break;
      case ESC_BOLD_OUT:
        html += "</b>";
        break;
      case ESC_ITALIC_IN:
        html += "<i>";
        break;
      case ESC_ITALIC_OUT:
        html += "</i>";
        break;
      case ESC_UNDERLINE_IN:
        html += "<u>";
        break;
      case ESC_UNDERLINE_OUT:
        html += "</u>";
        break;
      case ESC_SUP_IN:
        html += "<sup>";
        break;
      case ESC_SUP_OUT:
        html += "</sup>";
        break;
      case ESC_SUB_IN:
        html += "<sub>";
        break;
      case ESC_SUB_OUT:
        html += "</sub>";
        break;
      case ESC_GAIJI_NARROW:
      case ESC_GAIJI_WIDE:
        AppendExternalCharacter(dic, item, lineHeight, html);
        break;
      case ESC_LINK_IN:
        scratch.clear();
        dic.MakeLinkHtml(cursor.rest(), scratch);
        html += scratch;
        break;
      case ESC_SOUND_IN:
        html += kSoundPlaceholder;
        break;
      case ESC_LINK_OUT:
        html += "</a>";
        break;
      case ESC_SOUND_OUT:
        scratch.clear();
        dic.MakeMediaHtml(ops, scratch);
        ApplySoundLink(scratch, html);
        break;
      case ESC_MEDIA_OUT:
        scratch.clear();
        dic.MakeMediaHtml(ops, scratch);
        html += scratch;
        break;
      case ESC_FONT_IN:
        // The face name is data; it must not end the attribute.
        html += "<font face=\"";
        AppendEscapedHtml(ops.AsString().substr(2), html);
        html += "\">";
        break;
      case ESC_FONT_OUT:
        html += "</font>";
        break;
      case ESC_HTML: {
        const std::string_view piece = ops.AsString().substr(1);
        html += piece.substr(0, piece.find('\0'));
        break;
      }
      case ESC_UTF16: {
        char32_t unit = *ops.U16LE(0);
        // A surrogate pair written as two escapes becomes one character.
        const ByteView next = cursor.rest();
        if (unit >= 0xD800 && unit <= 0xDBFF && next.size() >= 4 && next.data()[0] == 0 &&
            next.data()[1] == ESC_UTF16) {
          const char32_t low = *next.U16LE(2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cursor.Next(item, shiftJis);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
        }
        if (unit != 0) AppendCodePointAsHtml(unit, html);
        break;
      }
      case ESC_UCS4: {
        const char32_t cp = *ops.U32LE(0);
        if (cp != 0) AppendCodePointAsHtml(cp, html);
        break;
      }
      case ESC_ANCHOR:
        if (anchorPending) {
          html += "<a name=\"VR_REF\"></a>";
          anchorPending = false;
        }
        break;
      case ESC_SMALLCAPS_IN:
        switch (item.smallCaps) {
          case EscapeSmallCaps::kStartMarker:
            html += "<span style=\"font-variant: small-caps;\">";
            break;
          case EscapeSmallCaps::kEndMarker:
            html += "</span>";
            break;
          case EscapeSmallCaps::kSpan:
            html += ' ';
            break;
          case EscapeSmallCaps::kVd:
          case EscapeSmallCaps::kBare:
            break;
        }
        break;
      default:
        break;  // renders nothing
    }
  }
  return cursor.pos();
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

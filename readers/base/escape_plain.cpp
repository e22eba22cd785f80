#include "readers/base/escape_plain.h"

#include "common/encoding.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_text.h"

namespace {

void AppendTextItemPlain(const EscapeItem& item, bool shiftJis, std::u16string& out) {
  if (item.unit == EscapeTextUnit::kSingle) {
    // A reference the reader wrote ("&amp;"...) passes unchanged because its
    // bytes are ASCII and & itself is copied; only <, > and " are escaped.
    switch (item.bytes.data()[0]) {
      case '"':
        out += u"&quot;";
        return;
      case '<':
        out += u"&lt;";
        return;
      case '>':
        out += u"&gt;";
        return;
      default:
        break;
    }
  }
  AppendTextItemWide(item, shiftJis, out);
}

void AppendAsciiRunPlain(ByteView run, std::u16string& out) {
  for (const uint8_t b : run) {
    switch (b) {
      case '"':
        out += u"&quot;";
        break;
      case '<':
        out += u"&lt;";
        break;
      case '>':
        out += u"&gt;";
        break;
      default:
        out += static_cast<char16_t>(b);
        break;
    }
  }
}

void AppendCodePointWide(char32_t cp, std::u16string& out) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

void RenderEscapeTextToPlain(CDictionary& dic, ByteView text, std::u16string& out) {
  EscapeTextCursor cursor(text, dic.BookTypeCode == kBookTypeNecHdh);
  EscapeItem item;
  for (;;) {
    if (const ByteView run = cursor.TakeAsciiRun(); !run.empty()) {
      AppendAsciiRunPlain(run, out);
      continue;
    }
    const bool shiftJis = dic.IsShiftJisText();
    if (!cursor.Next(item, shiftJis)) break;
    if (item.isText) {
      AppendTextItemPlain(item, shiftJis, out);
      continue;
    }
    const ByteView& ops = item.operands;
    switch (item.code) {
      case ESC_NEWLINE:
        out += u'\n';
        break;
      case ESC_GAIJI_NARROW:
      case ESC_GAIJI_WIDE: {
        const auto code = static_cast<uint16_t>(ops.data()[0] << 8 | ops.data()[1]);
        if (const std::string* replacement =
                dic.FindGaijiReplacement(code, item.code == ESC_GAIJI_NARROW)) {
          out += Utf8ToWide(*replacement);
        } else {
          out += u'*';
        }
        break;
      }
      case ESC_LINK_IN:
      case ESC_LINK_OUT:
      case ESC_SOUND_OUT:
      case ESC_MEDIA_OUT:
        out += u' ';
        break;
      case ESC_UTF16: {
        const char16_t unit = *ops.U16LE(0);
        if (unit != 0) out += unit;
        break;
      }
      case ESC_UCS4: {
        const char32_t cp = *ops.U32LE(0);
        if (cp != 0) AppendCodePointWide(cp, out);
        break;
      }
      case ESC_SMALLCAPS_IN: {
        // Two adjacent decorations keep one space between their words.
        const ByteView next = cursor.rest();
        if (item.smallCaps == EscapeSmallCaps::kSpan && next.size() >= 2 && next.data()[0] == 0 &&
            next.data()[1] == ESC_SMALLCAPS_IN) {
          out += u' ';
        }
        break;
      }
      default:
        break;  // ESC_FONT_IN, ESC_HTML and the rest: nothing
    }
  }
}

void FlattenEscapeText(const char* begin, const char* end, char* out,
                       std::vector<std::pair<int, int>>& removed) {
  if (!out) return;
  if (!begin || !end || end <= begin) {
    *out = 0;
    return;
  }
  // Small-caps escapes are taken as two bytes: nothing here knows the book.
  EscapeTextCursor cursor(ByteView(begin, static_cast<size_t>(end - begin)), true);
  EscapeItem item;
  size_t written = 0;
  while (cursor.Next(item, false)) {
    if (item.isText) {
      for (uint8_t b : item.bytes) out[written++] = static_cast<char>(b);
      continue;
    }
    const size_t k = written;
    switch (item.code) {
      case ESC_NEWLINE:
        out[written++] = '\r';
        break;
      case ESC_INDENT:
        out[written++] = '\t';
        break;
      case ESC_GAIJI_NARROW:
      case ESC_GAIJI_WIDE:
        out[written++] = '*';
        break;
      default:
        break;
    }
    removed.emplace_back(static_cast<int>(k), static_cast<int>(item.bytes.size() - (written - k)));
  }
  out[written] = 0;
}

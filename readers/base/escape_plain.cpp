#include "readers/base/escape_plain.h"

#include <algorithm>
#include <cstring>

#include "common/encoding.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_text.h"
#include "readers/base/escape_walk.h"

namespace {

// Appends one character, a reserved one as its reference.
void AppendPlainChar(char16_t c, std::u16string& out) {
  const std::string_view reference = TextReference(c);
  if (reference.empty()) {
    out += c;
  } else {
    for (const char r : reference) out += static_cast<char16_t>(r);
  }
}

// Bytes 0x01-0x7F, each a character: widened in place up to the first
// reserved one, appended one by one from there.
void AppendAsciiRunPlain(ByteView run, std::u16string& out) {
  const uint8_t* const b = run.data();
  const size_t reserved = FindReservedByte(reinterpret_cast<const char*>(b), run.size());
  const size_t at = out.size();
  out.resize(at + reserved);
  std::copy(b, b + reserved, out.data() + at);
  for (size_t i = reserved; i < run.size(); ++i) AppendPlainChar(b[i], out);
}

void AppendTextRunPlain(ByteView run, bool shiftJis, std::u16string& out) {
  AppendTextRun(
      run, shiftJis, out, [&](ByteView ascii) { AppendAsciiRunPlain(ascii, out); },
      [](char16_t u, char16_t* o) {
        *o = u;
        return size_t{1};
      });
}

// A single byte is read by the reference rules; a two-byte unit of a font
// code is converted as it is (a pair may well read as "<A").
void AppendTextItemPlain(const EscapeItem& item, bool shiftJis, std::u16string& out) {
  if (item.unit == EscapeTextUnit::kSingle) {
    AppendPlainChar(SingleByteToUtf16(item.bytes.data()[0], shiftJis), out);
    return;
  }
  AppendTextItemWide(item, shiftJis, out);
}

// One call of RenderEscapeTextToPlain: the sink of the shared walk.
class PlainRenderer {
 public:
  PlainRenderer(CDictionary& dic, std::u16string& out) : dic_(dic), out_(out) {}

  void TextRun(ByteView run, bool shiftJis) { AppendTextRunPlain(run, shiftJis, out_); }
  void AsciiRun(ByteView run) { AppendAsciiRunPlain(run, out_); }
  void Text(const EscapeItem& item, bool shiftJis) { AppendTextItemPlain(item, shiftJis, out_); }
  void Escape(const EscapeItem& item, EscapeTextCursor& cursor);

 private:
  CDictionary& dic_;
  std::u16string& out_;
};

void PlainRenderer::Escape(const EscapeItem& item, EscapeTextCursor& cursor) {
  const ByteView& ops = item.operands;
  switch (item.code) {
    case ESC_NEWLINE:
      out_ += u'\n';
      break;
    case ESC_GAIJI_NARROW:
    case ESC_GAIJI_WIDE: {
      const auto code = static_cast<uint16_t>(ops.data()[0] << 8 | ops.data()[1]);
      if (const std::string* replacement =
              dic_.FindGaijiReplacement(code, item.code == ESC_GAIJI_NARROW)) {
        out_ += Utf8ToWide(*replacement);
      } else {
        out_ += u'*';
      }
      break;
    }
    case ESC_LINK_IN:
    case ESC_LINK_OUT:
    case ESC_SOUND_OUT:
    case ESC_MEDIA_OUT:
      out_ += u' ';
      break;
    case ESC_UTF16: {
      const char16_t unit = *ops.U16LE(0);
      if (unit != 0) out_ += unit;
      break;
    }
    case ESC_UCS4: {
      const char32_t cp = *ops.U32LE(0);
      if (cp != 0) AppendCodePointWide(cp, out_);
      break;
    }
    case ESC_SMALLCAPS_IN: {
      // Two adjacent decorations keep one space between their words.
      const ByteView next = cursor.rest();
      if (item.smallCaps == EscapeSmallCaps::kSpan && next.size() >= 2 && next.data()[0] == 0 &&
          next.data()[1] == ESC_SMALLCAPS_IN) {
        out_ += u' ';
      }
      break;
    }
    default:
      break;  // ESC_FONT_IN, ESC_HTML and the rest: nothing
  }
}

}  // namespace

size_t RenderEscapeTextToPlain(CDictionary& dic, ByteView text, std::u16string& out) {
  PlainRenderer renderer(dic, out);
  return WalkEscapeText(dic, text, renderer);
}

void FlattenEscapeText(const char* begin, const char* end, char* out,
                       std::vector<std::pair<int, int>>& removed) {
  if (!out) return;
  if (!begin || !end || end <= begin) {
    *out = 0;
    return;
  }
  // Small-caps escapes are taken as two bytes: nothing here knows the book.
  EscapeTextCursor cursor(ByteView(begin, static_cast<size_t>(end - begin)),
                          SmallCapsReading::kCodeOnly);
  EscapeItem item;
  size_t written = 0;
  for (;;) {
    // Text is copied as it stands, a run up to the next escape at a time.
    if (const ByteView run = cursor.TakeTextRun(); !run.empty()) {
      std::memcpy(out + written, run.data(), run.size());
      written += run.size();
      continue;
    }
    if (!cursor.Next(item, false)) break;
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

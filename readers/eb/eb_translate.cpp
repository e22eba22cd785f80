// The EB text translator: the book's JIS text and 1F control codes to the
// reader base's escape text, and the entry boundaries in the raw text.
#include "readers/eb/eb_translate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/japanese.h"
#include "common/latin.h"
#include "readers/eb/ebxa.h"

namespace {

bool IsJisByte(uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// The sound label and the figure label (Shift-JIS "音声", "図").
constexpr std::string_view kSoundLabel = "\x89\xB9\x90\xBA";
constexpr std::string_view kFigureLabel = "\x90\x7D";

// The position of the first 1F `code` at or after from; end when none.
const uint8_t* FindCode(const uint8_t* from, const uint8_t* end, uint8_t code) {
  for (const uint8_t* p = from; p + 1 < end; ++p) {
    if (p[0] == 0x1F && p[1] == code) return p;
  }
  return end;
}

// Just past the next 1F `code` and its `params` parameters (the end of the
// text when there is none): where a passed-over run ends.
const uint8_t* PassOver(const uint8_t* from, const uint8_t* end, uint8_t code, ptrdiff_t params = 0) {
  const uint8_t* close = FindCode(from, end, code);
  return close + std::min<ptrdiff_t>(2 + params, end - close);
}

// A byte of a single-byte book; a zero byte would start an escape and is
// dropped.
// The first place from `from` (which holds a zero) up to `limit` that
// holds no zero byte, or limit; eight bytes at a time.
size_t SkipZeros(const std::vector<uint8_t>& bytes, size_t from, size_t limit) {
  size_t at = from;
  while (limit - at >= 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + at, 8);
    if (w != 0) break;
    at += 8;
  }
  while (at < limit && bytes[at] == 0) ++at;
  return at;
}

void WriteSingleByte(EscapeTextWriter& out, uint8_t byte) {
  if (byte == 0) return;
  const char c = static_cast<char>(byte >= 0x80 ? NbspToSpace(byte) : byte);
  out.Text(std::string_view(&c, 1));
}

// Codes without parameters that stand for one escape.
constexpr std::array<uint8_t, 256> kPlainCodes = [] {
  std::array<uint8_t, 256> t{};
  t[0x10] = ESC_NOBREAK_IN;
  t[0x11] = ESC_NOBREAK_OUT;
  t[0x16] = ESC_KEYWORD_IN;
  t[0x17] = t[0x61] = ESC_KEYWORD_OUT;
  t[0x1B] = ESC_ITALIC_OUT;
  t[0xE1] = ESC_BOLD_OUT;
  t[0xE3] = ESC_SMALLCAPS_OUT;
  return t;
}();

// Parameter bytes after a code that a heading passes over (codes whose
// count depends on the book type are settled where they are read).
constexpr std::array<uint8_t, 256> kHeadingParameters = [] {
  std::array<uint8_t, 256> t{};
  t[0x09] = t[0x41] = 2;
  t[0x39] = 44;
  t[0x44] = 10;
  t[0x45] = 2;
  t[0x4A] = 16;
  t[0x4D] = 18;
  t[0x53] = 8;
  t[0x4B] = t[0x52] = t[0x62] = t[0x64] = t[0x6E] = t[0x6F] = 6;
  t[0xE0] = 2;
  return t;
}();

std::string_view Bytes(const uint8_t* p, size_t n) {
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

// Book bytes copied as text: a zero byte among them would start an escape
// of the book's making (raw HTML among them), so it is dropped.
void WriteTextBytes(EscapeTextWriter& out, const uint8_t* from, const uint8_t* to) {
  while (from < to) {
    const uint8_t* zero = std::find(from, to, 0);
    out.Text(Bytes(from, static_cast<size_t>(zero - from)));
    from = zero == to ? to : zero + 1;
  }
}

// An escape with fixed operands, written whole or not at all.
bool WriteEscape(EscapeTextWriter& out, EscapeCode code, std::initializer_list<uint8_t> operands) {
  char bytes[8] = {0, static_cast<char>(code)};
  size_t n = 2;
  for (uint8_t b : operands) bytes[n++] = static_cast<char>(b);
  return out.Raw(std::string_view(bytes, n));
}

// ESC_UCS4: the code point, least significant byte first.
void WriteCodePoint(EscapeTextWriter& out, uint32_t cp) {
  WriteEscape(out, ESC_UCS4,
              {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8), static_cast<uint8_t>(cp >> 16),
               static_cast<uint8_t>(cp >> 24)});
}

// A JIS X 0208 character as Shift-JIS text, or in its half-width form.
void WriteJisCharacter(EscapeTextWriter& out, uint8_t high, uint8_t low, bool narrow) {
  JisToSjisChar(high, low);
  if (narrow) {
    unsigned char mark = 0;
    const unsigned char half = FullToHalfWidthChar(high, low, mark);
    char bytes[2] = {static_cast<char>(half), static_cast<char>(mark)};
    out.Text(std::string_view(bytes, mark ? 2 : 1));
    return;
  }
  // The Shift-JIS bytes of a JIS character are never 0.
  out.Pair(static_cast<char>(high), static_cast<char>(low));
}

}  // namespace

uint32_t ReadCodePoint(const unsigned char*& cursor, const unsigned char* end) {
  // Full-width letters that spell a reference such as "&#x3042;", up to the
  // control code that ends the run.
  std::string spelled;
  while (cursor < end) {
    if (cursor + 1 >= end) {
      cursor = end;
      break;
    }
    if (cursor[1] == 0x1F) {
      ++cursor;  // a lone byte before the code is dropped
      break;
    }
    unsigned char high = cursor[0];
    unsigned char low = cursor[1];
    cursor += 2;
    JisToSjisChar(high, low);
    unsigned char mark = 0;
    spelled += static_cast<char>(FullToHalfWidthChar(high, low, mark));
    if (cursor < end && *cursor == 0x1F) break;
  }
  cursor += std::min<ptrdiff_t>(2, end - cursor);
  std::string_view kept = spelled;
  if (kept.starts_with("&#x")) {
    const size_t semicolon = kept.find(';');
    if (semicolon == std::string_view::npos) return 0;
    kept = kept.substr(3, semicolon - 3);
  }
  return static_cast<uint32_t>(ParseHexLong(kept));
}

bool EbTranslator::ReplaceReadersGaiji(EscapeTextWriter& out, uint8_t high, uint8_t low) {
  if (!book_.quirks.readersLayout) return false;
  const unsigned code = high << 8 | low;
  if (code == 0xB924) {
    out.Escape(ESC_ITALIC_IN);
    out.Escape(ESC_BOLD_IN);
    return true;
  }
  if (code == 0xB925) {
    out.Escape(ESC_BOLD_OUT);
    out.Escape(ESC_ITALIC_OUT);
    return true;
  }
  return (code >= 0xB926 && code <= 0xB92F) || (code >= 0xB931 && code <= 0xB938);
}

size_t EbTranslator::TranslateCharacter(EscapeTextWriter& out, const uint8_t* p, size_t left, bool narrow,
                                 bool entryText) {
  if (!book_.singleByte && left >= 2 && IsJisByte(p[0]) && IsJisByte(p[1])) {
    WriteJisCharacter(out, p[0], p[1], narrow);
    return 2;
  }
  if (entryText && left >= 2 && p[0] == 0xA4 && p[1] == 0x27 && book_.quirks.soundMarkA427) {
    // The sound mark: 16 bytes naming the sound, then 2 more.
    if (left < 20) return 0;
    out.Escape(ESC_SOUND_IN);
    out.Reference(ESC_SOUND_OUT, 0x22, Bytes(p + 2, 16));
    return 20;
  }
  if (left >= 2 && book_.gaiji.IsGaijiCode(p[0], p[1], narrow)) {
    if (!entryText || !book_.quirks.readersLayout || !ReplaceReadersGaiji(out, p[0], p[1])) {
      WriteEscape(out, narrow ? ESC_GAIJI_NARROW : ESC_GAIJI_WIDE, {p[0], p[1]});
    }
    return 2;
  }
  if (book_.singleByte) WriteSingleByte(out, *p);
  return 1;
}

int EbTranslator::TranslateText(const int32_t start[2], const int32_t end[2], char* buffer, int capacity) {
  if (!buffer || capacity < 2) return 0;
  const uint32_t s = EbBytePosition(start);
  if (capacity < 4 || !book_.FindIndexEntryAt(book_.indexDirectory, s)) {
    EscapeTextWriter(buffer, static_cast<size_t>(capacity)).Finish();
    return 0;
  }
  // An end before the start reads the most there is.
  const uint32_t length = std::min(EbBytePosition(end) - s, kMaxTranslateBytes);
  std::vector<uint8_t> raw(length);
  book_.ReadStream(s, raw.data(), raw.size());
  const uint8_t* const rawStart = raw.data();
  const uint8_t* const rawEnd = rawStart + raw.size();

  // Two bytes stay free for ESC_ANCHOR_END, the writer keeps two for ESC_END.
  EscapeTextWriter out(buffer, static_cast<size_t>(capacity) - 2);
  size_t lastLine = 0;  // after the last ESC_NEWLINE or ESC_TEXT_END
  bool narrow = book_.singleByte;
  const std::vector<uint32_t> anchors = book_.KeptItemIds;
  size_t nextAnchor = 0;
  bool anchorOpen = false;
  const uint32_t type = book_.BookTypeCode;
  // The open media: its kind (links, sounds and graphics closed by a code
  // with its own data) and its data (closed by a bare code). A closing code
  // with nothing opened writes nothing.
  bool kindSet = false;
  uint8_t kind = 0;
  const uint8_t* mediaData = nullptr;
  uint8_t mediaLength = 0;
  const uint8_t* savedGraphic = nullptr;  // the 10 parameters of the last 1F 44

  // Whether a code of the font begins with a zero byte (a damaged font's
  // first code), so that a zero may lead an external character.
  auto zeroLeadsExternalCharacter = [&](bool narrowFont) {
    const EBGaijiInfo& font = narrowFont ? book_.gaiji.narrowFont : book_.gaiji.wideFont;
    return font.firstCode <= 0xFF && font.firstCode < font.endCode;
  };
  auto wroteBareEscape = [&] { return out.size() >= 2 && buffer[out.size() - 2] == 0; };
  auto openKind = [&](EscapeCode escape, uint8_t k) {
    out.Escape(escape);
    kindSet = true;
    kind = k;
  };
  auto openMedia = [&](uint8_t k, uint8_t n, const uint8_t* data) {
    kindSet = true;
    kind = k;
    mediaLength = n;
    mediaData = data;
  };

  const uint8_t* p = rawStart;
  bool stop = false;
  while (!stop && !out.overflowed() && p < rawEnd) {
    if (nextAnchor < anchors.size() && static_cast<uint32_t>(p - rawStart) >= anchors[nextAnchor]) {
      if (anchors[nextAnchor] != 0) {
        out.Escape(ESC_ANCHOR);
        anchorOpen = true;
      }
      ++nextAnchor;
    }
    const size_t left = static_cast<size_t>(rawEnd - p);
    // A code whose parameters run past the raw text ends the translation.
    auto need = [&](size_t n) {
      if (left >= n) return true;
      stop = true;
      return false;
    };

    if (*p == 0 && !zeroLeadsExternalCharacter(narrow)) {
      // A zero byte is no character and writes nothing: a run of them (the
      // area past a book's data reads as zeros, as far as the longest
      // translation) is passed over at once, up to the place of the next
      // anchor (one byte when anchors wait), which the loop then takes.
      const size_t at = static_cast<size_t>(p - rawStart);
      size_t limit = raw.size();
      if (nextAnchor < anchors.size()) limit = std::min<size_t>(limit, std::max<size_t>(anchors[nextAnchor], at + 1));
      p = rawStart + SkipZeros(raw, at, limit);
      continue;
    }
    if (*p != 0x1F) {
      const size_t used = TranslateCharacter(out, p, left, narrow, true);
      if (used == 0) break;  // the sound mark's data run past the text
      p += used;
      continue;
    }

    if (!need(2)) break;
    // A code that opens media whose data are its own parameters.
    auto mediaCode = [&](uint8_t k, uint8_t length, std::string_view label = {}) {
      if (!need(2u + length)) return;
      out.Escape(ESC_MEDIA_IN);
      if (!label.empty()) out.Text(label);
      openMedia(k, length, p + 2);
      p += 2 + length;
    };
    const uint8_t code = p[1];
    if (const uint8_t escape = kPlainCodes[code]) {
      out.Escape(static_cast<EscapeCode>(escape));
      p += 2;
      continue;
    }
    switch (code) {
      case 0x03:
        out.Escape(ESC_TEXT_END);
        if (!out.overflowed()) lastLine = out.size();
        stop = true;
        break;
      case 0x04:
        narrow = true;
        p += 2;
        break;
      case 0x05:
        narrow = false;
        p += 2;
        break;
      case 0x06:
        out.Text("\x81\x69");
        p += 2;
        break;
      case 0x07:
        out.Text("\x81\x6A");
        p += 2;
        break;
      case 0x09: {  // indent: a level, or a full-width digit that gives it
        if (!need(4)) break;
        if (p[2] == 0) {
          WriteEscape(out, ESC_INDENT, {p[2], p[3]});
        } else {
          unsigned char high = p[2];
          unsigned char low = p[3];
          JisToSjisChar(high, low);
          unsigned char mark = 0;
          const unsigned char half = FullToHalfWidthChar(high, low, mark);
          const uint8_t level = half >= '0' && half <= '9' ? static_cast<uint8_t>(half - '0') : 2;
          WriteEscape(out, ESC_INDENT, {0, level});
        }
        p += 4;
        break;
      }
      case 0x0A:
        if (anchorOpen) {
          out.Escape(ESC_ANCHOR_END);
          anchorOpen = false;
        }
        out.Newline();
        if (!out.overflowed()) lastLine = out.size();
        p += 2;
        break;
      case 0x0B: {
        p += 2;
        WriteCodePoint(out, ReadCodePoint(p, rawEnd));
        break;
      }
      case 0x14:
      case 0x67: {
        if (!need(4)) break;
        const bool wide = left >= 5 && p[4] == 0x1E;
        if (wide && !need(6)) break;
        const uint8_t data[4] = {p[2], p[3], static_cast<uint8_t>(wide ? p[4] : 0),
                                 static_cast<uint8_t>(wide ? p[5] : 0)};
        out.Escape(ESC_MEDIA_IN);
        out.Reference(ESC_MEDIA_OUT, 0x26, Bytes(data, 4));
        p += wide ? 6 : 4;
        break;
      }
      case 0x1A:
        if (type == kBookTypeEpwing) {
          if (!need(4)) break;
          out.Text(" ");
          p += 4;
        } else {
          if (type == kBookTypeEbxa) out.Escape(ESC_ITALIC_IN);
          p += 2;
        }
        break;
      case 0x32:
        if (book_.skipInlineGraphics) {
          p = PassOver(p + 2, rawEnd, 0x52, 6);
        } else {
          openKind(ESC_MEDIA_IN, 0x23);
          p += 2;
        }
        break;
      case 0x33:
        openKind(ESC_SOUND_IN, 0x1B);
        p += 2;
        break;
      case 0x39:
        mediaCode(0x27, 44);
        break;
      case 0x3C:
        mediaCode(0x25, 18, kFigureLabel);
        break;
      case 0x3F:
        openKind(ESC_MEDIA_IN, 0x23);
        p += 2;
        break;
      case 0x41:
        if (!need(4)) break;
        if (p[2] == 0x00 || p[2] == 0x01) out.Escape(ESC_KEYWORD_IN);
        p += 4;
        break;
      case 0x42:
      case 0x43:
      case 0x4E:
      case 0x4F:
        openKind(ESC_LINK_IN, 0);
        p += 2;
        break;
      case 0x44:
        if (type == kBookTypeNecHdh) {
          if (!need(16)) break;
          p += 16;
        } else {
          if (!need(12)) break;
          if (type != kBookTypeEbxa) {
            out.Escape(ESC_MEDIA_IN);
            savedGraphic = p + 2;
          }
          p += 12;
        }
        break;
      case 0x45:
        if (type == kBookTypeNecHdh) {
          p = PassOver(p + 2, rawEnd, 0x65);
        } else {
          if (!need(4)) break;
          p += 4;
        }
        break;
      case 0x4A:
        if (type == kBookTypeNecHdh) {
          openKind(ESC_LINK_IN, 0);
          p += 2;
          break;
        }
        if (!need(18)) break;
        out.Text(" ");
        out.Escape(ESC_SOUND_IN);
        openMedia(0x1C, 16, p + 2);
        p += 18;
        if (book_.quirks.readersLayout) {
          out.Text(kSoundLabel);
          p = FindCode(p, rawEnd, 0x6A);
        }
        break;
      case 0x4B:
        mediaCode(0x28, 6);
        break;
      case 0x4D:
        if (type == kBookTypeNecHdh) {
          p = PassOver(p + 2, rawEnd, 0x6D);
          break;
        }
        mediaCode(0x25, 18);
        break;
      case 0x52:
      case 0x5F:
        if (!need(8)) break;
        if (kindSet) out.Reference(ESC_MEDIA_OUT, kind, Bytes(p + 2, 6));
        p += 8;
        break;
      case 0x53:
        if (!need(10)) break;
        if (kindSet) out.Reference(ESC_SOUND_OUT, kind, Bytes(p + 2, 8));
        p += 10;
        break;
      case 0x59:
      case 0x5C:
      case 0x6B:
      case 0x6D:
        if (mediaData) out.Reference(ESC_MEDIA_OUT, kind, Bytes(mediaData, mediaLength));
        p += 2;
        break;
      case 0x62:
      case 0x63:
        if (!need(8)) break;
        out.Reference(ESC_LINK_OUT, kind, Bytes(p + 2, 6));
        p += 8;
        break;
      case 0x64:
        if (!need(8)) break;
        if (type != kBookTypeEbxa && type != kBookTypeNecHdh && savedGraphic) {
          uint8_t data[16];
          std::memcpy(data, savedGraphic, 10);
          std::memcpy(data + 10, p + 2, 6);
          out.Reference(ESC_MEDIA_OUT, 0x24, Bytes(data, 16));
        }
        p += 8;
        break;
      case 0x6A:
        if (type == kBookTypeNecHdh) {
          if (!need(8)) break;
          if (wroteBareEscape()) out.Text("==>");
          out.Reference(ESC_LINK_OUT, 0, Bytes(p + 2, 6));
          p += 8;
        } else {
          if (mediaData) out.Reference(ESC_SOUND_OUT, kind, Bytes(mediaData, mediaLength));
          p += 2;
        }
        break;
      case 0x6E:
      case 0x6F:
        if (!need(8)) break;
        if (wroteBareEscape()) out.Text("==>");
        out.Reference(ESC_LINK_OUT, kind, Bytes(p + 2, 6));
        p += 8;
        break;
      case 0xE0:
        out.Escape(ESC_BOLD_IN);
        if (type == kBookTypeNecHdh) {
          p += 2;
        } else {
          if (!need(4)) break;
          p += 4;
        }
        break;
      case 0xE2:
        out.Escape(ESC_SMALLCAPS_IN);
        p += 2;
        if (!book_.copySmallCapsRuns) break;
        if (rawEnd - p >= 2 && p[0] == 'V' && p[1] == 'd') {
          out.Text("Vd");
          p += 2;
        } else if (type != kBookTypeNecHdh) {
          const uint8_t* close = FindCode(p, rawEnd, 0xE3);
          WriteTextBytes(out, p, close);
          p = close;
        }
        break;
      default:
        p += 2;
        break;
    }
  }

  // The end escapes go after the last whole line: a line the text did not
  // finish is dropped.
  EscapeTextWriter tail(buffer + lastLine, static_cast<size_t>(capacity) - lastLine);
  if (anchorOpen) tail.Escape(ESC_ANCHOR_END);
  tail.Finish();
  return 2;
}

bool EbTranslator::TranslateHeading(const uint8_t* raw, size_t length, EscapeTextWriter& out) {
  const uint8_t* p = raw;
  const uint8_t* const end = raw + length;
  bool narrow = book_.singleByte;
  const uint32_t type = book_.BookTypeCode;
  if (!book_.singleByte && p[0] == 0x21 && p[1] == 0x21) p += 2;  // a leading full-width space

  bool stop = false;
  while (!stop && !out.overflowed() && p < end && out.size() < kEbPageSize) {
    const size_t left = static_cast<size_t>(end - p);
    if (*p != 0x1F) {
      p += TranslateCharacter(out, p, left, narrow, false);
      continue;
    }
    if (left < 2) break;
    const uint8_t code = p[1];
    p += 2;
    const bool nec = type == kBookTypeNecHdh;
    switch (code) {
      case 0x03:
      case 0x0A:
      case 0x63:
        stop = true;
        continue;
      case 0x04:
      case 0x05:
        narrow = code == 0x04;
        continue;
      case 0x0B: {
        WriteCodePoint(out, ReadCodePoint(p, end));
        continue;
      }
      case 0x45:
      case 0x4D:
        // NEC HDH books pass over everything up to the closing code.
        if (nec) {
          p = PassOver(p, end, code == 0x45 ? 0x65 : 0x6D);
          continue;
        }
        break;
      default:
        break;
    }
    // Every other code writes nothing and its parameters are passed over.
    size_t skip = kHeadingParameters[code];
    if (code == 0x14 || code == 0x67) skip = end - p >= 2 && p[1] == 0x1E ? 4 : 2;
    if (nec && code == 0x44) skip = 14;
    if (nec && (code == 0x4A || code == 0xE0)) skip = 0;
    if (nec && code == 0x6A) skip = 6;
    if (static_cast<size_t>(end - p) < skip) break;
    p += skip;
  }
  return stop;
}

void EbTranslator::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  if (!buffer || capacity < 2) return;
  const uint32_t at = EbBytePosition(position);
  // A heading nearly always ends within its first bytes: those are
  // translated first (into a buffer of the caller's size or less), and the
  // whole window of 2048 bytes only when they hold no end code, or the text
  // did not fit. The text is the one the whole window gives: the walk goes
  // from left to right, and every step that would look past the first
  // bytes ends it without an end code.
  uint8_t raw[kEbPageSize];
  {
    constexpr size_t kFirstBytes = 128;
    char first[1024];
    EscapeTextWriter out(first, std::min(capacity, sizeof first));
    if (TranslateHeading(book_.headingBytes.Get(at, kFirstBytes, raw), kFirstBytes, out)) {
      std::memcpy(buffer, first, out.Finish());
      return;
    }
  }
  EscapeTextWriter out(buffer, capacity);
  TranslateHeading(book_.headingBytes.Get(at, sizeof raw, raw), sizeof raw, out);
  out.Finish();
}

bool EbTranslator::FindNextEntry(const int32_t position[2], int32_t outPosition[2]) {
  const uint32_t p = EbBytePosition(position);
  const EBIndex* e = book_.FindIndexEntryAt(book_.indexDirectory, p);
  if (e && (e->id == 0x02 || e->id == 0x21)) {
    // A copyright page: the next entry is the page after the area.
    outPosition[0] = static_cast<int32_t>(static_cast<uint32_t>(e->startPage) + static_cast<uint32_t>(e->pageCount));
    outPosition[1] = 0;
    return true;
  }
  if (!e || !book_.keywordMarked) return false;
  outPosition[0] = position[0];
  outPosition[1] = position[1];
  const int64_t limit = std::min(e->End(), e->Start() + book_.StreamSize());
  // Each page is read with the two bytes after it, so that a code at its
  // end is seen whole.
  uint8_t page[kEbPageSize + 2];
  bool newlineSeen = false;
  size_t from = (p & 0x7FF) + 2;
  // Past the data behind the reader every page is zeros: after a run of
  // them the walk ends (a damaged set may claim gigabytes).
  constexpr int kZeroPagesEnd = 64;
  int zeroPages = 0;
  for (int64_t at = int64_t{p} & ~int64_t{0x7FF}; at < limit; at += kEbPageSize, from = 0) {
    book_.ReadStream(at, page, sizeof page);
    zeroPages = HoldsData(page, kEbPageSize) ? 0 : zeroPages + 1;
    if (zeroPages == kZeroPagesEnd) break;
    for (size_t i = from; i < kEbPageSize - 1; ++i) {
      if (page[i] != 0x1F) continue;
      const uint8_t c = page[i + 1];
      if (c == 0x0A) {
        newlineSeen = true;
      } else if (newlineSeen && ((c == 0x41 && static_cast<int8_t>(page[i + 2]) < 2) || c == 0x02)) {
        size_t entry = i;
        if (i > 4 && page[i - 4] == 0x1F && page[i - 3] == 0x09) entry = i - 4;
        outPosition[0] = static_cast<int32_t>(at / kEbPageSize + 1);
        outPosition[1] = static_cast<int32_t>(entry);
        return true;
      }
    }
  }
  return false;
}

bool EbTranslator::FindEntryStart(const int32_t position[2], int32_t outPosition[2]) {
  const EBIndex* e = book_.FindIndexEntryAt(book_.indexDirectory, EbBytePosition(position));
  if (!e || !book_.keywordMarked) return false;
  int64_t page = position[0];
  int64_t offset = position[1];
  // Pages past the data behind the reader are zeros and hold no code: the
  // walk begins on the last page that has data.
  const int64_t lastPage = (e->Start() + book_.StreamSize() + kEbPageSize - 1) / kEbPageSize;
  if (page > lastPage) {
    page = lastPage;
    offset = kEbPageSize + 1;
  }
  uint8_t buf[kEbPageSize + 2];
  bool found = false;
  int64_t candidate = 0;
  uint8_t next = 0;
  for (; page >= e->startPage; --page, offset = kEbPageSize + 1) {
    book_.ReadStream((page - 1) * kEbPageSize, buf, sizeof buf);
    found = false;
    for (int64_t n = std::min<int64_t>(offset - 2, kEbPageSize - 1); n >= 0; --n) {
      const uint8_t b = buf[n];
      if (b == 0x1F) {
        if ((next == 0x41 && static_cast<int8_t>(buf[n + 2]) < 2) || next == 0x02) {
          candidate = n > 4 && buf[n - 4] == 0x1F && buf[n - 3] == 0x09 ? n - 4 : n;
          found = true;
        } else if (found && next == 0x0A) {
          outPosition[0] = static_cast<int32_t>(page);
          outPosition[1] = static_cast<int32_t>(candidate);
          return true;
        }
      }
      next = b;
    }
  }
  outPosition[0] = e->startPage;
  outPosition[1] = found ? static_cast<int32_t>(candidate) : 0;
  return true;
}

// The escape text of HDH items, for the reader base's side of the book: the
// tagged item text turned into escape codes line by line, the titles of
// "Titlez.dat" as headings, and the neighbouring items. The book's own pages
// do not use it (GetHTML writes HTML directly).
#include <algorithm>
#include <cstring>

#include "common/japanese.h"
#include "readers/base/escape_text.h"
#include "readers/formats/hdh/hdh.h"

namespace {

constexpr size_t kLineBreakBytes = 10;  // ESC_NEWLINE, item position (LE u32), offset (LE u32)
// The end escape that closes the output: a zero byte and its code.
constexpr size_t kEndBytes = 2;
constexpr size_t kUnscannedTail = 20;   // the last bytes of an item's text are never scanned
constexpr size_t kMaxHeadingBytes = 1024;

// The braces build a two-character string, so the leading zero byte is kept; a string made from a
// C literal would end at it.
std::string Escape(EscapeCode code) { return std::string{'\0', static_cast<char>(code)}; }

// Low byte first whatever the host's order: 1000 (0x3E8) becomes E8 03 00 00. Zero bytes are meant
// to be here, so this must not go through AppendTextBytes.
void AppendLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

// Text bytes of the item; a zero byte would start an escape and is left out.
void AppendTextBytes(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    if (c != '\0') out += c;
  }
}

}  // namespace

// Each round turns one tag or one text byte into a step, which is added to out whole or not at
// all. The writer gets the result only at the end, after out has been cut back to its last line
// break. A null or empty output range gives capacity 0, and nothing is scanned.
void CHDH::ScanTags(uint32_t position[2], char* output, char* outputEnd, std::string_view text) {
  const size_t capacity = output && outputEnd > output ? static_cast<size_t>(outputEnd - output) : 0;
  EscapeTextWriter writer(output, capacity);
  std::string out;
  size_t lastLineEnd = 0;
  // Offsets are cursor minus offsetBase, so the negative start value continues from the caller's
  // offset: with position[1] = 50, cursor 30 gives 30 - (-50) = 80.
  int64_t offsetBase = -static_cast<int64_t>(position[1]);
  bool lineBreak = false;
  bool fontOpen = false;
  bool breakAfterAnchor = false;
  // The end escape of the open reference: at most one, a later one replaces it.
  struct Pending {
    bool set = false;
    EscapeCode code = ESC_LINK_OUT;
    uint8_t kind = 0;
    // A view into the item text, not a copy, so it is valid only while that text stays in place.
    std::string_view data;
  };
  Pending pending;
  // Appends the ten bytes of a line break to the step and moves the running position to the offset
  // written there.
  auto lineBreakAt = [&](std::string& step, size_t cursor) {
    const uint32_t offset = static_cast<uint32_t>(static_cast<int64_t>(cursor) - offsetBase);
    step += Escape(ESC_NEWLINE);
    AppendLE32(step, position[0]);
    AppendLE32(step, offset);
    position[1] = offset;
  };

  size_t cur = 0;
  const size_t end = text.size();
  std::string step;
  while (capacity > out.size() + kLineBreakBytes && cur < end) {
    step.clear();
    bool endsLine = false;
    const std::string_view rest = text.substr(cur);
    // Just past the next '>', or the end of the text when the tag is never closed.
    auto afterClose = [&](size_t from) {
      const size_t close = text.find('>', from);
      return close == std::string_view::npos ? end : close + 1;
    };
    size_t next = cur + 1;
    bool cut = false;  // a tag that the end of the text cuts off ends the scan
    if (rest[0] == '<') {
      auto is = [&](std::string_view literal) { return rest.starts_with(literal); };
      // Dropped without output; line breaks come from the body tags, from closed "A" anchors and
      // from the two characters "\n" in the text.
      if (is("<CR>")) {
        next = cur + 4;
      } else if (is("<RUBI>")) {
        step = "(";
        next = cur + 6;
      } else if (is("</RUBI>")) {
        step = ")";
        next = cur + 7;
      } else if (is("<BOLD>")) {
        step = Escape(ESC_BOLD_IN);
        next = cur + 6;
      } else if (is("</BOLD>")) {
        step = Escape(ESC_BOLD_OUT);
        next = cur + 7;
      } else if (is("<SPECIAL FNAME=\"")) {
        const size_t faceStart = cur + 16;
        const size_t quote = text.find('"', faceStart);
        const size_t faceEnd = quote == std::string_view::npos ? end : quote;
        std::string face;
        AppendTextBytes(face, text.substr(faceStart, faceEnd - faceStart));
        // Shortened before the length byte is written, so that the length and the name agree.
        face.resize(std::min(face.size(), kMaxFontFaceName));
        step = Escape(ESC_FONT_IN);
        step += 'j';
        step += static_cast<char>(face.size());
        step += face;
        fontOpen = true;
        // Skips the quote and the '>' after it, held to the end of the text.
        next = quote == std::string_view::npos ? end : std::min(quote + 2, end);
      } else if (is("</SPECIAL>")) {
        // A closing tag with no font open writes nothing, which keeps the font escapes paired.
        if (fontOpen) step = Escape(ESC_FONT_OUT);
        fontOpen = false;
        next = cur + 10;
      } else if (is("<SBREAK") || is("<Z") || is("</Z")) {
        next = afterClose(cur);
      } else if (is("<TOC>")) {
        // The contents go as well as the tags; without a "</TOC>" the rest of the text is skipped.
        const size_t tocEnd = text.find("</TOC>", cur + 1);
        next = tocEnd == std::string_view::npos ? end : tocEnd + 6;
      } else if (is("<TITLE>")) {
        step = Escape(ESC_KEYWORD_IN);
        next = cur + 7;
      } else if (is("</TITLE>")) {
        step = Escape(ESC_KEYWORD_OUT);
        next = cur + 8;
      } else if (is("<ITALIC>")) {
        step = Escape(ESC_ITALIC_IN);
        next = cur + 8;
      } else if (is("</ITALIC>")) {
        step = Escape(ESC_ITALIC_OUT);
        next = cur + 9;
      } else if (is("<YOMI")) {
        step = " ";
        next = afterClose(cur);
      } else if (is("</YOMI")) {
        next = afterClose(cur);
      } else if (is("<EUTITLE>")) {
        step = " ";
        next = cur + 9;
      } else if (is("</EUTITLE>")) {
        next = cur + 10;
      } else if (is("<BODY>")) {
        // Placed at the tag itself, unlike the breaks requested through lineBreak, which take the
        // position after the tag.
        lineBreakAt(step, cur);
        endsLine = true;
        next = cur + 6;
      } else if (is("</BODY>")) {
        next = cur + 7;
        // What follows belongs to the next item, one item number being 1000 positions. The base
        // moves to the text after the tag, so the break written below for item 5000 carries
        // position 6000 and offset 0.
        position[0] += 1000;
        position[1] = 0;
        offsetBase = static_cast<int64_t>(next);
        lineBreak = true;
      } else if (is("<A REFID=\"") && rest.size() > 10 && rest[10] >= '0' && rest[10] <= '9') {
        // Ten bytes of tag start, eight of reference and two for the closing quote and '>' make
        // 20; the picture form below has nine of reference, hence 21.
        if (rest.size() < 20) {
          cut = true;
        } else {
          step = Escape(ESC_LINK_IN);
          pending = Pending{true, ESC_LINK_OUT, 0x02, rest.substr(10, 8)};
          next = cur + 20;
        }
      } else if (is("<A REFID=\"A")) {
        // The anchor has no output of its own; it only asks for a line break once its "</A>" is
        // met.
        breakAfterAnchor = true;
        next = afterClose(cur);
      } else if (is("<A REFID=\"J") || is("<A REFID=\"E")) {
        if (rest.size() < 21) {
          cut = true;
        } else {
          step = Escape(ESC_MEDIA_IN);
          pending = Pending{true, ESC_MEDIA_OUT, 0x2D, rest.substr(10, 9)};
          next = cur + 21;
        }
      } else if (is("<META")) {
        if (rest.size() < 16) {
          cut = true;
        } else {
          // Complete in itself, with a fixed caption between the escapes, since no "</A>" closes a
          // META tag. The 0x09 is the length of the nine name bytes after it.
          step = Escape(ESC_MEDIA_IN);
          step += "\x90\x7D";  // 図
          step += Escape(ESC_MEDIA_OUT);
          step += '\x2D';
          step += '\x09';
          step += rest.substr(7, 9);
          next = afterClose(cur + 7);
        }
      } else if (is("</A>")) {
        // The reference follows the link text as kind, length and data. Clearing the flag makes a
        // further "</A>" write no second end.
        if (pending.set) {
          step = Escape(pending.code);
          step += static_cast<char>(pending.kind);
          step += static_cast<char>(pending.data.size());
          step += pending.data;
          pending.set = false;
        }
        if (breakAfterAnchor) {
          breakAfterAnchor = false;
          lineBreak = true;
        }
        next = cur + 4;
      } else if (is("<SUP>") || is("<SUB>")) {
        next = cur + 5;
      } else if (is("</SUP>") || is("</SUB>")) {
        next = cur + 6;
      } else if (is("<BIRTH>")) {
        step = " ";
        next = cur + 7;
      } else if (is("</BIRTH>")) {
        next = cur + 8;
      } else {
        next = afterClose(cur);
        // An unknown tag is kept as visible text, brackets included.
        AppendTextBytes(step, text.substr(cur, next - cur));
      }
    } else if (rest.starts_with("\\n")) {
      lineBreak = true;
      next = cur + 2;
    } else {
      AppendTextBytes(step, rest.substr(0, 1));
    }
    if (cut) break;
    next = std::min(next, end);
    if (lineBreak) {
      lineBreak = false;
      // Joined to the same step, so a tag and the break it causes are kept or dropped together.
      lineBreakAt(step, next);
      endsLine = true;
    }
    // Room for the end escape stays reserved: with capacity 100 and 80 bytes in out, a step of 18
    // fits and one of 19 ends the scan.
    if (out.size() + step.size() + kEndBytes > capacity) break;
    out += step;
    // Text after the last recorded break is dropped, so a text without breaks yields no content.
    if (endsLine) lastLineEnd = out.size();
    cur = next;
  }
  // Only whole lines are kept.
  out.resize(lastLineEnd);
  writer.Raw(out);
  writer.Finish();
}

// Returns 2 once the text has been scanned, and 0 with an empty result when the item cannot be had
// or is too short.
int CHDH::TranslateText(const int32_t start[2], const int32_t*, void*, char* buffer, int capacity) {
  const size_t size = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  EscapeTextWriter empty(buffer, size);
  // start[0] is the number of a title record; its slot gives the item.
  const uint32_t titleNumber = static_cast<uint32_t>(start[0]);
  // Block and link ids are refused here, as are negative numbers, which become large when
  // unsigned.
  const uint32_t itemPosition = titleNumber < kHdhLinkIdBase ? ItemIdToPosition(titleNumber) : kHdhNoPosition;
  if (itemPosition == kHdhNoPosition || !store.LoadBlock(itemPosition / 1000)) {
    empty.Finish();
    return 0;
  }
  // The text is clipped to the buffer size before the tail is removed: a 1000-byte buffer scans at
  // most 980 bytes, however long the item is.
  std::string_view text = store.LoadedText().substr(0, size);
  if (text.size() <= kUnscannedTail) {
    empty.Finish();
    return 0;
  }
  text.remove_suffix(kUnscannedTail);
  uint32_t running[2] = {itemPosition, 0};
  ScanTags(running, buffer, buffer + size, text);
  return 2;
}

void CHDH::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  EscapeTextWriter writer(buffer, capacity);
  // Only the start of an item has a heading; any other offset gives an empty one.
  if (position[1] == 0) {
    const uint64_t t = static_cast<uint32_t>(position[0]) / 1000;
    uint8_t offset[4];
    // Offsets follow the four-byte count: position 3000 is item 3, whose offset stands at byte 16.
    // It counts from titleTextBase_, the end of the offset table.
    if (titlezFile_.ReadExactAt(4 + 4 * t, offset, sizeof offset)) {
      char title[kMaxHeadingBytes];
      const size_t got = titlezFile_.ReadAt(titleTextBase_ + LoadBE<uint32_t>(offset), title, sizeof title);
      std::string_view text(title, got);
      text = text.substr(0, text.find('\0'));
      // Whole characters only, as far as the buffer takes them.
      for (size_t i = 0; i < text.size();) {
        // A lead byte that ends the title has no partner and goes out alone.
        const size_t n =
            IsHdhLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (!writer.Text(text.substr(i, n))) break;
        i += n;
      }
    }
  }
  writer.Finish();
}

// Steps to the item before the given one, not to the start of the same one: 5000 gives 4000. Item
// 0 has none before it, and outPosition is left unchanged.
bool CHDH::FindEntryStart(const int32_t position[2], int32_t outPosition[2]) {
  const uint32_t q = static_cast<uint32_t>(position[0]) / 1000;
  if (q == 0) return false;
  outPosition[0] = static_cast<int32_t>((q - 1) * 1000);
  outPosition[1] = 0;
  return true;
}

bool CHDH::FindNextEntry(const int32_t position[2], int32_t outPosition[2]) {
  // Added in 64 bits, so the comparison with the item count cannot be upset by wrapping.
  const uint64_t n = static_cast<uint32_t>(position[0]) / 1000 + uint64_t{1};
  if (n > static_cast<uint64_t>(store.itemCount())) return false;
  outPosition[0] = static_cast<int32_t>(static_cast<uint32_t>(n * 1000));
  outPosition[1] = 0;
  return true;
}

void CHDH::NormalizeKanaKey(CSearchResult& result) {
  result.kanaKey = result.key;
  // Converts in place, hence the copy: result.key keeps its katakana.
  KatakanaToHiragana(result.kanaKey);
}

#include "readers/formats/edic/edic_records.h"

#include <cstdio>

#include "common/html_escape.h"
#include "common/japanese.h"

bool ParseEdicItemBlock(ByteView block, uint32_t blockOffset, E_DIC_INF_ITEM& item) {
  // Block words 0, 4 and 5: the descriptor's offset, the link records'
  // offset and their byte length, all absolute; the others are not read.
  const auto descriptorAt = block.U32LE(0);
  const auto linksAt = block.U32LE(16);
  const auto linkBytes = block.U32LE(20);
  if (!descriptorAt || !linksAt || !linkBytes) return false;
  if (*descriptorAt < blockOffset) return false;
  // The descriptor: data offset (0-3), data length (8-11), two words kept
  // as they are (16-19, 28-31); 32 bytes inside the block.
  const auto descriptor = block.Sub(*descriptorAt - blockOffset, 32);
  if (!descriptor) return false;
  // Link records of 20 bytes: offset (0-3), length (4-7), target (12-15); a
  // remainder of the byte length is no record.
  const uint32_t count = *linkBytes / 20;
  ByteView records;
  if (count > 0) {
    if (*linksAt < blockOffset) return false;
    const auto r = block.Sub(*linksAt - blockOffset, uint64_t{count} * 20);
    if (!r) return false;
    records = *r;
  }
  item.dataOffset = *descriptor->U32LE(0);
  item.dataLength = *descriptor->U32LE(8);
  item.auxWord1 = *descriptor->U32LE(16);
  item.auxWord2 = *descriptor->U32LE(28);
  item.links.reserve(item.links.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = uint64_t{i} * 20;
    item.links.push_back({*records.U32LE(at), *records.U32LE(at + 4), *records.U32LE(at + 12)});
  }
  return true;
}

namespace {

// A byte of the no-break rules: a word byte is printable ASCII other than
// space, a Latin byte printable ASCII with space.
bool IsWordByte(uint8_t c) { return c >= 0x21 && c <= 0x7E; }
bool IsLatinByte(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

std::string_view Chars(ByteView text, size_t p, size_t n) {
  return std::string_view(reinterpret_cast<const char*>(text.data()) + p, n);
}

void AppendEscapedByte(uint8_t c, std::string& out) {
  if (const char* entity = HtmlEntityOf(static_cast<char>(c))) {
    out += entity;
  } else {
    out += static_cast<char>(c);
  }
}

class HtmlRendering {
 public:
  HtmlRendering(uint32_t linkKind, uint32_t dictionaryId, std::string& out)
      : linkKind_(linkKind), dictionaryId_(dictionaryId), out_(out) {}

  void Begin(ByteView text, size_t) {
    text_ = text;
    out_ += "<b>";
  }
  void LineBreak(size_t) {
    if (headwordOpen_) out_ += "</b>";
    headwordOpen_ = false;
    out_ += "<br />";
  }
  void Link(size_t p, size_t length, const E_DIC_LINK& link) {
    char name[40];
    std::snprintf(name, sizeof name, "<a href=\"VRL_%08X_%08X\">", dictionaryId_,
                  EdicItemId(linkKind_, link.target));
    out_ += name;
    for (size_t i = 0; i < length; ++i) AppendEscapedByte(text_.data()[p + i], out_);
    out_ += "</a>";
  }
  // The second byte of a pair is not tested, so it is escaped like any byte:
  // no record byte can become markup.
  void Pair(size_t p) {
    AppendEscapedByte(text_.data()[p], out_);
    AppendEscapedByte(text_.data()[p + 1], out_);
  }
  void Byte(size_t p) { AppendEscapedByte(text_.data()[p], out_); }

 private:
  uint32_t linkKind_;
  uint32_t dictionaryId_;
  std::string& out_;
  ByteView text_;
  bool headwordOpen_ = true;
};

class EscapeRendering {
 public:
  EscapeRendering(uint32_t linkKind, EscapeTextWriter& w) : linkKind_(linkKind), w_(w) {}

  void Begin(ByteView text, size_t p) {
    text_ = text;
    w_.Escape(ESC_KEYWORD_IN);
    if (At(p, IsWordByte)) Open();
  }
  void LineBreak(size_t) {
    Close();
    // The first and the second line are keywords; the lines after are not.
    if (keywordCount_ != 0) {
      w_.Escape(ESC_KEYWORD_OUT);
      keywordCount_ = keywordCount_ == 2 ? 0 : keywordCount_ + 1;
    }
    w_.Newline();
    if (keywordCount_ != 0) w_.Escape(ESC_KEYWORD_IN);
  }
  // A link leaves the run as it is: it may stand inside one.
  void Link(size_t p, size_t length, const E_DIC_LINK& link) {
    w_.Escape(ESC_LINK_IN);
    w_.Text(Chars(text_, p, length));
    uint8_t data[kEdicLinkOutLength];
    StoreU32LE(data, linkKind_);
    StoreU32LE(data + 4, link.target);
    w_.Reference(ESC_LINK_OUT, kEdicLinkOutKind,
                 std::string_view(reinterpret_cast<const char*>(data), sizeof data));
  }
  // A double-byte character after a Latin byte closes the run; a word byte
  // after it opens one.
  void Pair(size_t p) {
    if (run_ && p > 0 && IsLatinByte(text_.data()[p - 1])) Close();
    w_.Text(Chars(text_, p, 2));
    if (At(p + 2, IsWordByte)) Open();
  }
  // Each space stands outside the runs: it closes one, and a word byte after
  // it opens the next.
  void Byte(size_t p) {
    const uint8_t c = text_.data()[p];
    if (c != ' ') {
      w_.Text(Chars(text_, p, 1));
      return;
    }
    Close();
    w_.Text(" ");
    if (At(p + 1, IsWordByte)) Open();
  }

 private:
  bool At(size_t p, bool (*test)(uint8_t)) const { return p < text_.size() && test(text_.data()[p]); }
  void Open() {
    w_.Escape(ESC_NOBREAK_IN);
    run_ = true;
  }
  void Close() {
    if (run_) w_.Escape(ESC_NOBREAK_OUT);
    run_ = false;
  }

  uint32_t linkKind_;
  EscapeTextWriter& w_;
  ByteView text_;
  bool run_ = false;
  int keywordCount_ = 1;
};

// Characters are copied as they are, so each run of them between line
// breaks and links goes out in one piece (the full-text search renders
// entries by the hundred thousand).
class PlainRendering {
 public:
  explicit PlainRendering(std::string& out) : out_(out) {}
  void Begin(ByteView text, size_t p) {
    text_ = text;
    run_ = end_ = p;
  }
  void LineBreak(size_t p) {
    Flush();
    out_ += '\n';
    run_ = end_ = p + 1;
  }
  void Link(size_t p, size_t length, const E_DIC_LINK&) {
    Flush();
    out_ += '\n';
    out_ += Chars(text_, p, length);
    out_ += '\n';
    run_ = end_ = p + length;
  }
  void Pair(size_t p) { end_ = p + 2; }
  void Byte(size_t p) { end_ = p + 1; }
  // The last run; called once after the walk.
  void Flush() {
    out_ += Chars(text_, run_, end_ - run_);
    run_ = end_;
  }

 private:
  std::string& out_;
  ByteView text_;
  size_t run_ = 0, end_ = 0;  // the characters [run_, end_) not yet written
};

}  // namespace

void EdicRecordToHtml(ByteView record, std::span<const E_DIC_LINK> links, uint32_t linkKind,
                      uint32_t dictionaryId, std::string& out) {
  HtmlRendering r(linkKind, dictionaryId, out);
  WalkEdicRecord(record, links, r);
}

void EdicRecordToEscapeText(ByteView record, std::span<const E_DIC_LINK> links, uint32_t linkKind,
                            EscapeTextWriter& writer) {
  EscapeRendering r(linkKind, writer);
  WalkEdicRecord(record, links, r);
}

void EdicRecordToPlain(ByteView record, std::span<const E_DIC_LINK> links, std::string& out) {
  PlainRendering r(out);
  WalkEdicRecord(record, links, r);
  r.Flush();
}

// ---- index words ----

namespace {

constexpr std::string_view kSolidus = "\x81\x5E";      // ／
constexpr uint16_t kLeftBracket = 0x816D;               // ［
constexpr uint16_t kRightBracket = 0x816E;              // ］
constexpr size_t kListTextCompareLength = 50;

// The first and second line of entry data; zero bytes and LF are ordinary.
void SplitFirstLines(std::string_view entry, std::string_view& first, std::string_view& second) {
  const size_t cr = entry.find('\r');
  if (cr == std::string_view::npos) {
    first = entry;
    second = {};
    return;
  }
  first = entry.substr(0, cr);
  const std::string_view rest = entry.substr(cr + 1);
  second = rest.substr(0, rest.find('\r'));
}

// The second line's parts: its text up to "［" is the first part, the byte
// after "［" and everything up to "］" the second; the scan tests every byte
// position, not only character starts, and stops at a zero byte.
void SplitBracketLine(std::string_view line, std::string& first, std::string& second) {
  std::string* target = &first;
  size_t i = 0;
  while (i < line.size() && line[i] != '\0') {
    // The byte after the line's last one is not the line's: no bracket.
    const uint16_t pair = i + 1 < line.size()
                              ? static_cast<uint16_t>(static_cast<uint8_t>(line[i]) << 8 |
                                                      static_cast<uint8_t>(line[i + 1]))
                              : 0;
    if (pair == kLeftBracket) {
      target = &second;
      i += 2;
      if (i >= line.size()) break;
      *target += line[i];  // taken untested
      ++i;
    } else if (pair == kRightBracket) {
      break;
    } else {
      *target += line[i];
      ++i;
    }
  }
}

}  // namespace

std::string EdicListText(std::string_view field) {
  const size_t solidus = field.find(kSolidus);
  size_t cut = solidus != std::string_view::npos ? solidus + 2 : field.size() > 4 ? 4 : 1;
  std::string_view text = field.substr(std::min(cut, field.size()));
  return std::string(text.substr(0, text.find('\0')));
}

void EdicIndexWords(std::string_view listText, std::string_view entry,
                    std::vector<std::string>& words) {
  std::string_view first, second;
  SplitFirstLines(entry, first, second);

  bool useSecond = false;
  if (listText.find("<ST") == std::string_view::npos &&
      listText.find("<SUB>") == std::string_view::npos) {
    std::string_view compare = listText;
    if (compare.size() > kListTextCompareLength) {
      compare = compare.substr(0, kListTextCompareLength);
      // Never half a character at the end.
      if (IsSjisLeadByte(static_cast<uint8_t>(compare[kListTextCompareLength - 1]))) {
        compare = compare.substr(0, kListTextCompareLength - 1);
      }
    }
    useSecond = !first.starts_with(compare) && second.starts_with(compare);
  }

  std::string a, b;
  if (!useSecond) {
    const size_t slashes = first.find("//");
    if (slashes == std::string_view::npos) {
      a = first;
    } else {
      a = first.substr(0, slashes);
      b = first.substr(slashes + 2);
    }
  } else {
    SplitBracketLine(second, a, b);
  }
  if (!a.empty()) words.push_back(a);
  if (!b.empty() && b != a) words.push_back(b);
}

// The E-DIC files' records, the item id, and the walk over an entry's text
// that the three renderings (HTML, escape text, plain text) share.
//
// An installation has two volumes of three files each; the position of a
// file in kEdicFileTable is its kind, 3 x (volume - 1) + (0 list, 1
// information, 2 data). All numbers in the files are unsigned 32-bit
// little-endian words, every offset a byte offset from the start of its file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "common/japanese.h"
#include "readers/base/escape_text.h"

inline constexpr std::array<const char*, 6> kEdicFileTable = {
    "LST/ALL1.LST", "HON/ALL1.INF", "HON/ALL1.DAT",
    "LST/ALL2.LST", "HON/ALL2.INF", "HON/ALL2.DAT",
};
enum EdicFileKind : uint32_t {
  kEdicList1 = 0, kEdicInfo1 = 1, kEdicData1 = 2,
  kEdicList2 = 3, kEdicInfo2 = 4, kEdicData2 = 5,
};

// An item id: the file kind in the top 4 bits, a number in the low 28. List
// record ids (kinds 0 and 3) number list records from 0 and are what the
// index words carry; entry ids (kinds 2 and 5) number the entries of a data
// file from 1 and are what divmap.dat and the links carry.
inline constexpr uint32_t kEdicNumberMask = 0x0FFFFFFF;
inline constexpr uint32_t EdicItemId(uint32_t kind, uint32_t number) {
  return (kind << 28) + number;
}

// The size of the list file's header; record r starts at 32 + r x recordSize.
inline constexpr uint64_t kEdicListHeaderSize = 32;

// One link of an entry, from the information file's link records.
struct E_DIC_LINK {
  uint32_t offset = 0;  // where the anchor text starts, from the entry's first byte
  uint32_t length = 0;  // bytes of anchor text
  uint32_t target = 0;  // entry number of the target in the same volume
};

// One information item: where its entry's bytes lie in the data file of the
// same volume, and the entry's links in file order.
struct E_DIC_INF_ITEM {
  uint32_t dataOffset = 0;  // descriptor bytes 0-3
  uint32_t dataLength = 0;  // descriptor bytes 8-11
  uint32_t auxWord1 = 0;    // descriptor bytes 16-19, not interpreted
  uint32_t auxWord2 = 0;    // descriptor bytes 28-31, not interpreted
  std::vector<E_DIC_LINK> links;
};

// Reads an item's block: `block` holds the bytes that the directory gave
// (blockOffset, its length) and the block's words are absolute file offsets,
// so a value x lies at block byte x - blockOffset. Fills item (links
// appended) and answers true only when the descriptor and the link records
// lie inside the block; item is left as it was otherwise.
bool ParseEdicItemBlock(ByteView block, uint32_t blockOffset, E_DIC_INF_ITEM& item);

// ---- The record walk ----
//
// An entry's record, de-scrambled, is Shift-JIS text with no markup: lines
// are separated by CR; a CR that is the very first byte is skipped; a lead
// byte and the byte after it (not tested) are one character; links come
// from the information item, taken strictly in order and only where the walk
// stands exactly on the next one's offset (a CR comes first). The record's
// text ends at its first zero byte, and a link's anchor text at that end.
// The visitor gets:
//   Begin(text, p)          the text (cut at its zero byte) and the first position
//   LineBreak(p)            a CR
//   Link(p, length, link)   the next link; its anchor text is text[p, p + length)
//   Pair(p)                 text[p] and text[p + 1]
//   Byte(p)                 any other byte, a lead byte at the very end among them
template <class Visitor>
void WalkEdicRecord(ByteView record, std::span<const E_DIC_LINK> links, Visitor& visitor) {
  const uint8_t* b = record.data();
  size_t n = record.size();
  if (n > 0) {
    if (const void* zero = std::memchr(b, 0, n)) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - b);
  }
  const ByteView text(b, n);
  size_t p = (n > 0 && b[0] == '\r') ? 1 : 0;
  visitor.Begin(text, p);
  size_t next = 0;
  while (p < n) {
    if (b[p] == '\r') {
      visitor.LineBreak(p);
      ++p;
    } else if (next < links.size() && links[next].offset == p) {
      const size_t length = std::min<uint64_t>(links[next].length, n - p);
      visitor.Link(p, length, links[next]);
      p += length;
      ++next;
    } else if (p + 1 < n && IsSjisLeadByte(b[p])) {
      visitor.Pair(p);
      p += 2;
    } else {
      visitor.Byte(p);
      ++p;
    }
  }
}

// The three renderings of a record. `linkKind` is the kind of the link
// targets (the data file of the entry's volume, 2 or 5).

// The page text in Shift-JIS: "<b>" first, "</b>" at the first CR, "<br />"
// at every CR, each link an anchor to "VRL_<dictionary id>_<target id>";
// the record's own text escaped for HTML (&, <, > and ").
void EdicRecordToHtml(ByteView record, std::span<const E_DIC_LINK> links, uint32_t linkKind,
                      uint32_t dictionaryId, std::string& out);

// The escape text: the first two lines as keywords, ASCII runs between
// no-break marks, ESC_NEWLINE at each CR, links as ESC_LINK_IN, anchor text
// and ESC_LINK_OUT (kind 7, 8 data bytes: target kind and entry number, each
// 32-bit little-endian). Written through `writer`, which keeps to its
// capacity; the caller ends the text.
void EdicRecordToEscapeText(ByteView record, std::span<const E_DIC_LINK> links, uint32_t linkKind,
                            EscapeTextWriter& writer);

// The plain text in Shift-JIS: "\n" at each CR and around each anchor text.
void EdicRecordToPlain(ByteView record, std::span<const E_DIC_LINK> links, std::string& out);

// The kind byte and data length of the E-DIC link end.
inline constexpr uint8_t kEdicLinkOutKind = 7;
inline constexpr uint8_t kEdicLinkOutLength = 8;

// ---- Index words ----

// The list text of a headword field (de-scrambled): the front cut up to and
// including the first "／" (0x81 0x5E) anywhere in the field, else its first
// 4 bytes (1 byte for a field of 4 bytes or fewer), then ended at its first
// zero byte.
std::string EdicListText(std::string_view headwordField);

// The index words (Shift-JIS) of one list record, appended to words: from
// the entry data's first line split at "//", or from its second line split
// at "［" ... "］" when that line (and not the first) begins with the list
// text; at most two words, the second only when it differs from the first.
void EdicIndexWords(std::string_view listText, std::string_view entry,
                    std::vector<std::string>& words);

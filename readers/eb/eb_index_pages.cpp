// The index pages of an EB book: a tree of 2048-byte pages, intermediate
// pages that lead down to the leaf layer, and leaf pages that hold the
// index words with their positions. The walkers descend by key or along
// the first entries and then step from entry to entry across leaf pages.
//
// Page: byte 0 type, byte 1 entry width L, bytes 2-3 entry count (u16 BE),
// the entries from byte 4. Types 0x00, 0x20, 0x40, 0x60 are intermediate
// pages (entries: an L-byte key, then the child page as u32 BE); a type
// with bit 0x80 set is a leaf page. Counts and lengths are taken only as
// far as the page holds them, and every descent has a depth and a page
// budget, so a damaged or cyclic index always ends.
#include "readers/eb/eb_index_search.h"

#include <algorithm>

#include "readers/eb/ebxa.h"

namespace {

// Index trees of real books are a few levels deep; a descent that goes on
// longer is following a cycle.
constexpr int kMaxIndexDepth = 32;
// Pages one descent by key may read, siblings included.
constexpr int kMaxDescentPages = 4096;

bool IsIntermediatePage(uint8_t type) { return type == 0x00 || type == 0x20 || type == 0x40 || type == 0x60; }

bool IsWalkedLeafPage(uint8_t type) {
  return type == 0x80 || type == 0x90 || type == 0xA0 || type == 0xB0 || type == 0xC0 || type == 0xD0;
}

uint32_t PositionAt(ByteView bytes, size_t at) {
  return EbBytePosition(bytes.U32BE(at).value_or(0), bytes.U16BE(at + 4).value_or(0));
}

// The entry layouts of the leaf pages, by index.
enum class LeafLayout {
  kNone,     // the index has no leaf layout this engine reads
  kPlain,    // fixed-width word areas, or length-prefixed words
  kGroup,    // kana and end-word indexes: heads (u16 count), entries with a kind byte
  kKeyword,  // keyword and cross-search indexes: heads with a first heading, 7-byte members
  kMulti,    // multi-search word indexes: heads (u32 count), 13-byte members
};

// Leaf pages without the group bit (0x10) hold plain entries in the indexes
// that may hold groups.
bool IsPlainLeafType(uint8_t type) { return type == 0x80 || type == 0xA0 || type == 0xC0; }

LeafLayout LayoutOf(int id, uint8_t type) {
  switch (id) {
    case 0x70:
    case 0x90:
      return IsPlainLeafType(type) ? LeafLayout::kPlain : LeafLayout::kGroup;
    case 0x71:
    case 0x72:
    case 0x91:
    case 0x92:
    case 0xA0:
      return LeafLayout::kPlain;
    case 0x80:
    case 0x81:
      // Books written by FreePWING keep their keyword words in plain pages.
      return IsPlainLeafType(type) ? LeafLayout::kPlain : LeafLayout::kKeyword;
    case 0xA1:
      return LeafLayout::kMulti;
    default:
      return LeafLayout::kNone;
  }
}

// Parses the entry at `at`; gives its size, 0 when it runs past the page.
size_t ParseLeafEntry(ByteView page, size_t at, LeafLayout layout, uint8_t width, EBLeafEntry& e) {
  auto take = [&](size_t offset, size_t length, ByteView& out) {
    const auto v = page.Sub(at + offset, length);
    if (v) out = *v;
    return v.has_value();
  };
  // kind, n, the word, the 12-byte position block.
  auto wordAndBlock = [&](size_t from) -> size_t {
    const auto n = page.U8(at + from);
    if (!n || !take(from + 1, *n, e.word) || !take(from + 1 + *n, 12, e.positions)) return 0;
    return from + 1 + *n + 12;
  };
  if (layout == LeafLayout::kPlain) {
    e.kind = 0x00;
    if (width == 0) return wordAndBlock(0);
    ByteView area;
    if (!take(0, width, area) || !take(width, 12, e.positions)) return 0;
    // The word fills its area unless the area ends in a zero byte; then it
    // ends at the first one.
    size_t length = width;
    if (area.data()[width - 1] == 0) length = static_cast<size_t>(std::find(area.begin(), area.end(), 0) - area.begin());
    e.word = ByteView(area.data(), length);
    return size_t{width} + 12;
  }
  const auto kind = page.U8(at);
  if (!kind) return 0;
  e.kind = *kind;
  if (e.kind == 0x80) {
    const auto n = page.U8(at + 1);
    if (!n) return 0;
    if (layout == LeafLayout::kGroup) {
      const auto count = page.U16BE(at + 2);
      if (!count || !take(4, *n, e.word)) return 0;
      e.groupCount = *count;
      return size_t{*n} + 4;
    }
    const auto count = page.U32BE(at + 2);
    if (!count || !take(6, *n, e.word)) return 0;
    e.groupCount = *count;
    if (layout == LeafLayout::kMulti) return size_t{*n} + 6;
    if (!take(6 + *n, 6, e.groupPosition)) return 0;
    return size_t{*n} + 12;
  }
  if (e.kind == 0xC0 && layout == LeafLayout::kKeyword) return take(1, 6, e.positions) ? 7 : 0;
  if (e.kind == 0xC0 && layout == LeafLayout::kMulti) return take(1, 12, e.positions) ? 13 : 0;
  return wordAndBlock(1);
}

// The child page of intermediate entry i; 0 when the page does not hold it.
uint32_t ChildPage(const EbPageBuffer& page, uint32_t i) {
  const ByteView v(page.data(), page.size());
  const size_t width = page[1];
  return v.U32BE(4 + i * (width + 4) + width).value_or(0);
}

// The number of intermediate entries the page holds whole.
uint32_t IntermediateCount(const EbPageBuffer& page) {
  const uint32_t count = static_cast<uint32_t>(page[2] << 8 | page[3]);
  const uint32_t fits = static_cast<uint32_t>((kEbPageSize - 4) / (size_t{page[1]} + 4));
  return std::min(count, fits);
}

}  // namespace

uint32_t EBLeafEntry::TextPosition() const { return positions.size() >= 6 ? PositionAt(positions, 0) : 0; }

uint32_t EBLeafEntry::HeadingPosition() const { return positions.size() >= 12 ? PositionAt(positions, 6) : 0; }

int EbIndexSearch::CompareIndexKey(ByteView key, ByteView word) {
  size_t wordLength = word.size();
  // A single-byte book pads its words with one space.
  if (!book_.IsShiftJisText() && wordLength > 0 && word.data()[wordLength - 1] == 0x20) --wordLength;
  const size_t n = std::min(key.size(), wordLength);
  for (size_t i = 0; i < n; ++i) {
    if (word.data()[i] != key.data()[i]) return word.data()[i] < key.data()[i] ? 0 : 4;
  }
  if (key.size() < wordLength) return 3;
  if (key.size() > wordLength) return 1;
  return 2;
}

bool EbIndexSearch::ParseLeafPage(const EbPageBuffer& page) {
  leafRecords.clear();
  leafCursor = 0;
  if (!currentIndex) return false;
  const LeafLayout layout = LayoutOf(currentIndex->id, page[0]);
  if (layout == LeafLayout::kNone) return false;
  const ByteView v(page.data(), page.size());
  const uint8_t width = page[1];
  const uint32_t count = static_cast<uint32_t>(page[2] << 8 | page[3]);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    EBLeafEntry e;
    const size_t used = ParseLeafEntry(v, at, layout, width, e);
    if (used == 0) break;  // an entry that runs past the page ends it
    leafRecords.push_back(e);
    at += used;
  }
  return true;
}

bool EbIndexSearch::ReadIndexPage(int64_t position, EbPageBuffer& page) {
  if (position < 0 || position >= book_.StreamSize()) return false;
  book_.ReadStream(position, page.data(), page.size());
  return true;
}

namespace {

int64_t PagePosition(uint32_t page) { return (int64_t{page} - 1) * kEbPageSize; }

}  // namespace

bool EbIndexSearch::DescendIndex(int64_t position, EbPageBuffer& page) {
  for (int depth = 0; depth < kMaxIndexDepth; ++depth) {
    if (!ReadIndexPage(position, page)) return false;
    const uint8_t type = page[0];
    if (IsIntermediatePage(type)) {
      if (IntermediateCount(page) == 0) return false;
      const uint32_t child = ChildPage(page, 0);
      if (child == 0) return false;
      position = PagePosition(child);
      continue;
    }
    if (type != 0xC0 && type != 0xD0) return false;
    leafPagePosition = position;
    return ParseLeafPage(page);
  }
  return false;
}

bool EbIndexSearch::DescendIndexByKey(ByteView key, int64_t position, EbPageBuffer& page) {
  int depth = 0;
  for (int read = 0; read < kMaxDescentPages; ++read) {
    if (!ReadIndexPage(position, page)) return false;
    const uint8_t type = page[0];
    if (type & 0x80) {
      leafPagePosition = position;
      return ParseLeafPage(page);
    }
    if (!IsIntermediatePage(type)) return false;
    const uint32_t count = IntermediateCount(page);
    const size_t width = page[1];
    bool down = false;
    for (uint32_t i = 0; i < count && !down; ++i) {
      const uint8_t* entry = page.data() + 4 + i * (width + 4);
      size_t length = width;
      while (length > 0 && (entry[length - 1] == 0x00 || entry[length - 1] == 0x20)) --length;
      const int relation = CompareIndexKey(key, ByteView(entry, length));
      // The entry's key is not below the key, or the page says its last
      // entry takes every key beyond the others.
      if (relation != 0 || (i + 1 == count && type == 0x20)) {
        const uint32_t child = ChildPage(page, i);
        if (child == 0 || ++depth > kMaxIndexDepth) return false;
        position = PagePosition(child);
        down = true;
      }
    }
    // No entry led down: the same level goes on in the next page.
    if (!down) position += kEbPageSize;
  }
  return false;
}

const EBLeafEntry* EbIndexSearch::NextLeafEntry(EbPageBuffer& page) {
  while (leafCursor >= leafRecords.size()) {
    // The walk reads on from the page after the current leaf page; the
    // stream's end or a page that is not a leaf page ends it. A leaf page
    // without entries hands out nothing and the walk reads on.
    if (leafPagePosition < 0) return nullptr;
    const int64_t next = leafPagePosition + kEbPageSize;
    // Nor does it read past the index's own area, where the next area may
    // begin with leaf pages of another index (an area of no pages, as a
    // multi-search record may give, sets no such end).
    const bool pastArea = currentIndex && currentIndex->pageCount > 0 && next >= currentIndex->End();
    if (pastArea || !ReadIndexPage(next, page)) {
      leafPagePosition = -1;
      return nullptr;
    }
    leafPagePosition = next;
    if (!IsWalkedLeafPage(page[0]) || !ParseLeafPage(page)) {
      leafPagePosition = -1;
      leafRecords.clear();
      leafCursor = 0;
      return nullptr;
    }
  }
  return &leafRecords[leafCursor++];
}

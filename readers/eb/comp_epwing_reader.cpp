#include "readers/eb/comp_epwing_reader.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <set>
#include <utility>

#include "common/byte_view.h"
#include "readers/eb/eb_types.h"

namespace {

// The page and record buffers of a read; a record longer than this is
// refused (its page reads as zeros).
constexpr size_t kRecordBuffer = 4096;
constexpr size_t kPageBuffer = 4096;
// Node indexes are 16-bit.
constexpr int kMaxNodes = 0x7FFF;

}  // namespace

CCompEPWINGReader::~CCompEPWINGReader() { file_.Close(); }

void CCompEPWINGReader::Open(const char* path) {
  // A reader that has its file open refuses another.
  if (file_.IsOpen() || !path || !file_.Open(path)) {
    ready_ = false;
    return;
  }
  LoadTables();
}

void CCompEPWINGReader::Close() {
  file_.Close();
  for (DecodedPage& slot : decoded_) slot.page = -1;
  info_.nodes.clear();
  info_.nodes.shrink_to_fit();
}

int64_t CCompEPWINGReader::GetSize() {
  return (static_cast<int64_t>(info_.pages.size()) - 1) * kEbPageSize;
}

void CCompEPWINGReader::LoadTables() {
  ready_ = false;
  info_.pages.clear();
  for (DecodedPage& slot : decoded_) slot.page = -1;
  const int64_t fileSize = file_.Size();
  uint8_t head[20];
  if (fileSize < 20 || !file_.ReadExactAt(0, head, sizeof head)) {
    Close();
    return;
  }
  ByteView h(head, sizeof head);
  for (int i = 0; i < 5; ++i) info_.header[i] = *h.U32BE(4 * i);
  bool ok = true;

  // Page table: groups of a u32 base and up to 16 u16 deltas; a zero delta
  // after a group's first ends the group. Its length is bounded by the file.
  const uint64_t tableOffset = info_.header[0];
  const uint64_t tableLength = info_.header[1];
  std::string table;
  if (tableOffset > static_cast<uint64_t>(fileSize) || tableLength > static_cast<uint64_t>(fileSize) - tableOffset) {
    ok = false;
  } else {
    table.resize(tableLength);
    ok = file_.ReadExactAt(tableOffset, table.data(), table.size());
  }
  if (ok) {
    ByteCursor cur{ByteView(table)};
    const uint64_t groups = tableLength / 36;
    for (uint64_t g = 0; g < groups && !cur.bad(); ++g) {
      const uint32_t base = cur.U32BE();
      for (int j = 0; j < 16; ++j) {
        const uint16_t delta = cur.U16BE();
        if (cur.bad()) break;
        if (delta == 0 && j > 0) break;
        info_.pages.push_back({base + delta, 0});
      }
    }
  }
  info_.pages.push_back({static_cast<uint32_t>(std::min<int64_t>(fileSize, UINT32_MAX)), 0});
  for (size_t i = 0; i + 1 < info_.pages.size(); ++i) {
    info_.pages[i].length = info_.pages[i + 1].offset - info_.pages[i].offset;
  }

  // Frequency table: values of 4 bytes (V6 only), of 2 bytes, then the 256
  // single bytes, each with a u16 weight.
  const uint64_t freqOffset = info_.header[2];
  uint64_t freqLength = info_.header[3];
  int fours = 0;
  int twos = 0;
  if (v6_) {
    fours = 256;
    twos = 1024;
    freqLength = 256 * 6 + 1024 * 4 + 512;
  } else {
    twos = freqLength < 512 ? -1 : static_cast<int>(std::min<uint64_t>((freqLength - 512) / 4, kMaxNodes));
  }
  // Too short a table, or one that needs more nodes than 16-bit indexes
  // reach, cannot give a tree.
  const int64_t nodeCount = twos < 0 ? 0 : 2 * (int64_t{fours} + twos) + 514;
  std::string freq;
  if (twos < 0 || nodeCount > kMaxNodes || freqOffset > static_cast<uint64_t>(fileSize) ||
      freqLength > static_cast<uint64_t>(fileSize) - freqOffset) {
    ok = false;
  } else {
    freq.resize(freqLength);
    ok = ok && file_.ReadExactAt(freqOffset, freq.data(), freq.size());
  }
  info_.nodes.assign(ok ? static_cast<size_t>(nodeCount) : 0, EPCompNode{});
  if (!ok) return;

  ByteCursor cur{ByteView(freq)};
  int leaves = 0;
  auto addLeaf = [&](int valueBytes) {
    EPCompNode& n = info_.nodes[static_cast<size_t>(leaves)];
    n = EPCompNode{};
    for (int i = 0; i < valueBytes; ++i) n.value[i] = cur.U8();
    n.weight = cur.U16BE();
    n.leafLength = static_cast<int16_t>(valueBytes);
    // A value that never occurs gets no code: its slot is reused.
    if (n.weight != 0) ++leaves;
  };
  for (int i = 0; i < fours; ++i) addLeaf(4);
  for (int i = 0; i < twos; ++i) addLeaf(2);
  for (int i = 0; i < 256; ++i) {
    EPCompNode& n = info_.nodes[static_cast<size_t>(leaves)];
    n = EPCompNode{};
    n.value[0] = static_cast<uint8_t>(i);
    n.weight = cur.U16BE();
    n.leafLength = 1;
    if (n.weight != 0) ++leaves;
  }
  if (cur.bad()) {
    info_.nodes.clear();
    return;
  }
  EPCompNode& eop = info_.nodes[static_cast<size_t>(leaves)];
  eop = EPCompNode{};
  eop.weight = 1;
  eop.leafLength = -1;
  ++leaves;
  ready_ = BuildTree(leaves) && file_.IsOpen();
}

bool CCompEPWINGReader::BuildTree(int leafCount) {
  std::vector<EPCompNode>& nodes = info_.nodes;
  // Leaves by weight, heaviest first, by selection with swaps: the order
  // this leaves equal weights in decides their codes. Each step takes the
  // first heaviest leaf of those not yet placed and swaps it with the
  // leaf in its place; the leaves not placed are kept ordered (heaviest,
  // then first) so that a step costs a look-up, not a scan of the rest.
  std::set<std::pair<int32_t, int>> rest;  // (-weight, place)
  for (int i = 0; i < leafCount; ++i) rest.emplace(-nodes[static_cast<size_t>(i)].weight, i);
  for (int i = 0; i < leafCount; ++i) {
    const int best = rest.begin()->second;
    rest.erase(rest.begin());
    if (best == i) continue;
    const int32_t moved = nodes[static_cast<size_t>(i)].weight;
    rest.erase({-moved, i});
    rest.emplace(-moved, best);
    std::swap(nodes[static_cast<size_t>(i)], nodes[static_cast<size_t>(best)]);
  }
  // Join the two lightest parentless nodes until one is left; of equal
  // weights the higher index goes first.
  struct Lighter {
    const std::vector<EPCompNode>* nodes;
    bool operator()(int a, int b) const {
      const int32_t wa = (*nodes)[static_cast<size_t>(a)].weight;
      const int32_t wb = (*nodes)[static_cast<size_t>(b)].weight;
      if (wa != wb) return wa > wb;
      return a < b;
    }
  };
  std::priority_queue<int, std::vector<int>, Lighter> free(Lighter{&nodes});
  for (int i = 0; i < leafCount; ++i) free.push(i);
  int count = leafCount;
  for (;;) {
    const int one = free.top();
    free.pop();
    if (free.empty()) {
      nodes[static_cast<size_t>(one)].parent = 0;
      info_.root = static_cast<int16_t>(one);
      return true;
    }
    const int zero = free.top();
    free.pop();
    if (count >= static_cast<int>(nodes.size())) return false;
    EPCompNode& joined = nodes[static_cast<size_t>(count)];
    joined = EPCompNode{};
    joined.child1 = static_cast<int16_t>(one);
    joined.child0 = static_cast<int16_t>(zero);
    joined.weight = nodes[static_cast<size_t>(one)].weight + nodes[static_cast<size_t>(zero)].weight;
    nodes[static_cast<size_t>(one)].parent = static_cast<int16_t>(count);
    nodes[static_cast<size_t>(zero)].parent = static_cast<int16_t>(count);
    free.push(count);
    ++count;
  }
}

int CCompEPWINGReader::DecodePage(const uint8_t* start, const uint8_t* end, uint8_t* page) const {
  const std::vector<EPCompNode>& nodes = info_.nodes;
  if (nodes.empty()) return 0;
  const uint8_t* cursor = start;
  unsigned mask = 0x80;
  size_t out = 0;
  int node = info_.root;
  for (;;) {
    const EPCompNode& n = nodes[static_cast<size_t>(node)];
    if (n.leafLength > 0) {
      const size_t len = static_cast<size_t>(n.leafLength);
      // A stream that makes more than the page buffer holds stops there.
      if (out + len > kPageBuffer) return static_cast<int>(out);
      std::memcpy(page + out, n.value, len);
      out += len;
      node = info_.root;
    } else if (n.leafLength < 0) {
      // End of page: the stream goes on at the next byte.
      if (mask != 0x80) {
        mask = 0x80;
        ++cursor;
      }
      node = info_.root;
    }
    if (mask == 0) {
      ++cursor;
      mask = 0x80;
    }
    if (cursor >= end) return static_cast<int>(out);
    const bool bit = (*cursor & mask) != 0;
    mask >>= 1;
    node = bit ? nodes[static_cast<size_t>(node)].child1 : nodes[static_cast<size_t>(node)].child0;
  }
}

void CCompEPWINGReader::Read(void* buffer, int64_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (!out || length <= 0 || position_ < 0) {
    if (out && length > 0) std::memset(out, 0, static_cast<size_t>(length));
    return;
  }
  int64_t page = position_ / kEbPageSize;
  int64_t offset = position_ % kEbPageSize;
  const int64_t pageCount = static_cast<int64_t>(info_.pages.size()) - 1;
  uint8_t record[kRecordBuffer];
  uint8_t decoded[kPageBuffer];
  while (length > 0 && page < pageCount) {
    const uint8_t* bytes = nullptr;
    for (const DecodedPage& slot : decoded_) {
      if (slot.page == page) bytes = slot.bytes;
    }
    if (!bytes) {
      const EPCompTable& entry = info_.pages[static_cast<size_t>(page)];
      std::memset(decoded, 0, sizeof decoded);
      // A record longer than the buffer is no page of a book: zeros.
      if (entry.length <= kRecordBuffer &&
          file_.ReadExactAt(entry.offset, record, entry.length)) {
        const uint8_t* begin = record;
        const uint8_t* end = record + entry.length;
        if (v6_ && entry.length == kEbPageSize + 1 && (record[0] & 0x40)) {
          std::memcpy(decoded, record + 1, kEbPageSize);
          begin = end;
        } else if (v6_ && entry.length > 0 && record[0] == 0) {
          ++begin;
        }
        if (begin < end) DecodePage(begin, end, decoded);
      }
      ++pageDecodes_;
      DecodedPage& slot = decoded_[nextDecoded_];
      nextDecoded_ = (nextDecoded_ + 1) % kDecodedPages;
      slot.page = page;
      std::memcpy(slot.bytes, decoded, kEbPageSize);
      bytes = slot.bytes;
    }
    const int64_t n = std::min<int64_t>(kEbPageSize - offset, length);
    std::memcpy(out, bytes + offset, static_cast<size_t>(n));
    out += n;
    position_ += n;
    length -= n;
    offset = 0;
    ++page;
  }
  // Past the last page: zeros, and the position stays after the last page.
  if (length > 0) std::memset(out, 0, static_cast<size_t>(length));
}

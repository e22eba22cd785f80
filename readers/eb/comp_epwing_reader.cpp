#include "readers/eb/comp_epwing_reader.h"

#include <algorithm>
#include <cstring>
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

  // Each value's bytes, then its u16 weight (big-endian): 6 bytes a 4-byte
  // value, 4 a 2-byte one, 2 a single byte (its value is its place).
  const size_t needed = 6 * static_cast<size_t>(fours) + 4 * static_cast<size_t>(twos) + 2 * 256;
  if (freq.size() < needed) {
    info_.nodes.clear();
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(freq.data());
  size_t at = 0;
  int leaves = 0;
  auto addLeaf = [&](int valueBytes, uint8_t singleValue) {
    EPCompNode& n = info_.nodes[static_cast<size_t>(leaves)];
    n = EPCompNode{};
    if (valueBytes == 1) {
      n.value[0] = singleValue;
    } else {
      std::memcpy(n.value, bytes + at, static_cast<size_t>(valueBytes));
      at += static_cast<size_t>(valueBytes);
    }
    n.weight = bytes[at] << 8 | bytes[at + 1];
    at += 2;
    n.leafLength = static_cast<int16_t>(valueBytes);
    // A value that never occurs gets no code: its slot is reused.
    if (n.weight != 0) ++leaves;
  };
  for (int i = 0; i < fours; ++i) addLeaf(4, 0);
  for (int i = 0; i < twos; ++i) addLeaf(2, 0);
  for (int i = 0; i < 256; ++i) addLeaf(1, static_cast<uint8_t>(i));
  EPCompNode& eop = info_.nodes[static_cast<size_t>(leaves)];
  eop = EPCompNode{};
  eop.weight = 1;
  eop.leafLength = -1;
  ++leaves;
  ready_ = BuildTree(leaves) && file_.IsOpen();
}

bool CCompEPWINGReader::BuildTree(int leafCount) {
  std::vector<EPCompNode>& nodes = info_.nodes;
  const size_t n = static_cast<size_t>(leafCount);
  auto weight = [&](int node) { return nodes[static_cast<size_t>(node)].weight; };
  // Leaves by weight, heaviest first, by selection with swaps: the order
  // this leaves equal weights in decides their codes. Each step takes the
  // first heaviest leaf of the places not yet settled and swaps it with
  // the leaf in its place; a tournament over the places (each inner entry
  // the first heaviest place below it) answers a step in a look-up and two
  // short updates instead of a scan of the rest. An entry is the place's
  // weight above its complemented place, so the larger of two entries is
  // the heavier place, of equal weights the first; 0 is a settled place (a
  // leaf weighs at least 1). An update stops where an entry stays as it was.
  size_t width = 1;
  while (width < n) width *= 2;
  std::vector<uint64_t> tournament(2 * width, 0);
  auto entry = [&](size_t place) {
    return uint64_t{static_cast<uint32_t>(nodes[place].weight)} << 32 | static_cast<uint32_t>(~place);
  };
  auto replay = [&](size_t place, uint64_t value) {
    size_t k = width + place;
    tournament[k] = value;
    for (k /= 2; k >= 1; k /= 2) {
      const uint64_t best = std::max(tournament[2 * k], tournament[2 * k + 1]);
      if (tournament[k] == best) break;
      tournament[k] = best;
    }
  };
  for (size_t i = 0; i < n; ++i) tournament[width + i] = entry(i);
  for (size_t k = width - 1; k >= 1; --k) tournament[k] = std::max(tournament[2 * k], tournament[2 * k + 1]);
  for (size_t i = 0; i < n; ++i) {
    const size_t best = ~static_cast<uint32_t>(tournament[1]);
    replay(i, 0);
    if (best != i) {
      std::swap(nodes[i], nodes[best]);
      replay(best, entry(best));  // the place now holds the leaf that was at i
    }
  }
  // Join the two lightest parentless nodes until one is left; of equal
  // weights the higher index goes first. The leaves come lightest first
  // from the last place back; joined nodes never get lighter than the ones
  // before them, so they wait in runs of equal weight, the latest (highest
  // index) of a run first, and a joined node outranks a leaf of its weight.
  // A run is taken from its end and only the last one grows, so the runs
  // are spans of one list, each [begin, end); the last run's end is where
  // the list goes on (one allocation for all, not one a run).
  struct Run {
    size_t begin, end;
    int32_t weight;
  };
  int nextLeaf = leafCount - 1;
  std::vector<int> waiting;
  std::vector<Run> runs;
  size_t firstRun = 0;
  auto take = [&]() {
    const bool joinedWaits = firstRun < runs.size();
    if (nextLeaf >= 0 && (!joinedWaits || weight(nextLeaf) < runs[firstRun].weight)) return nextLeaf--;
    if (!joinedWaits) return -1;
    Run& run = runs[firstRun];
    const int node = waiting[--run.end];
    if (run.end == run.begin) ++firstRun;
    return node;
  };
  // Puts a joined node at the end of the last run (a new one when asked).
  auto wait = [&](int node, bool newRun, int32_t w) {
    const size_t at = runs.empty() ? 0 : runs.back().end;
    if (newRun) runs.push_back({at, at, w});
    if (at == waiting.size()) {
      waiting.push_back(node);
    } else {
      waiting[at] = node;
    }
    ++runs.back().end;
  };
  int count = leafCount;
  for (;;) {
    const int one = take();
    const int zero = take();
    if (zero < 0) {
      nodes[static_cast<size_t>(one)].parent = 0;
      info_.root = static_cast<int16_t>(one);
      return true;
    }
    if (count >= static_cast<int>(nodes.size())) return false;
    EPCompNode& joined = nodes[static_cast<size_t>(count)];
    joined = EPCompNode{};
    joined.child1 = static_cast<int16_t>(one);
    joined.child0 = static_cast<int16_t>(zero);
    joined.weight = nodes[static_cast<size_t>(one)].weight + nodes[static_cast<size_t>(zero)].weight;
    nodes[static_cast<size_t>(one)].parent = static_cast<int16_t>(count);
    nodes[static_cast<size_t>(zero)].parent = static_cast<int16_t>(count);
    wait(count, !(firstRun < runs.size() && runs.back().weight == joined.weight), joined.weight);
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

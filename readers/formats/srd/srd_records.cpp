#include "readers/formats/srd/srd_records.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace {

constexpr size_t kRecordSize = 12;
// Largest "rnoff.dat" loaded: some 22 million records, far beyond any
// dictionary; a bigger file is damaged and gives an empty table.
constexpr uint64_t kMaxRecordTableFile = 256ull << 20;

// key, offset in "main.txt", length there.
SRDRNInfo RecordAt(const uint8_t* p) { return SRDRNInfo{LoadU32LE(p), LoadU32LE(p + 4), LoadU32LE(p + 8)}; }

// Reads one group at `position` of the file: its count (0 when it cannot be
// read) and its records, as many whole ones as the file holds. False for a
// count of 0 or nothing readable; *next is where the following group begins.
bool ReadOffDataGroup(const platform::File& file, uint64_t fileSize, uint64_t position,
                      std::vector<SRDRNOffData>& group, uint64_t* next) {
  group.clear();
  uint8_t head[4];
  if (position > fileSize || fileSize - position < 4 || !file.ReadExactAt(position, head, 4)) {
    return false;
  }
  const uint32_t count = ByteView(head, 4).U32LE(0).value();
  const uint64_t room = (fileSize - position - 4) / kRecordSize;
  const uint64_t take = std::min<uint64_t>(count, room);
  if (take == 0) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(take * kRecordSize));
  if (!file.ReadExactAt(position + 4, bytes.data(), bytes.size())) return false;
  group.reserve(static_cast<size_t>(take));
  for (size_t i = 0; i < take; ++i) group.push_back(RecordAt(bytes.data() + i * kRecordSize));
  // A cut group is the last one: the next read starts at the end.
  *next = take < count ? fileSize : position + 4 + take * kRecordSize;
  return true;
}

}  // namespace

void RestoreSrdText(char* bytes, size_t n) {
  // Eight bytes a step: a page restores all it read, often kilobytes.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    word = ~word;
    std::memcpy(bytes + i, &word, 8);
  }
  for (; i < n; ++i) bytes[i] = static_cast<char>(~bytes[i]);
}

void AppendRecordGroups(ByteView groups, std::vector<SRDRNInfo>& out) {
  ByteCursor cursor(groups);
  while (!cursor.AtEnd()) {
    const uint32_t count = cursor.U32LE();
    if (cursor.bad() || count == 0) return;
    const size_t take = std::min<size_t>(count, cursor.left() / kRecordSize);
    const ByteView records = cursor.Bytes(take * kRecordSize);
    for (size_t i = 0; i < take; ++i) out.push_back(RecordAt(records.data() + i * kRecordSize));
    if (take < count) return;
  }
}

namespace {

void ParseRecordTable(ByteView file, std::vector<SRDRNInfo>& out) {
  // The first group offset: the size of the group offset table.
  const auto tableSize = file.U32LE(0);
  if (!tableSize) return;
  const auto groups = file.From(*tableSize);
  if (!groups) return;
  out.reserve(groups->size() / kRecordSize);
  AppendRecordGroups(*groups, out);
}

}  // namespace

void LoadRecordTable(const std::string& rnoffPath, std::vector<SRDRNInfo>& out) {
  out.clear();
  std::string bytes;
  if (platform::ReadFile(rnoffPath, bytes, kMaxRecordTableFile)) ParseRecordTable(ByteView(bytes), out);
}

void LoadRecordTable(platform::KeptFile& rnoff, const std::string& rnoffPath, std::vector<SRDRNInfo>& out) {
  out.clear();
  std::string bytes;
  rnoff.Get(rnoffPath, false);
  if (rnoff.ReadAllWhenGot(bytes, kMaxRecordTableFile)) ParseRecordTable(ByteView(bytes), out);
}

std::optional<size_t> FindRecordHolding(const std::vector<SRDRNInfo>& records, uint32_t value) {
  // The first record whose offset is above the value, by halving [lo, hi).
  size_t lo = 0, hi = records.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (records[mid].offset <= value) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return std::nullopt;
  return lo - 1;
}

std::optional<SRDRNOffData> FindRecordByNumber(const std::string& rnoffPath, int32_t number) {
  platform::File file(rnoffPath);
  return FindRecordByNumber(file, file.SizeWhenOpened(), number);
}

std::optional<SRDRNOffData> FindRecordByNumber(const platform::File& file, int64_t size, int32_t number) {
  if (!file.IsOpen() || size < 4) return std::nullopt;
  const auto fileSize = static_cast<uint64_t>(size);
  uint8_t head[4];
  if (!file.ReadExactAt(0, head, 4)) return std::nullopt;
  const uint32_t entries = ByteView(head, 4).U32LE(0).value() / 4;
  // About a hundred samples; at least one entry per step, or the sampling
  // of a small table would never move.
  const uint32_t step = std::max<uint32_t>(1, entries / 100);
  const uint32_t wanted = static_cast<uint32_t>(number) * 100u;

  std::vector<SRDRNOffData> group;
  std::optional<uint64_t> start;
  uint64_t next = 0;
  for (uint64_t i = 0; i < entries; i += step) {
    uint8_t at[4];
    if (!file.ReadExactAt(i * 4, at, 4)) break;
    const uint32_t groupOffset = ByteView(at, 4).U32LE(0).value();
    if (!ReadOffDataGroup(file, fileSize, groupOffset, group, &next)) break;
    if (group.front().key > wanted) break;
    start = groupOffset;
  }
  if (!start) return std::nullopt;

  // Each group read moves forward, so the scan ends at the end of the file.
  for (uint64_t position = *start;
       ReadOffDataGroup(file, fileSize, position, group, &next); position = next) {
    for (const SRDRNOffData& record : group) {
      if (record.key == wanted) return record;
    }
  }
  return std::nullopt;
}

bool ParseEntryRecord(ByteView bytes, SrdEntryRecord& out) {
  ByteCursor c(bytes);
  c.Skip(2);
  const uint8_t a = c.U8();
  const ByteView forward = c.Bytes(a);
  c.Skip(2);
  const uint8_t b = c.U8();
  const ByteView backward = c.Bytes(b);
  const ByteView block = c.Bytes(21);
  if (c.bad()) return false;
  const uint8_t length = block.data()[20];
  const ByteView text = c.Bytes(length);
  if (c.bad()) return false;
  out.forwardKey = forward.AsString();
  out.backwardKey = backward.AsString();
  out.mainOffset = block.U32LE(2).value();
  out.text = text.AsString();
  out.size = c.pos();
  return true;
}

bool ParseKeywordRecord(ByteView bytes, SrdKeywordRecord& out) {
  ByteCursor c(bytes);
  c.Skip(2);
  const uint8_t n = c.U8();
  const ByteView keyword = c.Bytes(n);
  const ByteView block = c.Bytes(12);
  if (c.bad()) return false;
  out.keyword = keyword.AsString();
  out.mainOffset = block.U32LE(2).value();
  out.size = c.pos();
  return true;
}

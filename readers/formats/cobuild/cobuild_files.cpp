/*
 * Reads the header fields both volume files share and uses them for two lookups. One walks the
 * data file's index, adding a block base and a slot offset to reach a record, then decodes its
 * headword and passes it through PrepareIndexHeadword. The other finds an archive member between
 * two neighbouring table values. Both widen the signed 32-bit fields to 64 bits, so the sums in
 * their range checks cannot wrap.
 */
#include "readers/formats/cobuild/cobuild_files.h"

#include <algorithm>
#include <limits>

#include "common/byte_view.h"
#include "index/index_progress.h"
#include "readers/formats/cobuild/cobuild_entry.h"
#include "readers/formats/cobuild/cobuild_index.h"
#include "readers/formats/cobuild/cobuild_packed_text.h"

namespace cobuild {
namespace {

// The header fields lie at 88..107 of the 1024-byte block.
constexpr size_t kHeaderFieldsEnd = 108;

// The view must hold four bytes at offset, since the optional is dereferenced untested.
int32_t I32(ByteView v, size_t offset) { return static_cast<int32_t>(*v.U32LE(offset)); }

}  // namespace

bool ReadHeaderBlock(const platform::File& file, CobuildHeader& header) {
  uint8_t raw[kHeaderFieldsEnd];
  if (!file.ReadExactAt(0, raw, sizeof raw)) return false;
  const ByteView v(raw, sizeof raw);
  header.blockCount = I32(v, 88);
  header.recordCount = I32(v, 92);
  header.reserved = I32(v, 96);
  header.tablePosition = I32(v, 100);
  header.dataBase = I32(v, 104);
  // Widened before multiplying, so a large count cannot overflow: 10 blocks with the table at 1024
  // give 1064.
  header.offsetTablePosition = int64_t{header.blockCount} * 4 + header.tablePosition;
  return true;
}

// The truncated quotient picks the next table size up: 1000 records in 10 blocks give 100, hence
// 256 slots, while a quotient of 5 already takes 64.
std::optional<uint32_t> SlotsPerBlock(int32_t recordCount, int32_t blockCount) {
  if (blockCount <= 0) return std::nullopt;
  const int32_t q = recordCount / blockCount;
  if (q < 5) return 4;
  if (q < 64) return 64;
  if (q < 256) return 256;
  return std::nullopt;
}

bool WalkBlockIndex(const platform::File& data, std::vector<SlotEntry>& entries,
                    uint64_t& fileSize) {
  CobuildHeader h;
  if (!ReadHeaderBlock(data, h)) return false;
  const std::optional<uint32_t> slots = SlotsPerBlock(h.recordCount, h.blockCount);
  if (!slots) return false;
  const int64_t size = data.Size();
  // divmap.dat holds 32-bit positions and the file size.
  if (size < 0 || size > int64_t{std::numeric_limits<uint32_t>::max()}) return false;
  fileSize = static_cast<uint64_t>(size);

  // Block base table (B values) at T, then B offset tables of S 16-bit
  // values: all of it inside the file.
  const int64_t blocks = h.blockCount;
  const int64_t S = *slots;
  const int64_t baseTable = h.tablePosition;
  const int64_t offsetTables = h.offsetTablePosition;
  if (baseTable < 0 || baseTable + 4 * blocks > size) return false;
  if (offsetTables < 0 || offsetTables + 2 * S * blocks > size) return false;

  // Ordinals run on across blocks. Slots skipped by the break are not counted, so the next block
  // continues at R - 1.
  const int64_t stopOrdinal = int64_t{h.recordCount} - 2;
  std::vector<uint8_t> offsets(static_cast<size_t>(2 * S));
  uint8_t record[kHeadwordReadSize];
  std::string headword;
  int64_t ordinal = 0;
  for (int64_t d = 0; d < blocks; ++d) {
    uint8_t base[4];
    if (!data.ReadExactAt(static_cast<uint64_t>(baseTable + 4 * d), base, sizeof base)) {
      return false;
    }
    if (!data.ReadExactAt(static_cast<uint64_t>(offsetTables + 2 * S * d), offsets.data(),
                          offsets.size())) {
      return false;
    }
    // Each slot counts 4-byte units from the block's base.
    const int64_t blockBase = int64_t{h.dataBase} + I32(ByteView(base, 4), 0);
    const ByteView offsetView(offsets.data(), offsets.size());
    for (int64_t i = 0; i < S; ++i) {
      StepMainProgress(1000);
      const int64_t k = ordinal++;
      if (k == 0) continue;            // the first slot is no entry
      if (k == stopOrdinal) break;     // the rest of this block is not used
      // With a data base of 2048, a block base of 512 and a slot value of 3, the record is at 2048
      // + 512 + 12 = 2572.
      const int64_t p = blockBase + 4 * int64_t{*offsetView.U16LE(static_cast<size_t>(2 * i))};
      if (p < 0 || p >= size) continue;
      const size_t got =
          data.ReadAt(static_cast<uint64_t>(p), record,
                      static_cast<size_t>(std::min<int64_t>(sizeof record, size - p)));
      const std::optional<ByteView> packed = ByteView(record, got).From(kHeadwordOffset);
      const PackedTextResult decoded = DecodePackedText(packed.value_or(ByteView()), headword);
      // An incomplete decode still gives an entry, which keeps the record's position with an
      // emptied headword.
      if (!decoded.complete) headword.clear();
      entries.push_back({static_cast<uint32_t>(p), PrepareIndexHeadword(headword)});
    }
  }
  return true;
}

bool ReadArchiveMember(const platform::File& archive, uint32_t member, std::string& out) {
  CobuildHeader h;
  if (!ReadHeaderBlock(archive, h)) return false;
  const int64_t size = archive.Size();
  const int64_t table = h.tablePosition;
  const int64_t dataBase = h.dataBase;
  // A member ends where the next begins, so two values are read: with a data base of 2000, values
  // 100 and 350 give 250 bytes from 2100.
  const int64_t entry = table + 4 * int64_t{member};
  if (table < 0 || entry + 8 > size) return false;
  // A table that precedes the data must end there; otherwise a large member number would take its
  // values from member data.
  if (dataBase > table && entry + 8 > dataBase) return false;
  uint8_t values[8];
  if (!archive.ReadExactAt(static_cast<uint64_t>(entry), values, sizeof values)) return false;
  const ByteView v(values, sizeof values);
  const int64_t start = dataBase + I32(v, 0);
  const int64_t end = dataBase + I32(v, 4);
  if (start < 0 || end < start || end > size) return false;
  // Equal values give an empty member. The failures above leave out untouched, but a failed read
  // here leaves it resized.
  out.resize(static_cast<size_t>(end - start));
  return archive.ReadExactAt(static_cast<uint64_t>(start), out.data(), out.size());
}

}  // namespace cobuild

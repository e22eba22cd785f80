// The two files of a COBUILD volume as far as the reader reads them: the data
// file (".trd": header block, block index, entry records) and the edition's
// sound archive (".wbx": header block, member table, member data). Numbers
// are little-endian; positions and counts are signed 32-bit values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace cobuild {

inline constexpr size_t kHeaderBlockSize = 1024;
// At most this much of a record is read for its headword.
inline constexpr size_t kHeadwordReadSize = 1024;

// The header block both files begin with.
struct CobuildHeader {
  int32_t blockCount = 0;    // data file: blocks B
  int32_t recordCount = 0;   // data file: records R
  int32_t reserved = 0;      // kept, used by nothing
  int32_t tablePosition = 0; // T: the block base table, or the member table
  int32_t dataBase = 0;      // D: what table values are added to
  // Data file: where the record offset tables begin (B * 4 + T).
  int64_t offsetTablePosition = 0;
};

// Reads the header fields; false when the file is too short to hold them.
bool ReadHeaderBlock(const platform::File& file, CobuildHeader& header);

// Slots per block (4, 64 or 256) by R / B; nothing when B is not positive
// or the quotient is 256 or more: such a file cannot be walked.
std::optional<uint32_t> SlotsPerBlock(int32_t recordCount, int32_t blockCount);

// One slot of the block index that became an entry.
struct SlotEntry {
  uint32_t position;  // where its record begins in the data file
  std::string word;   // its headword in index form (PrepareIndexHeadword)
};

// Walks the block index in slot order: the first slot of the file is no
// entry, the walk of a block ends at the slot numbered R - 2, and a slot
// outside the file gives no entry. Ticks the progress hook once per slot.
// False when the slot count cannot be read, the tables do not lie inside
// the file, or the file is too big for 32-bit positions.
bool WalkBlockIndex(const platform::File& data, std::vector<SlotEntry>& entries,
                    uint64_t& fileSize);

// Member `member` of an open sound archive into out. False unless the table
// holds values member and member + 1 (inside the file and, when the member
// data follows the table, before it), in order, with the member's bytes
// inside the file.
bool ReadArchiveMember(const platform::File& archive, uint32_t member, std::string& out);

}  // namespace cobuild

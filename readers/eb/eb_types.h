// The shared vocabulary of the EB book engine: the position model (byte
// positions in a stream of 2048-byte pages numbered from 1, packed-BCD
// addresses), the index directory record and its lookups, the multi-search
// definitions, and the maps that the manager's index run fills.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kEbPageSize = 2048;

// The byte position of a page (from 1) and an offset in it. Kept to 32
// bits, as positions are u32 everywhere in a book.
inline uint32_t EbBytePosition(uint32_t page, uint32_t offset) { return (page - 1u) * kEbPageSize + offset; }
// The same of a {page, offset} text position.
inline uint32_t EbBytePosition(const int32_t position[2]) {
  return EbBytePosition(static_cast<uint32_t>(position[0]), static_cast<uint32_t>(position[1]));
}

// One entry of a book's index directory (also of a multi-search entry's
// index list and of the S-EBXA reader's table).
struct EBIndex {
  int id = 0;         // index id, 0..255
  int startPage = 0;  // first page of the area, from 1
  int pageCount = 0;  // pages of the area
  int extra = 0;      // bytes 10-13 of the stored entry; read by nothing

  // The area's bytes, in 64 bits: a damaged directory may name pages that
  // 32-bit positions cannot reach.
  int64_t Start() const { return (static_cast<int64_t>(static_cast<uint32_t>(startPage)) - 1) * kEbPageSize; }
  int64_t End() const { return Start() + static_cast<int64_t>(static_cast<uint32_t>(pageCount)) * kEbPageSize; }
  bool Holds(int64_t position) const { return position >= Start() && position < End(); }
};

// The first entry with that id, in directory order; null when none.
const EBIndex* FindIndexEntry(const std::vector<EBIndex>& directory, int id);
// The first entry, in directory order, that is neither the S-EBXA
// compressed text (0x21) nor its slice table (0x22) and whose area holds the
// position; null when none.
const EBIndex* FindIndexEntryByPosition(const std::vector<EBIndex>& directory, uint32_t position);

// Whether a directory id is one of the indexes the word collection walks
// for a kind: forward 'f' (0x90-0x92), backward 'b' (0x70-0x72), keyword
// 'k' (0x80, 0x81).
bool IsIndexOfKind(int id, char kind);

// Packed BCD, high nibble first, two digits a byte. Nibbles above 9 are
// taken at their value, as the books' readers always have.
uint32_t BcdToInt(const unsigned char* bytes, int n);
// The byte position of a 6-byte address: 4 bytes of page, 2 of offset.
uint32_t BcdAddressToPosition(const unsigned char* address);

// A hexadecimal text read the way the C library's strtol(text, 0, 16) reads
// it with a 32-bit long: leading white space, a sign, an optional 0x, then
// digits; nothing readable gives 0 and a value beyond the range saturates.
long ParseHexLong(std::string_view text);
// Reads hexadecimal pairs into bytes (as the media and picture names of
// entry pages spell addresses); false unless every character is a
// hexadecimal digit and there are exactly 2 x n of them.
bool ParseHexBytes(std::string_view text, uint8_t* bytes, size_t n);

// Whether a stretch read from a book's stream holds anything but zeros. A
// whole step of zeros is what a read past the data gives: a damaged
// directory or stream may claim areas far beyond the files behind it, and
// the scans of an area end there instead of walking the rest.
bool HoldsData(const uint8_t* bytes, size_t n);

class CEBXA;

// One entry of a multi search: a label and its index records.
struct MultiTitle {
  CEBXA* book = nullptr;   // the book that owns it (not owned)
  std::string title;       // raw label bytes, zero bytes left out
  std::vector<EBIndex> indexes;
};

// One multi search (the contents of one index 0xFF area).
struct MultiInfo {
  std::vector<MultiTitle> titles;
};

// Text position -> the heading positions the book's indexes pair with it,
// in the order of collection.
using EBPositionMap = std::map<uint32_t, std::vector<uint32_t>>;

// Roboword's stored texts: every heading, body and media key is compressed
// with a small byte code whose input bytes first pass through a substitution
// table of the product's own. This file holds the table hook, the two
// expanders, the entry reader and the media key decoder.
//
// The expanders never leave their buffers: the output stops at its
// capacity, a look-back before the start of the output reads 0, and a
// missing operand ends the expansion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "platform/file.h"

// ---- The substitution table ----------------------------------------------

// Maps each stored byte to the value the expanders interpret.
using RobowordTable = std::array<uint8_t, 256>;

// The product's table is not known here. It is one replaceable mapping:
//  1. g_roboword_substitution, when set (tests install a synthetic one);
//  2. else the table file roboword-substitution.bin (see
//     readers/base/transform_file.h) when present: exactly 256 bytes, byte b
//     of the input becoming file byte b;
//  3. else the identity.
using RobowordSubstitution = uint8_t (*)(uint8_t stored);
extern RobowordSubstitution g_roboword_substitution;
inline constexpr char kRobowordSubstitutionFile[] = "roboword-substitution.bin";

// The table in force now, by the list above. Callers take it once per
// operation and hand it to the expanders; it is built again only when the
// hook or the file's path changes.
RobowordTable RobowordSubstitutionTable();
RobowordTable IdentityRobowordTable();

// ---- The expanders -------------------------------------------------------

// Bytes of the buffer a heading part or a media key expands into; the text
// is at most one byte less, so that a zero byte always ends it.
inline constexpr size_t kRobowordPartBuffer = 1024;
inline constexpr size_t kRobowordPartText = kRobowordPartBuffer - 1;

// The most one compressed byte can expand to (a repeat opcode and its
// count: 2 bytes for up to 255); a body that claims more is damaged.
inline constexpr uint64_t kRobowordMaxExpansion = 128;

// Expands `in` into out[0, capacity); returns the bytes written. A copy is a
// block move over a zero-filled buffer: where its source lies before the
// start of the output or past the end it had when the copy began, it reads 0.
size_t ExpandRobowordText(const RobowordTable& table, ByteView in, uint8_t* out, size_t capacity);
// The same for media keys: the opcodes 2 and 28 write nothing.
size_t ExpandRobowordKeyText(const RobowordTable& table, ByteView in, uint8_t* out,
                             size_t capacity);

// ---- Entries -------------------------------------------------------------

// The 28-byte entry header at an entry's position (its item id): bytes 2-4
// the lengths of the three compressed heading parts behind it, bytes 20-23
// the position of the body record.
inline constexpr size_t kRobowordEntryHeader = 28;
// The body record: byte 0 unused, 1-4 compressed length C, 5-8 expanded
// length X, 9-16 unused, then C compressed bytes.
inline constexpr size_t kRobowordBodyHead = 17;

// One read entry.
struct CRWHeadWord {
  uint32_t bodyPosition = 0;
  std::string indexWord;        // part 1: the word the indexes list
  std::string displayHeading;   // part 2: the heading shown
  std::string fallbackHeading;  // part 3: shown when 1 and 2 are empty

  // The heading shown: part 2, else part 1, else part 3.
  const std::string& Heading() const {
    return !displayHeading.empty() ? displayHeading : !indexWord.empty() ? indexWord : fallbackHeading;
  }
};

// The parts of an entry that ReadRobowordEntry expands: all three, the
// index word alone, only those that Heading() needs (a part after the
// first one that is not empty stays empty), or the index word and those.
enum class RobowordParts { kAll, kIndexWord, kHeading, kIndexWordAndHeading };

// Reads the entry at `position` of the open dictionary file. An entry whose
// header cannot be read whole has empty texts and body position 0 (false);
// a part whose bytes are not all in the file stays empty.
bool ReadRobowordEntry(CRWHeadWord& entry, const platform::File& file, uint64_t position,
                       const RobowordTable& table, RobowordParts parts = RobowordParts::kAll);

// The body position alone, from the entry header at `position`; nothing
// when the header is not all in the file.
std::optional<uint32_t> ReadRobowordBodyPosition(const platform::File& file, uint64_t position);

enum class RobowordBodyStatus {
  kOk,
  kPastEnd,  // the body position lies beyond the end of the file
  kDamaged,  // head cut short, C past the file, or X more than C can give
};

// Reads and expands the body record at `bodyPosition` of a file of
// `fileSize` bytes. On kOk `text` holds exactly X bytes (zero bytes where the
// compressed text gave less) and `given`, when asked for, how many of them
// the compressed text gave; otherwise `text` is empty. The lengths are
// checked before anything is allocated.
RobowordBodyStatus ReadRobowordBody(const platform::File& file, uint64_t fileSize,
                                    uint64_t bodyPosition, const RobowordTable& table,
                                    std::vector<uint8_t>& text, size_t* given = nullptr);

// ---- Media keys ----------------------------------------------------------

// One record of a media data file's index: byte 0 the stored key length n,
// bytes 1-4 the data position, then n bytes of compressed key.
struct CRWVicTable {
  uint8_t keyLength = 0;
  uint32_t position = 0;
  std::string key;  // expanded up to its first zero byte, bytes 0x01-0x1F left out
};

// Decodes the record at the start of `record`; false (and `entry` as far as
// it got) when the record's 5 + n bytes are not all there.
bool DecodeRobowordKey(CRWVicTable& entry, ByteView record, const RobowordTable& table);

// COBUILD packed text: every text of a COBUILD data file (headwords and the
// fields of an entry record) is a run of 6-bit codes, four codes in three
// bytes, most significant bit first, ended by the code 0. Decoding gives
// code page 1252 bytes with the publisher's markup ("<", ">", ".") as plain
// characters; it never yields a 0x00 byte, which escape text reserves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/byte_view.h"

namespace cobuild {

// Reads group `index` (0, 1, 2...) of a packed string. `cursor` is the
// offset of the byte that holds the start of the group; it moves on as the
// groups of a triple use up their bytes (three bytes per four groups). False
// when a byte the group needs lies past the end of `bytes`.
bool ReadPackedGroup(ByteView bytes, size_t& cursor, uint32_t index, uint8_t& group);

struct PackedTextResult {
  // Bytes from the start that hold any bit of the groups read, the end code
  // and the three bytes that code 63 skips included. All of `bytes` when the
  // string runs past its end.
  size_t bytes = 0;
  // False when `bytes` ended before the end code (or inside a skip).
  bool complete = false;
};

// Replaces out with the decoded string that begins at the first byte of
// `bytes`, reading nothing past its end; an incomplete string leaves what
// was decoded before the end.
PackedTextResult DecodePackedText(ByteView bytes, std::string& out);

}  // namespace cobuild

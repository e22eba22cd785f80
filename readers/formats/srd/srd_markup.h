// SRD markup to escape text. The texts of an SRD dictionary (records of
// "main.txt", record texts of "en.dat" and "tr.dat") are Shift-JIS lines,
// each opened by a line key ("EN=", "TR=", "EX=" ...) whose value carries
// inline tags ("<B>", "<HL>", "<G1>" ...) and font-character references
// ("#" and two hexadecimal digits). A conversion renders one record: from
// the line after the first line that begins with "RA" up to the next such
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_view.h"

// Room the converter keeps free at the end of its output: it starts no
// line and no step once fewer bytes are left.
inline constexpr size_t kSrdMarkupReserve = 20;

struct SrdMarkupResult {
  size_t written = 0;  // bytes of escape text, the closing ESC_END included
  // True when the conversion ran out of input or a look-ahead (a line key,
  // a tag, a search for the end of a line...) reached the end of it: the
  // same conversion over more bytes could differ. False when it ended at
  // the next record's "RA" line, at the end of the first line when only
  // that was asked for, or because the output was full, which more input
  // would not change.
  bool reachedInputEnd = false;
};

// How much of the input a conversion renders: the record, or only as far
// as the first line it writes (through that line's ESC_NEWLINE), which is
// all a headword shows.
enum class SrdMarkupExtent { kRecord, kFirstLine };

// Converts `input` into escape text in out[0, outSize), always ended by
// ESC_END (when outSize is at least 2). `anchors` are byte offsets into the
// input, ascending: where the read position reaches one that is not 0, an
// ESC_ANCHOR is written, closed by ESC_ANCHOR_END at the end of that line.
// `edition` (1 or 2) chooses the "<G6>" font table. A zero byte of the
// input is dropped: it would begin an escape of its own.
SrdMarkupResult ConvertSrdMarkup(ByteView input, char* out, size_t outSize, int edition,
                                 const std::vector<uint32_t>& anchors,
                                 SrdMarkupExtent extent = SrdMarkupExtent::kRecord);

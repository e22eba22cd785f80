// The E-DIC word de-scrambling. The product stores the headword field of each
// list record and the bytes of each entry scrambled; the transform is not
// known here. Its shape is: the range is taken in consecutive 4-byte groups
// from its first byte, each read as a big-endian 32-bit word, transformed and
// written back the same way; a trailing group of 1 to 3 bytes takes a short
// form of the transform. Only the transform itself is replaceable:
//
//  1. g_edic_word_descrambler, when set (tests install a synthetic transform
//     of their own);
//  2. else the table file edic-words.bin (see readers/base/transform_file.h)
//     when present: 1024 bytes, four 256-byte substitutions, the first for
//     the first byte of a word, the second for the second and so on; a short
//     group uses the first ones;
//  3. else the identity: the bytes stay as stored.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

inline constexpr char kEdicWordTableFile[] = "edic-words.bin";
inline constexpr size_t kEdicWordTableSize = 1024;

// The transform of one group: `word` holds the group's `width` bytes
// big-endian in its low bytes (width 4 for a whole group, 1 to 3 for the
// short form); the result's low `width` bytes are written back the same way.
extern std::function<uint32_t(uint32_t word, unsigned width)> g_edic_word_descrambler;

// De-scrambles the range in place by the first transform of the list above
// that is there. Nothing outside the range is read or written.
void DescrambleEdicWords(std::span<uint8_t> bytes);
// Reads the table file now (when no function is set), so that later calls
// from several threads only read it, while its folder stays the same.
void PrepareEdicDescrambling();

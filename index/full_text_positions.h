// The positions file of the full-text kind (z_pos): for every pair of every
// entry list in z_el, the UTF-16 positions at which the word (a gram) stands
// in the item's text as the build indexes it (entities decoded, then
// normalised; lines counted with their breaks). With them a search can tell
// that an item holds a query's grams in a row without reading its text.
//
// The file is ours alone and sits beside the three z files, which stay as
// they are. It is written by the same rewrite and names the z_el and z_wl it
// describes (size, inode and modification time: a rename keeps them, any
// rewrite makes new ones). A file that is missing, cut short, damaged or
// written for other z files is not used, and a word whose record does not
// check out is not used: the search then reads the texts, as without it.
//
// Layout (integers little-endian; "varint" is LEB128):
//   header   8-byte magic, u32 version, u32 zero
//   records  one per word of z_wl, in word order:
//              varint L, the bytes of the body that follows
//              body: varint m (the word's pair count in z_el),
//                    u32 skip[(m - 1) / 32] (where pair 32(k+1) begins in
//                    the pairs, counted from their start),
//                    per pair: varint b, then b bytes of varints: the first
//                    position, then each one's distance from the one before
//                    (b = 0: the pair's positions are not known),
//                    u64 check: of the count and skip table, then of
//                    the pairs
//   anchors  u64 per word-list block: where the record of its first word is
//   trailer  u64 blocks, u64 where the anchors are, z_el's and z_wl's
//            (size, inode, modification time in ns), the 8-byte end magic
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/byte_view.h"
#include "platform/file.h"  // FileIdentity

class IndexFileOutput;

// A check of bytes, to tell a damaged index file of ours from a whole one
// (not against forgery: every offset is checked at its use all the same).
uint64_t IndexBytesCheck(const uint8_t* p, size_t n);

inline constexpr size_t kPositionsHeaderBytes = 16;
inline constexpr size_t kPositionsTrailerBytes = 72;
// Pairs between two entries of a record's skip table.
inline constexpr uint32_t kPositionsSkipPairs = 32;

// Writes a positions file: BeginWord, one AddPair (or AddEncodedPair) per
// pair of the word's entry list in its order, EndWord; or BeginWord and
// CopyWord for a record kept whole. Finish adds anchors and trailer.
class FullTextPositionsWriter {
 public:
  explicit FullTextPositionsWriter(IndexFileOutput& out);
  // firstOfBlock: the word opens a block of the word list.
  void BeginWord(bool firstOfBlock);
  // The ascending positions of the next pair; none: not known.
  void AddPair(std::span<const uint32_t> positions);
  // The next pair as a record holds it (its varints; empty: not known).
  void AddEncodedPair(ByteView encoded);
  void EndWord();
  // Instead of the pairs and EndWord: a body read from another file that
  // checked out, unchanged.
  void CopyWord(ByteView body);
  // The z_el and z_wl described, as they are now that they are complete.
  void Finish(const platform::FileIdentity& entryLists, const platform::FileIdentity& wordList);

 private:
  uint8_t* Room(size_t n);  // at the end of the pairs
  void NextPair();

  IndexFileOutput& out_;
  std::vector<uint8_t> pairs_, body_;
  size_t pairsLength_ = 0;  // of pairs_, which keeps its memory
  std::vector<uint32_t> skip_;
  uint32_t m_ = 0;
  std::vector<uint64_t> anchors_;
  uint64_t at_ = 0;  // bytes written
};

// One word's record, checked: its pairs' positions by index.
class PositionsRecord {
 public:
  // The body of a record for a list of `pairs` pairs; nothing when it is
  // for another count, its check fails, or its skip table is out of place.
  static std::optional<PositionsRecord> Of(ByteView body, size_t pairs);
  size_t size() const { return m_; }
  // The encoded positions of pair i (empty: not known or damaged).
  // Pairs asked in increasing order are reached step by step.
  ByteView Encoded(size_t i) const;
  // The positions of pair i; false when not known or damaged.
  bool Positions(size_t i, std::vector<uint32_t>& out) const;
  // Decodes a pair's varints; false when they do not make ascending
  // positions.
  static bool Decode(ByteView encoded, std::vector<uint32_t>& out);
  ByteView body() const { return body_; }

 private:
  ByteView body_, skip_, pairs_;
  size_t m_ = 0;
  // The last pair reached and where the one after it begins.
  mutable size_t cursorPair_ = SIZE_MAX;
  mutable size_t cursorAt_ = 0;
};

// A positions file's bytes, checked against the z files they must describe.
class FullTextPositionsFile {
 public:
  // False when the bytes are not a whole positions file for word-list
  // `blocks` blocks and these two files.
  bool Open(ByteView file, uint64_t blocks, const platform::FileIdentity& entryLists,
            const platform::FileIdentity& wordList);
  bool isOpen() const { return open_; }
  // The body of the record of word `index` in block `block`; nothing when
  // out of range or malformed.
  std::optional<ByteView> Body(uint64_t block, uint32_t index) const;
  // The records front to back: the next body (false at the end of the
  // records, or at a malformed one, which ends the walk).
  bool NextBody(ByteView& body);

 private:
  bool open_ = false;
  ByteView file_;
  uint64_t blocks_ = 0, anchorsAt_ = 0;
  uint64_t next_ = kPositionsHeaderBytes;
};

/*
 * Stores and finds gram positions as a stream of length-prefixed records that is written once,
 * front to back, and read in place. The writer gathers one word's pairs in memory, because the
 * count and skip table that precede them are known only at EndWord; its running byte count
 * supplies the anchors that Finish appends. On the reading side Open must succeed first. Body or
 * NextBody then cuts out a record by its length alone, and PositionsRecord::Of checks its contents
 * before a pair is decoded. Damage inside one record therefore costs that word only, while a wrong
 * header, trailer or anchor rejects the whole file.
 */
#include "index/full_text_positions.h"

#include <algorithm>
#include <cstring>

#include "index/index_file_stamp.h"
#include "index/index_files.h"
#include "index/leb128.h"
#include "platform/file.h"

namespace {

constexpr uint8_t kHeadMagic[8] = {'V', 'R', 'Z', 'P', 'O', 'S', '\r', '\n'};
constexpr uint8_t kTailMagic[8] = {'Z', 'P', 'O', 'S', 'E', 'N', 'D', '\n'};
// Open accepts this number alone, so any change to the bytes written, the result of
// IndexBytesCheck included, needs a new one.
constexpr uint32_t kVersion = 1;
constexpr size_t kCheckBytes = 8;

// The multiply carries a difference only towards higher bits; the shift brings it back down, so
// that the next round spreads it again.
uint64_t Mix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

// The check of a record: of its count and skip table, then of its pairs.
uint64_t CheckOfParts(ByteView head, ByteView pairs) {
  // The parts are checked apart because the writer holds them in two buffers. A reader must split
  // the body at the same byte to get the same value.
  return Mix(IndexBytesCheck(head.data(), head.size()), IndexBytesCheck(pairs.data(), pairs.size()));
}

void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  EmitLeb128(v, [&out](uint8_t b) { out.push_back(b); });
}

bool GetVarint32(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
  uint64_t w;
  if (!GetLeb128(p, end, w) || w > UINT32_MAX) return false;
  v = static_cast<uint32_t>(w);
  return true;
}

}  // namespace

// The length goes into the first lane, so texts that differ only in trailing zero bytes start from
// different states. With n = 45, one round takes bytes 0 to 31, one single step takes 32 to 39,
// and the last five bytes form the tail.
uint64_t IndexBytesCheck(const uint8_t* p, size_t n) {
  // Four lanes, so that the multiplies overlap.
  uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full, c = 0x165667B19E3779F9ull, d = 0x27D4EB2F165667C5ull;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = Mix(a, LoadU64LE(p + i));
    b = Mix(b, LoadU64LE(p + i + 8));
    c = Mix(c, LoadU64LE(p + i + 16));
    d = Mix(d, LoadU64LE(p + i + 24));
  }
  for (; i + 8 <= n; i += 8) a = Mix(a, LoadU64LE(p + i));
  uint64_t tail = 0;
  for (size_t j = 0; i + j < n; ++j) tail |= uint64_t(p[i + j]) << (8 * j);
  a = Mix(a, tail);
  return Mix(Mix(Mix(a, b), c), d);
}

// ---- FullTextPositionsWriter ----

FullTextPositionsWriter::FullTextPositionsWriter(IndexFileOutput& out) : out_(out) {
  uint8_t head[kPositionsHeaderBytes] = {};
  std::memcpy(head, kHeadMagic, 8);
  StoreU32LE(head + 8, kVersion);
  out_.Append(head, sizeof head);
  at_ = sizeof head;
}

// The anchor is taken before the record's length is written, so it points at that length, which is
// where Body starts reading.
void FullTextPositionsWriter::BeginWord(bool firstOfBlock) {
  if (firstOfBlock) anchors_.push_back(at_);
  pairsLength_ = 0;
  skip_.clear();
  m_ = 0;
}

// The vector's size serves as capacity and pairsLength_ as the true end. The pointer holds only
// until the next call, and the caller must advance pairsLength_ itself.
uint8_t* FullTextPositionsWriter::Room(size_t n) {
  if (pairs_.size() < pairsLength_ + n) pairs_.resize(std::max(pairs_.size() * 2, pairsLength_ + n));
  return pairs_.data() + pairsLength_;
}

// Must run before the pair's bytes are added, while pairsLength_ is still the pair's start. A word
// of 70 pairs gets entries for pairs 32 and 64, matching (70 - 1) / 32 = 2 in the reader; one of
// 32 pairs gets none.
void FullTextPositionsWriter::NextPair() {
  if (m_ > 0 && m_ % kPositionsSkipPairs == 0) skip_.push_back(static_cast<uint32_t>(pairsLength_));
  ++m_;
}

void FullTextPositionsWriter::AddEncodedPair(ByteView encoded) {
  NextPair();
  uint8_t* p = Room(kLeb128MaxBytes + encoded.size());
  const size_t n = static_cast<size_t>(PutLeb128(p, encoded.size()) - p);
  if (!encoded.empty()) std::memcpy(p + n, encoded.data(), encoded.size());
  pairsLength_ += n + encoded.size();
}

// Positions 5, 9, 300 become the steps 5, 4, 291, which take 1 + 1 + 2 bytes, so the pair is
// stored as a length of 4 and those four bytes. A 32-bit value needs at most five bytes, which
// bounds the room asked for.
void FullTextPositionsWriter::AddPair(std::span<const uint32_t> positions) {
  NextPair();
  // The varints go one byte on, where a length under 128 leaves them; a
  // longer one moves them.
  uint8_t* const p = Room(kLeb128MaxBytes + 5 * positions.size());
  uint8_t* q = p + 1;
  uint32_t previous = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    // Dropping what was written leaves a length of 0, so the pair still counts and later pairs
    // keep their index.
    if (i > 0 && positions[i] <= previous) {  // not ascending: not usable
      q = p + 1;
      break;
    }
    q = PutLeb128(q, i == 0 ? positions[i] : positions[i] - previous);
    previous = positions[i];
  }
  const size_t b = static_cast<size_t>(q - (p + 1));
  if (b < kLeb128OneByte) {
    p[0] = static_cast<uint8_t>(b);
    pairsLength_ += 1 + b;
    return;
  }
  // With b = 200 the length takes two bytes, so the positions move up by one. They must move
  // before the length is written over their first byte.
  const size_t n = Leb128Bytes(b);
  std::memmove(p + n, p + 1, b);
  PutLeb128(p, b);
  pairsLength_ += n + b;
}

void FullTextPositionsWriter::EndWord() {
  if (pairsLength_ > UINT32_MAX) {
    // Too much for the skip table's places: every pair unknown.
    pairsLength_ = 0;
    // Each pair becomes a single zero byte, an empty length, so pair k begins at byte k and the
    // skip entries are the pair numbers themselves.
    std::memset(Room(m_), 0, m_);
    pairsLength_ = m_;
    skip_.clear();
    for (uint32_t k = kPositionsSkipPairs; k < m_; k += kPositionsSkipPairs) skip_.push_back(k);
  }
  // The count and skip table, then the pairs where they lie, then the
  // check of both.
  body_.clear();
  PutVarint(body_, m_);
  const size_t skipAt = body_.size();
  body_.resize(skipAt + 4 * skip_.size());
  for (size_t k = 0; k < skip_.size(); ++k) StoreU32LE(body_.data() + skipAt + 4 * k, skip_[k]);
  uint8_t check[kCheckBytes];
  StoreU64LE(check, CheckOfParts(ByteView(body_.data(), body_.size()), ByteView(pairs_.data(), pairsLength_)));
  uint8_t length[kLeb128MaxBytes];
  const size_t n = static_cast<size_t>(PutLeb128(length, body_.size() + pairsLength_ + kCheckBytes) - length);
  out_.Append(length, n);
  out_.Append(body_.data(), body_.size());
  out_.Append(pairs_.data(), pairsLength_);
  out_.Append(check, kCheckBytes);
  at_ += n + body_.size() + pairsLength_ + kCheckBytes;
}

// The body brings its own count, skip table and check, so only the length is written anew.
// BeginWord must still come first, for the anchor.
void FullTextPositionsWriter::CopyWord(ByteView body) {
  uint8_t length[kLeb128MaxBytes];
  const size_t n = static_cast<size_t>(PutLeb128(length, body.size()) - length);
  out_.Append(length, n);
  out_.Append(body.data(), body.size());
  at_ += n + body.size();
}

void FullTextPositionsWriter::Finish(const platform::FileIdentity& entryLists, const platform::FileIdentity& wordList) {
  const uint64_t anchorsAt = at_;
  for (uint64_t a : anchors_) {
    uint8_t b[8];
    StoreU64LE(b, a);
    out_.Append(b, 8);
  }
  // The array is not cleared, so the two stamps have to fill bytes 16 to 63 exactly.
  uint8_t tail[kPositionsTrailerBytes];
  StoreU64LE(tail, anchors_.size());
  StoreU64LE(tail + 8, anchorsAt);
  PutIndexFileStamp(tail + 16, entryLists);
  PutIndexFileStamp(tail + 16 + kIndexFileStampBytes, wordList);
  std::memcpy(tail + 64, kTailMagic, 8);
  out_.Append(tail, sizeof tail);
  at_ += 8 * anchors_.size() + sizeof tail;
}

// ---- PositionsRecord ----

std::optional<PositionsRecord> PositionsRecord::Of(ByteView body, size_t pairs) {
  if (body.size() < 1 + kCheckBytes) return std::nullopt;
  const size_t checked = body.size() - kCheckBytes;
  const uint8_t* p = body.data();
  const uint8_t* end = p + checked;
  uint32_t m;
  if (!GetVarint32(p, end, m) || m != pairs) return std::nullopt;
  // Zero is set apart because m - 1 would wrap round to a huge count.
  const size_t skips = m == 0 ? 0 : (m - 1) / kPositionsSkipPairs;
  // Compared by division before the views are cut, so that the skip table cannot reach past the
  // checked bytes.
  if (skips > static_cast<size_t>(end - p) / 4) return std::nullopt;
  PositionsRecord r;
  r.body_ = body;
  r.skip_ = ByteView(p, 4 * skips);
  r.pairs_ = ByteView(p + 4 * skips, static_cast<size_t>(end - p) - 4 * skips);
  r.m_ = m;
  if (LoadU64LE(body.data() + checked) !=
      CheckOfParts(ByteView(body.data(), static_cast<size_t>(r.pairs_.data() - body.data())), r.pairs_)) {
    return std::nullopt;
  }
  // Each skip entry lies in the pairs, after the one before.
  uint32_t previous = 0;
  for (size_t k = 0; k < skips; ++k) {
    const uint32_t at = LoadU32LE(r.skip_.data() + 4 * k);
    if (at < previous || at > r.pairs_.size()) return std::nullopt;
    previous = at;
  }
  return r;
}

// Going forward by at most 32 pairs continues from the cursor; anything else, the same pair again
// included, starts at the skip table. Pair 70 asked for first starts at pair 64, from skip entry
// 1, and steps over six pairs. The cursor changes even in a const record, so threads must not
// share one without a lock.
ByteView PositionsRecord::Encoded(size_t i) const {
  if (i >= m_) return ByteView();
  size_t pair, at;
  if (cursorPair_ != SIZE_MAX && cursorPair_ < i && i - cursorPair_ <= kPositionsSkipPairs) {
    pair = cursorPair_ + 1;
    at = cursorAt_;
  } else {
    const size_t k = i / kPositionsSkipPairs;
    pair = k * kPositionsSkipPairs;
    at = k == 0 ? 0 : LoadU32LE(skip_.data() + 4 * (k - 1));
  }
  const uint8_t* const begin = pairs_.data();
  const uint8_t* const end = begin + pairs_.size();
  const uint8_t* p = begin + at;
  for (;; ++pair) {
    uint64_t b;
    if (!GetLeb128(p, end, b) || b > static_cast<uint64_t>(end - p)) {
      // Forgetting the cursor makes the next request start from the skip table, so pairs beyond
      // the next entry can still be reached.
      cursorPair_ = SIZE_MAX;
      return ByteView();
    }
    if (pair == i) {
      cursorPair_ = i;
      cursorAt_ = static_cast<size_t>(p - begin) + static_cast<size_t>(b);
      return ByteView(p, static_cast<size_t>(b));
    }
    p += b;
  }
}

bool PositionsRecord::Decode(ByteView encoded, std::vector<uint32_t>& out) {
  out.clear();
  if (encoded.empty()) return false;
  const uint8_t* p = encoded.data();
  const uint8_t* end = p + encoded.size();
  // Kept in 64 bits so that a sum beyond 32 bits is seen rather than wrapped. On false, out may
  // hold the positions decoded so far.
  uint64_t position = 0;
  while (p != end) {
    uint32_t v;
    if (!GetVarint32(p, end, v)) return false;
    if (!out.empty() && v == 0) return false;  // positions ascend
    position += v;
    if (position > UINT32_MAX) return false;
    out.push_back(static_cast<uint32_t>(position));
  }
  return true;
}

bool PositionsRecord::Positions(size_t i, std::vector<uint32_t>& out) const { return Decode(Encoded(i), out); }

// ---- FullTextPositionsFile ----

bool FullTextPositionsFile::Open(ByteView file, uint64_t blocks, const platform::FileIdentity& entryLists,
                                 const platform::FileIdentity& wordList) {
  // Cleared first, so a failed Open also shuts a file that was open before.
  open_ = false;
  if (file.size() < kPositionsHeaderBytes + kPositionsTrailerBytes) return false;
  const uint8_t* p = file.data();
  if (std::memcmp(p, kHeadMagic, 8) != 0 || LoadU32LE(p + 8) != kVersion) return false;
  const uint8_t* tail = p + file.size() - kPositionsTrailerBytes;
  if (std::memcmp(tail + 64, kTailMagic, 8) != 0) return false;
  const uint64_t count = LoadU64LE(tail), anchorsAt = LoadU64LE(tail + 8);
  if (count != blocks || !IndexFileStampNames(tail + 16, entryLists) ||
      !IndexFileStampNames(tail + 16 + kIndexFileStampBytes, wordList)) {
    return false;
  }
  const uint64_t room = file.size() - kPositionsTrailerBytes;
  // The range of anchorsAt is tested before the subtraction, and the count by division, so neither
  // can wrap. Three blocks need exactly 24 bytes between anchorsAt and the trailer.
  if (anchorsAt < kPositionsHeaderBytes || anchorsAt > room || count != (room - anchorsAt) / 8 ||
      (room - anchorsAt) % 8 != 0) {
    return false;
  }
  uint64_t previous = kPositionsHeaderBytes;
  for (uint64_t b = 0; b < count; ++b) {
    const uint64_t a = LoadU64LE(p + anchorsAt + 8 * b);
    // Body follows anchors without testing them again and relies on this check.
    if (a < previous || a >= anchorsAt) return false;
    previous = a;
  }
  file_ = file;
  blocks_ = count;
  anchorsAt_ = anchorsAt;
  next_ = kPositionsHeaderBytes;
  open_ = true;
  return true;
}

// Steps over index records from the block's anchor. The walk is bounded by the anchors' start, not
// by the next block, so index must be below the block's word count.
std::optional<ByteView> FullTextPositionsFile::Body(uint64_t block, uint32_t index) const {
  if (!open_ || block >= blocks_) return std::nullopt;
  const uint8_t* const base = file_.data();
  const uint8_t* const end = base + anchorsAt_;
  const uint8_t* p = base + LoadU64LE(base + anchorsAt_ + 8 * block);
  for (uint32_t i = 0;; ++i) {
    uint64_t length;
    if (!GetLeb128(p, end, length) || length > static_cast<uint64_t>(end - p)) return std::nullopt;
    if (i == index) return ByteView(p, static_cast<size_t>(length));
    p += length;
  }
}

bool FullTextPositionsFile::NextBody(ByteView& body) {
  if (!open_ || next_ >= anchorsAt_) return false;
  const uint8_t* p = file_.data() + next_;
  const uint8_t* const end = file_.data() + anchorsAt_;
  uint64_t length;
  if (!GetLeb128(p, end, length) || length > static_cast<uint64_t>(end - p)) {
    // Without a usable length the next record cannot be found, so later calls return false as
    // well.
    next_ = anchorsAt_;
    return false;
  }
  body = ByteView(p, static_cast<size_t>(length));
  next_ = static_cast<uint64_t>(p - file_.data()) + length;
  return true;
}

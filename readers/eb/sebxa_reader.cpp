#include "readers/eb/sebxa_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// The most input one slice can use: 4096 literals and their 512 flag bytes.
constexpr int64_t kMaxSliceInput = kSebxaSliceSize + kSebxaSliceSize / 8;
constexpr int kRingStart = 0xFEE;

}  // namespace

int LzssDecode(const unsigned char* input, unsigned char* slice, int inputLength) {
  int in = 0;
  int out = 0;
  while (in < inputLength && out < kSebxaSliceSize) {
    const unsigned flags = input[in++];
    for (int bit = 0; bit < 8 && in < inputLength && out < kSebxaSliceSize; ++bit) {
      if (flags & (1u << bit)) {
        slice[out++] = input[in++];
        continue;
      }
      if (inputLength - in < 2) return out;  // a reference cut short
      const unsigned c = input[in];
      const unsigned b = input[in + 1];
      in += 2;
      const int length = std::min<int>(static_cast<int>(b & 0x0F) + 3, kSebxaSliceSize - out);
      const int ring = static_cast<int>(((b & 0xF0) << 4) | c);
      // The slice is the window: ring position 0xFEE is slice byte 0.
      int source = ring < kRingStart ? ring + (kSebxaSliceSize - kRingStart) : ring - kRingStart;
      for (int i = 0; i < length; ++i, ++source) {
        slice[out] = source < out ? slice[source] : 0;
        ++out;
      }
    }
  }
  return out;
}

CSEBXAReader::~CSEBXAReader() { file_.Close(); }

void CSEBXAReader::Open(const char* path) {
  ForgetDecodedSlices();
  if (path) file_.Open(path);
}

void CSEBXAReader::Close() {
  file_.Close();
  ForgetDecodedSlices();
}

void CSEBXAReader::SetTable(std::vector<EBIndex> table) {
  table_ = std::move(table);
  ForgetDecodedSlices();
}

void CSEBXAReader::ForgetDecodedSlices() {
  for (DecodedSlice& slot : decoded_) slot.size = 0;
}

const uint8_t* CSEBXAReader::DecodedSliceAt(uint64_t at, size_t size, int& produced) {
  for (const DecodedSlice& slot : decoded_) {
    if (slot.size == size && slot.at == at) {
      produced = slot.produced;
      return slot.bytes;
    }
  }
  // The decoder never uses more than kMaxSliceInput bytes of a slice.
  uint8_t input[kMaxSliceInput];
  std::memset(input, 0, size);
  file_.ReadAt(at, input, size);
  DecodedSlice& slot = decoded_[nextDecoded_];
  nextDecoded_ = (nextDecoded_ + 1) % kDecodedSlices;
  slot.at = at;
  slot.size = size;
  slot.produced = LzssDecode(input, slot.bytes, static_cast<int>(size));
  ++sliceDecodes_;
  produced = slot.produced;
  return slot.bytes;
}

int64_t CSEBXAReader::GetSize() {
  const int64_t fileSize = std::max<int64_t>(file_.Size(), 0);
  const EBIndex* slices = FindIndexEntry(table_, 0x22);
  int64_t pages = 1;
  for (const EBIndex& e : table_) {
    if (e.id == 0x21 || e.id == 0x22) continue;
    int64_t count = static_cast<uint32_t>(e.pageCount);
    if (e.id == 0x00) {
      // Two pages per slice that the slice table in the file can name.
      const int64_t tableBytes =
          slices ? std::clamp<int64_t>(fileSize - slices->Start(), 0, slices->End() - slices->Start()) : 0;
      count = std::min(count, tableBytes / 4 * (kSebxaSliceSize / kEbPageSize));
    } else {
      const int64_t backed = std::max<int64_t>(fileSize - e.Start(), 0);
      count = std::min(count, (backed + kEbPageSize - 1) / kEbPageSize);
    }
    pages += count;
  }
  return pages * kEbPageSize;
}

void CSEBXAReader::Read(void* buffer, int64_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (out && length > 0) {
    if (position_ < 0 || position_ > UINT32_MAX) return;
    const EBIndex* e = FindIndexEntryByPosition(table_, static_cast<uint32_t>(position_));
    if (!e) return;
    // A read may run one page past the area before it moves to the next.
    const int64_t bound = e->End() + kEbPageSize;
    int64_t n = std::min(length, bound - position_);
    // That page may belong to an area read the other way (the compressed
    // body after an index area, or the reverse): the read moves on there.
    for (const EBIndex& other : table_) {
      if (other.id == 0x21 || other.id == 0x22 || (other.id == 0x00) == (e->id == 0x00)) continue;
      if (other.Start() > position_ && other.Start() < position_ + n) n = other.Start() - position_;
    }
    if (e->id == 0x00) {
      ReadCompressedBlock(out, n);
    } else {
      const size_t got = file_.ReadAt(static_cast<uint64_t>(position_), out, static_cast<size_t>(n));
      std::memset(out + got, 0, static_cast<size_t>(n) - got);
    }
    position_ += n;
    out += n;
    length -= n;
  }
}

void CSEBXAReader::ReadCompressedBlock(uint8_t* buffer, int64_t length) {
  const EBIndex* t = FindIndexEntry(table_, 0x00);
  const EBIndex* x = FindIndexEntry(table_, 0x22);
  const EBIndex* d = FindIndexEntry(table_, 0x21);
  if (!t || !x || !d) return;
  const int64_t c = position_ - t->Start();
  if (c < 0) return;
  const int64_t s = c / kSebxaSliceSize;
  const int64_t skip = c % kSebxaSliceSize;
  const int64_t k = (skip + length + kSebxaSliceSize - 1) / kSebxaSliceSize;

  // The slice boundaries: entry s - 1 of the end table (0 for slice 0)
  // through entry s + k - 1, big-endian u32 offsets from the compressed area.
  std::vector<uint8_t> raw(static_cast<size_t>(4 * (k + 1)), 0);
  const int64_t first = s == 0 ? 0 : s - 1;
  const size_t want = static_cast<size_t>(s == 0 ? 4 * k : 4 * k + 4);
  uint8_t* into = s == 0 ? raw.data() + 4 : raw.data();
  file_.ReadAt(static_cast<uint64_t>(x->Start() + 4 * first), into, want);
  std::vector<int64_t> bounds(static_cast<size_t>(k + 1));
  for (size_t i = 0; i < bounds.size(); ++i) {
    const uint8_t* p = raw.data() + 4 * i;
    bounds[i] = static_cast<int64_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
  }

  int64_t delivered = 0;
  for (size_t i = 0; i + 1 < bounds.size() && delivered < length; ++i) {
    const int64_t a = bounds[i];
    const int64_t b = bounds[i + 1];
    if (b <= a) continue;
    const size_t size = static_cast<size_t>(std::min(b - a, kMaxSliceInput));
    int produced = 0;
    const uint8_t* slice = DecodedSliceAt(static_cast<uint64_t>(d->Start() + a), size, produced);
    const int64_t from = i == 0 ? skip : 0;
    if (produced <= from) continue;
    const int64_t take = std::min<int64_t>(produced - from, length - delivered);
    std::memcpy(buffer + delivered, slice + from, static_cast<size_t>(take));
    delivered += take;
  }
}

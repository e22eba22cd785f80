// CPromedica3::MakeIndex: the forward and backward words of the main and
// term search-word files, and the browse order of every entry.
#include <algorithm>
#include <cstring>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/browse_order.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "platform/file.h"
#include "readers/base/index_words.h"
#include "readers/formats/promedica/promedica_descramble.h"
#include "readers/formats/promedica/promedica_reader.h"

namespace {

// The progress tick's step of this build.
constexpr unsigned kProgressStep = 500;
// A term's search word may begin with "§" (Shift-JIS), which is no part of it.
constexpr std::string_view kSectionMark = "\x81\x98";
// Offsets read from an offset file at a time.
constexpr uint32_t kOffsetChunk = 16384;

// Walks the search-word records of one folder in record order, at most
// maxRecords of them, calling visit(record number, de-scrambled bytes).
// ZEN002.IDX holds a 32-bit little-endian offset per record into
// ZEN003.IDX, where each record is a 32-bit little-endian length n and n
// scrambled bytes. A record whose offset lies past its file gives no bytes;
// one that runs past it gives the bytes there are. False when either file
// cannot be opened.
template <class Visit>
bool ForEachWordRecord(const std::string& folder, uint32_t maxRecords,
                       const PromedicaByteTransform& transform, Visit&& visit) {
  platform::File offsets(folder + kPromedicaWordOffsets);
  if (!offsets.IsOpen()) return false;
  platform::File records(folder + kPromedicaWordRecords);
  if (!records.IsOpen()) return false;
  const auto recordFileSize = static_cast<uint64_t>(std::max<int64_t>(records.Size(), 0));
  const uint64_t count = std::min<uint64_t>(
      static_cast<uint64_t>(std::max<int64_t>(offsets.Size(), 0)) / 4, maxRecords);
  std::string chunk;
  std::string bytes;
  for (uint64_t first = 0; first < count; first += kOffsetChunk) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(kOffsetChunk, count - first));
    chunk.resize(4 * n);
    chunk.resize(offsets.ReadAt(4 * first, chunk.data(), chunk.size()) / 4 * 4);
    const auto* p = reinterpret_cast<const uint8_t*>(chunk.data());
    for (size_t i = 0; i < chunk.size() / 4; ++i) {
      const uint64_t offset = LoadU32LE(p + 4 * i);
      bytes.clear();
      uint8_t length[4];
      if (offset + 4 <= recordFileSize && records.ReadExactAt(offset, length, sizeof length)) {
        const uint64_t n = std::min<uint64_t>(LoadU32LE(length), recordFileSize - offset - 4);
        bytes.resize(static_cast<size_t>(n));
        bytes.resize(records.ReadAt(offset + 4, bytes.data(), bytes.size()));
      }
      transform.Apply(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
      visit(static_cast<uint32_t>(first + i), ByteView(bytes));
      StepMainProgress(kProgressStep);
    }
    if (chunk.size() < 4 * n) break;  // the offset file ended early
  }
  return true;
}

// True when one of the eight bytes at p is below 0x20 (the word test of
// "some byte below n" for n up to 0x80: exact as to whether, though a
// borrow may mark bytes above the one that is).
bool HasControlByte(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  return ((word - 0x20 * kOnes) & ~word & kTops) != 0;
}

// The fields of search-word bytes as SplitAtControlBytes finds them, each
// handed to visit(field) as a view into `bytes`.
template <class Visit>
void ForEachControlSeparatedField(ByteView bytes, Visit&& visit) {
  const uint8_t* const begin = bytes.data();
  const size_t size = bytes.size();
  size_t start = 0, i = 0;
  while (i < size) {
    // Search words run for many bytes between separators: eight at a time
    // while none of them is one.
    if (size - i >= 8 && !HasControlByte(begin + i)) {
      i += 8;
      continue;
    }
    if (begin[i] < 0x20) {
      if (i > start) visit(std::string_view(reinterpret_cast<const char*>(begin) + start, i - start));
      start = i + 1;
    }
    ++i;
  }
  if (size > start) visit(std::string_view(reinterpret_cast<const char*>(begin) + start, size - start));
}

}  // namespace

void SplitAtControlBytes(ByteView bytes, std::vector<std::string>& fields) {
  ForEachControlSeparatedField(bytes, [&](std::string_view field) { fields.emplace_back(field); });
}

void AddPromedicaIndexWord(uint32_t itemId, std::string_view field, IndexWordCollector& words,
                           std::u16string& scratch) {
  CodePageToWide(field, scratch, Cp932);
  if (!scratch.empty()) words.AddWord(scratch, itemId);
}

void AddPromedicaIndexWord(uint32_t itemId, std::string_view field, IndexWordCollector& words) {
  std::u16string word;
  AddPromedicaIndexWord(itemId, field, words, word);
}

bool CPromedica3::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  const PromedicaByteTransform transform = PromedicaByteTransform::Current();
  IndexWordCollector words(sink, id);
  BrowseOrderBuilder items;
  std::u16string word;

  // Main entries: the record number is the item id, below the first term id.
  const bool mainRead =
      ForEachWordRecord(root_ + kPromedicaMainWordFolder, kPromedicaMaxMainRecords, transform,
                        [&](uint32_t k, ByteView bytes) {
                          ForEachControlSeparatedField(bytes, [&](std::string_view field) {
                            AddPromedicaIndexWord(k, field, words, word);
                          });
                          items.Add(k);
                        });
  if (!mainRead) return false;

  // Term entries: without their files no term is listed or indexed.
  ForEachWordRecord(root_ + kPromedicaTermWordFolder, kPromedicaMaxTermRecords, transform,
                    [&](uint32_t k, ByteView bytes) {
                      const uint32_t itemId = kPromedicaTermIdBase + k;
                      ForEachControlSeparatedField(bytes, [&](std::string_view field) {
                        // One leading "§" is a mark; a field of the mark alone is no word.
                        if (field.starts_with(kSectionMark))
                          field.remove_prefix(kSectionMark.size());
                        if (!field.empty()) AddPromedicaIndexWord(itemId, field, words, word);
                      });
                      items.Add(itemId);
                    });

  bool ok = items.Write(*this);
  ok = words.HandOver(kIndexForward) && ok;
  ok = words.HandOver(kIndexBackward) && ok;
  return ok;
}

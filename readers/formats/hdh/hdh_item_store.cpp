/*
 * Serves the text of single items from packed blocks on disk. Opening picks the decoder tables out
 * of "cx.dll" and must succeed before any block can be read. A text request then goes from
 * position to block number, to locator record, to packed bytes, to unpacked text. The last
 * unpacked block is kept, so repeated reads of one item decode once.
 */
#include "readers/formats/hdh/hdh_item_store.h"

#include <algorithm>
#include <cstring>

#include "readers/formats/hdh/sinidx_probe.h"

namespace {
constexpr uint64_t kLocatorBytes = 16;  // offset (BE u32), packed size (BE u32), 8 bytes unused
constexpr size_t kPackedHead = 6;

// Reads one candidate's blocks of "cx.dll"; true when the position tables
// start with three zero bytes and the item preset with "<TOC>".
bool ReadCandidate(const platform::File& cx, uint64_t at, HdhDecoderTables& t) {
  uint8_t tables[512];
  if (!cx.ReadExactAt(at, tables, sizeof tables)) return false;
  if (tables[0] != 0 || tables[1] != 0 || tables[2] != 0) return false;
  // The presets are read straight into t, so a refused candidate may leave them changed; an
  // accepted one overwrites both.
  if (!cx.ReadExactAt(at + kCxItemPresetOffset, t.itemPreset.data(), t.itemPreset.size())) return false;
  if (std::memcmp(t.itemPreset.data(), "<TOC>", 5) != 0) return false;
  if (!cx.ReadExactAt(at + kCxPicturePresetOffset, t.picturePreset.data(), t.picturePreset.size()))
    return false;
  std::memcpy(t.positionCode.data(), tables, 256);
  std::memcpy(t.positionLength.data(), tables + 256, 256);
  return true;
}
}  // namespace

int CHDHReader::Open(const std::string& bookFolder, int itemCount, int kind) {
  // Dropped before anything can fail, so a failed reopening cannot serve the previous book's text.
  decoded_.clear();
  loadedBlock_ = -1;
  const SinidxFileNames* names = GetSinidxFileNames(kind);
  if (names == nullptr) return -1;
  if (!locators_.Open(bookFolder + names->itemLoc)) return -1;
  platform::File cx;
  if (!cx.Open(bookFolder + "cx.dll")) return -1;
  // A candidate that the file cuts short is not accepted.
  bool found = false;
  for (uint32_t at : kCxCandidateOffsets) {
    if (ReadCandidate(cx, at, tables_)) {
      found = true;
      break;
    }
  }
  if (!found) return -2;
  if (!items_.Open(bookFolder + names->item)) return -1;
  itemCount_ = std::max(itemCount, 0);
  return 0;
}

bool CHDHReader::ReadPackedBlock(int64_t n, std::string& packed, uint64_t most, uint64_t* wholeSize) {
  if (n < 0 || n >= itemCount_) return false;
  const int64_t locatorSize = locators_.Size();
  // The whole record must be there though only 8 bytes are read: with a 40-byte locator file, n =
  // 2 would end at 48 and is refused.
  if (locatorSize < 0 || static_cast<uint64_t>(n) * kLocatorBytes + kLocatorBytes > static_cast<uint64_t>(locatorSize))
    return false;
  uint8_t locator[8];
  if (!locators_.ReadExactAt(static_cast<uint64_t>(n) * kLocatorBytes, locator, sizeof locator)) return false;
  const uint64_t offset = LoadBE<uint32_t>(locator);
  const uint64_t size = LoadBE<uint32_t>(locator + 4);
  const int64_t itemSize = items_.Size();
  // Both values are 32-bit, so their 64-bit sum cannot wrap.
  if (itemSize < 0 || offset + size > static_cast<uint64_t>(itemSize)) return false;
  // No head, no block.
  if (size < kPackedHead) return false;
  if (wholeSize) *wholeSize = size;
  packed.resize(std::min(size, most));
  return items_.ReadExactAt(offset, packed.data(), packed.size());
}

bool CHDHReader::LoadBlock(int64_t n) {
  if (n >= 0 && n < itemCount_ && n == loadedBlock_) return true;
  std::string packed;
  if (!ReadPackedBlock(n, packed)) return false;
  const ByteView view(packed);
  // The head's unpacked size, held to what the code can yield.
  const uint64_t unpacked = std::min<uint64_t>(*view.U32LE(2), MaxUnpackedSize(packed.size()));
  // Zero-filled because code that ends early leaves the rest untouched.
  std::vector<uint8_t> block(unpacked, 0);
  DecodeItemBlock(view, block.data(), block.size());
  ++decodeCount_;
  decoded_ = std::move(block);
  loadedBlock_ = n;
  return true;
}

int CHDHReader::ReadText(const uint32_t position[2], char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  // Position 2999 gives block 2.
  if (!LoadBlock(position[0] / 1000)) return 0;
  const uint64_t offset = position[1];
  if (offset >= decoded_.size()) return 0;
  const size_t count = std::min<size_t>(decoded_.size() - offset, static_cast<size_t>(capacity));
  std::memcpy(buffer, decoded_.data() + offset, count);
  return static_cast<int>(count);
}

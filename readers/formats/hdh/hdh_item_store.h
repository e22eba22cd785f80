// The item store of an HDH book: every item (one entry with its tags) is
// packed on its own with LZHUF and stored as one block of the item file; the
// locator file says where each block lies. The store takes the tables and
// ring presets its decoders need from the product's "cx.dll", unpacks the
// block of an item on demand and keeps the last one unpacked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "platform/file.h"

// The blocks of "cx.dll" that the decoders read: the position tables (upper
// six bits and code length of a match position, by its first code byte) and
// the two ring presets.
struct HdhDecoderTables {
  std::array<uint8_t, 256> positionCode{};
  std::array<uint8_t, 256> positionLength{};
  std::array<uint8_t, 612> itemPreset{};
  std::array<uint8_t, 1480> picturePreset{};
};

// Where the blocks may lie in "cx.dll", tried in this order.
inline constexpr uint32_t kCxCandidateOffsets[] = {70608, 70672, 75216};

// Offsets of the blocks from a candidate.
inline constexpr uint32_t kCxItemPresetOffset = 512;
inline constexpr uint32_t kCxPicturePresetOffset = 1832;

// The most a packed block of n bytes can yield: its code starts after the
// 6-byte head, every symbol takes at least one bit and a match copies at most
// 60 bytes.
inline constexpr uint64_t kLzhufBytesPerCodeByte = 8 * 60;
uint64_t MaxUnpackedSize(uint64_t packedSize);

// Which ring preset a decoding uses.
enum class HdhRing { kItem, kPicture };

// Decodes the LZHUF code of a packed block (6-byte head, then the code) into
// out, at most outSize bytes; bytes the code does not reach are left as they
// are. Never reads past the block nor writes past outSize.
void DecodeHdhBlock(ByteView packed, uint8_t* out, size_t outSize, const HdhDecoderTables& tables,
                    HdhRing ring);

class CHDHReader {
 public:
  CHDHReader() = default;
  CHDHReader(const CHDHReader&) = delete;
  CHDHReader& operator=(const CHDHReader&) = delete;

  // Opens the locator file, "cx.dll" and the item file of the file-name
  // kind in the book folder (ending with "/" or empty): 0 when ready, -1
  // when a file is missing, -2 when no candidate of "cx.dll" is recognised.
  int Open(const std::string& bookFolder, int itemCount, int kind);

  // Makes the decoded block hold the unpacked text of item n; false when
  // the item, its locator or its packed block is not there or is damaged
  // (the loaded block then stays as it was).
  bool LoadBlock(int64_t n);
  // Loads the block of item position / 1000 and copies its text from offset
  // on into buffer, at most capacity bytes; the count copied, 0 when the
  // block cannot be loaded.
  int ReadText(const uint32_t position[2], char* buffer, int capacity);

  void DecodeItemBlock(ByteView packed, uint8_t* out, size_t outSize) const {
    DecodeHdhBlock(packed, out, outSize, tables_, HdhRing::kItem);
  }
  void DecodePicture(ByteView packed, uint8_t* out, size_t outSize) const {
    DecodeHdhBlock(packed, out, outSize, tables_, HdhRing::kPicture);
  }

  // Reads the packed block of item n without unpacking it, at most
  // `most` bytes of it (a heading needs only the start of the code); its
  // whole size into wholeSize. False as LoadBlock.
  bool ReadPackedBlock(int64_t n, std::string& packed, uint64_t most = UINT64_MAX, uint64_t* wholeSize = nullptr);

  // The unpacked text of the loaded block (empty when none is loaded).
  std::string_view LoadedText() const {
    return std::string_view(reinterpret_cast<const char*>(decoded_.data()), decoded_.size());
  }
  int itemCount() const { return itemCount_; }
  int64_t loadedBlock() const { return loadedBlock_; }
  // The locator file's size; the division map counts its records.
  int64_t LocatorFileSize() const { return locators_.Size(); }
  const HdhDecoderTables& tables() const { return tables_; }
  // How many blocks LoadBlock has unpacked (tests of the cache).
  uint64_t decodeCount() const { return decodeCount_; }

 private:
  std::vector<uint8_t> decoded_;
  int itemCount_ = 0;
  HdhDecoderTables tables_;
  platform::File locators_;
  platform::File items_;
  int64_t loadedBlock_ = -1;
  uint64_t decodeCount_ = 0;
};

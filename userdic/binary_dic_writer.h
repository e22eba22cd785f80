// Writing a binary user dictionary: data.vrb (a header of length-prefixed
// texts, then one zlib record per item, back to back) and entry.dat (one
// 14-byte locator per item), the two files that CVRBinaryDic and the
// index builder read. Both files are written to temporary names and replace
// the old ones together, only when everything was written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "userdic/binary_dic.h"  // kBinaryDicMagic, kBinaryDicVersion, kBinaryEntrySize
#include "userdic/text_dic_format.h"  // VRTextItem, TextDicProgress

// Offsets and lengths are 32-bit: data.vrb must not pass this size.
inline constexpr uint64_t kBinaryDicMaxDataSize = UINT32_MAX;

// One item's uncompressed record: the forward keys, the keyword keys (each
// list a u32 count, then per key a u32 length and its bytes), the headword
// and the body (u32 length, bytes); little-endian. False when a count or a
// length does not fit 32 bits.
bool BinaryDicRawRecord(const VRTextItem& item, std::string& record);

// Makes complete zlib streams (header 0x78 0x9C, deflate data at the default
// level, Adler-32) with one deflate state reused from stream to stream.
class ZlibCompressor {
 public:
  ZlibCompressor();
  ~ZlibCompressor();
  ZlibCompressor(const ZlibCompressor&) = delete;
  ZlibCompressor& operator=(const ZlibCompressor&) = delete;

  // stream = the zlib stream of data; false when zlib fails (memory).
  bool Compress(std::string_view data, std::string& stream);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One zlib stream of data, as above.
bool CompressBlock(std::string_view data, std::string& stream);

// The compressed record of one item: stream receives its whole zlib stream,
// rawSize the uncompressed record's length. False when the record does not
// fit the format or zlib fails.
bool SerializeBinaryDicRecord(const VRTextItem& item, std::string& stream, uint32_t& rawSize,
                              ZlibCompressor& compressor);

// folder + "/data.vrb" and folder + "/entry.dat".
std::string BinaryDicDataPath(const std::string& folder);
std::string BinaryDicEntryPath(const std::string& folder);

// Writes one dictionary item by item.
class BinaryDicWriter {
 public:
  // maxDataSize: the largest data.vrb allowed (tests make it small).
  explicit BinaryDicWriter(const std::string& folder, uint64_t maxDataSize = kBinaryDicMaxDataSize);

  // Starts both temporary files and writes the header: the title and the
  // second text (null: empty), each cut to 255 bytes at a character
  // boundary. False when a file cannot be created or an old one is marked
  // read-only.
  bool Begin(std::string_view title, const char* secondText);
  // Appends one item; false (and the writer failed from then on) when it
  // cannot be written or would take data.vrb past the size limit.
  bool Add(const VRTextItem& item);
  // Renames both files over the old ones; false, old files kept, when any
  // step failed.
  [[nodiscard]] bool Commit();

 private:
  platform::AtomicFile data_;
  platform::AtomicFile entries_;
  ZlibCompressor compressor_;
  std::string stream_;
  uint64_t offset_ = 0;  // where the next record's bytes go in data.vrb
  uint64_t maxDataSize_;
  bool ok_ = false;
};

// Writes the items, in their order, as the dictionary in `folder`. Ticks the
// progress once per item (period 1000). False, and the old files kept, when
// anything fails.
[[nodiscard]] bool WriteBinaryDic(const char* title, const char* secondText, const char* folder,
                                  const std::vector<VRTextItem>& items, const TextDicProgress& progress = {});

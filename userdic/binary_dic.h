// The binary user dictionary: a read-only, compiled user dictionary of two
// files in one folder: data.vrb (a header, then one zlib record per item)
// and entry.dat (one 14-byte locator per item). Every call opens the files,
// reads what it needs and closes them again; nothing is cached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/vr_dictionary.h"
#include "platform/file.h"

// The first two length-prefixed texts of data.vrb's header.
inline constexpr std::string_view kBinaryDicMagic = "Vocabrine Binary Dic";
inline constexpr std::string_view kBinaryDicVersion = "1.0";

// One record of entry.dat (14 bytes, little-endian, no padding).
struct VRBinaryEntry {
  uint32_t offset = 0;        // where the item's stored bytes begin in data.vrb
  uint32_t storedLength = 0;  // the item's bytes in data.vrb: its zlib stream minus 4
  uint32_t rawLength = 0;     // size of the inflated item record
  uint8_t streamBytes[2] = {0, 0};  // third and fourth byte of the zlib stream
};
inline constexpr uint32_t kBinaryEntrySize = 14;

// The locator in the 14 bytes of one entry.dat record.
VRBinaryEntry ParseBinaryEntry(ByteView raw);

// Reads the stored bytes that `entry` locates in data.vrb (dataSize bytes
// long) and inflates them into record; `stream` is working space. False
// when they lie outside the file, are too large for any record, or do not
// inflate.
bool ReadBinaryRecord(const platform::File& data, uint64_t dataSize, const VRBinaryEntry& entry,
                      std::string& stream, std::string& record);

// An inflated item record taken apart: the forward keys and the keyword
// keys (each list a u32 count, then per key a u32 length and its UTF-8
// bytes), then the headword and the body (u32 length, bytes). The views
// point into the record.
struct BinaryDicRecord {
  std::vector<ByteView> forwardKeys, keywordKeys;
  ByteView headword, body;
};
// False when a count or a length does not fit the record's bytes. The key
// lists are filled only with withKeys.
bool ParseBinaryRecord(ByteView record, BinaryDicRecord& parts, bool withKeys = true);

class CVRBinaryDic : public CVRDictionary {
 public:
  // Opens nothing; dataFilePath is the data.vrb file, entry.dat lies beside it.
  CVRBinaryDic(const std::string& displayName, const std::string& dataFilePath,
               const std::string& code, uint32_t id, const std::string& dataDir);
  ~CVRBinaryDic() override;

  void GetUTF8HeadWord(uint32_t itemId, std::string& headword) override;
  bool SupportsForwardIndex() override { return true; }
  bool SupportsBackwardIndex() override { return true; }
  bool SupportsKeywordIndex() override { return true; }
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  uint32_t GetItemCount() override;
  // Its keys and headword words (binary_dic_index.h) handed over as kinds
  // f, b and k, in that order, each let go after it: the headword words go
  // to the keywords when options.headToKeyword is set. True when the sink
  // took every kind.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;

  // Reads one item's headword and/or body (a null output is skipped). False,
  // outputs untouched, when the files are missing or the item is past the end
  // or damaged in any way. Never throws.
  bool ReadItem(uint32_t itemId, std::string* headword, std::string* body);

  std::string dataFilePath;   // data.vrb
  std::string entryFilePath;  // entry.dat in the same folder
};

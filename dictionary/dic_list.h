// The dictionary list "dic_list": the one file through which the manager
// tells the viewer which dictionaries exist. Both programs read it with
// ReadDicList; only the manager writes it, always in version 1.1.
//
// File layout (integers little-endian, no count and no terminator):
//   0..15  "VRDLDB 1.1" (or "VRDLDB 1.0"), a zero byte, zero padding
//   16..   records to the end of the file; each record is five strings
//          (one length byte, then that many bytes), the u32 id, then 14
//          option bytes (13 in version 1.0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"

// One registered dictionary. Plain value type; fields in file order.
struct VRDicListDBItem {
  std::string status;       // "OK" once indexed, else the not-built text (ANSI code page)
  std::string displayName;  // UTF-8 title
  std::string formatName;   // the factory's format name ("EPWING" ... "WikiDump")
  std::string sourcePath;   // the file or folder registration found
  std::string code;         // 32 upper-case hex digits; names the working folder
  uint32_t id = 0;          // key of the dictionary registry and index files

  // Option bytes 0..13, in file order. 0 off, 1 on; any value survives
  // a write and a read unchanged.
  uint8_t hasForwardIndex = 0;
  uint8_t hasBackwardIndex = 0;
  uint8_t hasKeywordIndex = 0;
  uint8_t hasMenuIndex = 0;
  uint8_t useForwardIndex = 0;
  uint8_t useBackwardIndex = 0;
  uint8_t useKeywordIndex = 0;
  uint8_t useMenuIndex = 0;
  uint8_t useFullTextIndex = 0;
  uint8_t hasBodyDividing = 0;  // an EB book: ebBodyDividing applies
  uint8_t hasGaiji = 0;         // the EB book has external characters
  uint8_t gaijiSpare = 0;       // written equal to hasGaiji; nothing reads it
  uint8_t ebBodyDividing = 255; // 0 by the indexes, 1 by the body, 255 not an EB book
  uint8_t vrbHeadToKeyword = 1; // binary user dictionaries: headword words into keywords

  bool operator==(const VRDicListDBItem&) const = default;
};

// The option bytes in file order, for code that walks them as a row.
inline constexpr uint8_t VRDicListDBItem::*kDicListOptionFields[14] = {
    &VRDicListDBItem::hasForwardIndex,  &VRDicListDBItem::hasBackwardIndex,
    &VRDicListDBItem::hasKeywordIndex,  &VRDicListDBItem::hasMenuIndex,
    &VRDicListDBItem::useForwardIndex,  &VRDicListDBItem::useBackwardIndex,
    &VRDicListDBItem::useKeywordIndex,  &VRDicListDBItem::useMenuIndex,
    &VRDicListDBItem::useFullTextIndex, &VRDicListDBItem::hasBodyDividing,
    &VRDicListDBItem::hasGaiji,         &VRDicListDBItem::gaijiSpare,
    &VRDicListDBItem::ebBodyDividing,   &VRDicListDBItem::vrbHeadToKeyword,
};

// The status text of a dictionary whose indexes are not built ("未作成").
// Stored in the system code page: UTF-8 on this platform.
inline constexpr const char kDicStatusNotBuilt[] = "未作成";
inline constexpr const char kDicStatusOK[] = "OK";

// The most bytes a string field of a record holds: its one length byte.
inline constexpr size_t kDicListTextMax = 255;

// The start of a UTF-8 text (a title; the system code page is UTF-8 here)
// that a record's string field holds: at most kDicListTextMax bytes, cut
// where a character begins, so the stored text is still whole characters.
std::string_view FitDicListText(std::string_view text);

// True for exactly 32 upper-case hexadecimal digits: the only codes that
// may become a folder or file name.
bool IsValidDictionaryCode(std::string_view code);

// The working folder of a dictionary: prefFolder + "/dic/" + code. Empty
// when the code is not a valid dictionary code.
std::string DictionaryDataDir(std::string_view prefFolder, std::string_view code);

// The file itself: prefFolder + "/dic_list".
std::string DicListPath(std::string_view prefFolder);

// Parses the bytes of a dic_list file into list (emptied first). Returns
// false when the header is not accepted or a record was cut short; list
// then holds the records read before the cut. Records are taken as they
// stand, odd contents included: the code is not checked here but wherever
// it would name a file (DictionaryDataDir, the factory, the registry), and
// the manager can still show, remove and save such a record.
bool ParseDicList(ByteView file, std::vector<VRDicListDBItem>& list);

// Serializes the list as a version 1.1 file into out. False (out empty)
// when a string is longer than kDicListTextMax bytes: the callers fit
// titles (FitDicListText) and refuse longer paths before they list them.
bool SerializeDicList(const std::vector<VRDicListDBItem>& list, std::string& out);

// Reads prefFolder + "/dic_list" into list (emptied first). A missing or
// damaged file leaves the records read before the fault; never throws.
void ReadDicList(const char* prefFolder, std::vector<VRDicListDBItem>& list);

// Replaces prefFolder + "/dic_list" atomically. False, with the old file
// kept, when the list cannot be stored (see SerializeDicList) or the file
// cannot be written.
[[nodiscard]] bool WriteDicList(const char* prefFolder, const std::vector<VRDicListDBItem>& list);

// The files of a Promedica 3 installation as the reader uses them, its item
// ids, its offset tables and the layout of its term records.
//
// Every file lies below the installation's root folder; names are matched in
// any letter case (installations are often copies of CD-ROMs). All text is
// Shift-JIS once de-scrambled (promedica_descramble.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"

// Item ids: 0 to 999999 are main entries, the id being the record number in
// PMDATA, PMLIST and the main search-word files; from 1000000 on they are
// term entries, record id - 1000000 of PMYOU and the term search-word files.
inline constexpr uint32_t kPromedicaTermIdBase = 1000000;
// 0xFFFFFFFF ends the browse order, so the last term id is one below it.
inline constexpr uint32_t kPromedicaLastTermId = 0xFFFFFFFEu;
inline constexpr uint32_t kPromedicaMaxMainRecords = kPromedicaTermIdBase;
inline constexpr uint32_t kPromedicaMaxTermRecords =
    kPromedicaLastTermId - kPromedicaTermIdBase + 1;

// The files, each appended to the root folder.
inline constexpr char kPromedicaMainIndex[] = "/DATA/PMDATA.IDX";         // offsets of PMDATA.DAT
inline constexpr char kPromedicaMainData[] = "/DATA/PMDATA.DAT";          // main bodies
inline constexpr char kPromedicaTermIndex[] = "/DATA/PMYOU/PMYOU.IDX";    // offsets of PMYOU.DAT
inline constexpr char kPromedicaTermData[] = "/DATA/PMYOU/PMYOU.DAT";     // term records
inline constexpr char kPromedicaListIndex[] = "/DATA/PMMIDJ/PMLIST.IDX";  // offsets of PMLIST.DAT
inline constexpr char kPromedicaListData[] = "/DATA/PMMIDJ/PMLIST.DAT";   // main headwords
// The search-word files of the main and of the term entries: an offset
// file and a record file each.
inline constexpr char kPromedicaMainWordFolder[] = "/DATA/PMHONMI";
inline constexpr char kPromedicaTermWordFolder[] = "/DATA/PMYOU";
inline constexpr char kPromedicaWordOffsets[] = "/ZEN002.IDX";
inline constexpr char kPromedicaWordRecords[] = "/ZEN003.IDX";
// The media folders: pictures and sound or movie clips.
inline constexpr char kPromedicaImageFolder[] = "/IMAGE/";
inline constexpr char kPromedicaSoundFolder[] = "/SOUND/";

// Where an item id leads: term or main, and the record number.
struct PromedicaRecordRef {
  bool term = false;
  uint32_t number = 0;
};
inline PromedicaRecordRef PromedicaRecordOf(uint32_t itemId) {
  if (itemId < kPromedicaTermIdBase) return {false, itemId};
  return {true, itemId - kPromedicaTermIdBase};
}

// Records an offset table may hold: the ids of its kind, and no more than a
// 64 MiB table (far beyond any installation) is believed.
inline constexpr uint32_t kPromedicaMaxTableRecords = 16u << 20;

// An offset table (PMDATA.IDX, PMYOU.IDX, PMLIST.IDX): 32-bit little-endian
// byte offsets into its record file, record n's at byte 4n, the record count
// the file size / 4 (a remainder of 1 to 3 bytes is ignored). The table holds
// no lengths, so where a record ends is found from the offsets themselves:
// at the next greater offset of the table, else at the end of the file.
class PromedicaOffsetTable {
 public:
  // Reads the table at path, at most maxRecords of it; false (an empty
  // table) when it cannot be read.
  bool Load(const std::string& path, uint32_t maxRecords);
  // The table of a file's bytes, at most maxRecords of it.
  void Load(ByteView bytes, uint32_t maxRecords);

  uint32_t count() const { return static_cast<uint32_t>(offsets_.size()); }
  // Record n's offset; nothing past the table.
  std::optional<uint32_t> Offset(uint32_t record) const;
  // The end of the record that starts at `offset` in a record file of
  // fileSize bytes: the next greater offset of the table, else fileSize.
  uint64_t RecordEnd(uint32_t offset, uint64_t fileSize) const;

 private:
  std::vector<uint32_t> offsets_;  // record order
  std::vector<uint32_t> sorted_;   // ascending, no repeats
};

// A term record of PMYOU.DAT: a head word that is not read, eight fields of
// a 32-bit little-endian length and that many scrambled text bytes, then the
// link word (0: no link; else the target's entry number, 1-based). Fields
// 0 (the list headword), 1 (the heading), 3, 5 and 7 are text; 2, 4 and 6
// are not shown.
inline constexpr int kPromedicaTermFields = 8;
struct PromedicaTermRecord {
  std::array<ByteView, kPromedicaTermFields> fields;  // still scrambled
  int complete = 0;                                   // fields that lie wholly inside the record
  std::optional<uint32_t> link;                       // the link word, when the record holds it
};
// Reads the layout; a field or link word that does not fit in the bytes
// ends the reading there (`complete` fields, no link).
PromedicaTermRecord ReadPromedicaTermRecord(ByteView record);

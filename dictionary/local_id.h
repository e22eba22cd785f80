// The manager's local-id table "local_id": for every dictionary code that
// ever received a dictionary id, that id, so that a dictionary registered
// again gets its old id back.
//
// File layout (integers little-endian, no count and no terminator):
//   0..15  "VRIDDB 1.0", a zero byte, zero padding
//   16..   36-byte records: the 32 code bytes, then the u32 id
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/dic_list.h"

// Code -> dictionary id, in ascending byte order of the codes.
using LocalIdTable = std::map<std::string, uint32_t>;

// Registration rebuilds the table from the list alone once it holds this
// many entries.
inline constexpr size_t kLocalIdTableLimit = 0xFFFD;

// The file itself: prefFolder + "/local_id".
std::string LocalIdPath(std::string_view prefFolder);

// Parses the bytes of a local_id file into table (emptied first). A later
// record with the same code replaces an earlier one; trailing bytes short
// of a record are ignored. False when the header is not accepted.
bool ParseLocalIdTable(ByteView file, LocalIdTable& table);

// Serializes the table; false (out empty) when a key is not 32 bytes long.
bool SerializeLocalIdTable(const LocalIdTable& table, std::string& out);

// Loads prefFolder + "/local_id" (table emptied first; a missing or damaged
// file gives what could be read, an unaccepted header an empty table).
void LoadLocalIdTable(const char* prefFolder, LocalIdTable& table);

// Replaces prefFolder + "/local_id" atomically; false, old file kept, when
// the table cannot be stored or the file cannot be written.
[[nodiscard]] bool SaveLocalIdTable(const char* prefFolder, const LocalIdTable& table);

// The id for a new code: the smallest id from 1 that neither the table nor
// the list uses. ("Entries + 1" could hand out a live id after the table was
// lost or rebuilt while the list remained.) 0 when no id below 2^31 is free.
uint32_t NewLocalId(const LocalIdTable& table, const std::vector<VRDicListDBItem>& list);

// The id registration gives to code. A code the table knows keeps its id,
// unless that id is invalid or held by another listed dictionary; otherwise
// the code gets NewLocalId and is entered. When the table already holds
// kLocalIdTableLimit entries it is first rebuilt from the list alone.
// *tableChanged (optional) tells whether the table must be saved. Returns 0
// when no id is free, and for a code that is not a valid dictionary code
// (it could neither be saved nor name a working folder).
uint32_t AssignLocalId(LocalIdTable& table, const std::vector<VRDicListDBItem>& list,
                       const std::string& code, bool* tableChanged = nullptr);

// The record files of an SRD dictionary, read without interpretation of
// the text: "rnoff.dat" (where each record of "main.txt" lies), the entry
// records of "en.dat" and "tr.dat", and the keyword records of "id.dat".
// All numbers are unsigned 32-bit little-endian. Every count, length and
// offset is checked against the bytes that exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "platform/file.h"

// Restores bytes of "main.txt" as stored (each is complemented), in place.
void RestoreSrdText(char* bytes, size_t n);

// One record of "rnoff.dat" (12 bytes): its key (a link that names record
// number n finds it under n x 100), its byte offset in "main.txt" and its
// length there.
struct SRDRNInfo {
  uint32_t key = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  bool operator==(const SRDRNInfo&) const = default;
};
// The same record as the lookup by number reads it group by group.
using SRDRNOffData = SRDRNInfo;

// "rnoff.dat": N u32 group offsets (the first equals 4 x N, where the groups
// begin), then the groups back to back: a u32 count and count records.
// Records ascend by offset and by key through the file.

// Appends the records of the groups that fill `groups`, in file order. A
// count of 0 ends the walk; a count that runs past the end keeps the whole
// records that are there and ends it.
void AppendRecordGroups(ByteView groups, std::vector<SRDRNInfo>& out);

// The record table: every record of the file in file order. Reads the whole
// file once; an unreadable file, or a first group offset past the end, gives
// an empty table, a damaged group a partial one.
void LoadRecordTable(const std::string& rnoffPath, std::vector<SRDRNInfo>& out);
// The same through a file kept open, left open for the links that look
// records up in it.
void LoadRecordTable(platform::KeptFile& rnoff, const std::string& rnoffPath, std::vector<SRDRNInfo>& out);

// The index of the record with the greatest offset not above `value`
// (binary search over a table sorted by offset), or nothing for an empty
// table or a value below the first record's offset.
std::optional<size_t> FindRecordHolding(const std::vector<SRDRNInfo>& records, uint32_t value);

// The first record whose key is number x 100 (in 32-bit arithmetic),
// searched in the file itself: about a hundred group offsets are sampled
// to find the last group whose first key is not above the wanted one, and
// the groups are scanned from there to the end of the file. Nothing when no
// such record exists or the file cannot be read.
std::optional<SRDRNOffData> FindRecordByNumber(const std::string& rnoffPath, int32_t number);
// The same in a file already open whose size is `size`.
std::optional<SRDRNOffData> FindRecordByNumber(const platform::File& file, int64_t size, int32_t number);

// A record of "en.dat" or "tr.dat" (and, in its first part, of "id.dat"):
//   2 bytes (not read), u8 a, a bytes: the forward key;
//   2 bytes (not read), u8 b, b bytes: the backward key;
//   21 bytes: bytes 2-5 the main-text offset (where the entry's text lies
//   in "main.txt"), byte 20 the length c of the record text;
//   c bytes: the record text, the entry's own short text in SRD markup.
struct SrdEntryRecord {
  std::string_view forwardKey;
  std::string_view backwardKey;
  uint32_t mainOffset = 0;
  std::string_view text;
  size_t size = 0;  // 27 + a + b + c
};
// Most bytes one entry record takes.
inline constexpr size_t kMaxSrdEntryRecord = 27 + 3 * 255;

// Parses the record at the start of `bytes`; false when it does not fit.
// The views point into `bytes`.
bool ParseEntryRecord(ByteView bytes, SrdEntryRecord& out);

// A record of "id.dat": 2 bytes (not read), u8 n, n bytes of keyword, then
// 12 bytes whose bytes 2-5 hold the main-text offset of its entry.
struct SrdKeywordRecord {
  std::string_view keyword;
  uint32_t mainOffset = 0;
  size_t size = 0;  // 15 + n
};
bool ParseKeywordRecord(ByteView bytes, SrdKeywordRecord& out);

// The head of 256 bytes before the first record of "en.dat", "tr.dat" and
// "id.dat".
inline constexpr size_t kSrdWordFileHead = 256;

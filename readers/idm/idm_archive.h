// IDM archive folders ("files.skn" inside a ".skn" folder): a configuration
// that declares the record layout ("config.cft"), one table of fixed-size
// records ("files.dat") and one value file per field ("NAME.tda"), stored
// plain or as zlib blocks listed by a block table ("NAME.tda.tdz").
//
// The free functions read one file each time they are called. IdmArchiveSet
// is the cached form the dictionary objects use: per archive folder it keeps
// the parsed layouts, the open record table and value files (a small one
// read whole at once), the block tables and the name maps, and a small LRU
// of inflated blocks, so that a result list of headwords costs one record
// read and, mostly, no inflation.
//
// Archives are untrusted: every offset, size and count read from them is
// checked, positions are 64-bit, and a damaged piece gives "no value".
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file.h"

// The layout of one field of a record, as "config.cft" declares it.
struct IDM_DAT_FILE_INFO {
  std::string name;         // field name, set by the caller ("CONTENT", "TITLE"...)
  uint32_t offset = 0;      // position of the field's offset column in a record
  uint32_t width = 0;       // width of that column in bytes, 0 to 4 (0: no column)
  uint32_t recordSize = 0;  // bytes of one "files.dat" record
};

// What asking a configuration for a field gives. A "$" line of the "[DAT]"
// section without a width word makes the whole configuration malformed.
enum class IdmLayoutStatus { kFound, kNotFound, kMalformed };

// One whole value file kept in memory by a title (see CVRIDM::valueFileCache).
struct IDM_CACHE_DATA {
  std::string bytes;  // the value stream (inflated when the file is compressed)
};

// Limits on what an archive may make the reader hold. A value, an inflated
// block or a whole loaded file beyond them is no value.
inline constexpr uint64_t kIdmMaxValueSize = 64ull << 20;
inline constexpr uint64_t kIdmMaxBlockSize = 64ull << 20;
inline constexpr uint64_t kIdmMaxLoadedFile = 512ull << 20;
// A value file up to this size is read whole when first opened.
inline constexpr uint64_t kIdmWholeValueFile = 256ull << 10;
// Bytes of "config.cft" that are read; a longer configuration is unreadable.
inline constexpr uint64_t kIdmMaxConfigSize = 4ull << 20;
// Longest line of "config.cft"; a longer one ends the reading, cut here.
inline constexpr size_t kIdmMaxConfigLine = 1023;

// folder + "/" + name + suffix: the form every path of an archive has (in
// one allocation: a record's value file is named at every read).
std::string IdmArchivePath(const std::string& folder, std::string_view name, std::string_view suffix = {});

// Appends the lines of folder/config.cft (line feed ends a line, a CR stays
// part of it); an empty line follows the last one. False, list unchanged,
// when the file cannot be read.
bool ReadConfigLines(const std::string& archiveFolder, std::vector<std::string>& lines);

// Fills offset, width and record size of info.name from configuration lines.
// kFound: the field is declared; otherwise the three numbers are 0.
IdmLayoutStatus ParseFieldLayout(const std::vector<std::string>& lines, IDM_DAT_FILE_INFO& info);

// ReadConfigLines and ParseFieldLayout over one archive folder; a missing
// configuration is kNotFound.
IdmLayoutStatus GetFieldLayout(const std::string& archiveFolder, IDM_DAT_FILE_INFO& info);

// The first `count` bytes (1 to 4) as an unsigned little-endian number.
uint32_t ReadLittleEndian(const uint8_t* bytes, unsigned count);

// One entry of a block table: where a block lies in the inflated stream and
// in the value file.
struct IdmBlock {
  uint64_t inflatedStart = 0;
  uint64_t storedStart = 0;
  uint32_t inflatedSize = 0;
  uint32_t storedSize = 0;
};

// Parses a block table (8-byte entries: u32 inflated size, u32 stored size;
// a trailing piece shorter than 8 bytes is ignored) of a value file of
// fileSize bytes. Totals are 64-bit. The table ends before the first block
// that inflates to more than kIdmMaxBlockSize or whose stored bytes pass the
// file's end: blocks and the total hold the ones before it, and the result
// is false (a whole-file reader then fails; a value reader still finds the
// values of the good blocks).
bool ParseBlockTable(std::string_view table, uint64_t fileSize, std::vector<IdmBlock>& blocks,
                     uint64_t* inflatedTotal);

// Inflates one stored block; false unless it inflates to exactly the size its
// entry gives (at most kIdmMaxBlockSize).
bool InflateIdmBlock(std::string_view stored, uint32_t inflatedSize, std::string& out);

// The stored bytes of an open value file of `size` bytes: a file up to
// kIdmWholeValueFile is read whole at once (one read for all its values
// and blocks), a larger one where each piece lies. The file must stay open
// while the object reads it.
class IdmStoredBytes {
 public:
  IdmStoredBytes() = default;
  IdmStoredBytes(const platform::File& file, uint64_t size) { Reset(file, size); }
  void Reset(const platform::File& file, uint64_t size);
  // Bytes [at, at + n) into out (replaced); false when they do not lie in
  // the file or cannot be read.
  bool Read(uint64_t at, size_t n, std::string& out);
  // Block b into out: false when its stored bytes do not lie in the file
  // or it does not inflate as InflateIdmBlock requires.
  bool ReadBlock(const IdmBlock& b, std::string& out);

 private:
  const platform::File* file_ = nullptr;
  uint64_t size_ = 0;
  bool whole_ = false;
  std::string image_;
  std::string stored_;  // a block of a larger file, as read
};

// The whole value file, inflated through tdaPath + ".tdz" when that exists.
// False (out unchanged) when a file cannot be read, a block is short or does
// not inflate to its stated size, or the total passes kIdmMaxLoadedFile.
bool LoadTdaFile(const std::string& tdaPath, std::string& out);

// Appends the text of every value of folder/CONTENT.tda (read through its
// block table; each value ends at its zero byte). Nothing is appended when
// either file cannot be read or any block is bad.
bool LoadArchiveContent(const std::string& archiveFolder, std::string& content);

// The cached reader of a dictionary's archives (see the top of this file).
class IdmArchiveSet {
 public:
  IdmArchiveSet();
  ~IdmArchiveSet();
  IdmArchiveSet(const IdmArchiveSet&) = delete;
  IdmArchiveSet& operator=(const IdmArchiveSet&) = delete;

  // GetFieldLayout, from the configuration read once per folder.
  IdmLayoutStatus Layout(const std::string& folder, IDM_DAT_FILE_INFO& info);

  // Records of folder/files.dat for a record size (0 for no file or size 0).
  uint64_t RecordCount(const std::string& folder, uint32_t recordSize);

  // The stream range of record N's value: start from record N, end from
  // record N+1 (0 for the last record; 0 means "to the end of the stream").
  // False when the record or the field's column does not exist.
  bool ValueRange(const std::string& folder, uint64_t record, const IDM_DAT_FILE_INFO& layout,
                  uint64_t* start, uint64_t* end);

  // True when the value file opens (a value is read only then).
  bool ValueFileExists(const std::string& valueFile);
  // The value file of field `name` of an archive folder (folder + "/" +
  // name + ".tda"), found through the folder and the name: its path is made
  // once, as a title reads the fields of its archives over and over.
  const std::string& FieldFilePath(const std::string& folder, std::string_view name);
  bool FieldFileExists(const std::string& folder, std::string_view name);
  // ReadStream of that value file.
  std::optional<std::string> ReadFieldStream(const std::string& folder, std::string_view name,
                                             uint64_t start, uint64_t end);

  // Bytes [start, end) of the value file's stream (plain, or the inflated
  // blocks, crossing block ends); end 0 is the end of the stream. Nothing
  // when the range does not lie in the stream or is longer than
  // kIdmMaxValueSize, or a block it needs is bad.
  std::optional<std::string> ReadStream(const std::string& valueFile, uint64_t start, uint64_t end);

  // Record of the first name equal to `name` in a names file ("NAME.tda":
  // zero-terminated names in record order). `image` is the file's bytes when
  // the caller holds them; otherwise the file is read once and kept.
  std::optional<uint32_t> FindName(const std::string& namesFile, std::string_view name,
                                   const std::string* image);

  // Drops every cached file, table and block.
  void Clear();

  // Inflations done so far (tests and benchmarks look at the block cache).
  uint64_t inflations() const { return inflations_; }

 private:
  struct Archive;
  struct ValueFile;
  struct NameMap;
  Archive& ArchiveOf(const std::string& folder);
  uint64_t RecordCountOf(Archive& a, const std::string& folder, uint32_t recordSize);
  // A value file and its path (its key in valueFiles_).
  struct FileEntry {
    ValueFile* file;
    const std::string* path;
  };
  FileEntry ValueFileOf(const std::string& path);
  FileEntry FieldFileOf(const std::string& folder, std::string_view name);
  std::optional<std::string> ReadStreamOf(ValueFile& f, uint64_t start, uint64_t end);
  const std::string* Block(ValueFile& file, size_t index);

  std::map<std::string, std::unique_ptr<Archive>> archives_;
  std::map<std::string, std::unique_ptr<ValueFile>> valueFiles_;
  // The archive looked up last, with its key in the map: a title asks for
  // the same archive many times in a row (and for its value files through
  // it, by field name).
  const std::string* lastArchiveKey_ = nullptr;
  Archive* lastArchive_ = nullptr;
  std::map<std::string, std::unique_ptr<NameMap>> names_;
  // Most recently used first: (value file, block index) and its bytes.
  struct CachedBlock {
    const ValueFile* file;
    size_t index;
    std::string bytes;
  };
  std::list<CachedBlock> blocks_;
  // A block's bytes as inflated until the cache takes them: a buffer kept
  // from block to block.
  std::string inflated_;
  uint64_t inflations_ = 0;
};

// How many inflated blocks IdmArchiveSet keeps.
inline constexpr size_t kIdmBlockCacheSize = 8;

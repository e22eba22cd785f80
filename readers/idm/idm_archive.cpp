/*
 * Reads dictionary archives kept as a folder: a config text gives the byte layout of the records
 * in files.dat, the records hold start offsets into value files, and the value files are plain or
 * cut into compressed blocks listed in a table beside them. The free functions parse or load one
 * piece per call and keep nothing between calls. IdmArchiveSet builds on them and remembers
 * layouts, open files, a window of records and inflated blocks until Clear(). A lookup runs
 * Layout, then ValueRange for a record's start and end, then ReadFieldStream or ReadStream for the
 * bytes. FindName goes from a name to its record number.
 */
#include "readers/idm/idm_archive.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/byte_view.h"
#include "dictionary/file_helpers.h"

namespace {

constexpr std::string_view kConfigFile = "config.cft";
constexpr std::string_view kRecordFile = "files.dat";
// Appended to the whole value file path, extension included, so CONTENT.tda has its block table in
// CONTENT.tda.tdz.
constexpr std::string_view kBlockTableSuffix = ".tdz";
constexpr std::string_view kValueFileSuffix = ".tda";

// The width words that end a "$" line of the "[DAT]" section.
struct WidthWord {
  std::string_view word;
  uint32_t bytes;
};
// Widths are in bytes, and a DATA line takes no room in the record. No word here is the ending of
// another, so the order of the entries does not affect the match.
constexpr WidthWord kWidthWords[] = {
    {"DATA", 0}, {"UBYTE", 1}, {"USHORT", 2}, {"U24", 3}, {"ULONG", 4},
};

std::optional<uint32_t> WidthOf(std::string_view line) {
  for (const WidthWord& w : kWidthWords) {
    if (line.ends_with(w.word)) return w.bytes;
  }
  return std::nullopt;
}

}  // namespace

std::string IdmArchivePath(const std::string& folder, std::string_view name, std::string_view suffix) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size() + suffix.size());
  path.append(folder).append("/").append(name).append(suffix);
  return path;
}

// Appends to lines and splits at line feeds only. The text "a\nb" gives "a", "b" and a closing
// empty line, which also ends a section that runs to the end of the file. That closing line is not
// added when an overlong line stops the reading.
bool ReadConfigLines(const std::string& archiveFolder, std::vector<std::string>& lines) {
  std::string text;
  if (!platform::ReadFile(IdmArchivePath(archiveFolder, kConfigFile), text, kIdmMaxConfigSize)) {
    return false;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    if (line.size() > kIdmMaxConfigLine) {
      // A line too long for the reader ends the reading, cut to what fits.
      lines.emplace_back(line.substr(0, kIdmMaxConfigLine));
      return true;
    }
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  lines.emplace_back();
  return true;
}

// Walks the section once, adding up column widths; the sum so far is the offset of the column at
// hand. With "$A DATA", "$A,OFFSET ULONG", "$B DATA", "$B,OFFSET USHORT", asking for B gives
// offset 4, width 2 and record size 6. On any result but kFound the three numbers in info stay 0.
IdmLayoutStatus ParseFieldLayout(const std::vector<std::string>& lines, IDM_DAT_FILE_INFO& info) {
  info.offset = info.width = info.recordSize = 0;
  const auto section = std::find(lines.begin(), lines.end(), "[DAT]");
  const std::string declaration = "$" + info.name + " ";
  const std::string offsetColumn = "$" + info.name + ",OFFSET";
  bool found = false;
  uint64_t recordSize = 0;
  uint32_t offset = 0, width = 0;
  // The section runs from "[DAT]" to the first empty line; its "$" lines are
  // the record's columns, back to back.
  for (auto it = section; it != lines.end() && !it->empty(); ++it) {
    const std::string_view line = *it;
    if (!line.starts_with('$')) continue;
    const std::optional<uint32_t> lineWidth = WidthOf(line);
    // One "$" line with an unknown width spoils the answer for every field, since the record size
    // can no longer be known.
    if (!lineWidth) return IdmLayoutStatus::kMalformed;
    // The field counts as found by its "$name " line alone. Without an ",OFFSET" line it is still
    // kFound, but with width 0, which ValueRange refuses.
    if (line.starts_with(declaration)) found = true;
    if (line.starts_with(offsetColumn)) {
      width = *lineWidth;
      // The running sum has 64 bits and may pass what offset can hold. The clamped value never
      // reaches the caller, because the final record size is then too large as well and the check
      // after the loop rejects it.
      offset = static_cast<uint32_t>(std::min<uint64_t>(recordSize, UINT32_MAX));
    }
    recordSize += *lineWidth;
  }
  if (!found || recordSize > UINT32_MAX) return IdmLayoutStatus::kNotFound;
  info.offset = offset;
  info.width = width;
  info.recordSize = static_cast<uint32_t>(recordSize);
  return IdmLayoutStatus::kFound;
}

// Reads and parses the config anew on each call; IdmArchiveSet::Layout gives the same answer from
// its cache.
IdmLayoutStatus GetFieldLayout(const std::string& archiveFolder, IDM_DAT_FILE_INFO& info) {
  std::vector<std::string> lines;
  if (!ReadConfigLines(archiveFolder, lines)) {
    info.offset = info.width = info.recordSize = 0;
    return IdmLayoutStatus::kNotFound;
  }
  return ParseFieldLayout(lines, info);
}

uint32_t ReadLittleEndian(const uint8_t* bytes, unsigned count) {
  uint32_t v = 0;
  // Goes from the highest byte down, so the bytes 01 02 00 with count 3 give 0x000201, or 513.
  // Counts above 4 read only the first four bytes, and count 0 gives 0.
  for (unsigned i = std::min(count, 4u); i-- > 0;) v = (v << 8) | bytes[i];
  return v;
}

// Turns pairs of sizes into running positions on both sides. Entries (100, 40) and (50, 30) put
// the second block at inflated position 100 and stored position 40, with a total of 150. Returns
// false when it stops at a bad entry, yet the blocks before it and their total are still handed
// out, so the caller decides whether a partial table will do. Fewer than 8 bytes left at the end
// are ignored.
bool ParseBlockTable(std::string_view table, uint64_t fileSize, std::vector<IdmBlock>& blocks,
                     uint64_t* inflatedTotal) {
  blocks.clear();
  ByteCursor cursor{ByteView(table)};
  uint64_t inflated = 0, stored = 0;
  bool whole = true;
  while (cursor.left() >= 8) {
    IdmBlock b;
    b.inflatedSize = cursor.U32LE();  // the block's size once inflated
    b.storedSize = cursor.U32LE();    // its bytes in the value file
    // A block no reader could take ends the table here, so that a few
    // damaged entries cannot declare a stream of gigabytes.
    if (b.inflatedSize > kIdmMaxBlockSize || b.storedSize > fileSize - stored) {
      whole = false;
      break;
    }
    b.inflatedStart = inflated;
    b.storedStart = stored;
    inflated += b.inflatedSize;
    stored += b.storedSize;
    blocks.push_back(b);
  }
  if (inflatedTotal) *inflatedTotal = inflated;
  return whole;
}

// The result must have exactly the declared size. Later blocks are placed by the sum of the
// declared sizes, so a shorter one would shift every position after it.
bool InflateIdmBlock(std::string_view stored, uint32_t inflatedSize, std::string& out) {
  if (inflatedSize > kIdmMaxBlockSize) return false;
  return InflateBuffer(ByteView(stored), inflatedSize, out, inflatedSize) &&
         out.size() == inflatedSize;
}

// Keeps a pointer to the file, which must outlive this object or the next Reset. A file up to
// kIdmWholeValueFile bytes is held in memory; if that read fails, the image is dropped and later
// reads go to the file instead.
void IdmStoredBytes::Reset(const platform::File& file, uint64_t size) {
  file_ = &file;
  size_ = size;
  image_.clear();
  whole_ = false;
  if (size <= kIdmWholeValueFile) {
    image_.resize(static_cast<size_t>(size));
    whole_ = size == 0 || file.ReadExactAt(0, image_.data(), image_.size());
    if (!whole_) image_.clear();
  }
}

bool IdmStoredBytes::Read(uint64_t at, size_t n, std::string& out) {
  // Written as a subtraction after the first test, because at + n could wrap around for huge
  // values.
  if (at > size_ || n > size_ - at) return false;
  if (whole_) {
    out.assign(image_, static_cast<size_t>(at), n);
    return true;
  }
  out.resize(n);
  return file_ != nullptr && file_->ReadExactAt(at, out.data(), n);
}

bool IdmStoredBytes::ReadBlock(const IdmBlock& b, std::string& out) {
  // The stored bytes must lie in the file before any room is made for them.
  if (b.storedStart > size_ || b.storedSize > size_ - b.storedStart) return false;
  if (whole_) {
    // With the whole file in memory the block is inflated straight from the image; otherwise its
    // bytes pass through the stored_ buffer, which is reused from block to block.
    return InflateIdmBlock(std::string_view(image_).substr(static_cast<size_t>(b.storedStart), b.storedSize),
                           b.inflatedSize, out);
  }
  return Read(b.storedStart, b.storedSize, stored_) && InflateIdmBlock(stored_, b.inflatedSize, out);
}

// A file without a block table is loaded as it stands. With one, out is replaced only after every
// block has been inflated, so a failure on that path leaves it as it was.
bool LoadTdaFile(const std::string& tdaPath, std::string& out) {
  std::string table;
  const std::string tablePath = tdaPath + std::string(kBlockTableSuffix);
  if (!FileExistsA(tablePath.c_str())) {
    return platform::ReadFile(tdaPath, out, kIdmMaxLoadedFile);
  }
  if (!platform::ReadFile(tablePath, table, kIdmMaxLoadedFile)) return false;
  platform::File tda(tdaPath);
  if (!tda.IsOpen()) return false;
  // A negative size is raised to 0 first, as the cast would turn it into an enormous one.
  const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(tda.SizeWhenOpened(), 0));
  std::vector<IdmBlock> blocks;
  uint64_t total = 0;
  // A partial table is refused here since the caller wants the full stream, while ValueFileOf
  // keeps the blocks that precede the damage. The limit on total also bounds the reserve below.
  if (!ParseBlockTable(table, size, blocks, &total) || total > kIdmMaxLoadedFile) return false;
  std::string result, inflated;
  result.reserve(static_cast<size_t>(total));
  IdmStoredBytes stored(tda, size);
  for (const IdmBlock& b : blocks) {
    if (!stored.ReadBlock(b, inflated)) return false;
    result.append(inflated);
  }
  out = std::move(result);
  return true;
}

// Appends to content, and only on success. A stream of "ab", zero, "cd", zero adds "abcd".
bool LoadArchiveContent(const std::string& archiveFolder, std::string& content) {
  const std::string tdaPath = IdmArchivePath(archiveFolder, "CONTENT.tda");
  // Without its block table the archive is not read at all.
  if (!FileExistsA(tdaPath.c_str()) ||
      !FileExistsA((tdaPath + std::string(kBlockTableSuffix)).c_str())) {
    return false;
  }
  std::string stream;
  if (!LoadTdaFile(tdaPath, stream)) return false;
  // The values one after another, each without its zero byte.
  std::string_view rest = stream;
  std::string text;
  text.reserve(stream.size());
  while (!rest.empty()) {
    const size_t nul = rest.find('\0');
    text.append(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  content.append(text);
  return true;
}

// ---- IdmArchiveSet -------------------------------------------------------

struct IdmArchiveSet::Archive {
  bool configRead = false;
  bool configFound = false;
  std::vector<std::string> lines;
  // What asking for each field gave (the layout when found), by name.
  struct Answer {
    IdmLayoutStatus status;
    IDM_DAT_FILE_INFO layout;
  };
  std::map<std::string, Answer, std::less<>> answers;
  bool recordsOpened = false;
  platform::File records;
  uint64_t recordBytes = 0;
  // The span of files.dat read last: pages and index passes read records
  // one after another, and every field of a record from the same bytes.
  uint64_t windowStart = 0;
  std::string window;
  // The value files of the fields read so far, by field name.
  struct Field {
    std::string name;
    FileEntry file;
  };
  std::vector<Field> fields;
};

namespace {
// Bytes of files.dat read at once.
constexpr uint64_t kRecordWindow = 4096;
// A record table up to this size is kept whole.
constexpr uint64_t kWholeRecordTable = 1 << 20;
}  // namespace

// One open value file. When compressed is set, value offsets count in the inflated stream and are
// checked against inflatedTotal; otherwise they are plain file offsets checked against size.
struct IdmArchiveSet::ValueFile {
  bool opened = false;
  platform::File tda;
  uint64_t size = 0;
  IdmStoredBytes bytes;
  bool compressed = false;
  std::vector<IdmBlock> blocks;
  uint64_t inflatedTotal = 0;
};

struct IdmArchiveSet::NameMap {
  bool loaded = false;
  std::unordered_map<std::string, uint32_t> first;  // name -> first record
};

IdmArchiveSet::IdmArchiveSet() = default;
IdmArchiveSet::~IdmArchiveSet() = default;

// These members point into each other and must go together. The last-archive pointers refer to
// archives_, each archive's fields refer to valueFiles_, and cached blocks are matched by the
// address of their ValueFile, so a block left behind could be taken for one of a new file at the
// same address.
void IdmArchiveSet::Clear() {
  lastArchiveKey_ = nullptr;
  lastArchive_ = nullptr;
  archives_.clear();
  valueFiles_.clear();
  names_.clear();
  blocks_.clear();
}

IdmArchiveSet::Archive& IdmArchiveSet::ArchiveOf(const std::string& folder) {
  // Runs of calls for one folder skip the map search. The key is compared through a pointer to the
  // one stored in the map.
  if (lastArchive_ && *lastArchiveKey_ == folder) return *lastArchive_;
  auto it = archives_.try_emplace(folder).first;
  if (!it->second) it->second = std::make_unique<Archive>();
  lastArchiveKey_ = &it->first;
  lastArchive_ = it->second.get();
  return *lastArchive_;
}

IdmLayoutStatus IdmArchiveSet::Layout(const std::string& folder, IDM_DAT_FILE_INFO& info) {
  Archive& a = ArchiveOf(folder);
  if (!a.configRead) {
    a.configRead = true;
    a.configFound = ReadConfigLines(folder, a.lines);
  }
  info.offset = info.width = info.recordSize = 0;
  if (!a.configFound) return IdmLayoutStatus::kNotFound;
  // Failures are cached too, so a missing field or a malformed section is not parsed again.
  if (auto it = a.answers.find(info.name); it != a.answers.end()) {
    if (it->second.status == IdmLayoutStatus::kFound) {
      const IDM_DAT_FILE_INFO& cached = it->second.layout;
      info.offset = cached.offset;
      info.width = cached.width;
      info.recordSize = cached.recordSize;
    }
    return it->second.status;
  }
  const IdmLayoutStatus status = ParseFieldLayout(a.lines, info);
  a.answers.emplace(info.name, Archive::Answer{status, info});
  return status;
}

uint64_t IdmArchiveSet::RecordCount(const std::string& folder, uint32_t recordSize) {
  return RecordCountOf(ArchiveOf(folder), folder, recordSize);
}

uint64_t IdmArchiveSet::RecordCountOf(Archive& a, const std::string& folder, uint32_t recordSize) {
  if (!a.recordsOpened) {
    a.recordsOpened = true;
    if (a.records.Open(IdmArchivePath(folder, kRecordFile))) {
      a.recordBytes = static_cast<uint64_t>(std::max<int64_t>(a.records.SizeWhenOpened(), 0));
    }
  }
  if (!a.records.IsOpen() || recordSize == 0) return 0;
  // The division drops an incomplete record at the end: 20 bytes with a record size of 6 count as
  // 3 records.
  return a.recordBytes / recordSize;
}

// Gives where a record's value starts and, from the next record's start, where it ends. The last
// record has no successor and gets end 0, which ReadStreamOf takes as the end of the stream.
bool IdmArchiveSet::ValueRange(const std::string& folder, uint64_t record,
                               const IDM_DAT_FILE_INFO& layout, uint64_t* start, uint64_t* end) {
  Archive& a = ArchiveOf(folder);
  const uint64_t count = RecordCountOf(a, folder, layout.recordSize);
  if (record >= count || layout.width == 0 || layout.width > 4) return false;
  // Keeps the field inside its record, so the reads from the buffer below stay within the bytes
  // loaded for it.
  if (uint64_t{layout.offset} + layout.width > layout.recordSize) return false;
  // Record N and, unless it is the last, record N+1.
  const bool hasNext = record + 1 < count;
  const uint64_t from = record * layout.recordSize;
  const uint64_t bytes = uint64_t{layout.recordSize} * (hasNext ? 2 : 1);
  // Both records must lie in the window. In a large table with 6-byte records, a 4096-byte window
  // read at record 0 serves records 0 to 680; record 681 needs bytes 4086 to 4098 and starts a new
  // window at 4086.
  if (from < a.windowStart || from + bytes > a.windowStart + a.window.size()) {
    // A small table is read whole, once (lookups by name jump around it);
    // a larger one a window from this record on, as far as the file goes.
    const bool whole = a.recordBytes <= kWholeRecordTable;
    const uint64_t windowFrom = whole ? 0 : from;
    const uint64_t length =
        whole ? a.recordBytes : std::min(std::max(bytes, kRecordWindow), a.recordBytes - from);
    a.window.resize(static_cast<size_t>(length));
    if (windowFrom + length < from + bytes ||
        !a.records.ReadExactAt(windowFrom, a.window.data(), a.window.size())) {
      // An empty window fails the range test above for any record, so the next call reads again
      // rather than using half-filled bytes.
      a.window.clear();
      return false;
    }
    a.windowStart = windowFrom;
  }
  const auto* buf = reinterpret_cast<const uint8_t*>(a.window.data()) + (from - a.windowStart);
  *start = ReadLittleEndian(buf + layout.offset, layout.width);
  *end = hasNext ? ReadLittleEndian(buf + layout.recordSize + layout.offset, layout.width) : 0;
  return true;
}

// Opens a value file on first use and remembers the outcome, including a failed open. The returned
// entry points at the stored ValueFile and at the map's own key, both kept until Clear().
IdmArchiveSet::FileEntry IdmArchiveSet::ValueFileOf(const std::string& path) {
  auto it = valueFiles_.try_emplace(path).first;
  auto& slot = it->second;
  if (!slot) {
    slot = std::make_unique<ValueFile>();
    ValueFile& f = *slot;
    f.opened = f.tda.Open(path);
    if (f.opened) {
      f.size = static_cast<uint64_t>(std::max<int64_t>(f.tda.SizeWhenOpened(), 0));
      f.bytes.Reset(f.tda, f.size);
      std::string table;
      const std::string tablePath = path + std::string(kBlockTableSuffix);
      if (FileExistsA(tablePath.c_str())) {
        // A table that cannot be read leaves the file compressed with no
        // blocks: no value is found rather than compressed bytes shown.
        f.compressed = true;
        if (platform::ReadFile(tablePath, table, kIdmMaxLoadedFile)) {
          ParseBlockTable(table, f.size, f.blocks, &f.inflatedTotal);
        }
      }
    }
  }
  return FileEntry{slot.get(), &it->first};
}

bool IdmArchiveSet::ValueFileExists(const std::string& valueFile) {
  return ValueFileOf(valueFile).file->opened;
}

// Looks through the archive's short list of fields first, which spares building the path and
// searching valueFiles_ for each value read.
IdmArchiveSet::FileEntry IdmArchiveSet::FieldFileOf(const std::string& folder, std::string_view name) {
  Archive& a = ArchiveOf(folder);
  for (const Archive::Field& f : a.fields) {
    if (f.name == name) return f.file;
  }
  const FileEntry entry = ValueFileOf(IdmArchivePath(folder, name, kValueFileSuffix));
  a.fields.push_back(Archive::Field{std::string(name), entry});
  return a.fields.back().file;
}

const std::string& IdmArchiveSet::FieldFilePath(const std::string& folder, std::string_view name) {
  // The reference is to the key held in valueFiles_, not to the temporary entry, so it lasts until
  // Clear().
  return *FieldFileOf(folder, name).path;
}

bool IdmArchiveSet::FieldFileExists(const std::string& folder, std::string_view name) {
  return FieldFileOf(folder, name).file->opened;
}

// Returns an inflated block from a list ordered by last use, newest first, or null if it cannot be
// read. The index must be below file.blocks.size(), which ReadStreamOf checks. Use the result
// before the next call, which may reuse its buffer for another block.
const std::string* IdmArchiveSet::Block(ValueFile& file, size_t index) {
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (it->file == &file && it->index == index) {
      blocks_.splice(blocks_.begin(), blocks_, it);
      return &blocks_.front().bytes;
    }
  }
  ++inflations_;
  // Inflates into the scratch buffer before touching the list, so a bad block pushes nothing out
  // of the cache.
  if (!file.bytes.ReadBlock(file.blocks[index], inflated_)) return nullptr;
  if (blocks_.size() >= kIdmBlockCacheSize) {
    // The oldest block goes; its entry and buffer serve the new one.
    blocks_.splice(blocks_.begin(), blocks_, std::prev(blocks_.end()));
    CachedBlock& reused = blocks_.front();
    reused.file = &file;
    reused.index = index;
    // The swap leaves the old block's buffer in inflated_, where its room serves the next
    // inflation.
    reused.bytes.swap(inflated_);
  } else {
    blocks_.push_front(CachedBlock{&file, index, std::move(inflated_)});
  }
  return &blocks_.front().bytes;
}

std::optional<std::string> IdmArchiveSet::ReadStream(const std::string& valueFile, uint64_t start,
                                                     uint64_t end) {
  return ReadStreamOf(*ValueFileOf(valueFile).file, start, end);
}

std::optional<std::string> IdmArchiveSet::ReadFieldStream(const std::string& folder, std::string_view name,
                                                          uint64_t start, uint64_t end) {
  return ReadStreamOf(*FieldFileOf(folder, name).file, start, end);
}

// Takes the range from start up to but not including end, with end 0 standing for the end of the
// stream. An empty range gives an empty value, not a failure.
std::optional<std::string> IdmArchiveSet::ReadStreamOf(ValueFile& f, uint64_t start, uint64_t end) {
  if (!f.opened) return std::nullopt;
  const uint64_t streamSize = f.compressed ? f.inflatedTotal : f.size;
  if (end == 0) end = streamSize;
  if (start > end || end > streamSize || end - start > kIdmMaxValueSize) return std::nullopt;
  std::string value;
  if (start == end) return value;
  if (!f.compressed) {
    if (!f.bytes.Read(start, static_cast<size_t>(end - start), value)) return std::nullopt;
    return value;
  }
  // The first block whose inflated range holds `start`, then on across block
  // ends until the value is complete; the value grows block by block, so a
  // bad block ends the read before room is made for the rest.
  auto it = std::upper_bound(f.blocks.begin(), f.blocks.end(), start,
                             [](uint64_t pos, const IdmBlock& b) { return pos < b.inflatedStart; });
  size_t index = static_cast<size_t>(it - f.blocks.begin()) - 1;  // it > begin: start < total
  uint64_t pos = start;
  while (pos < end) {
    if (index >= f.blocks.size()) return std::nullopt;
    const IdmBlock& b = f.blocks[index];
    const uint64_t blockEnd = b.inflatedStart + b.inflatedSize;
    // False for a block of inflated size 0, which is passed over without being read.
    if (pos < blockEnd) {
      const std::string* bytes = Block(f, index);
      if (!bytes) return std::nullopt;
      const uint64_t take = std::min(end, blockEnd) - pos;
      value.append(bytes->data() + (pos - b.inflatedStart), static_cast<size_t>(take));
      pos += take;
    }
    ++index;
  }
  return value;
}

// The first call for a file builds the map, from image if given and otherwise from disk. Later
// calls use the map and ignore image.
std::optional<uint32_t> IdmArchiveSet::FindName(const std::string& namesFile,
                                                std::string_view name, const std::string* image) {
  auto& slot = names_[namesFile];
  if (!slot) slot = std::make_unique<NameMap>();
  NameMap& m = *slot;
  if (!m.loaded) {
    std::string read;
    if (!image) {
      if (!platform::ReadFile(namesFile, read, kIdmMaxLoadedFile)) {
        names_.erase(namesFile);  // tried again next time
        return std::nullopt;
      }
      image = &read;
    }
    m.loaded = true;
    std::string_view rest = *image;
    uint32_t record = 0;
    while (!rest.empty() && record < UINT32_MAX) {
      const size_t nul = rest.find('\0');
      // The number rises for repeated and empty names too, so it stays in step with the position:
      // "a", "b", "a", "c" gives a record 0 and c record 3.
      m.first.emplace(std::string(rest.substr(0, nul)), record++);  // the first one stays
      if (nul == std::string_view::npos) break;
      rest.remove_prefix(nul + 1);
    }
  }
  const auto it = m.first.find(std::string(name));
  if (it == m.first.end()) return std::nullopt;
  return it->second;
}

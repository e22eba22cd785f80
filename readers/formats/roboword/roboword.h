// CRoboword: one Roboword dictionary, a single dictionary file that the
// Roboword product installed, with a sound and a picture data file beside
// it. The file begins with a fixed part, back to back:
//
//   offset 0    384 bytes   header: "RWDICV40" (or "STEDMV60"); u32 at 12 the
//                           Roboword id; byte 21 the index count n, byte 22
//                           the block record count m
//   offset 384  16 x 32     font name slots (the first empty one ends them)
//   offset 896  16 bytes    text range: u32 start, u32 length
//   offset 912  n x 32      index records: u16 language, u16 kind, u32 at 8
//                           entry area start, u32 at 12 its length
//   then        m x 40      block records: u32 index number, u32 at 8 entry
//                           table start, at 12 base, at 16 end (exclusive)
//
// An index's entry table is the u32 values from base + start to base + end;
// each is the position of an entry's 28-byte header, which is the entry's
// item id everywhere. Links name entries by their number in the entry table
// of the first index of kind 1.
//
// The file is opened once, when the object is made, and kept open for the
// reads of every later operation; nothing else changes after that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "index/index_keys.h"
#include "platform/file.h"
#include "readers/base/dictionary_base.h"
#include "readers/formats/roboword/roboword_link.h"
#include "readers/formats/roboword/roboword_markup.h"
#include "readers/formats/roboword/roboword_support_text.h"

// The block fields of an index: where its entry table lies.
struct RWIndexBlock {
  uint32_t indexNumber = 0;
  uint32_t entryTableStart = 0;
  uint32_t entryTableBase = 0;
  uint32_t entryTableEnd = 0;
};

struct RWIndex {
  uint32_t languageCode = 0;
  uint32_t indexKind = 0;  // 1: the headword index that indexing and links use
  uint32_t entryAreaStart = 0;
  uint32_t entryAreaLength = 0;
  RWIndexBlock block;  // all 0 while no block record names the index

  // Positions in the entry table; a remainder of 1-3 bytes is not one.
  uint64_t EntryCount() const {
    return block.entryTableEnd >= block.entryTableStart
               ? (uint64_t{block.entryTableEnd} - block.entryTableStart) / 4
               : 0;
  }
  uint64_t TableOffset() const { return uint64_t{block.entryTableBase} + block.entryTableStart; }
};

inline constexpr size_t kRobowordHeaderSize = 384;
inline constexpr size_t kRobowordFontSlots = 16;
inline constexpr size_t kRobowordFontSlotSize = 32;
inline constexpr uint64_t kRobowordTextRangeOffset = 896;
inline constexpr size_t kRobowordIndexRecordSize = 32;
inline constexpr size_t kRobowordBlockRecordSize = 40;

// The Roboword id of the dictionary whose sounds are MP3 (".rm" otherwise).
inline constexpr uint32_t kRobowordMp3Dictionary = 0x1097;

void UnpackRobowordFileEntry(ByteView record, RWIndex& index);
void UnpackRobowordBlockEntry(ByteView record, RWIndexBlock& block);

// CRoboword::BookTypeCode once its dictionary file has opened.
inline constexpr uint32_t kBookTypeRoboword = 9;

class CRoboword : public CDictionary, public RobowordLinkTarget {
 public:
  CRoboword(const std::string& displayName, const std::string& dictionaryPath,
            const std::string& code, uint32_t id, const std::string& workingFolder);
  ~CRoboword() override;

  // Reads the fixed part. False when the file cannot be opened, its magic
  // is neither of the two, or it ends inside the fixed part (what came
  // before the cut is kept, and the data files are still looked for).
  bool Open(const std::string& path, const std::string& workingFolder);

  // Sets pictureDataPath and soundDataPath from the installation
  // information, else the fallback names (see roboword_support_files.h).
  void FindDataFiles();

  // -- CVRDictionary --

  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // The forward and backward words of every entry that an index of kind 1
  // lists, and divmap.dat (the listed positions with an index word, in file
  // order). False when the file is not open, or a merge or divmap.dat fails.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // The entry's body as HTML with the footer; `heading` gets its heading.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor,
               int lineHeight, std::string& heading, std::string& html) override;
  // A sound or picture of the data files: mark "_S" or "_I", then the key
  // (letters and digits).
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // The item id of the entry whose number the locator's first eight
  // characters give in hexadecimal.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  void GetPlainText(uint32_t itemId, std::u16string& out) override;

  // -- CDictionary --

  // {item id, the language code of the item}.
  void EntryToPosition(uint32_t itemId, int32_t position[2]) override;
  bool UsesRawHeadword(uint32_t itemId) override;  // false
  // True for 0, -1, -2, -3, -4, -12 and -16: forward and backward words, no
  // keywords, no menu.
  bool SupportsSearchMode(int code) override;
  // The heading at {entry position, language code} as escape text, behind
  // the font escape of the language.
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;

  // -- RobowordLinkTarget --

  uint32_t GetRobowordNumber() const override { return dictionaryId; }

  // -- Roboword --

  // The language code of the first index whose entry area holds the
  // position (start <= position < start + length); 1024 when none does.
  uint32_t GetLanguageCode(uint64_t position) const;
  // The phonetic font's character as UTF-8 into out (replaced); false, out
  // unchanged, for the eleven bytes that have none.
  static bool ConvertCharacter(uint8_t byte, std::string& out);

  // Media data files: u32 at 44 the index position, u32 at 48 its length;
  // the index is records of CRWVicTable. A sound record is a u16 length and
  // the bytes, a picture record a u32 length and the bytes.
  std::optional<uint32_t> FindSoundRecord(const std::string& key) const;
  std::optional<std::string> ReadSoundRecord(uint32_t position) const;
  std::optional<std::string> ReadPictureRecord(const std::string& key) const;

  // kBookTypeRoboword once Open has read the file; 0 before.
  uint32_t BookTypeCode = 0;
  std::string dictionaryPath;
  std::string pictureDataPath;
  std::string soundDataPath;
  uint32_t rawTextStart = 0;
  uint32_t rawTextLength = 0;
  uint32_t dictionaryId = 0;
  std::vector<std::string> fontNames;
  std::vector<RWIndex> indexes;

 private:
  // The first index of kind 1, or null.
  const RWIndex* HeadwordIndex() const;
  // The index word, heading and body position of the entry at `position`
  // read with `table` (see ReadRobowordEntry and
  // RobowordParts::kIndexWordAndHeading; `read` gets its answer). The index
  // run, the list, the headings and the page each ask for the same entry,
  // and the list asks again as it scrolls, so entries lately read are kept:
  // a few dozen, one a slot by position, all dropped when the table
  // changes. The reference holds until the next call.
  const CRWHeadWord& ReadEntry(uint32_t position, const RobowordTable& table, bool* read = nullptr);
  // The heading of the entry at `position` as UTF-8, in the code page of
  // its area: ReadEntry's, converted once while the entry is kept (the
  // list and the page each want it).
  const std::string& ReadUtf8Heading(uint32_t position, const RobowordTable& table, bool* read = nullptr);
  // Expands the body record at `bodyPosition` with `table` (see
  // ReadRobowordBody) and scans it into `sink`; false, nothing scanned, when
  // it is not kOk. The page and the plain text of an entry each want it, so
  // the last one is kept, unless it is large.
  bool ScanEntryBody(uint32_t bodyPosition, const RobowordTable& table, roboword::BodySink& sink);

  struct KeptEntry {
    bool kept = false;
    bool read = false;
    bool converted = false;  // utf8Heading holds entry.Heading() converted
    uint32_t position = 0;
    CRWHeadWord entry;
    std::string utf8Heading;
  };
  // The slot of the entry at `position`, read into it when it holds
  // another one; with `replace` false, null instead when it does.
  KeptEntry* KeepEntry(uint32_t position, const RobowordTable& table, bool replace = true);
  static constexpr size_t kKeptEntries = 64;
  // Bodies up to this size are kept for the next call.
  static constexpr size_t kKeptBodyBytes = 1 << 20;

  platform::File file_;
  int64_t fileSize_ = -1;
  std::vector<KeptEntry> keptEntries_;
  RobowordTable keptEntriesTable_{};
  bool keptBody_ = false;
  uint32_t keptBodyPosition_ = 0;
  RobowordTable keptBodyTable_{};
  RobowordBodyStatus keptBodyStatus_ = RobowordBodyStatus::kDamaged;
  std::vector<uint8_t> body_;
  size_t bodyGiven_ = 0;  // bytes of body_ the compressed text gave; zero bytes follow
  // A run of body text converted for the page or the plain text: kept for
  // its memory, so that the entries of a list do not allocate it each.
  std::string utf8Run_;
  std::u16string wideRun_;
};

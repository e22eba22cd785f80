// CSRD: an SRD dictionary, a folder of data files its product installed:
// "main.txt" (the records of text, every byte stored complemented),
// "rnoff.dat" (where each record lies), "en.dat" and "tr.dat" (entry
// records), "id.dat" (keywords), "miden.txt" and "midtr.txt" (required,
// not read), and optionally "img.dat" (pictures) and a media archive
// ("srdq3.bnd" in edition 1, "srdra.bnd" in edition 2).
//
// Item ids are (number << 4) | kind: kind 0 the record of "en.dat" at byte
// offset number, kind 1 that of "tr.dat", kind 2 the record of "main.txt"
// at byte offset number (or a place inside one, as links resolve). The
// viewer shows records of kind 2; the browse order in divmap.dat lists
// them. "main.txt", "en.dat" and "tr.dat", read for every entry, stay open
// while their names still name the files that were opened (a file put in
// the place of one is opened anew), and so does "rnoff.dat" for links;
// every other file is opened, read and closed by the operation that needs
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "readers/base/dictionary_base.h"
#include "readers/formats/srd/srd_markup.h"
#include "readers/formats/srd/srd_records.h"

// The kinds of an item id (its low four bits).
enum SrdEntryKind : uint32_t {
  kSrdKindEn = 0,    // a record of "en.dat"
  kSrdKindTr = 1,    // a record of "tr.dat"
  kSrdKindMain = 2,  // a place in "main.txt"
};
// Numbers hold 28 bits: offsets from 2^28 on have no item id.
inline constexpr uint64_t kSrdMaxNumber = 1u << 28;
inline constexpr uint32_t SrdItemId(uint32_t number, uint32_t kind) { return number << 4 | kind; }

// Exact sizes of "main.txt" that tell the editions apart when the folder
// has no media archive.
inline constexpr int64_t kSrdEdition1MainSize = 119638291;
inline constexpr int64_t kSrdEdition2MainSize = 119655032;

// The most bytes of escape text a headword of kind 2 is written into, and
// of "main.txt" it is converted from.
inline constexpr size_t kSrdHeadwordRead = 2048;
inline constexpr size_t kSrdHeadwordConverted = 1024;

class CSRD : public CDictionary {
 public:
  CSRD(const std::string& displayName, const std::string& code, uint32_t id,
       const std::string& dataDir);
  ~CSRD() override;

  // Finds the file set in the folder and loads the record table. True when
  // the seven required files are there ("img.dat" and the media archive
  // are optional); the edition is 1 with "srdq3.bnd", 2 with "srdra.bnd",
  // else decided by the size of "main.txt" (2 unless it is the edition-1
  // size). A damaged "rnoff.dat" gives a short table, not a failure.
  static bool Open(CSRD& dictionary, const std::string& sourceFolder);

  // -- CVRDictionary --
  bool SupportsForwardIndex() override;   // true
  bool SupportsBackwardIndex() override;  // true
  bool SupportsKeywordIndex() override;   // true
  // The headwords handed over as kinds f and b, the keywords as k (each
  // list let go after it), then the browse order (srd_index.h). True when
  // all of it succeeded.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // The bytes of a picture (as JPEG) or sound of this dictionary's own temp
  // names; nothing for anything else.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // The item of a link locator (the hexadecimal link target): the place in
  // the target record that the target's searches find, as a kind-2 id.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  // The record of "main.txt" that holds the item (its kind-2 id) and the
  // item's distance from the record's start. An item that no record holds
  // (an empty table, a place before the first record, an unreadable entry
  // record, a kind other than 0, 1 and 2) is its own key, at 0.
  void GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) override;

  // -- CDictionary --
  void EntryToPosition(uint32_t itemId, int32_t position[2]) override;  // {kind, number}
  // Appends the opening tag of the link whose target follows (in the
  // first ESC_LINK_OUT of the bytes); nothing when there is none.
  void MakeLinkHtml(ByteView afterEscape, std::string& html) override;
  // The image tag of a picture, the sound link of a sound, "[?]" else.
  void MakeMediaHtml(ByteView operands, std::string& html) override;
  bool SupportsSearchMode(int code) override;  // false for every mode
  // The entry's record as escape text: from the main-text place of the
  // start position, the next record met, up to the one after it.
  int TranslateText(const int32_t start[2], const int32_t end[2], void* other, char* buffer,
                    int capacity) override;
  // The headword: kind 2 the first line of the record's text, kinds 0 and 1
  // the entry record's own text with its variants joined by " | ".
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;

  // -- the SRD reader's own --

  // The entry record of kind 0 ("en.dat") or 1 ("tr.dat") at the offset:
  // its main-text offset and its text. Nothing for any other kind, a
  // missing file or a record that the file does not hold whole.
  struct EntryRecord {
    uint32_t mainOffset = 0;
    std::string text;
  };
  std::optional<EntryRecord> ReadRecord(uint32_t kind, uint32_t offset) const;
  // At most `most` bytes from the start of "en.dat" (kind 0) or "tr.dat"
  // (kind 1), through the file the records are read from (kept open for
  // them); false when the file is missing.
  bool ReadEntryFileStart(uint32_t kind, uint64_t most, std::string& bytes) const;
  // "main.txt" as the entries read it (kept open for them), and its size
  // then: -1 when it is missing.
  const platform::File& MainFile(int64_t& size) const;

  // Converts SRD markup with this dictionary's edition and the item ids
  // that GetHTML keeps (the anchors).
  SrdMarkupResult ConvertMarkup(ByteView input, char* out, size_t outSize,
                                SrdMarkupExtent extent = SrdMarkupExtent::kRecord) const;

  // The text of one record of "main.txt": its bytes restored, cut at the
  // first zero byte (and bounded by the file); false when the file is missing.
  bool ReadRecordText(const SRDRNOffData& record, std::string& text) const;

  // The bytes a picture name (offset, separator, length: 8 + 1 + 8
  // hexadecimal characters) or a sound name (8 + 1 + 4) gives in "img.dat"
  // or the media archive; nothing when the name is too short, the file is
  // missing or the range does not lie inside it.
  std::optional<std::string> ReadPictureBytes(std::string_view name) const;
  std::optional<std::string> ReadSoundBytes(std::string_view name) const;

  // The paths of the file set as found on disk; imgPath and bndPath empty
  // when the folder has no such file.
  std::string mainPath, midenPath, midtrPath, enPath, idPath, trPath, imgPath, bndPath, rnoffPath;
  // Every record of "rnoff.dat" in file order.
  std::vector<SRDRNInfo> records;
  // 1 or 2 once opened.
  int32_t edition = 0;

 private:
  // Reads the body of the record met at or after `mainOffset` and converts
  // it into out[0, outSize).
  void ConvertBody(uint32_t mainOffset, size_t capacity, char* out, size_t outSize) const;
  // ConvertMarkup of a record's bytes with the anchors GetHTML keeps, or
  // what the last such conversion wrote when its bytes, anchors and room
  // were the same (an entry's page and its plain text convert the same
  // record one after the other).
  SrdMarkupResult ConvertRecord(ByteView input, char* out, size_t outSize) const;

  // The files every entry reads (see the top of this file).
  mutable platform::KeptFile mainFile_, enFile_, trFile_;
  // "rnoff.dat" as links look records up in it, kept the same way (a page
  // of links looks into it once for each).
  platform::KeptFile rnoffFile_;
  // "img.dat" and the sound file, which every picture and sound of a page
  // reads from.
  mutable platform::KeptFile imgFile_, bndFile_;
  // The last conversion of ConvertRecord: it is told apart by the bytes
  // converted, never by where they were read, so a file rewritten in place
  // is converted anew.
  struct LastRecord {
    bool made = false;
    int32_t edition = 0;
    std::string input;
    std::vector<uint32_t> anchors;  // from the first that is not 0
    size_t outSize = 0;
    std::string output;  // out[0, result.written)
    SrdMarkupResult result;
  };
  mutable LastRecord lastRecord_;
};

// The temp name of a picture ("_G" + offset + "0" + length + ".jpg") or a
// sound ("_S" + ... + ".aiff" in edition 1, ".rm" else) from its name in
// the escape text.
std::string SrdPictureTempName(std::string_view name);
std::string SrdSoundTempName(std::string_view name, int edition);

// A hexadecimal field of a media name as the C library reads a number of
// base 16, within signed 32 bits (values from 0x80000000 on give
// 0x7FFFFFFF).
int32_t ReadSrdHexField(std::string_view field);

// Searches in a record's text (see CSRD::ReadRecordText); 0 when nothing is
// found. FindSrdText: the offset of the first occurrence of `find` at or
// after `start`, or with lineStart that of the start of its line.
// FindSrdKeyLine: the offset of the first line at or after `start` that
// `prefix` opens (its leading line feed excluded) and that holds `key` (an
// occurrence of it begins before the line's end), found in time linear in
// the text: each line is looked at, not the rest of the record after it.
uint32_t FindSrdText(std::string_view text, std::string_view find, bool lineStart, uint32_t start);
uint32_t FindSrdKeyLine(std::string_view text, std::string_view prefix, std::string_view key, uint32_t start);
// How many bytes of text the FindSrdKeyLine calls of the calling thread have
// looked at: a count for tests that a search reads its record about once.
uint64_t SrdKeyLineBytesLookedAtOnThisThread();

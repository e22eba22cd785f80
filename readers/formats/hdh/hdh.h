// CHDH: an HDH book, registered by its "sinidx.db" index database (format
// "sinidx"). The index database is an EB book that the inherited CEBXA part
// reads (its word indexes and directory); the titles, the item texts and the
// pictures are the book's own files beside it: "Title.dat" (title records
// and item positions), "Titlez.dat" (titles by item number), the item store
// ("Itemloc.dat", "Item.dat", LZHUF-packed with presets from "cx.dll") and
// the picture stores ("pict.idx" with "pict.dat", and "META.STG"). The four
// file-name kinds of the probe choose the names.
//
// Item ids come in three kinds, told apart by value: 0x80000000 + an item
// number (block id: index words and the division map), 0x800000 + an item
// position (link id: entry links), and below that the number of a title
// record. An item position is the item number times 1000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "readers/eb/ebxa.h"
#include "readers/formats/hdh/hdh_item_store.h"
#include "readers/formats/hdh/sinidx_probe.h"

inline constexpr uint32_t kHdhBlockIdBase = 0x80000000u;
inline constexpr uint32_t kHdhLinkIdBase = 0x800000u;
inline constexpr uint32_t kHdhNoPosition = 0xFFFFFFFFu;
// The most item text one page or escape text reads.
inline constexpr size_t kHdhItemTextBytes = 204800;
// The most a packed picture may take (as for the JPEGs of EB books).
inline constexpr int64_t kHdhMaxPictureBytes = 16ll << 20;

// The marks of HDH picture names in the temp folder: "_E" + id + ".emf",
// "_J" + id + ".jpg", and "_" + the nine bytes of a META reference + ".emf"
// (whose mark is its first byte).
inline constexpr char kHdhMetafileExtension[] = ".emf";
inline constexpr char kHdhJpegExtension[] = ".jpg";

class CHDH : public CEBXA {
 public:
  CHDH(const std::string& displayName, const std::string& code, uint32_t id, const std::string& dataDir);
  ~CHDH() override;

  // Opens the book at the registered path of its index database with the
  // file names of kind: 0 ready; -1 when the index database cannot be
  // read, a title or item file is missing or too short for its header;
  // -2 when "cx.dll" holds no usable tables.
  static int SetUpFiles(CHDH& book, const std::string& path, SinidxKind kind);

  // -- operations of CVRDictionary --

  // A title number: its title from "Title.dat"; a block id or a link id:
  // the title the item's own text carries ("N/A" without one).
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // The item of the entry key as HTML, appended to html; its title into
  // title. Nothing when the item cannot be read.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  // The picture of an "_E", "_J" or META name, unpacked (a metafile drawn
  // into a 24-bit BMP).
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // The decimal item position of an entry link, as a link id. Always true.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  bool ResolvesLinksToTextPositions() const override { return false; }
  // Every item is an entry of its own.
  void GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) override;
  // From the page (CVRDictionary's), not from escape text.
  void GetPlainText(uint32_t itemId, std::u16string& out) override;

  // -- operations of the reader base --

  bool UsesRawHeadword(uint32_t) override { return false; }
  // start: {title number} in, {item position, 0} out; end: the position of
  // the last line break written. The item's escape text.
  int TranslateText(const int32_t start[2], const int32_t end[2], void* scratch, char* buffer,
                    int capacity) override;
  bool IsShiftJisText() override { return true; }
  // The title of the item at {item position, 0} from "Titlez.dat".
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;
  bool FindEntryStart(const int32_t position[2], int32_t outPosition[2]) override;
  bool FindNextEntry(const int32_t position[2], int32_t outPosition[2]) override;

  // -- operations of the EB book --

  // 'f' and 'b': the words of the book's indexes 0x90-0x92 and 0x70-0x72,
  // each leading to the block id of its entry's item; other kinds none.
  void CollectIndexWords(IndexWordCollector& words, EBPositionMap& positions, char kind) override;
  // One record {0x80000000 + n, 0} per item block; items is always true.
  DivisionMapResult WriteDivisionMap(const EBPositionMap& positions, const std::string& folder,
                                     int bodyDividing) override;
  // The kana variant: the key with its katakana made hiragana.
  void NormalizeKanaKey(CSearchResult& result) override;

  // -- the book's own operations --

  // The UTF-8 text of an HDH special character (lead byte 0x84) appended
  // to out; false, out unchanged, for any other code.
  static bool ConvertCharacter(uint8_t lead, uint8_t trail, std::string& out);
  // The item position of an item id; 0xFFFFFFFF for a title number whose
  // record or position slot is not there.
  uint32_t ItemIdToPosition(uint32_t itemId);
  // Writes the escape text of tagged item text into [output, outputEnd),
  // ended by ESC_END; position is the running {item position, offset}.
  void ScanTags(uint32_t position[2], char* output, char* outputEnd, std::string_view text);
  // The unpacked picture of a picture name ("E..."/"J..." from the picture
  // index, "I..." from META.STG); nothing when not found.
  std::optional<std::string> LoadPicture(std::string_view name);
  // The packed picture of the META.STG stream of that name.
  std::optional<std::string> ReadMetaStorage(std::string_view name);

  CHDHReader store;
  const std::string& bookFolder() const { return bookFolder_; }
  int kind() const { return kind_; }

 private:
  // The title-number record's two fields, when the record lies wholly in
  // the title table and the file.
  struct TitleRecord {
    uint32_t textOffset;
    uint32_t slotOffset;
  };
  std::optional<TitleRecord> ReadTitleRecord(uint32_t titleNumber);
  // Renders the item text into html and the title into title (the page);
  // true when a title's two markers were found.
  bool RenderPage(std::string_view text, std::string& title, std::string& html);
  // The title of a block the store has not loaded: decodes the block only
  // as far as its first title needs.
  bool HeadingOfUnloadedBlock(uint32_t blockNumber, std::string& out);

  platform::File titleFile_;
  platform::File titlezFile_;
  int64_t titleFileSize_ = 0;
  uint32_t headwordTextBase_ = 0;  // "Title.dat" 16-19: base of the title texts
  uint32_t titleRecordBase_ = 0;   // "Title.dat" 24-27: end of the records, base of the positions
  uint64_t titleTextBase_ = 0;     // "Titlez.dat": 4 + 4 x its title count
  std::string bookFolder_;
  int kind_ = 0;
};

// Appends the UTF-8 of a Shift-JIS byte run as headings and pages convert
// it: the special characters first, then Shift-JIS pairs, 0xA5 as "・",
// other bytes of 0x80 and above as U+FEC0 + byte.
void AppendHdhHeadingText(std::string_view sjis, std::string& out);

// The pieces of that conversion, shared with the page renderer.
bool IsHdhLeadByte(uint8_t b);
bool IsHdhTrailByte(uint8_t b);
// One byte that is no part of a pair.
void AppendHdhByte(uint8_t b, std::string& out);
// One Shift-JIS pair: a special character, else its Shift-JIS conversion.
void AppendHdhPair(uint8_t lead, uint8_t trail, std::string& out);

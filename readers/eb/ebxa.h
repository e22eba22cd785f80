// CEBXA: one sub-book of an EB-family book (EBXA, S-EBXA, NEC HDH; the base
// of the EPWING, LogoVista and HDH readers). Its text is a stream of
// 2048-byte pages that a page reader presents, whatever stores it; page 1
// holds the index directory that names the book's areas. The book turns its
// control codes into escape text, finds its entries, keeps its external
// characters, and writes, for the manager's index run, the division map and
// the entry and headword files of its working folder.
//
// Item ids and entry keys of these books are byte positions in the stream,
// (page - 1) x 2048 + offset. The book serves one operation at a time: its
// operations share the page reader's position and always seek first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/file_reader.h"
#include "index/index_keys.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_text.h"
#include "readers/eb/eb_records.h"
#include "readers/eb/eb_types.h"

// One loaded external-character font. All zero (count 0, end code 0) for a
// book without that font, so that no code passes the code test.
struct EBGaijiInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t firstCode = 0;
  uint16_t endCode = 0;  // the code after the last glyph
  int32_t count = 0;
  // The glyphs in code order, each byte the complement of the book's; in a
  // font 8 pixels wide each byte is followed by a zero byte (16-bit rows).
  std::vector<uint8_t> bitmap;

  // Bytes of one glyph in the bitmap.
  size_t GlyphBytes() const {
    const size_t g = static_cast<size_t>(width) * static_cast<size_t>(height) / 8;
    return width == 8 ? 2 * g : g;
  }
};

// One external character of a loaded font, as the manager lists them.
struct EB_Gaiji {
  int32_t width = 0;
  int32_t height = 0;
  // The glyph's rows inside the book's font (not owned; null when the font
  // has no bitmap for the code), bits inverted: 1 background, 0 a dot.
  // Rows of 2 bytes for a font 8 dots wide, else width / 8 bytes.
  const uint8_t* bitmap = nullptr;
  uint16_t code = 0;
  size_t bytes = 0;  // the glyph's bytes in the font, 0 without a bitmap
};

// The 1-bit BMP file of one glyph (a dot black, the background white);
// empty for a glyph without a dot, without a bitmap, or whose rows would
// not fit in the glyph's bytes in the font.
std::string GaijiGlyphBmp(const EB_Gaiji& glyph);

// What WriteDivisionMap did: whether the body or the index positions gave
// items (menu and copyright items do not count), and whether "divmap.dat"
// was written.
struct DivisionMapResult {
  bool items = false;
  bool written = false;
};

// The names of the files the book keeps in its working folder.
inline constexpr char kDivisionMapFile[] = "divmap.dat";
inline constexpr char kEntryListFile[] = "entry.dat";
inline constexpr char kHeadwordFile[] = "hw.dat";
inline constexpr char kNarrowGaijiReplaceFile[] = "h_gaiji.hgai";
inline constexpr char kWideGaijiReplaceFile[] = "z_gaiji.zgai";
inline constexpr char kGaijiReplaceMarker[] = "VOCABRINE_EB_GAIJI_REPLACE_INFO_1.0";

// The most raw bytes one translation reads.
inline constexpr uint32_t kMaxTranslateBytes = 204800;

class CEBXA : public CDictionary {
 public:
  CEBXA(const std::string& displayName, const std::string& code, uint32_t id,
        const std::string& dataDir);
  ~CEBXA() override;

  // -- operations of CVRDictionary --

  // The heading of an item: from "hw.dat" when the entry list knows the
  // item (true), else the first line of its plain text in UTF-8 or the
  // display name (false).
  bool GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity) override;
  bool HasMenu() override;  // the menu or the legal notice page
  // The bytes of a picture an entry page names: mark "_G", the image map's
  // address in 12 hexadecimal digits, ".jpg" or ".bmp".
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // The position of the 12 characters after "VRL_<id>_": six hexadecimal
  // pairs that make a BCD address. Always true.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  // An entry starts at the position a link resolves to.
  bool ResolvesLinksToTextPositions() const override { return true; }
  // The book's index walks, division map and entry files, into the working
  // folder (MakeEbBookIndexes, eb_book_index.h).
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // The pictures of the narrow and wide fonts' characters.
  bool UsesGaijiPictures() const override { return true; }
  // A narrow or wide font that holds a character.
  bool HasGaiji() const override;
  // Their pictures, as ExtractGaijiBitmaps writes them (eb_gaiji_pictures.h).
  bool ExtractGaijiPictures(const std::string& workingFolder) override;
  // The start of the item that holds the position, and the distance from it.
  void GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) override;
  // The items of "divmap.dat" (loaded on first use).
  uint32_t GetItemCount() override;
  bool GetItemAt(uint32_t index, uint32_t* itemId) override;
  bool GetPrevItem(uint32_t itemId, uint32_t* prevId) override;
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override;
  // One "メニュー検索" item per menu reference, then "著作権" for the
  // copyright page.
  void GetMenuItems(std::vector<VRSearchResultItem>& out) override;

  // -- operations of the reader base --

  const char* GetGaijiFolder(bool narrow) override;
  // {page, offset} of a byte position.
  void EntryToPosition(uint32_t itemId, int32_t position[2]) override;
  // The escape text of the item that holds the position.
  int ReadEntryText(uint32_t itemId, char* buffer, int capacity) override;
  // The opening anchor of an entry link ("VRL_<id>_<12 digits>"), from the
  // target of the ESC_LINK_OUT that closes it; nothing when none does.
  void MakeLinkHtml(ByteView afterEscape, std::string& html) override;
  // A graphic with an image map: the picture's image tag and an anchor per
  // link area; a sound: nothing; anything else: "[?]". Replaces html.
  void MakeMediaHtml(ByteView operands, std::string& html) override;
  bool SupportsSearchMode(int code) override;
  // Translates the raw text from start up to end (at most 204800 bytes)
  // into escape text; 2, or 0 when no area of the book holds the start.
  int TranslateText(const int32_t start[2], const int32_t end[2], void* scratch, char* buffer,
                    int capacity) override;
  bool IsShiftJisText() override { return !singleByte; }
  // The escape text of the heading at the position (at most 2048 bytes of
  // text and ESC_END).
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;
  bool FindEntryStart(const int32_t position[2], int32_t outPosition[2]) override;
  bool FindNextEntry(const int32_t position[2], int32_t outPosition[2]) override;
  void GetGaijiGlyph(GaijiGlyph& out, uint8_t codeHigh, uint8_t codeLow, bool narrow) override;
  const std::string* FindGaijiReplacement(uint16_t code, bool narrow) override;
  // GetHTML puts the heading in front of an entry that begins an item.
  bool EntryNeedsHeading(uint32_t entryKey) override { return !IsBeforeNextItemStart(entryKey); }

  // -- operations the EB book adds --

  // Single-byte test on the catalog title, then a closing page reader on
  // the text file. True when the reader took the path.
  virtual bool OpenTextFile(const std::string& title, const std::string& textPath);
  // Index directory, multi-search definitions, the S-EBXA reader where the
  // book needs it, the keyword-marked test and the external characters.
  virtual void SetUpBook();
  // The area of the directory that holds the position (never 0x21 or 0x22).
  virtual const EBIndex* FindIndexEntryAt(const std::vector<EBIndex>& directory, uint32_t position);
  // Writes "entry.dat" and "hw.dat" into folder from the position map;
  // false when they could not be written (the old files stay). An empty
  // map writes nothing and is no failure.
  virtual bool MakeEntryFiles(const EBPositionMap& positions, const std::string& folder);
  // Divides the text into items and writes "divmap.dat" into folder.
  virtual DivisionMapResult WriteDivisionMap(const EBPositionMap& positions,
                                             const std::string& folder, int bodyDividing);
  // Loads the fonts (areas 0xF1 wide, 0xF2 narrow), the picture folders and
  // the replacement tables.
  virtual void LoadGaiji();

  // Reads the image map at a 6-byte packed-BCD address into info.
  virtual bool ReadImageMapAt(const unsigned char* bcd, XABmpInfo& info);
  // Reads the image map at {page, offset}; true only when its end code came.
  virtual bool ReadImageMap(const int32_t position[2], XABmpInfo& info);
  // The picture at {page, offset} into buffer (kEbPictureBytes): a JPEG's
  // first bytes as stored, or a 1-bit picture with every bit inverted.
  virtual bool ReadPicture(const int32_t position[2], uint8_t* buffer, bool& isJpeg);
  // The whole JPEG stream at {page, offset}, up to its end marker; empty
  // when no area of the book holds the position.
  std::string ReadJpegData(const int32_t position[2]);

  // The words of the book's indexes of one kind ('f' word indexes, 'b'
  // end-word indexes, 'k' keyword, cross-search and multi-search word
  // indexes) into words (emptied first), and the heading positions of every
  // text position met into positions (appended to).
  virtual void CollectIndexWords(IndexWordMap& words, EBPositionMap& positions, char kind);
  // Adds every menu reference to the position map.
  virtual void CollectMenuEntries(EBPositionMap& positions);
  // The menu references as hits, in the order of the menu text; always 0.
  virtual int ReadMenuEntries(const CSearchInfo& request, CSearchResult& result);
  // Appends the normalised kana form of result.key (Shift-JIS) to
  // result.kanaKey: hiragana, full-size, unvoiced, long vowels spelled out.
  virtual void NormalizeKanaKey(CSearchResult& result);

  // -- the book's own search --

  // Mode -3 (word search, multi-key for kana keys when asked) or -8 (the
  // menu); gives the number of hits, 0 for a mode the book does not serve.
  int Search(CSearchInfo& info, CSearchResult& result);
  int WordSearch(CSearchInfo& info, CSearchResult& result);
  int MultiKeySearch(CSearchInfo& info, CSearchResult& result);
  // The copyright page as one hit (mark 1); false when the book has none.
  bool ReadCopyright(const CSearchInfo& request, CSearchResult& result);

  // Fills result.key and result.kanaKey; true when the kana key was made.
  bool PrepareSearchKeys(const CSearchInfo& info, CSearchResult& result);
  void ConvertEnglishKey(const CSearchInfo& info, CSearchResult& result, bool wide);
  void ConvertKeyToAscii(const CSearchInfo& info, std::string& out);
  void ConvertJapaneseKey(const CSearchInfo& info, CSearchResult& result);
  void MakeHitHeading(std::string& out, ByteView word);

  // -- index pages --

  // How an index word relates to a key: 0 before it, 1 a proper prefix of
  // it, 2 equal, 3 the key is a proper prefix of the word, 4 after it.
  int CompareIndexKey(ByteView key, ByteView word);
  // Replaces the leaf records by the entries of the page, by the current
  // index's layout; false for an index without a leaf layout.
  bool ParseLeafPage(const EbPageBuffer& page);
  // From the index page at position down the first entries to a leaf page
  // (0xC0 or 0xD0), parsed; the buffer keeps it.
  bool DescendIndex(int64_t position, EbPageBuffer& page);
  // From the index page at position down the entries the key selects.
  bool DescendIndexByKey(ByteView key, int64_t position, EbPageBuffer& page);
  // The next entry of the walk, reading on into the following leaf pages;
  // null at the end of the leaf layer or of the stream.
  const EBLeafEntry* NextLeafEntry(EbPageBuffer& page);

  // The heading addresses of a keyword group: first, then the start of
  // every line after it, count in all at most.
  void ReadKeywordGroupHeadings(std::vector<CAddress>& out, const CAddress& first, uint32_t count);
  // The multi-search entries whose indexes the keyword collection walks,
  // one per index start page, by start page.
  void ListMultiSearchEntries(std::vector<const MultiTitle*>& out);

  // -- the rest of the book model --

  // Appends the entries of page 1 to the index directory; gives the page's
  // count byte.
  int ReadIndexDirectory();
  void ReadMultiSearchDefinitions(std::vector<EBIndex>& allRecords);
  // Sets the single-byte flag and recomputes the loaded fonts' end codes.
  void SetSingleByteText(bool singleByte);
  // Turns a freshly constructed book into the NEC HDH book of the folder.
  void SetUpNecHdh(const std::string& folder);

  void LoadItemMap();
  // True when the position is no item start and some item starts after it.
  bool IsBeforeNextItemStart(uint32_t position);
  // Adds the records of "entry.dat" to the entry list.
  void LoadEntryList();

  // Every character of the narrow (true) or wide font, in code order:
  // rows of 94 codes in a double-byte book, of 256 in a single-byte one.
  // Appends to out.
  void CollectGaiji(std::vector<EB_Gaiji>& out, bool narrow);

  void DecodeGaijiFont(ByteView data, EBGaijiInfo& font);
  void ComputeGaijiEnd(EBGaijiInfo& font);
  bool IsGaijiCode(uint8_t high, uint8_t low, bool narrow);
  void SetGaijiFolders();
  // Raw book text (keys of the book's indexes) as UTF-16.
  void ConvertTextToWide(std::u16string& out, const unsigned char* text, int length);

  // The byte size of the stream behind the page reader, 0 without one. Scans
  // never go past it: a damaged directory may name areas of any size.
  int64_t StreamSize();

  // -- the book's data --

  std::map<uint32_t, uint32_t> entryList;  // text position -> heading record in "hw.dat"
  // item start -> item end, ascending by start (from "divmap.dat").
  std::vector<std::pair<uint32_t, uint32_t>> itemMap;
  bool itemMapLoaded = false;
  std::string wideGaijiFolder;
  std::string narrowGaijiFolder;
  std::map<uint32_t, std::string> wideReplacements;    // code -> UTF-8 text
  std::map<uint32_t, std::string> narrowReplacements;
  std::unique_ptr<CFileReader> pageReader;
  std::string textFilePath;
  EBGaijiInfo wideFont;
  EBGaijiInfo narrowFont;
  bool keywordMarked = false;  // the first body page holds the keyword code 1F 41
  std::vector<EBIndex> indexDirectory;
  const EBIndex* currentIndex = nullptr;  // the index being walked (not owned)
  bool singleByte = false;
  std::vector<MultiInfo> multiSearch;
  bool skipInlineGraphics = false;  // index 0x11 present, or an S-EBXA book
  std::vector<EBLeafEntry> leafRecords;  // the entries of the current leaf page
  size_t leafCursor = 0;                 // the next of them to hand out
  int64_t leafPagePosition = -1;         // where the current leaf page was read
  // Whether 1F E2 copies the raw bytes up to 1F E3 into the text; the 2010
  // encyclopedia clears it.
  bool copySmallCapsRuns = true;

 protected:
  // Writes the escape text of one external character the readers' layout
  // gives a fixed meaning; false when the code has none.
  bool ReplaceReadersGaiji(EscapeTextWriter& out, uint8_t high, uint8_t low);
  // Writes the character at p (left bytes remain) and gives the bytes it
  // took; 0 when its data run past the text. entryText: the rules of entry
  // text (the sound mark, the readers' layout), else those of headings.
  size_t TranslateCharacter(EscapeTextWriter& out, const uint8_t* p, size_t left, bool narrow,
                            bool entryText);
  // Reads length bytes at position into out (zeros for what is not there).
  void ReadStream(int64_t position, uint8_t* out, size_t length);

 private:
  // Reads the index page at position; false when the stream does not hold it.
  bool ReadIndexPage(int64_t position, EbPageBuffer& page);
  // One walk's hits from the word indexes.
  int CollectHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result);
  int CollectKanaHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result);
  void AppendHit(const EBLeafEntry& entry, CSearchResult& result);
  bool StopRequested() const { return StopPredicate && StopPredicate(); }

  // The line starts (the byte after each 1F 0A) of an area, as far as the
  // keyword groups of one collection have needed them.
  struct LineStarts {
    int64_t scanned = -1;    // the next byte to scan
    uint8_t previous = 0xFF;  // the byte before it
    std::vector<uint32_t> starts;
  };
  std::map<int64_t, LineStarts> lineStarts_;  // by area start
};

// The first index of a multi-search entry that the keyword collection walks
// (ids 0x70-0x72, 0x80, 0x90-0x92, 0xA1); null when it has none.
const EBIndex* FindMultiEntryWordIndex(const MultiTitle* entry);

// Reads a replacement file ("h_gaiji.hgai", "z_gaiji.zgai") into map
// (emptied first); a missing or damaged file gives an empty map or the
// records before the damage.
void LoadGaijiReplaceFile(const std::string& path, std::map<uint32_t, std::string>& map);

// The code point spelled by the full-width "&#x....;" run after 1F 0B;
// advances the cursor past the control code that ends the run.
uint32_t ReadCodePoint(const unsigned char*& cursor, const unsigned char* end);

// CEBXA: one sub-book of an EB-family book (EBXA, S-EBXA, NEC HDH; the base
// of the EPWING, LogoVista and HDH readers). Its text is a stream of
// 2048-byte pages that a page reader presents, whatever stores it; page 1
// holds the index directory that names the book's areas. The book turns its
// control codes into escape text, finds its entries, keeps its external
// characters, and writes, for the manager's index run, the division map and
// the entry and headword files of its working folder. Its parts, each with
// a header of its own, do the index walks and word search (EbIndexSearch),
// the translation (EbTranslator), the external characters (EbGaiji) and
// the links and pictures (EbMedia); the book composes them and keeps the
// operations of the reader base, handing over.
//
// Item ids and entry keys of these books are byte positions in the stream,
// (page - 1) x 2048 + offset. The book serves one operation at a time: its
// operations share the page reader's position and always seek first.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_reader.h"
#include "index/index_keys.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/index_words.h"
#include "readers/base/escape_text.h"
#include "readers/eb/eb_book_quirks.h"
#include "readers/eb/eb_entry_list.h"
#include "readers/eb/eb_gaiji.h"
#include "readers/eb/eb_heading_bytes.h"
#include "readers/eb/eb_index_search.h"
#include "readers/eb/eb_media.h"
#include "readers/eb/eb_translate.h"
#include "readers/eb/eb_records.h"
#include "readers/eb/eb_types.h"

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

// The most raw bytes one translation reads.
inline constexpr uint32_t kMaxTranslateBytes = 204800;

// Test hook: the bytes of menu pages that menu walks took one at a time,
// in all (the walk is handed each 1F and looks at the code after it).
extern std::atomic<uint64_t> g_eb_menu_bytes_taken;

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
  // The bytes of a picture an entry page names (the media part's).
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override { return media.ReadMediaBytes(ref); }
  // The position of the 12 characters after "VRL_<id>_": six hexadecimal
  // pairs that make a BCD address. Always true.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  // An entry starts at the position a link resolves to.
  bool ResolvesLinksToTextPositions() const override { return true; }
  // The book's index walks, division map and entry files, into the working
  // folder (MakeEbBookIndexes, eb_book_index.h).
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // Why the last MakeIndex failed (the book gave no word: its text
  // unreadable, its tables empty, its indexes past the end of a file cut
  // short...); before any MakeIndex, why the book gives no word, if its
  // tables say (EbBookNoWordsReason).
  std::string IndexFailureReason() const override;
  // A text stream shorter than the book's own directory says (a copy cut
  // short, IsEbBookCutShort).
  IndexShortfall GetIndexShortfall() const override;
  // The pictures of the narrow and wide fonts' characters.
  bool UsesGaijiPictures() const override { return true; }
  // A narrow or wide font that holds a character.
  bool HasGaiji() const override { return gaiji.HasGaiji(); }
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

  const char* GetGaijiFolder(bool narrow) override { return gaiji.GetGaijiFolder(narrow); }
  // {page, offset} of a byte position.
  void EntryToPosition(uint32_t itemId, int32_t position[2]) override;
  // The escape text of the item that holds the position.
  int ReadEntryText(uint32_t itemId, char* buffer, int capacity) override;
  // An entry link's anchor and a graphic's image tag (the media part's).
  void MakeLinkHtml(ByteView afterEscape, std::string& html) override { media.MakeLinkHtml(afterEscape, html); }
  void MakeMediaHtml(ByteView operands, std::string& html) override { media.MakeMediaHtml(operands, html); }
  bool SupportsSearchMode(int code) override;
  // Translates the raw text from start up to end (at most 204800 bytes)
  // into escape text; 2, or 0 when no area of the book holds the start.
  // The translator part does it, as the three below.
  int TranslateText(const int32_t start[2], const int32_t end[2], void*, char* buffer, int capacity) override {
    return translator.TranslateText(start, end, buffer, capacity);
  }
  bool IsShiftJisText() override { return !singleByte; }
  // The escape text of the heading at the position (at most 2048 bytes of
  // text and ESC_END).
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override {
    translator.GetHeadword(position, buffer, capacity);
  }
  bool FindEntryStart(const int32_t position[2], int32_t outPosition[2]) override {
    return translator.FindEntryStart(position, outPosition);
  }
  bool FindNextEntry(const int32_t position[2], int32_t outPosition[2]) override {
    return translator.FindNextEntry(position, outPosition);
  }
  // The external-character part answers these two.
  void GetGaijiGlyph(GaijiGlyph& out, uint8_t codeHigh, uint8_t codeLow, bool narrow) override {
    gaiji.GetGaijiGlyph(out, codeHigh, codeLow, narrow);
  }
  const std::string* FindGaijiReplacement(uint16_t code, bool narrow) override {
    return gaiji.FindGaijiReplacement(code, narrow);
  }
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
  // the replacement tables into the external-character part.
  virtual void LoadGaiji();

  // The words of the book's indexes of one kind ('f' word indexes, 'b'
  // end-word indexes, 'k' keyword, cross-search and multi-search word
  // indexes), added to that kind of words, and the heading positions of
  // every text position met into positions (appended to).
  virtual void CollectIndexWords(IndexWordCollector& words, EBPositionMap& positions, char kind);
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
  // The index pages and the word search are the indexSearch part's.
  int Search(CSearchInfo& info, CSearchResult& result) { return indexSearch.Search(info, result); }
  // The copyright page as one hit (mark 1); false when the book has none.
  bool ReadCopyright(const CSearchInfo& request, CSearchResult& result);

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
  // Adds the records of "entry.dat" to the entry list, and reads "hw.dat"
  // beside it for the headings of all its entries: the records and the
  // bytes they point into are of one index run, also when a later run
  // replaces both.
  void LoadEntryList();

  // The byte size of the stream behind the page reader, 0 without one. Scans
  // never go past it: a damaged directory may name areas of any size.
  int64_t StreamSize() const;
  // Reads length bytes at position into out (zeros for what is not there).
  void ReadStream(int64_t position, uint8_t* out, size_t length);

  // -- the book's family and quirks --

  // The family (BookTypeCode) and the renderers' rule of bare small caps
  // that goes with it (NEC HDH books).
  void SetBookType(uint32_t type);
  // The book's quirks, and the renderers' rules that follow from them.
  void SetQuirks(const EbBookQuirks& bookQuirks);

  // 1 EBXA, 2 EPWING, 3 NEC HDH.
  uint32_t BookTypeCode = kBookTypeNone;
  // Chosen from the display name when the book is made, and again from the
  // edition index when a LogoVista book attaches its text.
  EbBookQuirks quirks;

  // -- the book's parts --

  // The index pages and the word search over them.
  EbIndexSearch indexSearch{*this};
  // The text translator.
  EbTranslator translator{*this};
  // The external characters: fonts, picture folders, replacement texts.
  EbGaiji gaiji{*this};
  // Entry links, pictures and their files.
  EbMedia media{*this};
  // The stream bytes headings are read from, kept by blocks.
  EbHeadingBytes headingBytes{*this};

  // -- the book's data --

  // text position -> heading record in "hw.dat" and the heading it shows,
  // from "hw.dat" as LoadEntryList read it (a heading costs no access to it).
  EbEntryList entryList;
  // item start -> item end, ascending by start (from "divmap.dat").
  std::vector<std::pair<uint32_t, uint32_t>> itemMap;
  bool itemMapLoaded = false;
  std::unique_ptr<CFileReader> pageReader;
  std::string textFilePath;
  bool keywordMarked = false;  // the first body page holds the keyword code 1F 41
  std::vector<EBIndex> indexDirectory;
  bool singleByte = false;
  std::vector<MultiInfo> multiSearch;
  bool skipInlineGraphics = false;  // index 0x11 present, or an S-EBXA book
  // Whether 1F E2 copies the raw bytes up to 1F E3 into the text; the 2010
  // encyclopedia clears it.
  bool copySmallCapsRuns = true;
  // Why the last MakeIndex failed (empty: it gave no reason); none before
  // the first.
  std::optional<std::string> indexFailure;

 private:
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

// The code point spelled by the full-width "&#x....;" run after 1F 0B;
// advances the cursor past the control code that ends the run.
uint32_t ReadCodePoint(const unsigned char*& cursor, const unsigned char* end);

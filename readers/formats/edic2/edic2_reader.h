// CVREDIC2: an E-DIC 2 data set (the product's "dicts" folder) read in
// place. config.ini lists the tables; each table folder holds a "fragmens"
// file naming its ".inx" container, whose ".fdx" member indexes the item
// bodies of its ".fdt" member. MakeIndex numbers the items across the
// tables and writes two working files: divmap.dat (where each item lies)
// and base.map (the item of each main entry's header key, for links).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "platform/file.h"

// One usable table of config.ini.
struct EDIC2_INX_INFO {
  std::string tableDigits;  // characters 3 to 5 of the table name ("015" of "U_015")
  std::string inxPath;      // the table's index container
  std::string dicName;      // the DicName value, bytes as config.ini holds them
};

// One element of an item body.
struct EDIC2_ITEM_ELEMENT {
  uint8_t kind = 0;       // 16 header key, 17 header code, else the stream's kind byte
  uint8_t attribute = 0;  // stored, never interpreted
  std::string text;       // 11 or 3 raw bytes for the header elements, else UTF-8 (never empty)
};

// Element kinds the reader gives a meaning.
inline constexpr uint8_t kEdic2Headline = 2;
inline constexpr uint8_t kEdic2Body = 3;
inline constexpr uint8_t kEdic2Title = 4;
inline constexpr uint8_t kEdic2BodyAlt = 11;
inline constexpr uint8_t kEdic2HeaderKey = 16;
inline constexpr uint8_t kEdic2HeaderCode = 17;

// One record of divmap.dat (10 bytes, little-endian).
struct EDIC2_DIVMAP_RECORD {
  uint16_t table = 0;
  uint32_t offset = 0;  // in the table's container file
  uint32_t length = 0;
};
inline constexpr size_t kEdic2DivMapRecordSize = 10;
// One record of base.map: an 11-byte header key and a 32-bit LE item number.
inline constexpr size_t kEdic2KeySize = 11;
inline constexpr size_t kEdic2BaseMapRecordSize = 15;

// Length in bytes of the UTF-8 sequence that `lead` begins, by its leading
// one bits (five- and six-byte forms included); -1 for a byte that begins
// none (0x80-0xBF, 0xFE, 0xFF).
int Utf8SequenceLength(uint8_t lead);

class CVREDIC2 : public CVRDictionary {
 public:
  // Reads config.ini of sourcePath (the "dicts" folder) into `tables` and
  // the item count from dataDir/divmap.dat. Reports nothing: what cannot be
  // read leaves fewer tables or no items.
  CVREDIC2(const std::string& displayName, const std::string& sourcePath, const std::string& code,
           uint32_t id, const std::string& dataDir);

  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  bool SupportsKeywordIndex() override { return true; }
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  uint32_t GetItemCount() override { return itemCount; }

  // Splits an item body into its elements: the header key, the header code,
  // then one element per stream record with a text. False for a body
  // without the marker bytes 0B 09 or shorter than its 21-byte header
  // (`out` untouched), and for a byte that begins no character inside a
  // text (`out` keeps what was read before it). A body that ends inside a
  // record ends the stream there (true).
  static bool ParseItemElements(const uint8_t* data, uint32_t length, std::vector<EDIC2_ITEM_ELEMENT>& out);
  // Item N's elements, read through its divmap.dat record; dicName (when
  // given) receives its table's dictionary name. False for an item that
  // has no whole record, a table that is not there, a body that does not
  // lie inside its container, or a body the parser refuses.
  bool LoadItem(uint32_t item, std::vector<EDIC2_ITEM_ELEMENT>& out, std::string* dicName);

  // The keyword-index words of one element text, appended to `words`.
  static void CollectKeywords(std::string_view text, std::vector<std::u16string>& words);
  // Strips the fixed prefixes, suffixes and parentheses of a keyword; its
  // new length.
  static size_t NormalizeKey(std::u16string& key);

  std::vector<EDIC2_INX_INFO> tables;
  uint32_t itemCount = 0;

 private:
  std::string sourcePath_;
  // Every headword, page and link reads divmap.dat, a container and
  // base.map again; opening them anew each time was most of what a look
  // cost, so each stays open (as long as its name names it: the index run
  // replaces both working files). The working files are the index run's
  // own, under their own names (opened exactly); a container is an
  // installed file, resolved as any.
  platform::KeptFile divmapFile_, baseMapFile_;
  std::vector<platform::KeptFile> containerFiles_;  // by table number
};

// The headword rule of one item's elements: the first title, headline or
// body element decides; "..." when there is none.
std::string Edic2HeadwordOf(const std::vector<EDIC2_ITEM_ELEMENT>& elements);
// A headline without a leading " | ", or without a first " | " that ends it.
std::string Edic2TrimHeadline(std::string_view text);
// A body text with its link constructs ("▲▲" text, separator, 11-byte key,
// "△△") turned into their link texts, in one pass.
std::string Edic2StripLinks(std::string_view text);

// CVRRoyalFJ: the Royal French-Japanese dictionary as its product installed
// it, a tree of Shift-JIS HTML pages under a contents folder ending in
// "/Royal/Contents/fr":
//
//   itemPages/<L>/<page>.htm       the body of an entry ("A-00001.htm")
//   itemPages/<L>/<page>_head.htm  its head page, which holds the headword
//   index/Midasi/<L>/i<L>*.htm     the product's headword index
//   index/Conju/<L>/i<L>*.htm      its index of conjugated forms
//   index/Seiku/<L>/i<L>*.htm      its phrase index
//
// A page name is the first 7 bytes of an item page's file name. The index
// run numbers the item pages 0, 1, 2... (letters A to Z, names in byte
// order) and leaves two files in the working folder:
//
//   divmap.dat  11-byte records, one per item in number order:
//               u32 LE item number, then the 7-byte page name.
//   sem         the phrase records, back to back, no header:
//               7-byte page name (zero-padded), u8 n, n bytes of the
//               phrase text (Shift-JIS, at most 255 bytes).
//
// An item id below 0x80000000 is an item number; one at or above it is a
// phrase: 0x80000000 plus the byte offset of its record in "sem".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "platform/file.h"

// Item ids from here up name phrase records of "sem".
inline constexpr uint32_t kRoyalFJPhraseBase = 0x80000000u;
inline constexpr size_t kRoyalFJPageNameSize = 7;
inline constexpr size_t kRoyalFJDivMapRecordSize = 11;  // u32 number + page name
// The reader's part of a verb table's temp name: "_V" + the verb id + ".html".
inline constexpr char kRoyalFJVerbTableMark[] = "_V";

// One phrase of the phrase index: the page that explains it, its French
// words (UTF-8, single spaces) and its text as the index page gave it
// (Shift-JIS, character references as they stand).
struct ROYALFJ_SEIKU {
  std::string pageName;
  std::string keyText;
  std::string phraseText;
};

class CVRRoyalFJ : public CVRDictionary {
 public:
  // Reads the page-name map from dataDir/divmap.dat (none: no items).
  CVRRoyalFJ(const std::string& displayName, const std::string& contentsFolder,
             const std::string& code, uint32_t id, const std::string& dataDir);
  ~CVRRoyalFJ() override;

  // -- CVRDictionary --

  // An item's headword from its head page (character references decoded),
  // a phrase's text from its "sem" record; "Error" when neither is there.
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // Numbers the item pages, writes divmap.dat, gathers the words of the
  // item pages and of the headword and conjugation indexes (forward and
  // backward), then writes "sem" from the phrase index and adds the
  // phrases' French words as keywords under their pseudo ids. False, with
  // the old file kept and nothing more handed to the sink, when divmap.dat
  // or "sem" cannot be written; false as well when the sink refuses words.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // The entry's page as HTML appended to html (an item number or a phrase,
  // which shows its item's page); the headword's text appended to aux.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor, int lineHeight,
               std::string& aux, std::string& html) override;
  bool SupportsKeywordIndex() override { return true; }
  // The item number of a page name (the lowest when several items carry it).
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  uint32_t GetItemCount() override { return static_cast<uint32_t>(pageNames.size()); }
  // Previous and next item; a phrase steps from the item of its page.
  bool StepItem(uint32_t itemId, bool backward, uint32_t* out) override;
  // The verb table of a "_V<verb id>.html" name: the product's conjugation
  // page (conju/<first letter>/<id>.htm) on a page of its own, its body
  // rendered as an entry's body is, its title as its text.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // Such a name: the verb table is a page the body tab shows.
  bool MakesLinkedPage(const MediaRef& ref) const override;

  // -- Royal French-Japanese --

  // The text of one external-character code (the first two bytes of code,
  // high byte first): true with its UTF-8 text, false with out empty for a
  // code without one and for a code cut short.
  static bool ConvertGaiji(std::string_view code, std::string& out);
  // The IPA text of one pronunciation byte, or the byte itself.
  static void ConvertPhoneticChar(char c, std::string& out);

  // The page name of an item, when it is one an item page can have
  // (7 letters, digits or "-"); null otherwise.
  const std::string* SafePageName(uint32_t item) const;
  // The item number a page name leads to (the lowest); false for none.
  bool FindPage(std::string_view pageName, uint32_t* item) const;
  // The path of an item page of pageName ("" for the body, "_head" for the
  // head page) below the contents folder.
  std::string ItemPagePath(const std::string& pageName, std::string_view suffix) const;
  // The record of a pseudo id: its page name (7 bytes) and phrase text.
  // False when "sem" cannot be read there.
  bool ReadPhraseRecord(uint32_t pseudoId, std::string& pageName, std::string* phraseText) const;

  std::map<uint32_t, std::string> pageNames;  // item number -> page name (7 bytes as read)
  std::string contentsFolder;                 // the source path as given
  std::string contentsFolderUtf8;             // the same, for links into the product folder

 private:
  // Rebuilds pageNumbers from pageNames.
  void IndexPageNames();
  // "sem", the index run's own file under its own name (opened exactly),
  // kept open between looks (as long as its name names it): headwords,
  // pages and steps of phrases read it again and again.
  const platform::File& Sem() const;
  std::map<std::string, uint32_t, std::less<>> pageNumbers;  // page name -> lowest item number
  std::string semPath_;  // the working folder's "sem"
  mutable platform::KeptFile sem_;
};

// --- The parts of the index run, for the tests --------------------------------

namespace royalfj {

// A verb id as a head page names a verb table: 5 letters or digits.
bool IsVerbId(std::string_view id);

// A name an item page can have: 7 letters, digits or "-". A name read back
// from the working folder that is not one ("/", "..", a zero byte) builds
// no path.
bool IsPlainPageName(std::string_view name);

// The word parts of one translation span's text (Shift-JIS), cleaned as
// the item-page pass cleans them, appended to parts.
void TranslationParts(std::string text, std::vector<std::string>& parts);
// A page word (Shift-JIS with tags, external characters and references) as
// UTF-16; japaneseOnly stays true when it held only double-byte
// characters, external characters and tags.
void PageWordToWide(std::string_view word, std::u16string& out, bool& japaneseOnly);
// The phrase text with every separator of the phrase index replaced by a
// space and no two spaces left in a row.
std::string NormalisePhraseText(std::string_view text);
// The French words of a normalised phrase text, references decoded.
std::string PhraseKeyText(std::string_view normalised);
// The phrase text as stored in "sem": at most 255 bytes, cut before a
// double-byte character that would not fit whole.
std::string_view StoredPhraseText(std::string_view text);

}  // namespace royalfj

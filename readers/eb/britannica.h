// CBritanica: an encyclopedia set of the 2007 to 2009 editions, installed
// as a LogoVista book whose index file name ends in "BRI". The set is read
// as two EB books: the set's own book (this object's CEPWING part, over the
// members of the BRI index), whose entries carry the headings and search
// indexes and name their article by an article key after the code 1F 12;
// and the HTML book (htmlBook, over the members of the ".BRC" index of the
// set's HTML folder), whose entries are the articles, HTML-like text found
// by the word search under "Ｈ" + the article key. Pictures and documents of
// the articles lie in the data folder beside the set folder; sounds named
// by a number in the "Sound" folder beside the BRI index.
//
// Item ids are byte positions in the set's own book; a link resolved into
// the HTML book gives an id of a range of its own, kHtmlBookItemBase + the
// article's byte position there, which FindArticle recognises wherever the
// id comes from (a link shown at once, the history, a result list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers/eb/epwing.h"

inline constexpr uint32_t kHtmlBookItemBase = 0x80000000u;

class CBritanica : public CEPWING {
 public:
  CBritanica(const std::string& displayName, const std::string& code, uint32_t id, const std::string& dataDir);
  ~CBritanica() override;

  // -- operations of CVRDictionary --

  // The heading at the item's own position of the set's own book (the
  // entry and headword lists are not asked); true. An HTML-book id has no
  // heading there: false, nothing written.
  bool GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity) override;
  // The article of the item, its links and pictures rewritten, then the
  // footer; title receives the article's first bold text. Nothing, not even
  // the footer, when the item has no article.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor, int lineHeight,
               std::string& title, std::string& html) override;
  // The locator of an article link (its article key): the article's HTML-book
  // id (kHtmlBookItemBase + position); false when no article has the key.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  // HTML-book ids stay as they are; the rest as the EB book answers.
  void GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) override;
  // From GetHTML, as every dictionary's (CVRDictionary's).
  void GetPlainText(uint32_t itemId, std::u16string& out) override;

  // -- operations of the reader base and the EB book --

  // The set's own text is never rendered as escape text: ESC_END alone, 2.
  int TranslateText(const int32_t start[2], const int32_t end[2], void*, char* buffer, int capacity) override;
  // Katakana of a key always become hiragana.
  bool GetSearchOptionB(const CSearchInfo&) override { return true; }
  // 'f' and 'b': the book's own words, then one word per heading of every
  // position met (HeadingToIndexWord). Any other kind: the keyword index
  // 0x80 alone.
  void CollectIndexWords(IndexWordCollector& words, EBPositionMap& positions, char kind) override;
  // Katakana to hiragana, nothing else; replaces result.kanaKey.
  void NormalizeKanaKey(CSearchResult& result) override;

  // -- the set --

  // Builds the HTML book and sets the data folder from the folder of the
  // BRI index (a trailing "/" is allowed): the HTML folder is that folder's
  // name with "HTML" before its last four characters ("BRI2008" ->
  // "BRIHTML2008"), its index the last eleven characters of that name +
  // ".BRC", the data folder "data" beside the set folder; each found without
  // regard to letter case. False when the HTML folder is missing (the data
  // folder is then not set), the ".BRC" cannot be read or is no index.
  bool OpenSet(const std::string& setFolder);
  // The article's position in the HTML book: for an HTML-book id that
  // position, otherwise the first article key (1F 12, the key, up to the
  // next 1F) of the item's text, within 204800 bytes and its area, whose
  // article the HTML book has.
  bool FindArticle(uint32_t itemId, int32_t position[2]);
  // The HTML book's word search for "Ｈ" + key (JIS X 0208 when keyIsJis,
  // else Shift-JIS): the text position of the first hit.
  bool SearchArticleKey(const std::string& key, int32_t position[2], bool keyIsJis);

  std::unique_ptr<CEPWING> htmlBook;  // null until OpenSet built it
  std::string dataFolder;             // without a trailing "/"; empty until OpenSet set it
  // FindArticle reads the item's text this many bytes at a time and stops
  // at the first key with an article.
  size_t articleScanStep = kEbPageSize;

 private:
  // The article's HTML block as UTF-8, or false when it has none.
  bool ReadArticleBlock(const int32_t start[2], std::string& block);
};

// The index word of a heading (escape text as GetRawHeadWord writes it, at
// most `size` bytes): its text up to ESC_END, cut before the first "，",
// then before the first "（", without any "〔", "〕" or "・" (all looked for
// character by character), in UTF-16, reversed when asked. False, word
// untouched, for a heading with an external character.
bool HeadingToIndexWord(const char* heading, size_t size, std::u16string& word, bool reverse);

// CVRWikipediaDump: a MediaWiki XML export ("...pages-articles.xml", one
// large UTF-8 file) used as a dictionary. Every page that the index run
// accepted is one item, numbered from 0 in dump order; its title is the
// headword and its wiki text, rendered to HTML, the entry.
//
// The dump is never loaded. The index run writes the page map divmap.dat
// into the working folder, and every access reads one page's bytes from the
// dump again. The page map has no header; record n (12 bytes) is item n:
//
//   bytes 0-7   u64 LE  offset in the dump of the "<" of the page's "<page>"
//   bytes 8-11  u32 LE  the page's length: through the ">" of its "</page>"
//
// A record is trusted only as far as the dump reaches, and no record longer
// than maxPageBytes (kWikiMaxPageBytes) is read (the index run gives such a
// page no item, and says so).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "readers/base/index_words.h"

// The longest page that gets an item and that ReadPage reads.
inline constexpr uint32_t kWikiMaxPageBytes = 64u << 20;
// How much of a page its title is looked for in.
inline constexpr uint32_t kWikiTitleWindow = 64u << 10;
// How much of a page a headword is first read from (a title ending later is
// looked for again in the title window).
inline constexpr uint32_t kWikiHeadwordBytes = 4096;
inline constexpr size_t kWikiPageRecordSize = 12;

// What the page map's scan found besides the pages it numbered.
struct WikiPageMapNotes {
  uint32_t pages = 0;  // the items numbered
  // The dump ends inside its last page (its "<page>" has no "</page>"
  // after it): a copy cut short, whose last page gets no item.
  bool cutInsidePage = false;
  // Pages longer than the limit, which get no item, and the titles of the
  // first kWikiNotedTitles of them (references decoded).
  uint32_t oversized = 0;
  std::vector<std::string> oversizedTitles;
};
inline constexpr size_t kWikiNotedTitles = 3;

class CVRWikipediaDump : public CVRDictionary {
 public:
  // Reads the page count from the size of the page map (none: 0 pages).
  CVRWikipediaDump(const std::string& displayName, const std::string& dumpPath,
                   const std::string& code, uint32_t id, const std::string& workingFolder);
  ~CVRWikipediaDump() override;

  // -- CVRDictionary --

  // The page's title, character references decoded; "error" when the page
  // cannot be read or has no title.
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // Scans the dump for its pages, writes the page map (temporary file and
  // rename) and merges every accepted page's title into the forward index
  // and its reverse into the backward index. False, with the old page map
  // kept and nothing merged, for a missing, empty or unreadable dump and
  // when the page map cannot be written; false as well when a merge fails.
  // The page count follows the map just written.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // What the last MakeIndex left out: the last page of a dump that ends
  // inside it, and the pages longer than maxPageBytes (their number and
  // first titles).
  IndexShortfall GetIndexShortfall() const override { return shortfall_; }
  // The page as an HTML fragment appended to html; title gets the page's
  // title, escaped as page text. An unreadable page appends nothing and
  // leaves title alone.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  uint32_t GetItemCount() override { return pageCount; }

  // -- Wikipedia dump --

  // The bytes of page `page` (the whole page, or its first maxBytes when
  // maxBytes is not 0 and the page is longer) replace out. False, out
  // unchanged, for a page number at or past the count, a record that cannot
  // be read or is longer than maxPageBytes, a dump that cannot be
  // opened, or a range that the dump does not hold.
  bool ReadPage(uint32_t page, std::string& out, uint32_t maxBytes) const;

  // The scan and the page map of MakeIndex: writes the page map of the dump
  // to mapPath (a temporary file, renamed when complete) and adds every
  // accepted page's title, references decoded, to the forward words of
  // `titles` with its item number; `notes` gets the number of items and
  // what the scan left out. A page is accepted when its title lies within
  // its first kWikiTitleWindow bytes, does not begin with a skipped
  // namespace and the page is at most maxPageBytes long. False, the old
  // map kept, for a missing, empty or unreadable dump and when the map
  // cannot be written.
  static bool WritePageMap(const std::string& dumpPath, const std::string& mapPath, IndexWordCollector& titles,
                           WikiPageMapNotes& notes, uint32_t maxPageBytes = kWikiMaxPageBytes);

  // The renderer behind GetHTML: one page's XML (as ReadPage gives it) as
  // an HTML fragment appended to html, with footerName in its footer.
  static void RenderPage(const std::string& pageXml, const std::string& footerName,
                         std::string& title, std::string& html);

  // The passes of the page renderer, in the order RenderPage runs them. Each
  // reads one text and builds a new one (or appends to the page HTML); none
  // uses the object.
  //
  // The wiki text of the tokens after the "text" tag: references dropped,
  // formulas replaced by "＜数式＞", nowiki sections and the tags that the
  // page may keep (filtered, see readers/base/markup_filter.h) set aside in
  // `protectedTexts` behind markers that no pass changes.
  static void BuildPageText(const std::vector<std::string>& tokens, size_t first,
                            std::string& pageText, std::vector<std::string>& protectedTexts);
  // "'''''", "'''" and "''" pairs to bold italic, bold and italic.
  static void ConvertQuotes(std::string& text);
  // [[target|shown]] to its shown text; links with a ":" removed.
  static void FlattenInternalLinks(std::string& text);
  // {{...}}: era years, indents, country codes, else one space.
  static void ConvertTemplates(std::string& text);
  // "#REDIRECT" and its variants to "→".
  static void ReplaceRedirectMarkers(std::string& text);
  // [address label] to an anchor when the address is a web address (http,
  // https, ftp, mailto, or "//" read as https); any other brackets stay text.
  static void ConvertExternalLinks(std::string& text);
  // The lines of the text as paragraphs, tables, lists and headings,
  // appended to html.
  static void ConvertBlocks(std::string_view text, std::string& html);
  static void ConvertDefinitionLists(std::string& line, std::string& html);
  static void ConvertLists(std::string& line, std::string& html);
  static void ConvertHeading(std::string& line, std::string& html);
  // The markers of html replaced by their protected texts.
  static void RestoreProtectedSections(std::string& html,
                                       const std::vector<std::string>& protectedTexts);
  // The Japanese name of a three-letter country code (any letter case).
  static bool CountryName(const char* code, std::string& name);

  std::string dumpPath;
  uint32_t pageCount = 0;
  // The longest page that gets an item and that ReadPage reads.
  uint32_t maxPageBytes = kWikiMaxPageBytes;

 private:
  IndexShortfall shortfall_;  // of the last MakeIndex
};

// The bytes that open and close a protected-section marker. BuildPageText
// removes both from the page text, so no text can pose as a marker.
inline constexpr char kWikiMarkerOpen = '\x01';
inline constexpr char kWikiMarkerClose = '\x02';

// The text without its protected-section markers (for text that becomes an
// attribute value, where a restored section could end the attribute).
std::string RemoveWikiMarkers(std::string_view text);

// CDictionary: the base of the readers whose data is byte text in the book's
// own character set (the EB family, SRD, COBUILD, E-DIC, Promedica 3,
// Roboword). A reader writes its entries and headings as escape text into a
// buffer the base provides; the base renders that text to HTML (GetHTML) and
// to plain text (GetPlainText). Every operation a reader may replace has an
// inert default: no folder, no picture, no search mode, no text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/headword_sink.h"
#include "dictionary/vr_dictionary.h"
#include "readers/base/gaiji_glyph.h"
#include "readers/base/search_info.h"

// The few rules of the renderers that a reader's book may change; a reader
// sets them once when its book opens (the EB books from their family and
// their quirks), and the renderers read them as they are.
struct EscapeTextRules {
  // ESC_SMALLCAPS_IN comes bare, without operands (NEC HDH escape text).
  bool bareSmallCaps = false;
  // GetHTML puts the heading in front of an entry for which
  // EntryNeedsHeading holds.
  bool headingBeforeItemStart = false;
  // GetHTML collapses each "<br /> <br />" of the page into one.
  bool collapseBreakRuns = false;

  bool operator==(const EscapeTextRules&) const = default;
};

// Size of the buffer GetHTML and ReadHeadword give GetRawHeadWord for a heading.
inline constexpr size_t kHeadingBufferSize = kRawHeadwordBufferSize;

class CDictionary : public CVRDictionary {
 public:
  CDictionary(const std::string& displayName, const std::string& code, uint32_t id,
              const std::string& dataDir);
  ~CDictionary() override;

  // -- operations of CVRDictionary --

  // EntryToPosition, then GetHeadword into the buffer (pre-filled with
  // ESC_END); true in every case.
  bool GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity) override;
  bool SupportsForwardIndex() override;   // SupportsSearchMode(kSearchModeWord)
  bool SupportsBackwardIndex() override;  // SupportsSearchMode(kSearchModeEndWord)
  // SupportsSearchMode of the keyword, multi and cross modes, all three asked.
  bool SupportsKeywordIndex() override;
  // Renders the entry's escape text (from ReadEntryText) as HTML, appended
  // to html, followed by the dictionary's footer.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor,
               int lineHeight, std::string& headingText, std::string& html) override;
  // The entry's escape text as UTF-16 plain text in HTML's escaped form
  // (<, > and " as references, & unchanged), line breaks as U+000A.
  void GetPlainText(uint32_t itemId, std::u16string& out) override;
  // Where UsesRawHeadword holds, the raw heading (GetRawHeadWord into a
  // zero-filled buffer of kHeadingBufferSize bytes) walked as escape text
  // (RenderEscapeTextToHeadword); when GetRawHeadWord is false, what it
  // wrote instead, UTF-8 text with its markup characters as entities (an EB
  // item without an entry gives the first line of its text). Otherwise, and
  // when it wrote nothing, the UTF-8 headword.
  void ReadHeadword(uint32_t itemId, const std::string& prefFolder, HeadwordSink& sink) override;

  // -- operations of the reader base, in their order --

  // Folder of the book's narrow (true) or wide external-character pictures.
  // Default: none (null).
  virtual const char* GetGaijiFolder(bool narrow);
  // Default: {0, itemId}.
  virtual void EntryToPosition(uint32_t itemId, int32_t position[2]);
  // The entry's escape text into buffer (capacity bytes): EntryToPosition,
  // then TranslateText(position, {0, 0}, null, buffer, capacity).
  virtual int ReadEntryText(uint32_t itemId, char* buffer, int capacity);
  // Appends the start of a link. afterEscape: the bytes that follow an
  // ESC_LINK_IN up to the end of the text (the link text, then the matching
  // ESC_LINK_OUT). Default: "[Link]".
  virtual void MakeLinkHtml(ByteView afterEscape, std::string& html);
  // Appends the HTML of a sound or picture. operands: kind byte, length
  // byte and data of an ESC_SOUND_OUT or ESC_MEDIA_OUT, exactly as long as
  // the length byte says. Default: "[Multimedia Data]".
  virtual void MakeMediaHtml(ByteView operands, std::string& html);
  // Whether the result lists draw this item's heading from GetRawHeadWord.
  virtual bool UsesRawHeadword(uint32_t itemId);  // default true
  // May replace the picture path of an external character. Default: false,
  // path unchanged.
  virtual bool GetGaijiPicture(uint16_t code, std::string& picturePath);
  // Whether the book offers a search or browse mode (a SearchMode code).
  virtual bool SupportsSearchMode(int code);  // default false
  // Writes the escape text from start to end (end {0, 0}: the entry's end)
  // into buffer, at most capacity bytes, ended by ESC_END. Default: writes
  // nothing, 0.
  virtual int TranslateText(const int32_t start[2], const int32_t end[2], void* scratch,
                            char* buffer, int capacity);
  virtual bool IsShiftJisText();  // default true
  // Writes the heading at the position as escape text ended by ESC_END,
  // at most capacity bytes. Default: writes nothing.
  virtual void GetHeadword(const int32_t position[2], char* buffer, size_t capacity);
  virtual bool FindEntryStart(const int32_t position[2], int32_t outPosition[2]);  // false
  virtual bool FindNextEntry(const int32_t position[2], int32_t outPosition[2]);   // false
  virtual void GetGaijiGlyph(GaijiGlyph& out, uint8_t codeHigh, uint8_t codeLow,
                             bool narrow);                    // does nothing
  virtual bool FoldsAccents(const CSearchInfo& request);      // foldAccents
  virtual bool GetSearchOptionB(const CSearchInfo& request);  // toHiragana
  virtual bool GetSearchOptionC(const CSearchInfo& request);  // toKatakana
  // Key language 'j', kanaVariants set and a two-byte kana or the
  // long-vowel mark in the Shift-JIS key.
  virtual bool IsKanaKeySearch(const CSearchInfo& request);
  virtual bool IgnoresSymbols(const CSearchInfo& request);  // ignoreSymbols

  // -- hooks through which the renderers reach EB book data --

  // The replacement text (UTF-8) of an external character from the book's
  // narrow or wide replacement table; null when the table lacks the code.
  // Default: no tables.
  virtual const std::string* FindGaijiReplacement(uint16_t code, bool narrow);
  // True when GetHTML of a book whose rules put headings in front puts the
  // entry's heading in front of its text: the EB books answer it from their
  // item map. Default: false.
  virtual bool EntryNeedsHeading(uint32_t entryKey);

  // All off after construction.
  EscapeTextRules textRules;
  // Polled between the steps of an EB word search; stops it when true.
  std::function<bool()> StopPredicate;
  // The item ids of the entry being rendered; filled by GetHTML only around
  // its ReadEntryText call, empty at every other time.
  std::vector<uint32_t> KeptItemIds;
};

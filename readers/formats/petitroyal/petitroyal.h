// CVRPetitRoyal: the Petit Royal French-Japanese dictionary (fourth
// edition) as its product installed it: one SQLite database,
// DB/petit_royal.sqlite below the installation folder, opened read-only.
// Its tables, as read here (columns by position):
//
//   items          0 id, 1 heading markup, 2 body markup
//   indices        2 item id, 3 and 4 forward words
//   conju_indices  2 item id, 3 and 4 conjugated forms
//   conju_items    conju_id, then 2 page title, 3 the conjugation table
//
// The index run leaves two files in the working folder:
//
//   divmap.dat  the real item ids of `indices`, sorted, then 0xFFFFFFFF:
//               the browse order (ids have gaps; 0 is no item).
//   sem         the phrase records, back to back, no header: u32 LE real
//               item id, u8 n, n bytes of phrase text (UTF-8).
//
// An item id below 0x80000000 is a real one; one at or above it is a
// phrase: 0x80000000 plus the byte offset of its record in "sem".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "platform/file.h"
#include "readers/base/index_words.h"

namespace platform {
class ReadOnlyDatabase;
class SqliteStatement;
}  // namespace platform

inline constexpr uint32_t kPetitRoyalPseudoBase = 0x80000000u;
// The reader's part of a conjugation page's temp name: "_K" + "AT" + id + ".html".
inline constexpr char kPetitRoyalConjugationMark[] = "_K";
inline constexpr char kPetitRoyalConjugationKeyPrefix[] = "AT";

class CVRPetitRoyal : public CVRDictionary {
 public:
  CVRPetitRoyal(const std::string& displayName, const std::string& installFolder, const std::string& code,
                uint32_t id, const std::string& dataDir);
  ~CVRPetitRoyal() override;

  // -- CVRDictionary --

  // A real item's heading markup (column 1) as it stands; a phrase's text
  // from its "sem" record; "error" when neither can be read.
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // Words of indices, conju_indices and the items' translation spans
  // forward and backward, phrase words by keyword; writes "sem" and
  // divmap.dat (both replaced whole, before any merge). False, the old
  // files kept and nothing merged, without a database, when `indices`
  // cannot be read or a file cannot be written; false as well when the
  // sink refuses words.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  bool SupportsKeywordIndex() override { return true; }
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor, int lineHeight,
               std::string& title, std::string& html) override;
  // The conjugation page of a "_KAT<id>.html" name.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // A "_KAT<id>.html" name: the conjugation page is one the body tab shows.
  bool MakesLinkedPage(const MediaRef& ref) const override;
  // "REF" and a decimal item id.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  // Browsing over divmap.dat; a phrase steps from its real item.
  bool GetPrevItem(uint32_t itemId, uint32_t* prevId) override;
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override;
  bool StepItem(uint32_t itemId, bool backward, uint32_t* out) override;

  // -- Petit Royal --

  // The record of a pseudo id: its real item id and, when asked, its text.
  // False (outputs untouched) for a real id, and when "sem" does not hold
  // the whole record there.
  bool ResolvePseudoId(uint32_t id, uint32_t* itemId, std::string* text) const;
  // The conjugation page of a conjugation id (the table through the
  // allow-list, with the safe rules of the installation's css/conju.css in
  // its head); nothing when conju_items has no row for it.
  std::optional<std::string> ConjugationPage(std::string_view conjugationId);

  bool HasDatabase() const;
  const std::string& installFolder() const { return installFolder_; }

 private:
  // Heading and (when asked) body columns of a real item, read where the
  // item query holds them: valid until the next ReadItem of another id.
  // False without a row.
  bool ReadItem(uint32_t itemId, std::string_view& heading, std::string_view* body);

  std::string installFolder_;
  std::string semPath_;  // the working folder's "sem"
  // "sem" kept open between looks (a browse or a page asks several), as
  // long as the name still names it: a run of this reader or of another
  // one that replaces the file is seen at the next look.
  mutable platform::KeptFile sem_;
  std::unique_ptr<platform::ReadOnlyDatabase> db_;
  // Prepared once, rebound for each look (null until first used).
  std::unique_ptr<platform::SqliteStatement> itemQuery_;
  // The item query stays on the answer for itemKeptId_ (a row, or none).
  bool itemKept_ = false, itemHasRow_ = false;
  uint32_t itemKeptId_ = 0;
  std::unique_ptr<platform::SqliteStatement> conjugationQuery_;
  // The body markup rendered last and what it rendered to: an item's page
  // is asked for again for its plain text, and a phrase's page is its
  // item's. The body itself is the key, so any other body renders afresh.
  std::string renderedBody_;
  std::string renderedHtml_;
  uint32_t renderedFor_ = 0;  // the dictionary id its links were made with
  // The heading's tokens, one list for every page (views into the row read).
  std::vector<std::string_view> headingTokens_;
};

// --- The parts of the renderer and the index run, for the tests and bench -------

namespace petitroyal {

// True for a conjugation id that may name a page: [A-Za-z0-9_-]+.
bool IsSafeConjugationId(std::string_view id);
// The body markup of an item rendered into html (the table, the rules for
// every token, span codes with their close texts), without title, link
// and footer.
void RenderBody(std::string_view body, uint32_t dicId, std::string& html);
// The inner markup of every span of the class.
void CollectSpanTexts(std::string_view markup, std::string_view className, std::vector<std::string>& out);
// The markup's tokens (TokenizeMarkupViews, tags kept whole) with what a walk
// for the spans of a class needs of each tag, worked out once: the index
// run seeks three classes in every body.
class SpanTokens {
 public:
  explicit SpanTokens(const std::vector<std::string_view>& tokens);
  // CollectSpanTexts over these tokens.
  void Collect(std::string_view className, std::vector<std::string>& out) const;

 private:
  struct Mark {
    bool tag = false;
    int8_t depthStep = 0;     // a tag: +1 opens, -1 closes, 0 closes itself
    bool classedSpan = false;  // a span tag with a class='...'
    std::string spanClass;
  };
  const std::vector<std::string_view>& tokens_;
  std::vector<Mark> marks_;
};
// Collected translation texts turned into forward words, in place.
void CleanSpanTexts(std::vector<std::string>& texts);
// A phrase's French words added to the keywords under the pseudo id.
void AddPhraseKeywords(std::string_view phrase, uint32_t pseudoId, IndexWordCollector& words);
// An id as the tables give it: blanks, an optional sign, digits. Nothing
// usable (0) for no digits, a negative value or one of 0x80000000 or more.
uint32_t ParseItemId(std::string_view text);
// The phrase text as stored in "sem": at most 255 bytes, cut at a UTF-8
// character boundary.
std::string_view StoredPhraseText(std::string_view text);

}  // namespace petitroyal

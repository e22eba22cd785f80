// The body page composer: turns merged entries into one UTF-8 XHTML page in
// the page folder, as the body browser shows it. Each entry's dictionary
// appends its HTML; the page carries the first entry's marker
// "<!-- VRCE_<dic id>_<entry key> -->" (previous and next entry read it), an
// end marker after every shown entry, and, once it passes 50,000 bytes, a
// "NEXT" link to a ".ndat" file that holds the entries not shown. The page
// is named by the local time ("yyyymmddhhnnss.html"); a second page within
// the same second takes the next free second, so that no page of the
// history is overwritten.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "dictionary/page_policy.h"
#include "search/merged_entries.h"

// How the page looks and what goes with it.
struct PageComposerSettings {
  std::u16string bodyFontName;
  int bodyFontSize = 10;
  std::u16string latinFontName;        // empty: the body font alone
  uint32_t backgroundColor = 0xFFFFFF;  // red in the lowest byte
  int lineHeight = 16;                  // pixels of a body text line
  bool soundAutoPlay = false;           // menuSoundAutoPlay
  bool flatListShown = true;            // the shown result list is the flat one
  bool incremental = false;             // an incremental search composes the page
  bool searchWordColoring = false;      // menuSearchWordColoring
  uint32_t wordColor = 0x0000FF;        // red
  std::vector<std::u16string> searchWords;
};

// The display settings of the page: body font and size, Latin font and the
// background colour (the colour of search words: ReadWordColor of
// viewer_preferences.h).
void ReadPageDisplaySettings(PageComposerSettings& settings);

// One composed page.
struct ComposedPage {
  bool written = false;      // false: nothing to show, error says why
  std::string error;         // UTF-8, for the user
  std::string html;          // the page's bytes
  std::string pagePath;      // <page folder>/<stamp>.html
  std::string pageFile;      // <stamp>.html, as the history keeps it
  std::string ndatPath;      // the remainder file, when the page was cut
  bool withReference = false;  // the address gets "#VR_REF"
  std::u16string caption;    // the first entry's title, unescaped
  std::string soundTarget;   // the playable sound to start ("./temp/..."), or empty
};

// The page text of a title for a tab or history caption: "&quot;", "&lt;"
// and "&gt;" become their characters, "&amp;" becomes "&&" (a caption shows
// a doubled ampersand as one); stops at a zero byte. Replaces out.
void UnescapeCaptionText(const std::string& in, std::string& out);

// The page a search that found nothing shows in place of entries: it says
// that nothing was found for the query (escaped: the user's text is no
// markup) and what to try, in the body font and background colour of the
// settings. UTF-8; shown from memory, not written to the page folder, and
// kept out of the history. Its title is its caption (below).
std::string NoHitsPageHtml(const std::u16string& query, const PageComposerSettings& settings);
// The tab caption of that page.
std::u16string NoHitsCaption(const std::u16string& query);

// A dictionary whose entries a page showed and which is not open now: its
// title (empty when it is not known), and whether it left the dictionary
// list (removed) or stays in it but cannot be used now (being indexed, not
// indexed, not opened).
struct GoneDictionaryNote {
  std::string title;  // UTF-8
  bool removed = false;
  bool operator==(const GoneDictionaryNote&) const = default;
};
// The page shown in place of such entries (in a tab that showed them, or
// when back, forward or the history goes to them): it names each dictionary
// (escaped: a title is no markup) and says why the entries cannot be shown;
// the body font and colours of the settings; UTF-8, shown from memory. Its
// title is the caption below.
std::string DictionaryGonePageHtml(const std::vector<GoneDictionaryNote>& gone, const PageComposerSettings& settings);
// The tab caption of that page: "削除：" or "使用不可：" and the first title,
// or "削除された辞書" without one. Plain text.
std::u16string DictionaryGoneCaption(const std::vector<GoneDictionaryNote>& gone);

// The markers of a page.
inline constexpr char kPageItemEndMarker[] = "<!-- VR_ITEM_END -->";
inline constexpr size_t kPageCutSize = 50000;

class BodyPageComposer {
 public:
  // tempFolder: where the dictionaries make the media files pages link
  // ("../temp/" from a page); empty for the preference folder's temp folder.
  BodyPageComposer(const DictionaryRegistry& registry, std::string pageFolder, std::string tempFolder = {});

  // Composes and writes the page of the entries (at least one). Asks each
  // shown entry's dictionary for its HTML, writes the .ndat of a cut page
  // and the page itself (each replaced as a whole), has the dictionaries
  // make the pictures the page links to and the sound to play. A reader
  // that fails on its entry gives that entry an error text. A page or .ndat
  // that cannot be written is reported in `error` and not shown.
  ComposedPage Compose(const std::vector<VRMergedDicEntry>& entries, const PageComposerSettings& settings);

  // The clock that names the pages (tests set their own).
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };
  // What tells a dictionary from another of the same title (the part of
  // its path, plain text), empty for one whose title is its own: the
  // footer of each of its entries names it after the title.
  std::function<std::string(uint32_t dicId)> distinguishingPart;

 private:
  // A stamp after the last one used whose page and .ndat do not exist yet.
  std::string NextStamp();

  const DictionaryRegistry& registry_;
  std::string pageFolder_;
  std::string tempFolder_;
  std::time_t lastStampTime_ = 0;
};

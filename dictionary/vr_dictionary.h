// The abstract dictionary: the one interface through which the search engine,
// the page composer and the index run use any dictionary reader. Every reader
// derives from CVRDictionary and overrides what its format offers; every
// operation has a base body, so a reader relies on the defaults for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/search_result.h"
#include "dictionary/temp_media.h"

class HeadwordSink;  // dictionary/headword_sink.h
class IndexSink;     // index/index_sink.h

// What a dictionary's index making takes from its list record and from its
// format's row of the format table.
struct IndexMakeOptions {
  int bodyDividing = -1;            // EB books: 0 by the indexes, 1 by the body, -1 unset
  bool headToKeyword = true;        // binary user dictionaries: headword words as keywords
  bool keywordStepMayFail = false;  // EB books whose keyword step may fail alone
};

// What an index making that succeeded left out of the indexes, for the
// index run to name beside the dictionary (built all the same).
struct IndexShortfall {
  // Its files end before their own tables or markup say: what lies past
  // the cut cannot be found.
  bool cutShort = false;
  // Items left out for another reason, in words for the user (UTF-8,
  // without a closing mark); empty when none.
  std::string leftOut;
};

// One chosen hit: a dictionary id with an item id. Ordered by dictionary id,
// then item id, as the posting lists store them.
struct VRDicEntry {
  uint32_t dicId = 0;
  uint32_t itemId = 0;
  friend auto operator<=>(const VRDicEntry&, const VRDicEntry&) = default;
};

// Thrown (as a plain int) by a navigation operation that a dictionary does not
// offer. Callers catch it and treat the dictionary as having no browse order.
inline constexpr int kNavigationNotOffered = 100;

// Navigation modes of the base browse order (CVRDictionary::navigationMode).
enum NavigationMode : int32_t {
  kNavigateByNumber = 0,   // items 0 .. count-1, an item's id is its number
  kNavigateByDivMap = 1,   // item ids are the values of divmap.dat, in file order
  kNavigateNone = 2,       // the base offers no navigation (throws kNavigationNotOffered)
};

class CVRDictionary {
 public:
  // Strings empty, id 0; used for the sub-books of an encyclopedia set.
  CVRDictionary();
  CVRDictionary(const std::string& displayName, const std::string& code, uint32_t id,
                const std::string& dataDir);
  virtual ~CVRDictionary();

  CVRDictionary(const CVRDictionary&) = delete;
  CVRDictionary& operator=(const CVRDictionary&) = delete;

  // The item's heading in the dictionary's own encoding (external-character
  // codes included), written into buffer, which holds `capacity` bytes and
  // which the caller pre-fills with an empty text. Base: false, writes nothing.
  virtual bool GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity);
  // The item's heading as UTF-8; replaces `out`. Base: empty (no heading).
  virtual void GetUTF8HeadWord(uint32_t itemId, std::string& out);
  // Hands the item's headword to the sink as the result lists draw it.
  // prefFolder is the preference folder, against which a book's
  // external-character folders are resolved. Base: the UTF-8 headword with
  // its font runs (ReadUtf8Headword).
  virtual void ReadHeadword(uint32_t itemId, const std::string& prefFolder, HeadwordSink& sink);
  // Hands the reader's words of every index kind it offers to the sink
  // (index/index_sink.h: merged now, or kept by the index run's batch) and
  // writes its per-dictionary files into dataDir. True on success. Base:
  // nothing to do, true.
  virtual bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options);
  // Why MakeIndex fails, in words for the user of the index run (UTF-8,
  // without a closing mark); empty when the reader gives no reason. Also
  // asked, without a MakeIndex, of a dictionary that offers no index kind,
  // menu or full text (why it offers none). Base: empty.
  virtual std::string IndexFailureReason() const;
  // What the MakeIndex that succeeded left out (items past the end of a
  // file cut short, items too large to take). Base: nothing.
  virtual IndexShortfall GetIndexShortfall() const;
  virtual bool SupportsForwardIndex();   // base: true
  virtual bool SupportsBackwardIndex();  // base: true
  virtual bool SupportsKeywordIndex();   // base: false
  virtual bool HasMenu();                // base: false
  // Appends the body of one shown entry to `html` (UTF-8 XHTML); may set
  // `title`. markAnchor is true for the first entry of a page; lineHeight is
  // the pixel height of a body text line.
  virtual void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions,
                       bool markAnchor, int lineHeight, std::string& title, std::string& html);
  // Creates, when missing, the temporary media file a link of an entry page
  // names, in tempFolder. Every guard is here, once: the folder must be the
  // preference folder's temp folder, the MediaRef this dictionary's own
  // (its code) and safe (a plain file name), and nothing may stand at the
  // path yet (a file, a folder or a link is never replaced); the bytes come
  // from ReadMediaBytes and are written atomically. A reader that throws
  // makes no file. True when the file is there afterwards.
  bool MakeLinkedFile(const std::string& tempFolder, const MediaRef& ref);
  // The same for a path: its folder and its file name, parsed as a temp
  // media name (nothing is made for a name that does not parse).
  bool MakeLinkedFile(const std::string& tempPath);
  // The bytes of the media a MediaRef of this dictionary names, as its
  // file is to hold them; nothing when the reader has no such media (its
  // key or extension do not fit, or the data is missing or damaged).
  // Base: nothing.
  virtual std::optional<std::string> ReadMediaBytes(const MediaRef& ref);
  // Whether the file a MediaRef of this dictionary names is a page that the
  // dictionary makes itself as readers/base/linked_page.h writes one (the
  // content policy at its head, its body through the allow-list): the one
  // kind of temp file that a body tab shows. Base: false.
  virtual bool MakesLinkedPage(const MediaRef& ref) const;
  // Whether ResolveLink gives a text position at which an entry starts
  // (the EB books), rather than an item id of the browse order. Base: false.
  virtual bool ResolvesLinksToTextPositions() const;
  // The item id of one of the dictionary's own entry-link locators.
  virtual bool ResolveLink(const char* locator, uint32_t* itemId);
  // The entry under which an item is shown. Base: the item itself, sub-position 0.
  virtual void GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition);
  // Appends the dictionary's menu entries. Base: appends nothing.
  virtual void GetMenuItems(std::vector<VRSearchResultItem>& out);

  // Base navigation (bodies in browse_order.cpp). In kNavigateNone these throw
  // kNavigationNotOffered; GetItemAt/GetPrevItem/GetNextItem treat any mode
  // other than 0 and 1 that way.
  virtual uint32_t GetItemCount();
  virtual bool GetItemAt(uint32_t index, uint32_t* itemId);
  virtual bool GetPrevItem(uint32_t itemId, uint32_t* prevId);
  virtual bool GetNextItem(uint32_t itemId, uint32_t* nextId);

  // The item's text as UTF-16 plain text (full-text indexing and checking):
  // its GetHTML without markup and without the footer; replaces `out`.
  virtual void GetPlainText(uint32_t itemId, std::u16string& out);
  // True when GetPlainText may run on several threads at once (plainTextMode
  // raised around the whole run), so that the full-text search can check
  // many candidates in parallel. Base: false; a reader says so only when
  // its GetPlainText shares no state between calls.
  virtual bool ReadsPlainTextConcurrently() const { return false; }
  // GetPlainText's text of a page GetHTML wrote: without markup and without
  // the footer; replaces `out`.
  static void PagePlainText(std::string_view page, std::u16string& out);

  // --- External characters (the EB books) -----------------------------------
  // True when the dictionary shows its external characters as pictures
  // that the manager writes into its working folder. Base: false.
  virtual bool UsesGaijiPictures() const;
  // True when its fonts hold at least one external character. Base: false.
  virtual bool HasGaiji() const;
  // Writes the pictures of its external characters into the working folder
  // (emptying the folders they go in first). True when written, and when
  // there is nothing to write (base).
  virtual bool ExtractGaijiPictures(const std::string& workingFolder);

  // Mode-0 stepping by one position.
  virtual bool StepItem(uint32_t index, bool backward, uint32_t* out);

  // --- Direct search -------------------------------------------------------
  // A dictionary with no words in the shared index files (the text user
  // dictionary) is asked by every search itself. The searches append to
  // hits and return its whole size. Base: not searched directly; the
  // searches append nothing.
  virtual bool IsSearchedDirectly() const;
  // True for a dictionary that the user dictionary editor opens and edits
  // (the user's text dictionary): it may hold edits not yet saved, so the
  // viewer keeps it open when the list is read again. Base: false.
  virtual bool IsEditedByUser() const;
  // Forward (f), backward (b) or keyword (k) search; query is normalised.
  virtual uint32_t SearchIndexKeys(const std::u16string& query, char kind, bool exact,
                                   std::vector<VRSearchResultItem>& hits);
  // Substring (or, with wildcard, WildcardMatch) search over the index forms
  // of the forward keys (kind p) or keyword keys (kind P); one hit per item.
  virtual uint32_t SearchPartial(const std::u16string& pattern, char kind, bool wildcard,
                                 std::vector<VRSearchResultItem>& hits);
  // Items whose normalised plain text holds the normalised query.
  virtual uint32_t SearchFullText(const std::u16string& query,
                                  std::vector<VRSearchResultItem>& hits);
  // The item's forward (p) or keyword (P) keys as stored, in UTF-8; false
  // for an item the dictionary does not hold.
  virtual bool GetSearchKeys(uint32_t itemId, char kind, std::vector<std::string>& keys);

  // The browse-order map image (bodies in browse_order.cpp). Loaded on first
  // use from dataDir/divmap.dat; a missing file is tried again next time.
  bool LoadDivMap();
  // Value at an item position (never the end value).
  bool GetDivMapItem(uint32_t index, uint32_t* value);
  // Neighbours of the first item whose value is itemId.
  bool FindPrevInDivMap(uint32_t itemId, uint32_t* prevId);
  bool FindNextInDivMap(uint32_t itemId, uint32_t* nextId);
  // Replaces dataDir/divmap.dat with the values (sorted without repeats
  // there) and lets go of the image loaded from the old file, so that
  // browsing reads the new one. False, the old file and image kept, when it
  // cannot be written. Every index routine that rewrites the map goes
  // through here.
  bool ReplaceDivMap(std::vector<uint32_t>& values);

  // The fields are used directly by readers and by the subsystems that raise
  // the two mode flags around single operations.
  std::string dataDir;      // working folder, without trailing separator
  std::string displayName;  // UTF-8 title
  std::string code;         // dictionary code (see IsValidDictionaryCode)
  uint32_t id = 0;          // registry key, index posting key, entry-link key
  int32_t navigationMode = kNavigateNone;
  bool plainTextMode = false;    // GetHTML leaves media out while raised
  bool indexMarkerMode = false;  // renderers mark index words while raised
  std::unique_ptr<uint8_t[]> divMapImage;  // whole divmap.dat; null until loaded
  uint32_t divMapSize = 0;                 // bytes in divMapImage

 private:
  // Position lookup built when the image is loaded, so that stepping through
  // the browse order costs no scan per step.
  bool FindDivMapPosition(uint32_t itemId, uint32_t* position);
  std::vector<uint32_t> divMapValues_;  // all values of the image, end value included
  uint32_t divMapItems_ = 0;            // item values: all but the end value
  bool divMapSorted_ = true;            // item values strictly increasing (the usual case)
  // Otherwise: (value, first position) of every item value, sorted by value.
  std::vector<std::pair<uint32_t, uint32_t>> divMapIndex_;
  bool divMapUnique_ = true;    // no item value occurs twice
  uint32_t divMapCursor_ = 0;   // position of the value last handed out
};

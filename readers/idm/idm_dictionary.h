// CVRIDM: the dictionary class of every IDM title. It knows where a title's
// archives lie, counts its entries (item ids are record numbers of the
// entry archive), reads field values through the cached archive reader,
// builds the inflated-content cache and the index words, and gives the
// viewer headwords, pages and media files. What differs between titles is
// left to a few virtual operations that each title class overrides:
// GetIndexWords, TitleToHeadWord, XMLToHTML and the media archive table.
//
// Nothing a title or an archive throws leaves the class: a damaged value,
// block or title operation makes that call or that record fail, and a
// malformed configuration makes the object unusable (the factory then
// gives no dictionary).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "readers/base/index_words.h"
#include "readers/idm/idm_archive.h"
#include "readers/idm/idm_probe.h"
#include "readers/idm/render/idm_rules.h"

// Where a media archive lies: below the title's source folder or its data
// folder.
enum class IdmFolderBase : unsigned char { kSource, kData };

// One row of a title's media table: the two marker characters that follow
// the dictionary code in a temp media name, and the archive folder they
// name.
struct IdmMediaArchive {
  std::string_view marker;
  IdmFolderBase base;
  std::string_view archive;  // "/us_pron.skn/files.skn"
};

// The headword given for a record that cannot be read.
inline constexpr const char kIdmHeadwordError[] = "IDM: error";
// The content cache file in the working folder.
inline constexpr const char kIdmContentCacheName[] = "ubdf";
// The character of the code whose byte masks the content cache.
inline constexpr size_t kIdmCacheMaskPosition = 7;

class CVRIDM : public CVRDictionary {
 public:
  CVRIDM(uint32_t type, const std::string& displayName, const std::string& sourceFolder,
         const std::string& code, uint32_t id, const std::string& dataDir);
  ~CVRIDM() override;

  // False when the entry archive's configuration is malformed: such an
  // object counts no records and the factory does not hand it out.
  bool IsUsable() const { return !configMalformed_; }

  // ---- CVRDictionary ----
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  bool SupportsKeywordIndex() override { return true; }
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  // The page GetHTML writes, as plain text, without reading the headword
  // the text leaves out.
  void GetPlainText(uint32_t itemId, std::u16string& out) override;
  // A media file of one of the title's archives: the mark chooses the
  // archive (GetMediaArchive), key and extension are its name there.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  uint32_t GetItemCount() override { return recordCount; }

  // ---- Index building ----
  // The title words of every record, added to the forward words.
  virtual void GetHeadWordList(IndexWordCollector& words);
  // Renders every record in index-marker mode and harvests its marked
  // texts: derived words added to the forward words, keywords to the
  // keywords.
  virtual void GetKeyWordList(IndexWordCollector& words);

  // ---- What the titles supply ----
  // Replaces words with the index words of a record's title. Base: adds none.
  virtual void GetIndexWords(std::string_view title, std::vector<std::string>& words);
  // Sets headWord (which holds kIdmHeadwordError when GetUTF8HeadWord calls
  // it) to the headword shown for a title. Base: the title.
  virtual void TitleToHeadWord(std::string_view title, std::string& headWord);
  // Appends the body HTML of an entry. Base: writes nothing.
  virtual void XMLToHTML(std::string_view entryXml, std::string& html);
  // The archive folder of the media whose temp files carry the mark. Base:
  // the row of MediaArchives() with that marker.
  virtual bool GetMediaArchive(std::string_view mark, std::string& archiveFolder);
  // The title's media archives. Base: none.
  virtual std::span<const IdmMediaArchive> MediaArchives() const { return {}; }
  // Records of the entry archive; 0 on any failure.
  virtual uint32_t CountRecords();

  // ---- Archive access for the titles ----
  // The entry archive folder: data folder + the type's entry archive.
  const std::string& EntryArchive() const;
  // The layout of a field of an archive (read once per archive).
  IdmLayoutStatus GetFieldLayout(const std::string& archiveFolder, IDM_DAT_FILE_INFO& layout);
  // The value of one field of one record: from the value-file cache, the
  // content cache, the plain value file or its blocks (all giving the same
  // bytes). Nothing when there is no value.
  std::optional<std::string> ReadRecordField(const std::string& archiveFolder, uint32_t record,
                                             const IDM_DAT_FILE_INFO& layout);
  // The CONTENT value of the record of that name in a names file.
  std::optional<std::string> ReadNamedResource(const std::string& archiveFolder,
                                               std::string_view name,
                                               std::string_view namesFile = "NAME.tda");
  // The mode a renderer runs in now (from the two flags).
  IdmMode RenderMode() const;

  // Inflates the entry archive's CONTENT blocks into the content cache of
  // the working folder (written to a temporary file, then renamed). True
  // when the cache was written or the archive needs none (no block table:
  // a cache left from before is removed); false when a block is bad or a
  // write fails, leaving the old cache.
  bool BuildContentCache();

  // The cached archive reader (tests look at its block cache).
  const IdmArchiveSet& archives() const { return archives_; }

  // Fields the title classes read.
  int32_t idmType = 0;
  std::string sourceFolder;
  std::string dataFolder;
  uint32_t recordCount = 0;
  // Whole value files a title keeps in memory, by path (archive folder, "/",
  // file name); read in place of the file (which must still exist).
  std::map<std::string, IDM_CACHE_DATA> valueFileCache;

 protected:
  // Runs a title operation; what it throws is that record's failure.
  template <typename F>
  static bool Guard(F&& f) {
    try {
      f();
      return true;
    } catch (...) {
      return false;
    }
  }

  IdmArchiveSet archives_;

 private:
  // The headword TitleToHeadWord gives for a title value; the error text
  // when it throws.
  void ShownHeadWord(std::string_view value, std::string& out);
  // GetHTML's page of an entry, and its title unless title is null; the
  // page is kept as the last one written.
  void WritePage(uint32_t entryKey, std::string* title, std::string& html);
  void WritePageBody(uint32_t entryKey, std::string* title, std::string& html);
  // The page (without its title) WritePage wrote last, for what entry and
  // in what mode: the archives do not change under the object, so the
  // same entry in the same mode gives the same page.
  struct LastPage {
    bool valid = false;
    uint32_t entry = 0;
    IdmMode mode = IdmMode::kNormal;
    std::string html;
  };
  LastPage lastPage_;
  std::optional<std::string> ReadContentCache(uint64_t start, uint64_t end);
  // EntryArchive() as last made, and what it was made of: every look at a
  // record asks for it.
  mutable std::string entryArchive_;
  mutable std::string entryArchiveOf_;
  mutable int32_t entryArchiveType_ = -1;
  uint8_t CacheMask() const;
  std::string ContentCachePath() const;

  bool configMalformed_ = false;
  // The content cache, opened on first use; reopened after a rebuild.
  bool cacheOpened_ = false;
  platform::File cache_;
  uint64_t cacheSize_ = 0;
  IdmStoredBytes cacheBytes_;
};

// The text of a field value: its bytes up to the first zero byte.
std::string_view IdmValueText(std::string_view value);

// CE_DIC: the reader of an installed E-DIC dictionary of one or two volumes
// (list, information and data files; see edic_records.h). It reads the
// installation in place and never writes into it; its index build writes
// the shared index words and divmap.dat into the dictionary's working folder.
// It renders its entries itself, as HTML, escape text and plain text.
//
// Every offset, length, count and number taken from the files is checked
// against the bytes that exist: a damaged installation gives missing
// entries, empty headwords or fewer index words, never a read outside a
// file, an image or a block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "readers/base/dictionary_base.h"
#include "readers/formats/edic/edic_list.h"
#include "readers/formats/edic/edic_records.h"

class CE_DIC : public CDictionary {
 public:
  CE_DIC(const std::string& displayName, const std::string& sourceFolder, const std::string& code,
         uint32_t id, const std::string& dataDir);
  ~CE_DIC() override;

  // -- operations of CVRDictionary --

  // Forward and backward words of both volumes into the shared index files
  // in indexDir, then divmap.dat (every entry of both data files) into the
  // working folder. False when volume 1's data file cannot be read or a
  // write fails.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // The entry as HTML: the headword line bold, "<br />" at each line break,
  // links to "VRL_<id>_<target>", then the footer; title = the headword.
  // A missing entry leaves both outputs as they were.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;
  // The locator's hexadecimal number is the item id; always true.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;
  // Browse order of divmap.dat, from the entry of a list-record id.
  bool GetPrevItem(uint32_t itemId, uint32_t* prevId) override;
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override;
  // The entry as UTF-16 plain text ("\n" at line breaks and around link
  // texts); a missing entry leaves out as it was.
  void GetPlainText(uint32_t itemId, std::u16string& out) override;
  // Once the full-text flag has had the volume-1 images loaded: reading
  // plain text then changes nothing the reader holds.
  bool ReadsPlainTextConcurrently() const override;

  // -- operations of the reader base --

  // {kind, number} = {id >> 28, id & 0x0FFFFFFF}.
  void EntryToPosition(uint32_t itemId, int32_t position[2]) override;
  // The target of the ESC_LINK_OUT that ends the link: "<a href=\"VRL_...\">".
  void MakeLinkHtml(ByteView afterEscape, std::string& html) override;
  // True for any search (0, -1, -2), word and end-word search (-3, -4) and -16:
  // forward and backward words, no keywords.
  bool SupportsSearchMode(int code) override;
  // The entry as escape text, at most capacity bytes, ended by ESC_END; 4,
  // or 0 with nothing written when the entry is missing.
  int TranslateText(const int32_t start[2], const int32_t end[2], void* scratch, char* buffer,
                    int capacity) override;
  // The headword of a list record ("<ST,2>" runs in the font "SENTEN_Z"),
  // or the first line of an entry (kanji in that font), as escape text
  // within capacity, ended by ESC_END.
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;

  // -- E-DIC operations --

  // Reads information item `itemNumber` of the information file at path,
  // or of `image` (the whole file in memory) when one is given. Sets the
  // four words and appends the links; false, item unchanged, when the file
  // cannot be opened or the directory entry, block, descriptor or link
  // records do not lie inside the file (the image) and the block.
  static bool ReadLinkTable(E_DIC_INF_ITEM& item, const std::string& path, uint32_t itemNumber,
                            const ByteView* image);
  // A list-record id becomes the entry id of its record (false when the
  // record cannot be read); every other id is given back unchanged.
  bool NormalizeItemId(uint32_t itemId, uint32_t* out);
  // The word de-scrambling (edic_descramble.h), in place.
  static void Descramble(std::span<uint8_t> bytes);

  // An entry's de-scrambled bytes with its information item.
  struct EntryRecord {
    std::string bytes;
    E_DIC_INF_ITEM item;
    uint32_t infoKind = 0;  // 1 or 4; link targets are of kind infoKind + 1
  };
  // The entry behind a position {kind, number}: a list record's entry or a
  // data-file entry. False when it is missing (no such record, item or
  // data range, a file that cannot be read).
  bool LocateEntry(uint32_t kind, uint32_t number, EntryRecord& out) { return LocateEntry(kind, number, out, 0); }

  // The installation folder + the file of that kind (the folder for a kind
  // that names no file).
  const std::string& FilePath(uint32_t kind) const { return kind < paths_.size() ? paths_[kind] : folder_; }
  const E_DIC_LST_INFO& ListInfo(uint32_t volume) const { return listInfo_[volume]; }
  // Whether the volume-1 images are held (full-text work, index build).
  bool HasDataImage() const { return dataImage_.has_value(); }
  bool HasInfoImage() const { return infoImage_.has_value(); }

  // The list records of a volume that can be read: recordCount, bounded by
  // the list file and the 28 bits of an id; 0 when a record cannot hold
  // its fields (headword, second field, 8 bytes, entry reference).
  uint32_t ReadableRecords(uint32_t volume) const;

 private:
  // List record r of the volume into out (recordSize bytes).
  bool ReadListRecord(uint32_t volume, uint32_t record, std::string& out) const;
  // The entry number of a list record read into `record`: the word at
  // entryRefBase + p of the list file, p the record's entry reference.
  // False unless it is an entry number (1 to 2^28 - 1).
  bool EntryNumberOf(uint32_t volume, const std::string& record, uint32_t* number) const;
  bool EntryNumberOfRecord(uint32_t volume, uint32_t record, uint32_t* number) const;
  // length bytes at offset of a data file: volume 1 from its image when
  // held, else from `file` (of fileSize bytes) when given, else from the
  // file of that kind (FileOfKind).
  // missing: a bit (1 << kind) for each file this call has just found
  // missing, which is then not looked for again (see FileOfKind).
  bool ReadDataRange(uint32_t dataKind, const platform::File* file, int64_t fileSize, uint32_t offset,
                     uint32_t length, std::string& out, uint32_t missing = 0) const;
  // LocateEntry within a call that has found the files of `missing` gone.
  bool LocateEntry(uint32_t kind, uint32_t number, EntryRecord& out, uint32_t missing);
  // ReadLinkTable from an opened information file of `size` bytes.
  static bool ReadLinkTableFrom(E_DIC_INF_ITEM& item, const platform::File& file, int64_t size,
                                uint32_t itemNumber);
  // The information or data file of a kind for one read, with its size
  // now: the one kept open between reads (a stat of its path tells whether
  // the path still names it) or, while the plain text may be read from
  // several threads, one opened into `own` for this read alone. Null when
  // it cannot be opened, or its bit is in `missing` (the call looked).
  const platform::File* FileOfKind(uint32_t kind, platform::File& own, int64_t& size,
                                   uint32_t missing = 0) const;
  // While the full-text flag is raised: the volume-1 data and information
  // files whole in memory (tried again on each call until they load). The
  // bits (1 << kind) of those whose file is not there: the call's reads of
  // them fail at once, without a second look at the path.
  uint32_t LoadImagesForFullText();
  void LoadInfoImage();
  // The file of a kind whole into image, through its kept file; false when
  // there is no file to open (one that opens but cannot be read whole is
  // there: its reads go to the file).
  bool LoadImage(uint32_t kind, std::optional<std::string>& image);

  std::string folder_;
  // FilePath of each kind, made once: entries name their files at every read.
  std::array<std::string, kEdicFileTable.size()> paths_;
  E_DIC_LST_INFO listInfo_[2];
  platform::File listFile_[2];
  mutable std::array<platform::KeptFile, kEdicFileTable.size()> keptFiles_;  // by kind
  uint64_t listSize_[2] = {0, 0};
  std::optional<std::string> dataImage_;  // HON/ALL1.DAT
  std::optional<std::string> infoImage_;  // HON/ALL1.INF
};

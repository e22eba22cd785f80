// CPromedica3: the reader of an installed Promedica 3 (offset tables and
// record files of the main and term entries, headword lists, search-word
// files, pictures and sound or movie clips; see promedica_records.h). It
// reads the installation in place and never writes into it; its index build
// writes the shared index words and divmap.dat into the working folder.
//
// Entries are written as escape text, which the reader base renders
// (GetHTML, GetPlainText). Every offset and length taken from the files is
// checked against the bytes that exist: a damaged installation gives empty
// or shorter entries and headwords, never a read outside a record or a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "index/index_keys.h"
#include "platform/file.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/index_words.h"
#include "readers/base/escape_text.h"
#include "readers/formats/promedica/promedica_descramble.h"
#include "readers/formats/promedica/promedica_records.h"

// What RenderBody answers for a body it cannot render to its end: a link
// whose href begins with another letter than A, J, K, L or S, or a picture
// whose tag names no "IMAGE/" file. What came before stays.
inline constexpr int kPromedicaMalformedBody = -99;

// The kind bytes of the link, sound and media escapes the renderers write.
inline constexpr uint8_t kPromedicaEntryLinkKind = 0x15;
inline constexpr uint8_t kPromedicaSoundKind = 0x16;
inline constexpr uint8_t kPromedicaMediaKind = 0x17;
// The data of a closing link escape of a body: the link kind letter and the
// eight characters after it in the href value.
inline constexpr size_t kPromedicaLinkValueSize = 9;
// Headword text bytes written at most.
inline constexpr size_t kPromedicaMaxHeadword = 2048;

class CPromedica3 : public CDictionary {
 public:
  CPromedica3(const std::string& displayName, const std::string& rootFolder,
              const std::string& code, uint32_t id, const std::string& dataDir);
  ~CPromedica3() override;

  // -- operations of CVRDictionary --

  // The forward and backward words of the main and term search-word files
  // into the shared index files in indexDir, then divmap.dat (every main
  // record, then every term record) into the working folder. False when the
  // main search-word files cannot be read or a write fails.
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  bool SupportsForwardIndex() override { return true; }
  bool SupportsBackwardIndex() override { return true; }
  bool SupportsKeywordIndex() override { return false; }
  // The locator's hexadecimal number is the item id; always true.
  bool ResolveLink(const char* locator, uint32_t* itemId) override;

  // -- operations of the reader base --

  // The anchor "<a href=\"VRL_<dictionary id>_<item id>\">" of the link
  // whose ESC_LINK_OUT follows; nothing when none follows.
  void MakeLinkHtml(ByteView afterEscape, std::string& html) override;
  // The sound link (kind 0x16) or picture (0x17) of an escape, naming the
  // installation's own file; "[?]" for another kind or an unsafe name.
  void MakeMediaHtml(ByteView operands, std::string& html) override;
  // The entry's escape text: its record rendered by RenderBody or
  // RenderTermBody, then ESC_NEWLINE and ESC_END, within capacity. An entry
  // whose record cannot be read gives ESC_NEWLINE and ESC_END alone.
  int TranslateText(const int32_t start[2], const int32_t end[2], void* scratch, char* buffer,
                    int capacity) override;
  // The headword as escape text: of PMLIST for a main entry, field 0 of the
  // term record for a term; ESC_END alone when it cannot be read.
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity) override;

  // -- the renderers --

  // Renders a PMDATA record: de-scrambles its first 19 fields in place and
  // writes the HTML body of field 18 as escape text. Returns 0, or
  // kPromedicaMalformedBody where the body cannot go on. Stops when `out`
  // is full. Writes no ending.
  static int RenderBody(std::span<uint8_t> record, EscapeTextWriter& out);
  // Renders a term record: the heading (field 1) as keyword, fields 3, 5
  // and 7 on lines of their own, then the link line when the link word is
  // not 0. A record cut short gives what it holds. Writes no ending.
  static int RenderTermBody(ByteView record, EscapeTextWriter& out);

  const std::string& rootFolder() const { return root_; }
  int32_t mainRecordCount() const { return mainCount_; }
  int32_t termRecordCount() const { return termCount_; }

 private:
  // The offset table of a kind, loaded on first use.
  const PromedicaOffsetTable& Table(bool term);
  // The record file of a kind, opened on first use and kept open, with its
  // size then: entries are read one after another (full-text work reads
  // every one), and an open per entry cost more than the read.
  struct RecordFile {
    platform::File file;
    uint64_t size = 0;
  };
  const RecordFile& DataFile(bool term);
  // The bytes of record `number` of a kind, from its offset to its end, at
  // most maxBytes of them, into recordBytes_. False when it has no offset
  // or its offset lies at or past the end of the record file.
  bool ReadRecord(bool term, uint32_t number, size_t maxBytes);
  // The root folder + name, as found on disk in any letter case (the path
  // as formed when nothing is there).
  std::string InstalledPath(std::string_view name) const;

  std::string root_;
  int32_t mainCount_ = 0;  // PMDATA.IDX records
  int32_t termCount_ = 0;  // PMYOU.IDX records
  std::optional<PromedicaOffsetTable> mainTable_, termTable_;
  RecordFile mainData_, termData_;
  // The files headwords come from, kept between headwords (a list names
  // every entry's): each use still reads the file its path names then.
  platform::KeptFile listTable_, listData_, termHeadwordData_;
  std::string recordBytes_;  // the record being rendered
  // The last record rendered, as read (still scrambled), with its kind, the
  // capacity and byte transform it was rendered with, and the escape text
  // it gave: a viewer shows an entry's page and then takes its plain text,
  // and the same bytes render the same. The record is read and compared
  // each time, so one rewritten in place is rendered anew.
  struct LastRender {
    bool term = false;
    int capacity = -1;
    PromedicaByteTransform transform{};
    std::string record, text;
  } last_;
};

// The fields of search-word bytes: each maximal run of bytes 0x20 and up,
// appended to `fields` in order; bytes below 0x20 separate them.
void SplitAtControlBytes(ByteView bytes, std::vector<std::string>& fields);
// Files one Shift-JIS search word under itemId as a forward word (and so,
// reversed, a backward one); an empty word is left out. `scratch` holds the
// word's UTF-16 form (a buffer kept across words saves making one each).
void AddPromedicaIndexWord(uint32_t itemId, std::string_view field, IndexWordCollector& words,
                           std::u16string& scratch);
void AddPromedicaIndexWord(uint32_t itemId, std::string_view field, IndexWordCollector& words);

#include "readers/formats/edic/edic_reader.h"

#include <algorithm>
#include <cstdio>

#include "common/encoding.h"
#include "common/japanese.h"
#include "common/string_utils.h"
#include "dictionary/page_text.h"
#include "platform/path.h"
#include "readers/formats/edic/edic_descramble.h"

namespace {

// Images are whole files whose offsets are 32-bit words.
constexpr uint64_t kMaxImageSize = 0xFFFFFFFFull;

// The font of the headwords' "<ST,2>" runs and of kanji in an entry's
// first line: ESC_FONT_IN with font code 'j'.
constexpr uint8_t kSentenFontCode = 'j';
constexpr std::string_view kSentenFont = "SENTEN_Z";
constexpr std::string_view kStartSenten = "<ST,2>";
constexpr std::string_view kEndSenten = "</ST>";
// ESC_FONT_IN 'j' "SENTEN_Z" and ESC_FONT_OUT, around one kanji.
const std::string kSentenUnitStart = std::string("\0\x2D", 2) + "j\x08" + std::string(kSentenFont);
const std::string kSentenUnitEnd = std::string("\0\x2F", 2);
constexpr std::string_view kHeadwordError = "Error : CE_DIC::GetHeadword";

bool IsEntryNumber(uint32_t n) { return n >= 1 && n <= kEdicNumberMask; }

std::span<uint8_t> Bytes(std::string& s) {
  return std::span<uint8_t>(reinterpret_cast<uint8_t*>(s.data()), s.size());
}

}  // namespace

CE_DIC::CE_DIC(const std::string& displayName, const std::string& sourceFolder,
               const std::string& code_, uint32_t id_, const std::string& dataDir_)
    : CDictionary(displayName, code_, id_, dataDir_), folder_(sourceFolder) {
  navigationMode = kNavigateByDivMap;
  for (size_t kind = 0; kind < paths_.size(); ++kind) paths_[kind] = platform::JoinPath(folder_, kEdicFileTable[kind]);
  for (uint32_t v = 0; v < 2; ++v) {
    const std::string& path = FilePath(3 * v + kEdicList1);
    if (!listFile_[v].Open(path)) continue;
    listSize_[v] = static_cast<uint64_t>(std::max<int64_t>(listFile_[v].Size(), 0));
    ReadEdicListFile(listInfo_[v], path);
  }
}

CE_DIC::~CE_DIC() = default;

void CE_DIC::Descramble(std::span<uint8_t> bytes) { DescrambleEdicWords(bytes); }

// ---- list records ----

uint32_t CE_DIC::ReadableRecords(uint32_t v) const {
  const E_DIC_LST_INFO& info = listInfo_[v];
  if (!info.loaded || !listFile_[v].IsOpen()) return 0;
  // headword, second field, 8 unread bytes, the entry reference
  if (uint64_t{info.headwordLength} + info.secondLength + 12 > info.recordSize) return 0;
  if (listSize_[v] < kEdicListHeaderSize) return 0;
  const uint64_t inFile = (listSize_[v] - kEdicListHeaderSize) / info.recordSize;
  return static_cast<uint32_t>(
      std::min<uint64_t>({info.recordCount, inFile, uint64_t{kEdicNumberMask} + 1}));
}

bool CE_DIC::ReadListRecord(uint32_t v, uint32_t r, std::string& out) const {
  if (r >= ReadableRecords(v)) return false;
  const uint32_t size = listInfo_[v].recordSize;
  out.resize(size);
  return listFile_[v].ReadExactAt(kEdicListHeaderSize + uint64_t{r} * size, out.data(), size);
}

bool CE_DIC::EntryNumberOf(uint32_t v, const std::string& record, uint32_t* number) const {
  const E_DIC_LST_INFO& info = listInfo_[v];
  // The entry reference p, stored plain after the headword, the second
  // field and 8 unread bytes; the entry number is the word at
  // entryRefBase + p of the same list file.
  const auto p = ByteView(record).U32LE(uint64_t{info.headwordLength} + info.secondLength + 8);
  if (!p) return false;
  uint8_t raw[4];
  if (!listFile_[v].ReadExactAt(uint64_t{info.entryRefBase} + *p, raw, sizeof raw)) return false;
  const uint32_t n = *ByteView(raw, sizeof raw).U32LE(0);
  if (!IsEntryNumber(n)) return false;
  *number = n;
  return true;
}

bool CE_DIC::EntryNumberOfRecord(uint32_t v, uint32_t r, uint32_t* number) const {
  std::string record;
  return ReadListRecord(v, r, record) && EntryNumberOf(v, record, number);
}

bool CE_DIC::NormalizeItemId(uint32_t itemId, uint32_t* out) {
  const uint32_t kind = itemId >> 28;
  if (kind != kEdicList1 && kind != kEdicList2) {
    *out = itemId;
    return true;
  }
  uint32_t n = 0;
  if (!EntryNumberOfRecord(kind / 3, itemId & kEdicNumberMask, &n)) return false;
  *out = EdicItemId(kind + 2, n);
  return true;
}

// ---- information items and entries ----

bool CE_DIC::ReadLinkTable(E_DIC_INF_ITEM& item, const std::string& path, uint32_t itemNumber,
                           const ByteView* image) {
  // The directory from byte 8: the item's block offset and block length.
  const uint64_t directoryAt = 8 + uint64_t{itemNumber} * 8;
  if (image) {
    const auto offset = image->U32LE(directoryAt);
    const auto length = image->U32LE(directoryAt + 4);
    if (!offset || !length) return false;
    const auto block = image->Sub(*offset, *length);
    return block && ParseEdicItemBlock(*block, *offset, item);
  }
  platform::File file(path);
  return file.IsOpen() && ReadLinkTableFrom(item, file, file.Size(), itemNumber);
}

bool CE_DIC::ReadLinkTableFrom(E_DIC_INF_ITEM& item, const platform::File& file, int64_t size,
                               uint32_t itemNumber) {
  uint8_t raw[8];
  if (!file.ReadExactAt(8 + uint64_t{itemNumber} * 8, raw, sizeof raw)) return false;
  const ByteView dir(raw, sizeof raw);
  const uint32_t offset = *dir.U32LE(0);
  const uint32_t length = *dir.U32LE(4);
  // The block must exist before it is read: no allocation past the file.
  if (uint64_t{offset} + length > static_cast<uint64_t>(std::max<int64_t>(size, 0))) return false;
  std::string block(length, '\0');
  if (!file.ReadExactAt(offset, block.data(), length)) return false;
  return ParseEdicItemBlock(ByteView(block), offset, item);
}

const platform::File* CE_DIC::FileOfKind(uint32_t kind, platform::File& own, int64_t& size,
                                         uint32_t missing) const {
  if (kind < 32 && (missing >> kind & 1)) return nullptr;
  // Kept files are shared: not while several threads read plain text.
  if (ReadsPlainTextConcurrently() || kind >= keptFiles_.size()) {
    if (!own.Open(FilePath(kind))) return nullptr;
    size = own.SizeWhenOpened();
    return &own;
  }
  platform::KeptFile& kept = keptFiles_[kind];
  const platform::File& file = kept.Get(FilePath(kind), false);
  if (!file.IsOpen()) return nullptr;
  size = kept.SizeWhenGot();
  return &file;
}

bool CE_DIC::ReadDataRange(uint32_t dataKind, const platform::File* file, int64_t fileSize, uint32_t offset,
                           uint32_t length, std::string& out, uint32_t missing) const {
  if (dataKind == kEdicData1 && dataImage_) {
    const auto range = ByteView(*dataImage_).Sub(offset, length);
    if (!range) return false;
    out.assign(range->AsString());
    return true;
  }
  platform::File own;
  if (!file && !(file = FileOfKind(dataKind, own, fileSize, missing))) return false;
  if (uint64_t{offset} + length > static_cast<uint64_t>(std::max<int64_t>(fileSize, 0))) return false;
  out.resize(length);
  return file->ReadExactAt(offset, out.data(), length);
}

bool CE_DIC::LocateEntry(uint32_t kind, uint32_t number, EntryRecord& out, uint32_t missing) {
  uint32_t infoKind = 0;
  uint32_t entry = 0;
  if (kind == kEdicList1 || kind == kEdicList2) {
    if (!EntryNumberOfRecord(kind / 3, number, &entry)) return false;
    infoKind = kind + 1;
  } else if (kind == kEdicData1 || kind == kEdicData2) {
    // Information and other kinds name no entry.
    if (!IsEntryNumber(number)) return false;
    entry = number;
    infoKind = kind - 1;
  } else {
    return false;
  }
  E_DIC_INF_ITEM item;
  if (infoKind == kEdicInfo1 && infoImage_) {
    const ByteView image(*infoImage_);
    if (!ReadLinkTable(item, FilePath(infoKind), entry - 1, &image)) return false;
  } else {
    platform::File own;
    int64_t size = -1;
    const platform::File* info = FileOfKind(infoKind, own, size, missing);
    if (!info || !ReadLinkTableFrom(item, *info, size, entry - 1)) return false;
  }
  if (!ReadDataRange(infoKind + 1, nullptr, -1, item.dataOffset, item.dataLength, out.bytes, missing)) {
    return false;
  }
  Descramble(Bytes(out.bytes));
  out.item = std::move(item);
  out.infoKind = infoKind;
  return true;
}

void CE_DIC::LoadInfoImage() {
  if (infoImage_) return;
  std::string bytes;
  if (platform::ReadFile(FilePath(kEdicInfo1), bytes, kMaxImageSize)) infoImage_ = std::move(bytes);
}

bool CE_DIC::LoadImage(uint32_t kind, std::optional<std::string>& image) {
  platform::KeptFile& kept = keptFiles_[kind];
  if (!kept.Get(FilePath(kind), false).IsOpen()) return false;
  std::string bytes;
  if (kept.ReadAllWhenGot(bytes, kMaxImageSize)) image = std::move(bytes);
  return true;
}

uint32_t CE_DIC::LoadImagesForFullText() {
  if (!plainTextMode || (dataImage_ && infoImage_)) return 0;
  uint32_t missing = 0;
  if (!dataImage_ && !LoadImage(kEdicData1, dataImage_)) missing |= 1u << kEdicData1;
  // Every entry's item is read too: from memory rather than by opening the
  // information file once per entry.
  if (!infoImage_ && !LoadImage(kEdicInfo1, infoImage_)) missing |= 1u << kEdicInfo1;
  // The de-scrambling table is read now, on this thread: once both images
  // are held, plain text may be read from several threads at once, and
  // they then only read what is loaded.
  PrepareEdicDescrambling();
  return missing;
}

bool CE_DIC::ReadsPlainTextConcurrently() const { return dataImage_ && infoImage_; }

// ---- renderings ----

void CE_DIC::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int,
                     std::string& title, std::string& html) {
  const uint32_t missing = LoadImagesForFullText();
  EntryRecord record;
  if (!LocateEntry(entryKey >> 28, entryKey & kEdicNumberMask, record, missing)) return;
  std::string sjis;
  sjis.reserve(record.bytes.size() + 64);
  EdicRecordToHtml(ByteView(record.bytes), record.item.links, record.infoKind + 1, id, sjis);
  std::string page;
  CodePageToUtf8(sjis, page, Cp932);

  // The title is the headword line: between the leading "<b>" and the
  // first "</b>" after it.
  const size_t open = page.find("<b>");
  if (open != std::string::npos) {
    const size_t close = page.find("</b>", open + 3);
    if (close != std::string::npos) title = page.substr(open + 3, close - open - 3);
  }
  html += page;
  AppendCopyrightFooter(displayName, html);
}

void CE_DIC::GetPlainText(uint32_t itemId, std::u16string& out) {
  const uint32_t missing = LoadImagesForFullText();
  // The full-text search reads many entries in a row, on several threads:
  // each thread keeps its buffers, and lets go of one a huge entry grew.
  thread_local EntryRecord record;
  thread_local std::string sjis;
  struct Trim {
    ~Trim() {
      constexpr size_t kKept = size_t(1) << 20;
      if (record.bytes.capacity() > kKept) std::string().swap(record.bytes);
      if (sjis.capacity() > kKept) std::string().swap(sjis);
    }
  } trim;
  record.item.links.clear();
  if (!LocateEntry(itemId >> 28, itemId & kEdicNumberMask, record, missing)) return;
  sjis.clear();
  EdicRecordToPlain(ByteView(record.bytes), record.item.links, sjis);
  CodePageToWide(sjis, out, Cp932);
}

int CE_DIC::TranslateText(const int32_t start[2], const int32_t[2], void*, char* buffer,
                          int capacity) {
  const uint32_t missing = LoadImagesForFullText();
  EntryRecord record;
  if (!LocateEntry(static_cast<uint32_t>(start[0]), static_cast<uint32_t>(start[1]), record, missing)) {
    return 0;
  }
  if (!buffer || capacity < 2) return 0;
  EscapeTextWriter writer(buffer, static_cast<size_t>(capacity));
  EdicRecordToEscapeText(ByteView(record.bytes), record.item.links, record.infoKind + 1, writer);
  writer.Finish();
  return 4;
}

void CE_DIC::MakeLinkHtml(ByteView afterEscape, std::string& html) {
  // The link's own end, escape by escape: a link text never holds one.
  EscapeTextCursor cursor(afterEscape, SmallCapsReading::kCodeOnly);
  EscapeItem item;
  while (cursor.Next(item, IsShiftJisText())) {
    if (item.isText || item.code != ESC_LINK_OUT) continue;
    // kind byte, length byte, then the target's kind and entry number.
    const auto kind = item.operands.U32LE(2);
    const auto number = item.operands.U32LE(6);
    if (!kind || !number) {
      html += "<a>";  // keeps the "</a>" that the link end gives balanced
      return;
    }
    char anchor[48];
    std::snprintf(anchor, sizeof anchor, "<a href=\"VRL_%08X_%08X\">", id,
                  (*kind << 28) + *number);
    html += anchor;
    return;
  }
}

bool CE_DIC::ResolveLink(const char* locator, uint32_t* itemId) {
  // A hexadecimal number, held within 32-bit signed range; no digit gives 0.
  const int32_t value = ParseInt32(locator ? locator : "", 16);
  if (itemId) *itemId = static_cast<uint32_t>(value);
  return true;
}

bool CE_DIC::GetPrevItem(uint32_t itemId, uint32_t* prevId) {
  uint32_t entry = 0;
  return NormalizeItemId(itemId, &entry) && FindPrevInDivMap(entry, prevId);
}

bool CE_DIC::GetNextItem(uint32_t itemId, uint32_t* nextId) {
  uint32_t entry = 0;
  return NormalizeItemId(itemId, &entry) && FindNextInDivMap(entry, nextId);
}

bool CE_DIC::SupportsSearchMode(int code) {
  switch (code) {
    case kSearchModeAny:
    case kSearchModeWordToo:
    case kSearchModeAnyToo:
    case kSearchModeWord:
    case kSearchModeEndWord:
    case kSearchModeEbKind16:
      return true;
    default:
      return false;
  }
}

void CE_DIC::EntryToPosition(uint32_t itemId, int32_t position[2]) {
  position[0] = static_cast<int32_t>(itemId >> 28);
  position[1] = static_cast<int32_t>(itemId & kEdicNumberMask);
}

// ---- headwords ----

namespace {

// Writes as much of the Shift-JIS text as fits before the writer's ESC_END,
// never half a character; what does not fit overflows the writer.
void WriteTextCut(std::string_view text, size_t capacity, EscapeTextWriter& w) {
  const size_t room = capacity >= w.size() + 2 ? capacity - w.size() - 2 : 0;
  if (text.size() <= room) {
    w.Text(text);
    return;
  }
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = IsSjisLeadByte(static_cast<uint8_t>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  w.Text(text.substr(0, n));
  w.Text(text.substr(n));
}

// A list headword: "<ST,2>" ... "</ST>" becomes the "SENTEN_Z" font.
void WriteListHeadword(std::string_view headword, size_t capacity, EscapeTextWriter& w) {
  size_t i = 0;
  while (i < headword.size()) {
    const std::string_view rest = headword.substr(i);
    if (rest.starts_with(kStartSenten)) {
      w.Font(kSentenFontCode, kSentenFont);
      i += kStartSenten.size();
    } else if (rest.starts_with(kEndSenten)) {
      w.Escape(ESC_FONT_OUT);
      i += kEndSenten.size();
    } else {
      // Text up to the next '<', where a marker may start.
      const size_t lt = rest.find('<', 1);
      const size_t n = lt == std::string_view::npos ? rest.size() : lt;
      WriteTextCut(rest.substr(0, n), capacity, w);
      i += n;
    }
    if (w.overflowed()) return;
  }
}

// An entry's first line (its second when the entry begins with a CR, then
// copied as it is); kanji of the first line are put in the "SENTEN_Z" font.
// The text ends at a zero byte.
void WriteEntryHeadword(std::string_view entry, size_t capacity, EscapeTextWriter& w) {
  entry = entry.substr(0, entry.find('\0'));
  if (!entry.empty() && entry[0] == '\r') {
    const std::string_view line = entry.substr(1);
    WriteTextCut(line.substr(0, line.find('\r')), capacity, w);
    return;
  }
  const std::string_view line = entry.substr(0, entry.find('\r'));
  size_t i = 0;
  size_t plain = 0;  // start of the bytes not written yet
  while (i < line.size()) {
    const uint8_t lead = static_cast<uint8_t>(line[i]);
    if (i + 1 < line.size() && IsSjisLeadByte(lead) &&
        IsSjisTrailByte(static_cast<uint8_t>(line[i + 1]))) {
      if (lead >= 0x88) {  // the kanji rows and all later ones
        WriteTextCut(line.substr(plain, i - plain), capacity, w);
        // The font, the character and the font's end, all or nothing.
        std::string unit = kSentenUnitStart;
        unit += line.substr(i, 2);
        unit += kSentenUnitEnd;
        w.Raw(unit);
        plain = i + 2;
        if (w.overflowed()) return;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  WriteTextCut(line.substr(plain), capacity, w);
}

// The bytes of an entry's start that its headword shows, de-scrambled:
// groups are de-scrambled in runs from the start until a run ends the
// headword's line (a zero byte, or a CR after the first byte; a CR first
// opens the second line), so the rest of what was read is left alone.
// Runs are of whole groups, so each group is de-scrambled as in the whole.
std::string_view DescrambleShownLines(std::string& bytes) {
  constexpr size_t kRun = 64;
  size_t ready = 0;
  while (ready < bytes.size()) {
    const size_t run = std::min(bytes.size() - ready, kRun);
    CE_DIC::Descramble(Bytes(bytes).subspan(ready, run));
    const std::string_view got(bytes.data() + ready, run);
    const bool ends = got.find('\0') != std::string_view::npos || got.find('\r', ready == 0 ? 1 : 0) != std::string_view::npos;
    ready += run;
    if (ends) break;
  }
  return std::string_view(bytes.data(), ready);
}

}  // namespace

void CE_DIC::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  EscapeTextWriter w(buffer, capacity);
  const uint32_t kind = static_cast<uint32_t>(position[0]);
  const uint32_t number = static_cast<uint32_t>(position[1]);
  switch (kind) {
    case kEdicList1:
    case kEdicList2: {
      const uint32_t v = kind / 3;
      std::string record;
      if (!ReadListRecord(v, number, record)) break;
      std::span<uint8_t> field = Bytes(record).first(listInfo_[v].headwordLength);
      Descramble(field);
      std::string_view headword(record.data(), field.size());
      WriteListHeadword(headword.substr(0, headword.find('\0')), capacity, w);
      break;
    }
    case kEdicData1:
    case kEdicData2: {
      // The data file's own table: the entry count, then (offset, length)
      // of entry n at 4 + 8 x (n - 1).
      platform::File own;
      int64_t size = -1;
      const bool image = kind == kEdicData1 && dataImage_;
      const platform::File* file = image ? nullptr : FileOfKind(kind, own, size);
      if (!image && !file) break;
      std::string head;
      if (!IsEntryNumber(number) || !ReadDataRange(kind, file, size, 0, 4, head)) break;
      if (number > *ByteView(head).U32LE(0)) break;
      std::string pair;
      // number < 2^28, so the pair's offset fits 32 bits.
      if (!ReadDataRange(kind, file, size, 4 + (number - 1) * 8u, 8, pair)) break;
      const uint32_t offset = *ByteView(pair).U32LE(0);
      uint32_t length = *ByteView(pair).U32LE(4);
      // Only what can be shown is read: whole groups, so that the
      // de-scrambled bytes are those of the whole entry.
      const uint64_t shown = (uint64_t{capacity} + 3) & ~uint64_t{3};
      if (length > shown) length = static_cast<uint32_t>(shown);
      std::string bytes;
      if (!ReadDataRange(kind, file, size, offset, length, bytes)) break;
      WriteEntryHeadword(DescrambleShownLines(bytes), capacity, w);
      break;
    }
    case kEdicInfo1:
    case kEdicInfo2:
      w.Text(kHeadwordError);
      break;
    default:
      break;  // kinds 6 to 15 name nothing
  }
  w.Finish();
}

#include "readers/formats/promedica/promedica_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/japanese.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "platform/file.h"
#include "readers/formats/promedica/promedica_descramble.h"

namespace {

// The record count of an offset table, measured from its size: 0 when it
// cannot be opened.
int32_t MeasureTable(const std::string& path, uint32_t maxRecords) {
  const platform::File file(path);
  const int64_t size = file.SizeWhenOpened();
  if (size < 4) return 0;
  return static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(size) / 4,
                                                 std::min(maxRecords, kPromedicaMaxTableRecords)));
}

// A headword record: PMLIST's head is 16 bytes with the text length in its
// last four; a term record's is 8 (a word not read, then the length of
// field 0, the term's list headword).
struct HeadwordLayout {
  const char* table;
  const char* data;
  uint32_t headSize;
};
constexpr HeadwordLayout kMainHeadword = {kPromedicaListIndex, kPromedicaListData, 16};
constexpr HeadwordLayout kTermHeadword = {kPromedicaTermIndex, kPromedicaTermData, 8};

// The first `limit` bytes of text, cut back so that no Shift-JIS lead byte
// is left without its trail byte.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  while (end < limit) {
    const size_t step =
        IsSjisLeadByte(static_cast<uint8_t>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return text.substr(0, end);
}

}  // namespace

CPromedica3::CPromedica3(const std::string& displayName, const std::string& rootFolder,
                         const std::string& code, uint32_t id, const std::string& dataDir)
    : CDictionary(displayName, code, id, dataDir), root_(rootFolder) {
  navigationMode = kNavigateByDivMap;
  mainCount_ = MeasureTable(root_ + kPromedicaMainIndex, kPromedicaMaxMainRecords);
  termCount_ = MeasureTable(root_ + kPromedicaTermIndex, kPromedicaMaxTermRecords);
}

CPromedica3::~CPromedica3() = default;

std::string CPromedica3::InstalledPath(std::string_view name) const {
  std::string path = root_ + std::string(name);
  if (std::optional<std::string> found = FindRegularFile(path)) return *found;
  return path;
}

const PromedicaOffsetTable& CPromedica3::Table(bool term) {
  std::optional<PromedicaOffsetTable>& table = term ? termTable_ : mainTable_;
  if (!table) {
    table.emplace();
    // A table measured empty (or found missing) when the dictionary was
    // opened holds no record to load.
    const auto records = static_cast<uint32_t>(term ? termCount_ : mainCount_);
    if (records > 0)
      table->Load(root_ + (term ? kPromedicaTermIndex : kPromedicaMainIndex), records);
  }
  return *table;
}

const CPromedica3::RecordFile& CPromedica3::DataFile(bool term) {
  RecordFile& data = term ? termData_ : mainData_;
  // A file that is missing is looked for again next time.
  if (!data.file.IsOpen() &&
      data.file.Open(root_ + (term ? kPromedicaTermData : kPromedicaMainData))) {
    data.size = static_cast<uint64_t>(std::max<int64_t>(data.file.SizeWhenOpened(), 0));
  }
  return data;
}

bool CPromedica3::ReadRecord(bool term, uint32_t number, size_t maxBytes) {
  recordBytes_.clear();
  const PromedicaOffsetTable& table = Table(term);
  const std::optional<uint32_t> offset = table.Offset(number);
  if (!offset) return false;
  const RecordFile& data = DataFile(term);
  if (!data.file.IsOpen() || *offset >= data.size) return false;
  // Only the record itself: it ends where the next one starts.
  const uint64_t end = table.RecordEnd(*offset, data.size);
  const size_t length = static_cast<size_t>(std::min<uint64_t>(end - *offset, maxBytes));
  recordBytes_.resize(length);
  recordBytes_.resize(data.file.ReadAt(*offset, recordBytes_.data(), length));
  return true;
}

int CPromedica3::TranslateText(const int32_t start[2], const int32_t*, void*, char* buffer,
                               int capacity) {
  if (!buffer || capacity < 2) return 0;
  const auto size = static_cast<size_t>(capacity);
  // The text always ends with ESC_NEWLINE and ESC_END: the record's text
  // stops short of the room they take.
  constexpr size_t kEnding = kNewlineEscapeSize + 2;
  EscapeTextWriter text(buffer, size >= kEnding ? size - kNewlineEscapeSize : size);
  const PromedicaRecordRef ref = PromedicaRecordOf(static_cast<uint32_t>(start[1]));
  // At most half the capacity is read, as the escape text can grow past
  // the record's size.
  if (!ReadRecord(ref.term, ref.number, size / 2)) {
    EscapeTextWriter ending(buffer, size);
    ending.Newline();
    ending.Finish();
    return 0;
  }
  const PromedicaByteTransform transform = PromedicaByteTransform::Current();
  if (last_.capacity == capacity && last_.term == ref.term && last_.transform == transform &&
      last_.record == recordBytes_) {
    std::memcpy(buffer, last_.text.data(), last_.text.size());
    return 0;
  }
  last_.capacity = -1;  // until the text below is kept
  last_.record.assign(recordBytes_);
  auto* bytes = reinterpret_cast<uint8_t*>(recordBytes_.data());
  // A malformed body keeps what it wrote and is ended like any other.
  if (ref.term) {
    RenderTermBody(ByteView(bytes, recordBytes_.size()), text);
  } else {
    RenderBody(std::span<uint8_t>(bytes, recordBytes_.size()), text);
  }
  const size_t used = text.size();
  EscapeTextWriter ending(buffer + used, size - used);
  ending.Newline();
  const size_t written = used + ending.Finish();
  if (written <= size) {
    last_.text.assign(buffer, written);
    last_.term = ref.term;
    last_.transform = transform;
    last_.capacity = capacity;
  }
  return 0;
}

void CPromedica3::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  EscapeTextWriter out(buffer, capacity);
  const PromedicaRecordRef ref = PromedicaRecordOf(static_cast<uint32_t>(position[1]));
  const HeadwordLayout& layout = ref.term ? kTermHeadword : kMainHeadword;
  std::optional<uint32_t> offset;
  if (ref.term) {
    offset = Table(true).Offset(ref.number);
  } else {
    // One offset of PMLIST.IDX: record n's at byte 4n.
    const platform::File& table = listTable_.Get(root_ + layout.table, false);
    uint8_t word[4];
    if (table.ReadExactAt(uint64_t{ref.number} * 4, word, sizeof word)) offset = LoadU32LE(word);
  }
  if (!offset) {
    out.Finish();
    return;
  }
  platform::KeptFile& kept = ref.term ? termHeadwordData_ : listData_;
  const platform::File& data = kept.Get(root_ + layout.data, false);
  uint8_t head[16];
  if (!data.ReadExactAt(*offset, head, layout.headSize)) {
    out.Finish();
    return;
  }
  // The text length, the head's last word, bounded by the file and the
  // headword limit; a longer text is cut without a mark.
  const uint32_t stored = LoadU32LE(head + layout.headSize - 4);
  const uint64_t after = uint64_t{*offset} + layout.headSize;
  std::string text(std::min<size_t>(stored, kPromedicaMaxHeadword), '\0');
  text.resize(kept.ReadUpToAt(after, text.data(), text.size()));
  DescramblePromedicaBytes(
      std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()));
  // A zero byte would begin an escape (most headwords have none).
  if (text.find('\0') != std::string::npos) std::erase(text, '\0');
  out.Text(CutAtCharacter(text, capacity >= 2 ? capacity - 2 : 0));
  out.Finish();
}

bool CPromedica3::ResolveLink(const char* locator, uint32_t* itemId) {
  const int32_t value = ParseInt32(locator ? locator : "", 16);
  if (itemId) *itemId = static_cast<uint32_t>(value);
  return true;
}

void CPromedica3::MakeLinkHtml(ByteView afterEscape, std::string& html) {
  // The link's own ESC_LINK_OUT, found escape by escape: a zero byte inside
  // another escape (a line break's) is not one.
  EscapeTextCursor cursor(afterEscape, SmallCapsReading::kCodeOnly);
  EscapeItem item;
  ByteView data;
  bool found = false;
  while (!found && cursor.Next(item, true)) {
    if (item.isText || item.code != ESC_LINK_OUT) continue;
    const uint8_t length = item.operands.data()[1];  // unsigned
    data = *item.operands.Sub(2, length);
    found = true;
  }
  if (!found) return;
  // The entry number, counted from 1: four bytes are a 32-bit number (a
  // term's link), else the decimal digits after the link kind letter.
  uint32_t number = 0;
  if (data.size() == 4) {
    number = *data.U32LE(0);
  } else if (!data.empty()) {
    number = static_cast<uint32_t>(ParseInt32(data.AsString().substr(1), 10));
  }
  char anchor[48];
  std::snprintf(anchor, sizeof anchor, "<a href=\"VRL_%08X_%08X\">", id, number - 1);
  html += anchor;
}

void CPromedica3::MakeMediaHtml(ByteView operands, std::string& html) {
  const uint8_t kind = operands.U8(0).value_or(0);
  const std::string_view data = operands.From(2).value_or(ByteView()).AsString();
  // The name of the clip or picture; it must stay inside its folder.
  std::string_view name;
  const char* folder = nullptr;
  if (kind == kPromedicaSoundKind && !data.empty()) {
    name = data.substr(1);  // after the link kind letter 'A'
    folder = kPromedicaSoundFolder;
  } else if (kind == kPromedicaMediaKind) {
    // After the link kind letter of a 'J' link; an image tag's name whole.
    name = data.starts_with('J') ? data.substr(1) : data;
    folder = kPromedicaImageFolder;
  }
  if (!folder || !IsSafeMediaName(name)) {
    html += "[?]";
    return;
  }
  std::string path = std::string(folder) + std::string(name);
  std::string out;
  if (kind == kPromedicaSoundKind) {
    path += ".AVI";
    AppendSoundLinkUtf8(InstalledPath(path), out, nullptr);
  } else {
    if (!EndsWith(path, ".jpg")) path += ".jpg";
    AppendImageTagUtf8(InstalledPath(path), out);
  }
  html += out;
}

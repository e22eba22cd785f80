#include "readers/formats/cobuild/cobuild.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/browse_order.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/base/escape_plain.h"
#include "readers/base/escape_text.h"
#include "readers/formats/cobuild/cobuild_entry.h"
#include "readers/formats/cobuild/cobuild_files.h"
#include "readers/formats/cobuild/cobuild_index.h"
#include "readers/formats/cobuild/cobuild_markup.h"
#include "readers/formats/cobuild/cobuild_packed_text.h"

namespace {

// The dictionary's three editions: their data file base names (all small
// letters or all capitals), sound archives and edition years.
struct SoundEdition {
  std::string_view small, capitals, archive;
  int edition;
};
constexpr SoundEdition kSoundEditions[] = {
    {"en-cc3", "EN-CC3", "en.wbx", 0},
    {"hcp_en-cc3", "HCP_EN-CC3", "hcp_en.wbx", 0},
    {"hcp_en-cc5", "HCP_EN-CC5", "hcp_en5.wbx", cobuild::kEdition2006},
};

constexpr std::string_view kKeywordTitle = "COBUILD English Dictionary";

// Work buffers of the keyword collection: one entry's escape text may use
// the capacity, and its plain text is never longer.
constexpr int kKeywordTextCapacity = 500000;
constexpr size_t kKeywordBufferSize = 501000;

// No entry comes near this; a damaged browse map must not make one entry
// read a whole file into memory.
constexpr size_t kMaxRecordBytes = 16u << 20;
// Longer records are not kept for the next call.
constexpr size_t kMaxRememberedRecord = 1u << 20;

// Paths are split at "/" only: a "\" is part of a name.
std::string_view NameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
std::string FolderPrefixOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

}  // namespace

// What the index words need for the whole collection, instead of opening
// both files for every entry: the data file, and divmap.dat as written.
struct CCobuild::IndexSession {
  platform::File data;
  int64_t dataSize = -1;
  std::vector<uint32_t> map;
  bool mapLoaded = false;
  std::string record;  // reused for every entry
};

class CCobuild::SessionScope {
 public:
  explicit SessionScope(CCobuild& dic) : dic_(dic) {
    dic_.session_ = std::make_unique<IndexSession>();
    IndexSession& s = *dic_.session_;
    if (s.data.Open(dic_.dataFilePath_)) s.dataSize = s.data.Size();
  }
  ~SessionScope() { dic_.session_.reset(); }
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

  bool open() const { return dic_.session_->data.IsOpen(); }
  // Reads divmap.dat back as the entry readers will see it.
  bool LoadMap() {
    IndexSession& s = *dic_.session_;
    std::string bytes;
    if (!platform::ReadFile(DivMapPath(dic_.dataDir), bytes)) return false;
    const ByteView view(bytes);
    s.map.resize(bytes.size() / 4);
    for (size_t i = 0; i < s.map.size(); ++i) s.map[i] = *view.U32LE(4 * i);
    s.mapLoaded = true;
    return true;
  }

 private:
  CCobuild& dic_;
};

CCobuild::CCobuild(const std::string& displayName, const std::string& sourcePath,
                   const std::string& code, uint32_t id, const std::string& dataDir)
    : CDictionary(displayName, code, id, dataDir), dataFilePath_(sourcePath) {
  navigationMode = kNavigateByNumber;
  const std::string_view name = NameOf(sourcePath);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return;
  const std::string_view base = name.substr(0, dot);
  for (const SoundEdition& e : kSoundEditions) {
    if (base == e.small || base == e.capitals) {
      soundArchiveName_ = e.archive;
      edition_ = e.edition;
      return;
    }
  }
}

CCobuild::~CCobuild() = default;

bool CCobuild::SupportsForwardIndex() { return true; }
bool CCobuild::SupportsBackwardIndex() { return true; }
bool CCobuild::SupportsKeywordIndex() { return displayName == kKeywordTitle; }
bool CCobuild::IsShiftJisText() { return false; }

bool CCobuild::ReadRecord(uint32_t entry, size_t maxBytes, std::string& record) {
  record.clear();
  uint32_t start = 0;
  uint32_t length = 0;
  const platform::File* file = nullptr;
  int64_t size = -1;
  if (session_ && session_->mapLoaded) {
    const std::vector<uint32_t>& map = session_->map;
    if (map.size() < 2 || entry >= map.size() - 1) return false;
    start = map[entry];
    length = map[entry + 1] - start;
    file = &session_->data;
    size = session_->dataSize;
  } else {
    // Both files kept open between entries, each looked at anew (a map or
    // data file replaced since is the one read).
    if (!ReadDivMapRange(divMap_.Get(DivMapPath(dataDir), false), entry, &start, &length)) return false;
    file = &data_.Get(dataFilePath_, false);
    // A data file there but not to be read gives nothing.
    if (!file->IsOpen()) return FileExistsA(dataFilePath_.c_str());
    size = data_.SizeWhenGot();
  }
  // What the file cannot supply reads as nothing.
  if (size <= int64_t{start}) return true;
  const uint64_t n = std::min<uint64_t>({length, static_cast<uint64_t>(size) - start, maxBytes});
  record.resize(static_cast<size_t>(n));
  record.resize(file->ReadAt(start, record.data(), record.size()));
  return true;
}

void CCobuild::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  EscapeTextWriter out(buffer, capacity);
  std::string record;
  if (ReadRecord(static_cast<uint32_t>(position[1]), cobuild::kHeadwordReadSize, record)) {
    std::string headword;
    const std::optional<ByteView> packed = ByteView(record).From(cobuild::kHeadwordOffset);
    // A record that ends before its headword does has none.
    if (packed && cobuild::DecodePackedText(*packed, headword).complete) {
      cobuild::PrepareShownHeadword(headword);
      const size_t room = capacity >= 2 ? capacity - 2 : 0;
      out.Text(std::string_view(headword).substr(0, room));
    }
  }
  out.Finish();
}

int CCobuild::TranslateText(const int32_t start[2], const int32_t*, void*, char* buffer,
                            int capacity) {
  const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  EscapeTextWriter out(buffer, room);
  std::string own;
  std::string& record = session_ ? session_->record : own;
  if (!ReadRecord(static_cast<uint32_t>(start[1]), kMaxRecordBytes, record)) {
    out.Finish();
    return 0;
  }
  // The text is made from the record's bytes alone, so the same bytes
  // written the same way give the last text again. The record is read
  // every time: a data file replaced since is seen.
  const bool again = !session_ && last_.valid && last_.copyMarkup == indexMarkerMode &&
                     last_.room == room && last_.record == record;
  if (again) {
    std::copy(last_.text.begin(), last_.text.end(), buffer);
    return 4;
  }
  cobuild::WriteEntryText(ByteView(record), edition_, indexMarkerMode, room, out);
  const size_t used = out.Finish();
  if (!session_) {
    last_.valid = false;
    if (record.size() <= kMaxRememberedRecord) {
      last_.record.swap(record);
      last_.copyMarkup = indexMarkerMode;
      last_.room = room;
      last_.text.assign(buffer, used);
      last_.valid = true;
    }
  }
  return 4;
}

bool CCobuild::ReadBlockIndex(IndexWordCollector& words) {
  platform::File own;
  const platform::File* data = session_ ? &session_->data : &own;
  if (!session_) own.Open(dataFilePath_);
  if (!data->IsOpen()) return false;

  std::vector<cobuild::SlotEntry> slots;
  uint64_t fileSize = 0;
  if (!cobuild::WalkBlockIndex(*data, slots, fileSize)) return false;

  std::vector<uint32_t> positions;
  positions.reserve(slots.size() + 1);
  for (const cobuild::SlotEntry& s : slots) positions.push_back(s.position);
  positions.push_back(static_cast<uint32_t>(fileSize));
  if (!ReplaceDivMap(positions)) return false;  // sorted, without repeats

  // A word takes the number of its record in divmap.dat, which the entry
  // readers use; a record met twice is indexed once.
  std::vector<bool> indexed(positions.size());
  std::u16string word;
  for (const cobuild::SlotEntry& s : slots) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), s.position);
    const auto n = static_cast<size_t>(at - positions.begin());
    if (indexed[n]) continue;
    indexed[n] = true;
    CodePageToWide(s.word, word, Cp1252);
    words.AddWord(word, static_cast<uint32_t>(n));
  }
  return true;
}

void CCobuild::CollectMarkedWords(IndexWordCollector& words) {
  // Not zero-filled: every entry's text ends with ESC_END and its plain
  // text with a zero byte, and nothing past them is read.
  auto escape = std::make_unique_for_overwrite<char[]>(kKeywordBufferSize);
  auto plain = std::make_unique_for_overwrite<char[]>(kKeywordBufferSize);
  std::vector<std::pair<int, int>> removed;
  std::vector<std::string> candidates;
  std::u16string word;
  for (uint32_t n = 0;; ++n) {
    const int32_t position[2] = {0, static_cast<int32_t>(n)};
    if (TranslateText(position, position, nullptr, escape.get(), kKeywordTextCapacity) == 0) break;
    StepMainProgress(1000);
    removed.clear();
    FlattenEscapeText(escape.get(), escape.get() + kKeywordTextCapacity, plain.get(), removed);
    candidates.clear();
    cobuild::AppendMarkedRuns(plain.get(), candidates);
    // An entry adds its number to a word once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const std::string& c : candidates) {
      CodePageToWide(c, word, Cp1252);
      words.AddKeyword(word, n);
    }
  }
}

bool CCobuild::CollectIndexWords(IndexWordCollector& words) {
  if (!FileExistsA(dataFilePath_.c_str())) return false;
  SessionScope session(*this);
  if (!session.open()) return false;
  // The backward words are the forward ones reversed, made at hand-over.
  if (!ReadBlockIndex(words)) return false;
  if (!SupportsKeywordIndex()) return true;
  if (!session.LoadMap()) return false;
  struct MarkerScope {
    bool& flag;
    explicit MarkerScope(bool& f) : flag(f) { flag = true; }
    ~MarkerScope() { flag = false; }
  } marker(indexMarkerMode);
  CollectMarkedWords(words);
  return true;
}

bool CCobuild::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  IndexWordCollector words(sink, id);
  if (!CollectIndexWords(words)) return false;
  return words.HandOver(kIndexForward) && words.HandOver(kIndexBackward) && words.HandOver(kIndexKeyword);
}

bool CCobuild::ReadArchiveMember(uint32_t member, std::string& out) {
  out.clear();
  if (soundArchiveName_.empty()) return false;
  const platform::File archive(FolderPrefixOf(dataFilePath_) + soundArchiveName_);
  return archive.IsOpen() && cobuild::ReadArchiveMember(archive, member, out);
}

void CCobuild::MakeMediaHtml(ByteView operands, std::string& html) {
  html.clear();
  // Kind, length, then the sound number's four bytes.
  if (operands.size() < 6 || operands.data()[0] != cobuild::kSoundKind) return;
  const uint8_t* d = operands.data() + 2;
  char key[16];
  std::snprintf(key, sizeof key, "%02X%02X%02X%02X", d[0], d[1], d[2], d[3]);
  AppendTempSoundLink(MediaRef{code, "_S", key, edition_ == cobuild::kEdition2006 ? ".ogg" : ".mp3"}, html,
                      nullptr);
}

std::optional<std::string> CCobuild::ReadMediaBytes(const MediaRef& ref) {
  // "_S" and eight hexadecimal digits: the member number's bytes in order;
  // the extension is not looked at.
  if (ref.mark != "_S" || ref.key.size() < 8) return std::nullopt;
  uint32_t member = 0;
  for (size_t i = 0; i < 4; ++i) {
    const std::optional<uint32_t> byte = ParseHexU32(std::string_view(ref.key).substr(2 * i, 2));
    if (!byte) return std::nullopt;
    member |= *byte << (8 * i);
  }
  std::string sound;
  if (!ReadArchiveMember(member, sound)) return std::nullopt;
  return sound;
}

#include "readers/idm/idm_dictionary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "readers/base/index_words.h"
#include "readers/idm/idm_keywords.h"

namespace {

constexpr std::string_view kContentField = "CONTENT";

// Sets a mode flag of the dictionary for the life of the object.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// XORs every byte with mask (the content cache's masking, both ways), eight
// bytes at a time: pages read it for every entry shown.
void MaskBytes(std::string& bytes, uint8_t mask) {
  const uint64_t wide = 0x0101010101010101ull * mask;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    w ^= wide;
    std::memcpy(bytes.data() + i, &w, 8);
  }
  for (; i < bytes.size(); ++i) bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ mask);
}

}  // namespace

std::string_view IdmValueText(std::string_view value) { return UpToNul(value); }

CVRIDM::CVRIDM(uint32_t type, const std::string& displayName, const std::string& source,
               const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir), idmType(static_cast<int32_t>(type)) {
  navigationMode = kNavigateByNumber;
  const IdmTypeRow* row = GetIdmTypeRow(type);
  sourceFolder = source;
  dataFolder = source + (row ? row->dataSubfolder : "");
  if (row && row->compressedInstallation) sourceFolder = dataFolder;
  if (row && row->recognition == IdmRecognition::kGrammarArchive) {
    // Registered as the grammar archive itself: its parent is the data
    // folder, and the installation lies above "/data".
    const size_t slash = source.rfind('/');
    dataFolder = slash == std::string::npos ? source : source.substr(0, slash);
    sourceFolder = dataFolder.size() < 5 ? dataFolder : dataFolder.substr(0, dataFolder.size() - 5);
  }
  recordCount = CVRIDM::CountRecords();
}

CVRIDM::~CVRIDM() = default;

const std::string& CVRIDM::EntryArchive() const {
  if (entryArchiveType_ != idmType || entryArchiveOf_ != dataFolder) {
    const IdmTypeRow* row = GetIdmTypeRow(static_cast<uint32_t>(idmType));
    entryArchive_ = dataFolder + (row ? row->entryArchive : "");
    entryArchiveOf_ = dataFolder;
    entryArchiveType_ = idmType;
  }
  return entryArchive_;
}

IdmLayoutStatus CVRIDM::GetFieldLayout(const std::string& archiveFolder,
                                       IDM_DAT_FILE_INFO& layout) {
  return archives_.Layout(archiveFolder, layout);
}

IdmMode CVRIDM::RenderMode() const {
  if (indexMarkerMode) return IdmMode::kIndexMarker;
  return plainTextMode ? IdmMode::kPlainText : IdmMode::kNormal;
}

uint32_t CVRIDM::CountRecords() {
  IDM_DAT_FILE_INFO layout;
  GetTitleFieldName(idmType, layout.name);
  const std::string& archive = EntryArchive();
  const IdmLayoutStatus status = GetFieldLayout(archive, layout);
  if (status == IdmLayoutStatus::kMalformed) configMalformed_ = true;
  if (status != IdmLayoutStatus::kFound) return 0;
  return static_cast<uint32_t>(
      std::min<uint64_t>(archives_.RecordCount(archive, layout.recordSize), UINT32_MAX));
}

// ---- Values ----------------------------------------------------------------

std::string CVRIDM::ContentCachePath() const {
  return dataDir.empty() ? std::string() : IdmArchivePath(dataDir, kIdmContentCacheName);
}

uint8_t CVRIDM::CacheMask() const {
  // A character of the code (32 hexadecimal digits): never 0, so no cached
  // byte equals its content byte.
  return code.size() > kIdmCacheMaskPosition ? static_cast<uint8_t>(code[kIdmCacheMaskPosition])
                                             : uint8_t{0xA5};
}

std::optional<std::string> CVRIDM::ReadContentCache(uint64_t start, uint64_t end) {
  if (end == 0) end = cacheSize_;
  if (start > end || end > cacheSize_ || end - start > kIdmMaxValueSize) return std::nullopt;
  std::string value;
  if (!cacheBytes_.Read(start, static_cast<size_t>(end - start), value)) return std::nullopt;
  const uint8_t mask = CacheMask();
  MaskBytes(value, mask);
  return value;
}

std::optional<std::string> CVRIDM::ReadRecordField(const std::string& archiveFolder,
                                                   uint32_t record,
                                                   const IDM_DAT_FILE_INFO& layout) {
  uint64_t start = 0, end = 0;
  if (!archives_.ValueRange(archiveFolder, record, layout, &start, &end)) return std::nullopt;
  // The value file must exist, also when a title keeps its image.
  if (!archives_.FieldFileExists(archiveFolder, layout.name)) return std::nullopt;
  auto kept = valueFileCache.end();
  if (!valueFileCache.empty()) kept = valueFileCache.find(archives_.FieldFilePath(archiveFolder, layout.name));
  if (kept != valueFileCache.end()) {
    const std::string& bytes = kept->second.bytes;
    if (end == 0) end = bytes.size();
    if (start > end || end > bytes.size() || end - start > kIdmMaxValueSize) return std::nullopt;
    return bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  }
  if (layout.name == kContentField && archiveFolder == EntryArchive()) {
    if (!cacheOpened_) {
      cacheOpened_ = true;
      const std::string path = ContentCachePath();
      // The reader's own file in its working folder, written under this
      // very name: opened exactly (letter case is matched only for the
      // installed files), as the working files of the other readers are.
      if (!path.empty() && cache_.OpenExact(path)) {
        cacheSize_ = static_cast<uint64_t>(std::max<int64_t>(cache_.SizeWhenOpened(), 0));
        cacheBytes_.Reset(cache_, cacheSize_);
      }
    }
    if (cache_.IsOpen()) return ReadContentCache(start, end);
  }
  return archives_.ReadFieldStream(archiveFolder, layout.name, start, end);
}

std::optional<std::string> CVRIDM::ReadNamedResource(const std::string& archiveFolder,
                                                     std::string_view name,
                                                     std::string_view namesFile) {
  IDM_DAT_FILE_INFO layout;
  layout.name = kContentField;
  if (GetFieldLayout(archiveFolder, layout) != IdmLayoutStatus::kFound) return std::nullopt;
  const std::string namesPath = IdmArchivePath(archiveFolder, namesFile);
  const auto cached = valueFileCache.find(namesPath);
  const std::string* image = cached == valueFileCache.end() ? nullptr : &cached->second.bytes;
  const std::optional<uint32_t> record = archives_.FindName(namesPath, name, image);
  if (!record) return std::nullopt;
  return ReadRecordField(archiveFolder, *record, layout);
}

// ---- Entry access ------------------------------------------------------------

void CVRIDM::GetIndexWords(std::string_view, std::vector<std::string>&) {}

void CVRIDM::TitleToHeadWord(std::string_view title, std::string& headWord) {
  headWord.assign(title);
}

void CVRIDM::XMLToHTML(std::string_view, std::string&) {}

void CVRIDM::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  out = kIdmHeadwordError;
  IDM_DAT_FILE_INFO layout;
  GetHeadwordFieldName(idmType, layout.name);
  const std::string& archive = EntryArchive();
  if (GetFieldLayout(archive, layout) != IdmLayoutStatus::kFound) return;
  const std::optional<std::string> value = ReadRecordField(archive, itemId, layout);
  if (!value) return;
  ShownHeadWord(*value, out);
}

void CVRIDM::ShownHeadWord(std::string_view value, std::string& out) {
  // The title sees the error text and may keep it (a title it cannot read);
  // what a failing title wrote is not shown.
  std::string headword = kIdmHeadwordError;
  if (Guard([&] { TitleToHeadWord(IdmValueText(value), headword); })) out = std::move(headword);
}

void CVRIDM::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int,
                     std::string& title, std::string& html) {
  WritePage(entryKey, &title, html);
  // The title is the headword, text: the page's title carries it escaped.
  if (!plainTextMode) EscapeHtml(title, title);
}

void CVRIDM::GetPlainText(uint32_t itemId, std::u16string& out) {
  // The text of the page written last is asked for right after it (the
  // page shown, then its text): that page serves.
  if (!lastPage_.valid || lastPage_.entry != itemId || lastPage_.mode != RenderMode()) {
    std::string html;
    WritePage(itemId, nullptr, html);
  }
  PagePlainText(lastPage_.html, out);
}

void CVRIDM::WritePage(uint32_t entryKey, std::string* title, std::string& html) {
  const size_t from = html.size();
  WritePageBody(entryKey, title, html);
  lastPage_.valid = true;
  lastPage_.entry = entryKey;
  lastPage_.mode = RenderMode();
  lastPage_.html.assign(html, std::min(from, html.size()));
}

void CVRIDM::WritePageBody(uint32_t entryKey, std::string* title, std::string& html) {
  // A title whose headword is its entry text (CONTENT) reads the entry once.
  std::string headwordField;
  GetHeadwordFieldName(idmType, headwordField);
  const bool headwordFromEntry = title && !plainTextMode && headwordField == kContentField;
  if (headwordFromEntry) *title = kIdmHeadwordError;
  else if (title && !plainTextMode) GetUTF8HeadWord(entryKey, *title);
  IDM_DAT_FILE_INFO layout;
  layout.name = kContentField;
  const std::string& archive = EntryArchive();
  if (GetFieldLayout(archive, layout) != IdmLayoutStatus::kFound) return;
  const std::optional<std::string> value = ReadRecordField(archive, entryKey, layout);
  if (!value) return;
  if (headwordFromEntry) ShownHeadWord(*value, *title);
  const size_t before = html.size();
  if (!Guard([&] { XMLToHTML(IdmValueText(*value), html); })) {
    html.resize(std::min(before, html.size()));  // a failed entry leaves nothing
    return;
  }
  const IdmTypeRow* row = GetIdmTypeRow(static_cast<uint32_t>(idmType));
  AppendCopyrightFooter(row ? row->shortName : "", html);
}

bool CVRIDM::GetMediaArchive(std::string_view mark, std::string& archiveFolder) {
  for (const IdmMediaArchive& row : MediaArchives()) {
    if (row.marker == mark) {
      archiveFolder = (row.base == IdmFolderBase::kSource ? sourceFolder : dataFolder);
      archiveFolder.append(row.archive);
      return true;
    }
  }
  return false;
}

std::optional<std::string> CVRIDM::ReadMediaBytes(const MediaRef& ref) {
  // The mark names the archive, the key and extension the media's name in it.
  std::string archive;
  bool found = false;
  if (!Guard([&] { found = GetMediaArchive(ref.mark, archive); }) || !found) return std::nullopt;
  return ReadNamedResource(archive, ref.key + ref.extension);
}

// ---- Content cache -------------------------------------------------------------

bool CVRIDM::BuildContentCache() {
  const std::string cachePath = ContentCachePath();
  if (cachePath.empty()) return true;
  // The reader opens the new file next time.
  cache_.Close();
  cacheOpened_ = false;
  cacheBytes_ = IdmStoredBytes();
  lastPage_.valid = false;

  const std::string contentPath = IdmArchivePath(EntryArchive(), "CONTENT.tda");
  const std::string tablePath = contentPath + ".tdz";
  platform::File content(contentPath);
  std::string table;
  if (!content.IsOpen() || !FileExistsA(tablePath.c_str())) {
    // Nothing compressed to cache: a cache from before would no longer match.
    std::error_code ec;
    std::filesystem::remove(cachePath, ec);
    return true;
  }
  if (!platform::ReadFile(tablePath, table, kIdmMaxLoadedFile)) return false;
  const uint64_t contentSize = static_cast<uint64_t>(std::max<int64_t>(content.SizeWhenOpened(), 0));
  std::vector<IdmBlock> blocks;
  if (!ParseBlockTable(table, contentSize, blocks, nullptr)) return false;

  platform::AtomicFile out(cachePath);
  if (!out.Open()) return false;
  const uint8_t mask = CacheMask();
  IdmStoredBytes stored(content, contentSize);
  std::string inflated;
  for (const IdmBlock& b : blocks) {
    StepMainProgress(10);
    if (!stored.ReadBlock(b, inflated)) return false;
    MaskBytes(inflated, mask);
    if (!out.Write(inflated)) return false;
  }
  return out.Commit();
}

// ---- Index building -----------------------------------------------------------

void CVRIDM::GetHeadWordList(IndexWordCollector& words) {
  IDM_DAT_FILE_INFO layout;
  GetTitleFieldName(idmType, layout.name);
  const std::string& archive = EntryArchive();
  if (GetFieldLayout(archive, layout) != IdmLayoutStatus::kFound) return;
  std::vector<std::string> titleWords;
  std::u16string wide;
  for (uint32_t n = 0; n < recordCount; ++n) {
    StepMainProgress(100);
    const std::optional<std::string> value = ReadRecordField(archive, n, layout);
    if (!value) continue;  // a damaged record is left out, the rest indexed
    titleWords.clear();
    if (!Guard([&] { GetIndexWords(IdmValueText(*value), titleWords); })) continue;
    for (const std::string& w : titleWords) {
      Utf8ToWide(w, wide);
      words.AddWord(wide, n);
    }
  }
}

void CVRIDM::GetKeyWordList(IndexWordCollector& words) {
  FlagScope marking(indexMarkerMode);
  IDM_DAT_FILE_INFO layout;
  layout.name = kContentField;
  const std::string& archive = EntryArchive();
  if (GetFieldLayout(archive, layout) != IdmLayoutStatus::kFound) return;
  std::string html;
  for (uint32_t n = 0; n < recordCount; ++n) {
    StepMainProgress(10);
    const std::optional<std::string> value = ReadRecordField(archive, n, layout);
    if (!value) continue;
    html.clear();
    if (!Guard([&] { XMLToHTML(IdmValueText(*value), html); })) continue;
    HarvestMarkedTexts(html, [&](std::string& text, bool derived) {
      SplitKeywords(text, n, words, derived);
    });
  }
}

bool CVRIDM::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  if (configMalformed_) return false;
  // First the cache, so that the passes below read CONTENT from it.
  if (!BuildContentCache()) return false;
  IndexWordCollector words(sink, id);
  GetHeadWordList(words);
  GetKeyWordList(words);
  // The backward words are the forward ones (derived words included)
  // reversed.
  return words.HandOver(kIndexKeyword) && words.HandOver(kIndexForward) && words.HandOver(kIndexBackward);
}

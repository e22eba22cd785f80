#include "readers/formats/srd/srd_dictionary.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/escape_text.h"
#include "readers/formats/srd/srd_fonts.h"

namespace {

// Bytes read past the expected end of a record, so that the converter sees
// the "RA" line of the next one and stops there.
constexpr uint64_t kReadMargin = 16;
// First read for a place that no record of the table holds.
constexpr uint64_t kUnknownRecordRead = 16 * 1024;

// Writes ESC_END at the start of a buffer of `capacity` bytes.
void EmptyText(char* buffer, size_t capacity) {
  if (buffer && capacity >= 2) {
    buffer[0] = 0;
    buffer[1] = static_cast<char>(ESC_END);
  }
}

// Ends a headword at its first line: at the first ESC_NEWLINE, or at the
// white right arrow (before an opening parenthesis right in front of it).
void CutAtFirstLine(char* buffer, size_t size) {
  EscapeTextCursor cursor(ByteView(buffer, size), SmallCapsReading::kCodeOnly);
  EscapeItem item;
  bool afterParen = false;
  for (;;) {
    const size_t at = cursor.pos();
    if (!cursor.Next(item, true)) return;
    if (item.isText) {
      afterParen = item.bytes.size() == 1 && item.bytes.data()[0] == '(';
      continue;
    }
    if (item.code == ESC_NEWLINE) {
      buffer[at + 1] = static_cast<char>(ESC_END);
      return;
    }
    if (item.code == ESC_UTF16 && item.operands.U16LE(0) == kSrdHeadwordArrow) {
      if (afterParen && at >= 2) {  // a "(" that is not the first byte
        buffer[at - 1] = 0;
        buffer[at] = static_cast<char>(ESC_END);
      } else {
        buffer[at + 1] = static_cast<char>(ESC_END);
      }
      return;
    }
    afterParen = false;
  }
}

}  // namespace

CSRD::CSRD(const std::string& displayName, const std::string& code, uint32_t id,
           const std::string& dataDir)
    : CDictionary(displayName, code, id, dataDir) {
  navigationMode = kNavigateByDivMap;
}

CSRD::~CSRD() = default;

bool CSRD::Open(CSRD& d, const std::string& sourceFolder) {
  struct Required {
    const char* name;
    std::string CSRD::*path;
  };
  static constexpr Required kRequired[] = {
      {"en.dat", &CSRD::enPath},       {"id.dat", &CSRD::idPath},
      {"main.txt", &CSRD::mainPath},   {"miden.txt", &CSRD::midenPath},
      {"midtr.txt", &CSRD::midtrPath}, {"rnoff.dat", &CSRD::rnoffPath},
      {"tr.dat", &CSRD::trPath},
  };
  // Each name is looked at as written (one stat); the folder is listed once
  // for all that are not there so (mostly the optional ones, missing),
  // instead of a case-insensitive walk for each.
  std::optional<platform::FolderEntries> listing;
  auto find = [&](const char* name) -> std::optional<std::string> {
    std::string path = platform::JoinPath(sourceFolder, name);
    if (platform::IsRegularFile(path)) return path;
    if (!listing) listing.emplace(sourceFolder);
    std::optional<std::string> found = listing->Resolve(name);
    if (!found || !platform::IsRegularFile(*found)) return std::nullopt;
    return found;
  };
  for (const Required& r : kRequired) {
    const auto path = find(r.name);
    if (!path) return false;
    d.*r.path = *path;
  }
  if (const auto img = find("img.dat")) d.imgPath = *img;
  if (const auto q3 = find("srdq3.bnd")) {
    d.bndPath = *q3;
    d.edition = 1;
  } else if (const auto ra = find("srdra.bnd")) {
    d.bndPath = *ra;
    d.edition = 2;
  }
  if (d.edition == 0) {
    d.mainFile_.Get(d.mainPath, false);
    const int64_t size = d.mainFile_.SizeWhenGot();
    d.edition = size == kSrdEdition1MainSize ? 1 : 2;
  }
  LoadRecordTable(d.rnoffFile_, d.rnoffPath, d.records);
  return true;
}

bool CSRD::SupportsForwardIndex() { return true; }
bool CSRD::SupportsBackwardIndex() { return true; }
bool CSRD::SupportsKeywordIndex() { return true; }
bool CSRD::SupportsSearchMode(int) { return false; }

void CSRD::EntryToPosition(uint32_t itemId, int32_t position[2]) {
  position[0] = static_cast<int32_t>(itemId & 0xF);
  position[1] = static_cast<int32_t>(itemId >> 4);
}

std::optional<CSRD::EntryRecord> CSRD::ReadRecord(uint32_t kind, uint32_t offset) const {
  if (kind != kSrdKindEn && kind != kSrdKindTr) return std::nullopt;
  platform::KeptFile& kept = kind == kSrdKindEn ? enFile_ : trFile_;
  if (!kept.Get(kind == kSrdKindEn ? enPath : trPath, false).IsOpen()) return std::nullopt;
  // The room a record may take, as far as the file goes: one read.
  char bytes[kMaxSrdEntryRecord];
  const size_t got = kept.ReadUpToAt(offset, bytes, sizeof bytes);
  SrdEntryRecord record;
  if (!ParseEntryRecord(ByteView(bytes, got), record)) return std::nullopt;
  return EntryRecord{record.mainOffset, std::string(record.text)};
}

bool CSRD::ReadEntryFileStart(uint32_t kind, uint64_t most, std::string& bytes) const {
  platform::KeptFile& kept = kind == kSrdKindEn ? enFile_ : trFile_;
  kept.Get(kind == kSrdKindEn ? enPath : trPath, false);
  const int64_t size = kept.SizeWhenGot();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), most)));
  bytes.resize(kept.ReadUpToAt(0, bytes.data(), bytes.size()));
  return true;
}

const platform::File& CSRD::MainFile(int64_t& size) const {
  const platform::File& file = mainFile_.Get(mainPath, false);
  size = mainFile_.SizeWhenGot();
  return file;
}

void CSRD::GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) {
  uint32_t key = itemId, sub = 0;
  int32_t position[2];
  EntryToPosition(itemId, position);
  const auto kind = static_cast<uint32_t>(position[0]);
  std::optional<uint32_t> value;
  if (kind == kSrdKindMain) {
    value = static_cast<uint32_t>(position[1]);
  } else if (const auto record = ReadRecord(kind, static_cast<uint32_t>(position[1]))) {
    value = record->mainOffset;
  }
  if (value) {
    const auto idx = FindRecordHolding(records, *value);
    if (idx && records[*idx].offset < kSrdMaxNumber) {
      key = SrdItemId(records[*idx].offset, kSrdKindMain);
      sub = *value - records[*idx].offset;
    }
  }
  if (entryKey) *entryKey = key;
  if (subPosition) *subPosition = sub;
}

SrdMarkupResult CSRD::ConvertMarkup(ByteView input, char* out, size_t outSize,
                                    SrdMarkupExtent extent) const {
  return ConvertSrdMarkup(input, out, outSize, edition, KeptItemIds, extent);
}

SrdMarkupResult CSRD::ConvertRecord(ByteView input, char* out, size_t outSize) const {
  // Anchors at 0 write nothing, so the page's {0} converts as no anchors do.
  const auto anchors = std::find_if(KeptItemIds.begin(), KeptItemIds.end(), [](uint32_t a) { return a != 0; });
  LastRecord& last = lastRecord_;
  if (last.made && last.edition == edition && last.outSize == outSize && last.input == input.AsString() &&
      std::equal(anchors, KeptItemIds.end(), last.anchors.begin(), last.anchors.end())) {
    // The converter writes nothing past what it reports.
    std::memcpy(out, last.output.data(), last.output.size());
    return last.result;
  }
  const SrdMarkupResult result = ConvertMarkup(input, out, outSize);
  last.made = true;
  last.edition = edition;
  last.input.assign(input.AsString());
  last.anchors.assign(anchors, KeptItemIds.end());
  last.outSize = outSize;
  last.output.assign(out, result.written);
  last.result = result;
  return result;
}

void CSRD::ConvertBody(uint32_t mainOffset, size_t capacity, char* out, size_t outSize) const {
  EmptyText(out, outSize);
  const platform::File& file = mainFile_.Get(mainPath, false);
  const int64_t size = mainFile_.SizeWhenGot();
  if (size < 0 || mainOffset >= static_cast<uint64_t>(size)) return;
  // The converter needs at most `capacity` bytes of the rest of the file,
  // and in practice only up to the end of the record it renders: the one
  // that begins at the offset, or the one after the record holding it.
  const uint64_t full = std::min<uint64_t>(capacity, static_cast<uint64_t>(size) - mainOffset);
  uint64_t first = std::min(full, kUnknownRecordRead);
  if (const auto idx = FindRecordHolding(records, mainOffset)) {
    const size_t shown = records[*idx].offset == mainOffset ? *idx : *idx + 1;
    if (shown < records.size()) {
      const SRDRNInfo& r = records[shown];
      const uint64_t end = uint64_t{r.offset} + r.length + kReadMargin;
      if (end > mainOffset) first = std::min(full, end - mainOffset);
    } else {
      first = full;
    }
  }
  // Kept from call to call: a page converts record after record, and only
  // the bytes read are looked at.
  thread_local std::string bytes;
  bytes.resize(static_cast<size_t>(first));
  size_t got = file.ReadAt(mainOffset, bytes.data(), bytes.size());
  RestoreSrdText(bytes.data(), got);
  SrdMarkupResult result = ConvertRecord(ByteView(bytes.data(), got), out, outSize);
  // The record ran on past what was read (a table that does not describe
  // the file): convert again over all that the converter may use, so that
  // the text is the same as if all of it had been read at once.
  if (result.reachedInputEnd && got == first && first < full) {
    bytes.resize(static_cast<size_t>(full));
    got = file.ReadAt(mainOffset, bytes.data(), bytes.size());
    RestoreSrdText(bytes.data(), got);
    ConvertRecord(ByteView(bytes.data(), got), out, outSize);
  }
}

int CSRD::TranslateText(const int32_t start[2], const int32_t*, void*, char* buffer,
                        int capacity) {
  if (!buffer || capacity < 2) return 0;
  const auto cap = static_cast<size_t>(capacity);
  EmptyText(buffer, cap);
  const auto kind = static_cast<uint32_t>(start[0]);
  uint32_t mainOffset = static_cast<uint32_t>(start[1]);
  if (kind != kSrdKindMain) {
    const auto record = ReadRecord(kind, mainOffset);
    if (!record) return 0;
    mainOffset = record->mainOffset;
  }
  // The converter's output ends 20 bytes before the buffer's end.
  if (cap < kSrdMarkupReserve + 2) return 0;
  ConvertBody(mainOffset, cap, buffer, cap - kSrdMarkupReserve);
  return 0;
}

void CSRD::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  if (!buffer || capacity < 2) return;
  const size_t outSize = std::min(capacity, kSrdHeadwordRead);
  EmptyText(buffer, outSize);
  const auto kind = static_cast<uint32_t>(position[0]);
  const auto number = static_cast<uint32_t>(position[1]);
  if (kind == kSrdKindMain) {
    mainFile_.Get(mainPath, false);
    char bytes[kSrdHeadwordConverted];
    const size_t got = mainFile_.ReadUpToAt(number, bytes, sizeof bytes);
    RestoreSrdText(bytes, got);
    ConvertMarkup(ByteView(bytes, got), buffer, outSize, SrdMarkupExtent::kFirstLine);
    CutAtFirstLine(buffer, outSize);
    return;
  }
  const auto record = ReadRecord(kind, number);
  if (!record) return;
  // Variants are joined by " | "; an at sign at the end or before another
  // is dropped.
  std::string text;
  const std::string& t = record->text;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '@') {
      text += t[i];
    } else if (i + 1 < t.size() && t[i + 1] != '@') {
      text += " | ";
    }
  }
  ConvertMarkup(ByteView(text), buffer, outSize);
}

#include "readers/formats/srd/srd_index.h"

#include <string.h>  // memmem

#include <algorithm>
#include <vector>

#include "common/encoding.h"
#include "dictionary/browse_order.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "platform/file.h"
#include "readers/base/index_words.h"

namespace {

// The part of a word file that can hold records with item ids: offsets
// below 2^28, and the rest of the record that starts last.
constexpr uint64_t kWordFilePart = kSrdMaxNumber + kMaxSrdEntryRecord;

// That part of the file at path; false when it is missing.
bool ReadWordFile(const std::string& path, std::string& bytes) {
  platform::File file(path);
  const int64_t size = file.SizeWhenOpened();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), kWordFilePart)));
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
  return true;
}

void AddWord(IndexWordCollector& words, char kind, std::string_view text, TextEncoding encoding, uint32_t itemId,
             std::u16string& scratch) {
  if (text.empty()) return;
  CodePageToWide(text, scratch, encoding);
  words.Add(kind, scratch, itemId);
}

// "\nRA=" as "main.txt" stores it, every byte complemented.
constexpr char kStoredRecordStart[4] = {static_cast<char>(~'\n'), static_cast<char>(~'R'),
                                        static_cast<char>(~'A'), static_cast<char>(~'=')};
constexpr size_t kScanChunk = 1 << 20;

}  // namespace

void CollectSRDHeadwords(const CSRD& dic, IndexWordCollector& words) {
  struct WordFile {
    uint32_t kind;
    TextEncoding encoding;
  };
  const WordFile files[] = {{kSrdKindTr, Cp932}, {kSrdKindEn, Cp1252}};
  std::u16string scratch;
  for (const WordFile& f : files) {
    // Read through the files the entries' records are then read from.
    std::string bytes;
    if (!dic.ReadEntryFileStart(f.kind, kWordFilePart, bytes)) continue;
    const ByteView file(bytes);
    SrdEntryRecord record;
    for (size_t offset = kSrdWordFileHead; offset < kSrdMaxNumber; offset += record.size) {
      const auto rest = file.From(offset);
      if (!rest || !ParseEntryRecord(*rest, record)) break;
      const uint32_t id = SrdItemId(static_cast<uint32_t>(offset), f.kind);
      AddWord(words, kIndexForward, record.forwardKey, f.encoding, id, scratch);
      AddWord(words, kIndexBackward, record.backwardKey, f.encoding, id, scratch);
      StepMainProgress(1000);
    }
  }
}

void CollectSRDKeywords(const CSRD& dic, IndexWordCollector& words) {
  std::string bytes;
  if (!ReadWordFile(dic.idPath, bytes)) return;
  const ByteView file(bytes);
  std::u16string scratch;
  SrdKeywordRecord record;
  for (size_t offset = kSrdWordFileHead;; offset += record.size) {
    const auto rest = file.From(offset);
    if (!rest || !ParseKeywordRecord(*rest, record)) break;
    if (record.mainOffset < kSrdMaxNumber) {
      AddWord(words, kIndexKeyword, record.keyword, Cp1252, SrdItemId(record.mainOffset, kSrdKindMain), scratch);
    }
    StepMainProgress(1000);
  }
}

bool WriteSRDDivMap(CSRD& dic) {
  int64_t size = -1;
  const platform::File& file = dic.MainFile(size);
  if (size < 0) return false;
  BrowseOrderBuilder ids;
  // The file in chunks that overlap by three bytes, so that a start split
  // between two chunks is found once; only starts whose item id exists.
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(size), kSrdMaxNumber + 2);
  std::string chunk;
  for (uint64_t base = 0; base + 4 <= end; base += kScanChunk) {
    const uint64_t n = std::min<uint64_t>(kScanChunk + 3, end - base);
    chunk.resize(static_cast<size_t>(n));
    if (!file.ReadExactAt(base, chunk.data(), chunk.size())) return false;
    const char* p = chunk.data();
    const char* const last = p + chunk.size();
    while (const void* hit = memmem(p, static_cast<size_t>(last - p), kStoredRecordStart, 4)) {
      const auto at = static_cast<const char*>(hit);
      ids.Add(SrdItemId(static_cast<uint32_t>(base + (at - chunk.data()) + 1), kSrdKindMain));
      p = at + 4;
    }
  }
  return ids.Write(dic);
}

bool CSRD::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  // The word files hold the backward words as the product stored them.
  IndexWordCollector words(sink, id, IndexWordCollector::Backward::kGiven);
  CollectSRDHeadwords(*this, words);
  bool ok = words.HandOver(kIndexForward);
  ok = words.HandOver(kIndexBackward) && ok;
  CollectSRDKeywords(*this, words);
  ok = words.HandOver(kIndexKeyword) && ok;
  return WriteSRDDivMap(*this) && ok;
}

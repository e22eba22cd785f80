/*
 * Turns the items of a binary user dictionary into index words. MakeIndex sets up a collector, has
 * CollectBinaryDicIndexWords walk entry.dat block by block and inflate each item's record from
 * data.vrb, then hands the collected words to the sink. Item numbers come from the position in
 * entry.dat, so a damaged item leaves a gap and the numbers after it do not shift.
 */
#include "userdic/binary_dic_index.h"

#include <algorithm>
#include <string_view>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "common/string_utils.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "platform/file.h"
#include "readers/base/index_words.h"

namespace {

constexpr std::u16string_view kLeadingTrim = u"\"'(-.";
constexpr std::u16string_view kTrailingTrim = u"!\"'),-.?";

// entry.dat records read per read.
constexpr size_t kEntryChunk = 4096;

std::u16string Cut(std::string_view utf8) {
  std::u16string w = Utf8ToWide(utf8);
  if (w.size() > kBinaryDicWordLimit) w.resize(kBinaryDicWordLimit);
  return w;
}

std::u16string_view Trim(std::u16string_view w) {
  while (!w.empty() && kLeadingTrim.find(w.front()) != std::u16string_view::npos) w.remove_prefix(1);
  while (!w.empty() && kTrailingTrim.find(w.back()) != std::u16string_view::npos) w.remove_suffix(1);
  return w;
}

}  // namespace

void SplitHeadwordWords(const std::string& headword, std::vector<std::u16string>& out) {
  out.clear();
  const std::u16string h = Cut(headword);
  out.push_back(h);
  if (std::u16string_view t = Trim(h); !t.empty()) out.emplace_back(t);
  std::vector<std::u16string> parts;
  SplitWideAtSpaces(h, parts);
  // A space at one end still gives a single part, so " word" returns here and is never added
  // without its space.
  if (parts.size() < 2) return;
  for (const std::u16string& part : parts) {
    out.push_back(part);
    if (std::u16string_view t = Trim(part); !t.empty()) out.emplace_back(t);
  }
  // std::unique drops only neighbouring repeats, so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void CollectBinaryDicIndexWords(const CVRBinaryDic& dictionary, IndexWordCollector& words, bool headToKeyword) {
  platform::File entries(dictionary.entryFilePath), data(dictionary.dataFilePath);
  if (!entries.IsOpen() || !data.IsOpen()) return;
  const int64_t entriesSize = entries.Size(), dataSize = data.Size();
  if (entriesSize < 0 || dataSize < 0) return;
  // The division drops an incomplete record at the end, and the cap keeps every item number within
  // 32 bits.
  const uint64_t itemCount = std::min<uint64_t>(static_cast<uint64_t>(entriesSize) / kBinaryEntrySize, UINT32_MAX);

  std::string chunk, stream, record;
  BinaryDicRecord item;
  std::vector<std::u16string> headWords;
  for (uint64_t first = 0; first < itemCount; first += kEntryChunk) {
    // The last block may be short: with 5000 items the second one holds 904.
    const uint64_t n = std::min<uint64_t>(kEntryChunk, itemCount - first);
    chunk.resize(static_cast<size_t>(n * kBinaryEntrySize));
    // A failed read ends the walk, but the words collected so far stay in the collector.
    if (!entries.ReadExactAt(first * kBinaryEntrySize, chunk.data(), chunk.size())) return;
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t number = static_cast<uint32_t>(first + i);
      StepMainProgress(1000);
      // Sub stays inside the chunk, which holds exactly n records; i = 2 takes bytes 28 to 41.
      const VRBinaryEntry entry = ParseBinaryEntry(*ByteView(chunk).Sub(i * kBinaryEntrySize, kBinaryEntrySize));
      // The views in item point into record, so they hold only until the next pass refills it; Cut
      // copies the keys out before that.
      if (!ReadBinaryRecord(data, static_cast<uint64_t>(dataSize), entry, stream, record) ||
          !ParseBinaryRecord(ByteView(record), item)) {
        continue;
      }
      for (const ByteView& key : item.forwardKeys) words.AddWord(Cut(key.AsString()), number);
      for (const ByteView& key : item.keywordKeys) words.AddKeyword(Cut(key.AsString()), number);
      if (headToKeyword) {
        SplitHeadwordWords(std::string(item.headword.AsString()), headWords);
        for (const std::u16string& w : headWords) words.AddKeyword(w, number);
      }
    }
  }
}

bool CVRBinaryDic::MakeIndex(IndexSink& sink, const IndexMakeOptions& options) {
  IndexWordCollector words(sink, id);
  // A backward word must be shorter than the limit.
  words.LimitReversedWords(kBinaryDicWordLimit);
  CollectBinaryDicIndexWords(*this, words, options.headToKeyword);
  return words.HandOverAll();
}

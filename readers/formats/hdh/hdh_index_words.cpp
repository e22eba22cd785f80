// The index run's side of an HDH book: the words of the index database's own
// word indexes, each leading to the block id of its entry's item, and the
// division map with one record per item block.
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "readers/formats/hdh/hdh.h"

namespace {

bool IsIndexOfKind(uint8_t id, char kind) {
  if (kind == 'f') return id >= 0x90 && id <= 0x92;
  if (kind == 'b') return id >= 0x70 && id <= 0x72;
  return false;  // HDH books give no keywords
}

constexpr uint64_t kLocatorBytes = 16;

}  // namespace

void CHDH::CollectIndexWords(IndexWordCollector& words, EBPositionMap&, char kind) {
  EbPageBuffer page{};
  std::u16string word;
  for (const EBIndex& index : indexDirectory) {
    if (!IsIndexOfKind(static_cast<uint8_t>(index.id), kind)) continue;
    indexSearch.currentIndex = &index;
    if (!indexSearch.DescendIndex(index.Start(), page)) continue;
    while (const EBLeafEntry* entry = indexSearch.NextLeafEntry(page)) {
      gaiji.ConvertTextToWide(word, entry->word.data(), static_cast<int>(entry->word.size()));
      if (word.empty()) continue;
      // Data bytes 6-9: the title number of the entry.
      const std::optional<uint32_t> title = entry->positions.U32BE(6);
      if (!title) continue;
      const uint32_t position = ItemIdToPosition(*title);
      // A title that leads nowhere gives no posting.
      if (position == kHdhNoPosition) continue;
      words.Add(kind, word, kHdhBlockIdBase + position / 1000);
      StepMainProgress(1000);
    }
  }
  indexSearch.currentIndex = nullptr;
}

DivisionMapResult CHDH::WriteDivisionMap(const EBPositionMap&, const std::string& folder, int) {
  DivisionMapResult result;
  result.items = true;  // the item blocks are the items; no second pass is needed
  const int64_t locatorSize = store.LocatorFileSize();
  const uint64_t n = locatorSize > 0 ? static_cast<uint64_t>(locatorSize) / kLocatorBytes : 0;
  platform::AtomicFile file(folder + "/" + kDivisionMapFile);
  bool ok = file.Open();
  for (uint64_t i = 0; ok && i < n; ++i) {
    ok = file.WriteU32LE(kHdhBlockIdBase + static_cast<uint32_t>(i)) && file.WriteU32LE(0);
  }
  result.written = ok && file.Commit();
  return result;
}

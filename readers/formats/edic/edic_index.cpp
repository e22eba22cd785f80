// CE_DIC::MakeIndex: the forward and backward words of every list record and
// the browse order of every entry.
#include <algorithm>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/browse_order.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "readers/base/index_words.h"
#include "readers/formats/edic/edic_reader.h"

namespace {

// The progress tick's step of this build.
constexpr unsigned kProgressStep = 1000;
// Longest word filed, in UTF-16 units.
constexpr size_t kMaxWordUnits = 2000;

void FileWord(const std::string& sjis, uint32_t itemId, IndexWordCollector& words) {
  std::u16string word;
  CodePageToWide(sjis, word, Cp932);  // up to the word's first zero byte
  if (word.empty()) return;
  if (word.size() > kMaxWordUnits) word.resize(kMaxWordUnits);
  words.AddWord(word, itemId);
}

}  // namespace

bool CE_DIC::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  // Without volume 1's entries there is nothing to index.
  if (!platform::File(FilePath(kEdicData1)).IsOpen()) return false;
  LoadInfoImage();

  IndexWordCollector indexWords(sink, id);
  std::string record, entry;
  std::vector<std::string> words;
  for (uint32_t v = 0; v < 2; ++v) {
    const uint32_t records = ReadableRecords(v);
    if (records == 0) continue;
    // A data file that does not open gives no words.
    platform::File data(FilePath(3 * v + kEdicData1));
    if (!data.IsOpen()) continue;
    const E_DIC_LST_INFO& info = ListInfo(v);
    const ByteView image = v == 0 && HasInfoImage() ? ByteView(*infoImage_) : ByteView();
    const std::string infoPath = FilePath(3 * v + kEdicInfo1);

    for (uint32_t i = 0; i < records; ++i) {
      uint32_t n = 0;
      if (!ReadListRecord(v, i, record) || !EntryNumberOf(v, record, &n)) continue;
      E_DIC_INF_ITEM item;
      if (!ReadLinkTable(item, infoPath, n - 1, v == 0 && HasInfoImage() ? &image : nullptr)) {
        continue;
      }
      // The data range is checked against the file before it is read, so
      // entries of any length take one buffer that grows as needed.
      if (ReadDataRange(3 * v + kEdicData1, &data, data.Size(), item.dataOffset, item.dataLength, entry)) {
        std::span<uint8_t> field(reinterpret_cast<uint8_t*>(record.data()), info.headwordLength);
        Descramble(field);
        Descramble(std::span<uint8_t>(reinterpret_cast<uint8_t*>(entry.data()), entry.size()));
        words.clear();
        EdicIndexWords(EdicListText(std::string_view(record.data(), field.size())), entry, words);
        const uint32_t itemId = EdicItemId(3 * v + kEdicList1, i);
        for (const std::string& w : words) FileWord(w, itemId, indexWords);
      }
      StepMainProgress(kProgressStep);
    }
  }

  bool ok = indexWords.HandOver(kIndexForward);
  ok = indexWords.HandOver(kIndexBackward) && ok;

  // Browse order: every entry of both data files, whether or not its list
  // record gave words. A count is believed only as far as the file holds
  // its (offset, length) pairs and an id can number it.
  BrowseOrderBuilder items;
  for (uint32_t v = 0; v < 2; ++v) {
    platform::File data(FilePath(3 * v + kEdicData1));
    if (!data.IsOpen()) continue;
    uint8_t raw[4];
    if (data.ReadExactAt(0, raw, sizeof raw)) {
      const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(data.Size(), 4));
      const uint64_t count = std::min<uint64_t>(
          {*ByteView(raw, sizeof raw).U32LE(0), (size - 4) / 8, kEdicNumberMask});
      items.Reserve(items.size() + count);
      for (uint32_t n = 1; n <= count; ++n) items.Add(EdicItemId(3 * v + kEdicData1, n));
    }
    StepMainProgress(kProgressStep);
  }
  return items.Write(*this) && ok;
}

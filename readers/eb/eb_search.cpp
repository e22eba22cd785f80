// The book's own search: a word search over its word indexes (0x90 kana,
// 0x91, 0x92), in both kana forms when asked, and the reading of its menu.
// Hits come in text order without two hits at one text position.
#include <algorithm>
#include <iterator>

#include "common/japanese.h"
#include "readers/eb/ebxa.h"

namespace {

ByteView View(const std::string& s) { return ByteView(std::string_view(s)); }

// Sorts the hits in text order, the first found of each position kept.
void SortAndThin(std::vector<CDicData>& hits) {
  std::stable_sort(hits.begin(), hits.end(), DicDataLess);
  hits.erase(std::unique(hits.begin(), hits.end(), DicDataSamePlace), hits.end());
}

}  // namespace

int CEBXA::Search(CSearchInfo& info, CSearchResult& result) {
  if (!SupportsSearchMode(info.mode)) return 0;
  if (info.mode == kSearchModeMenu) return ReadMenuEntries(info, result);
  if (info.mode != kSearchModeWord) return 0;
  return IsKanaKeySearch(info) ? MultiKeySearch(info, result) : WordSearch(info, result);
}

int CEBXA::WordSearch(CSearchInfo& info, CSearchResult& result) {
  const bool kana = PrepareSearchKeys(info, result);
  if (result.key.empty()) return 0;
  EbPageBuffer page{};
  currentIndex = nullptr;
  if (kana) {
    currentIndex = FindIndexEntry(indexDirectory, 0x90);
    if (currentIndex && DescendIndexByKey(View(result.kanaKey), currentIndex->Start(), page)) {
      CollectKanaHits(page, info, result);
    }
  }
  for (int id : {0x91, 0x92}) {
    if (StopRequested()) break;
    currentIndex = FindIndexEntry(indexDirectory, id);
    if (currentIndex && DescendIndexByKey(View(result.key), currentIndex->Start(), page)) {
      CollectHits(page, info, result);
    }
  }
  SortAndThin(result.hits);
  return static_cast<int>(result.hits.size());
}

void CEBXA::AppendHit(const EBLeafEntry& entry, CSearchResult& result) {
  CDicData hit;
  hit.book = this;
  // The position block as stored: text page u32, offset u16, heading page
  // u32, offset u16, all big-endian.
  const ByteView p = entry.positions;
  hit.textPage = static_cast<int>(p.U32BE(0).value_or(0));
  hit.textOffset = p.U16BE(4).value_or(0);
  hit.headingPage = static_cast<int>(p.U32BE(6).value_or(0));
  hit.headingOffset = p.U16BE(10).value_or(0);
  MakeHitHeading(hit.heading, entry.word);
  result.hits.push_back(std::move(hit));
}

int CEBXA::CollectHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result) {
  int count = static_cast<int>(result.hits.size());
  const ByteView key = View(result.key);
  while (count < info.maxHits && !StopRequested()) {
    const EBLeafEntry* entry = NextLeafEntry(page);
    if (!entry) break;
    const int relation = CompareIndexKey(key, entry->word);
    if (relation == 0 || relation == 1) continue;  // the word sorts before the key
    const bool hit = relation == 2 || (relation == 3 && !info.exactMatch);
    if (!hit) break;  // past the words the key can match
    AppendHit(*entry, result);
    ++count;
  }
  return count;
}

int CEBXA::CollectKanaHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result) {
  int count = 0;
  const ByteView key = View(result.key);
  const ByteView kanaKey = View(result.kanaKey);
  while (count < info.maxHits && !StopRequested()) {
    const EBLeafEntry* entry = NextLeafEntry(page);
    if (!entry) break;
    // Heads and single entries carry the reading, members the written form.
    if (entry->kind != 0xC0) {
      const int relation = CompareIndexKey(kanaKey, entry->word);
      if (relation == 0) {
        // A group whose reading sorts before the key: its members are
        // passed over untested.
        if (entry->kind == 0x80) {
          for (uint32_t i = entry->groupCount; i > 0; --i) {
            if (!NextLeafEntry(page)) break;
          }
        }
        continue;
      }
      if (relation == 4) break;
      if (entry->kind == 0x80) continue;  // the head itself is no hit
    }
    const int relation = CompareIndexKey(key, entry->word);
    if (relation == 2 || (relation == 3 && !info.exactMatch)) {
      AppendHit(*entry, result);
      ++count;
    }
  }
  return count;
}

void CEBXA::MakeHitHeading(std::string& out, ByteView word) {
  out.assign(word.AsString());
  if (IsShiftJisText()) {
    JisToSjis(out);
    FullWidthLettersToUpperAscii(out);
  }
}

int CEBXA::MultiKeySearch(CSearchInfo& info, CSearchResult& result) {
  const std::string kept = info.key;
  KatakanaToHiragana(info.key);
  const int n = WordSearch(info, result);
  if (n == info.maxHits) {
    info.key = kept;
    return n;
  }
  HiraganaToKatakana(info.key);
  CSearchResult katakana;
  WordSearch(info, katakana);
  info.key = kept;
  // The union in text order; a position both found is taken from the
  // hiragana search.
  std::vector<CDicData> merged;
  merged.reserve(result.hits.size() + katakana.hits.size());
  std::set_union(result.hits.begin(), result.hits.end(), katakana.hits.begin(), katakana.hits.end(),
                 std::back_inserter(merged), DicDataLess);
  if (info.maxHits >= 0 && merged.size() > static_cast<size_t>(info.maxHits)) {
    merged.resize(static_cast<size_t>(info.maxHits));
  }
  result.hits = std::move(merged);
  return static_cast<int>(result.hits.size());
}

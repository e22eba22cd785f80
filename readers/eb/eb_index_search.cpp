// The book's own search: a word search over its word indexes (0x90 kana,
// 0x91, 0x92), in both kana forms when asked, and the reading of its menu.
// Hits come in text order without two hits at one text position.
//
// The keys of a book's own search: the query turned into the code the
// book's indexes store (JIS X 0208 in double-byte books, upper-case
// single-byte text otherwise) and the normalised kana form that its kana
// index holds.
#include "readers/eb/eb_index_search.h"

#include <algorithm>
#include <iterator>

#include "common/japanese.h"
#include "common/latin.h"
#include "readers/eb/ebxa.h"

namespace {

ByteView View(const std::string& s) { return ByteView(std::string_view(s)); }

// Sorts the hits in text order, the first found of each position kept.
void SortAndThin(std::vector<CDicData>& hits) {
  std::stable_sort(hits.begin(), hits.end(), DicDataLess);
  hits.erase(std::unique(hits.begin(), hits.end(), DicDataSamePlace), hits.end());
}

}  // namespace

int EbIndexSearch::Search(CSearchInfo& info, CSearchResult& result) {
  if (!book_.SupportsSearchMode(info.mode)) return 0;
  if (info.mode == kSearchModeMenu) return book_.ReadMenuEntries(info, result);
  if (info.mode != kSearchModeWord) return 0;
  return book_.IsKanaKeySearch(info) ? MultiKeySearch(info, result) : WordSearch(info, result);
}

bool EbIndexSearch::StopRequested() const { return book_.StopPredicate && book_.StopPredicate(); }

int EbIndexSearch::WordSearch(CSearchInfo& info, CSearchResult& result) {
  const bool kana = PrepareSearchKeys(info, result);
  if (result.key.empty()) return 0;
  EbPageBuffer page{};
  currentIndex = nullptr;
  if (kana) {
    currentIndex = FindIndexEntry(book_.indexDirectory, 0x90);
    if (currentIndex && DescendIndexByKey(View(result.kanaKey), currentIndex->Start(), page)) {
      CollectKanaHits(page, info, result);
    }
  }
  for (int id : {0x91, 0x92}) {
    if (StopRequested()) break;
    currentIndex = FindIndexEntry(book_.indexDirectory, id);
    if (currentIndex && DescendIndexByKey(View(result.key), currentIndex->Start(), page)) {
      CollectHits(page, info, result);
    }
  }
  SortAndThin(result.hits);
  return static_cast<int>(result.hits.size());
}

void EbIndexSearch::AppendHit(const EBLeafEntry& entry, CSearchResult& result) {
  CDicData hit;
  hit.book = &book_;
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

int EbIndexSearch::CollectHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result) {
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

int EbIndexSearch::CollectKanaHits(EbPageBuffer& page, const CSearchInfo& info, CSearchResult& result) {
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

void EbIndexSearch::MakeHitHeading(std::string& out, ByteView word) {
  out.assign(word.AsString());
  if (book_.IsShiftJisText()) {
    JisToSjis(out);
    FullWidthLettersToUpperAscii(out);
  }
}

int EbIndexSearch::MultiKeySearch(CSearchInfo& info, CSearchResult& result) {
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

// ---- The keys ----

namespace {

constexpr int kLanguageJapanese = 'j';
constexpr int kLanguageEnglish = 'e';
constexpr uint16_t kLongVowelMark = 0x815B;

bool IsAsciiAlnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

unsigned char UpperAsciiByte(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; }

void AppendPair(std::string& out, uint16_t code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// The symbol rows of Shift-JIS that a key drops; the voiced sound mark,
// the iteration marks and the long-vowel mark stay.
bool IsIgnoredSymbol(uint16_t code) {
  if (code >= 0x824F) return false;
  return code != 0x814A && code != 0x8157 && code != 0x8158 && code != 0x8159 && code != kLongVowelMark;
}

}  // namespace

bool EbIndexSearch::PrepareSearchKeys(const CSearchInfo& info, CSearchResult& result) {
  result.key.clear();
  result.kanaKey.clear();
  if (!book_.IsShiftJisText()) {
    if (info.language == kLanguageJapanese) {
      ConvertKeyToAscii(info, result.key);
    } else if (info.language == kLanguageEnglish) {
      ConvertEnglishKey(info, result, false);
    }
    return false;
  }
  bool kana = false;
  if (info.language == kLanguageJapanese) {
    ConvertJapaneseKey(info, result);
    kana = IsAllKana(result.key);  // an empty key counts as all kana
    if (kana) {
      book_.NormalizeKanaKey(result);
      SjisToJis(result.kanaKey);
    }
  } else if (info.language == kLanguageEnglish) {
    ConvertEnglishKey(info, result, true);
  }
  SjisToJis(result.key);
  return kana;
}

void EbIndexSearch::ConvertEnglishKey(const CSearchInfo& info, CSearchResult& result, bool wide) {
  std::string& key = result.key;
  key.clear();
  for (const char ch : info.key) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned char kept = 0;
    if (b >= 0x80) {
      kept = IsAccentedLetter(ToUpperAccentedChar(b));  // an upper-case accented letter, else 0
    } else {
      kept = UpperAsciiByte(b);
      if (!IsAsciiAlnum(kept)) kept = 0;
    }
    if (kept) key += static_cast<char>(kept);
  }
  if (book_.FoldsAccents(info)) {
    std::string folded;
    for (const char ch : key) {
      unsigned char second = 0;
      folded += static_cast<char>(FoldLatin1Accent(static_cast<unsigned char>(ch), second));
      if (second) folded += static_cast<char>(second);
    }
    key = std::move(folded);
  }
  if (wide) {
    std::string full;
    for (const char ch : key) {
      // A letter without a full-width form could never match: left out.
      if (const uint16_t code = AsciiToFullWidthChar(static_cast<unsigned char>(ch), 0)) AppendPair(full, code);
    }
    key = std::move(full);
  }
}

void EbIndexSearch::ConvertKeyToAscii(const CSearchInfo& info, std::string& out) {
  out.clear();
  const std::string& key = info.key;
  for (size_t i = 0; i < key.size();) {
    const auto b = static_cast<unsigned char>(key[i]);
    char c = 0;
    if (IsSjisLeadByte(b) && i + 1 < key.size()) {
      uint16_t code = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(key[i + 1]));
      if (code >= 0x8281 && code <= 0x829A) code -= 0x21;  // small letters to capitals
      c = FullWidthAlnumToAsciiChar(code);
      i += 2;
    } else {
      const unsigned char u = UpperAsciiByte(b);
      if (IsAsciiAlnum(u)) c = static_cast<char>(u);
      i += 1;
    }
    if (c) out += c;
  }
}

void EbIndexSearch::ConvertJapaneseKey(const CSearchInfo& info, CSearchResult& result) {
  std::string& out = result.key;
  out.clear();
  const std::string& key = info.key;
  const bool ignoreSymbols = book_.IgnoresSymbols(info);
  for (size_t i = 0; i < key.size();) {
    const auto b = static_cast<unsigned char>(key[i]);
    uint16_t n = 0;
    if (IsSjisLeadByte(b) && i + 1 < key.size()) {
      n = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(key[i + 1]));
      if (n >= 0x8281 && n <= 0x829A) n -= 0x21;  // small letters to capitals
      i += 2;
    } else {
      const unsigned char next = i + 1 < key.size() ? static_cast<unsigned char>(key[i + 1]) : 0;
      n = AsciiToFullWidthChar(UpperAsciiByte(b), next);
      i += 1;
      // A half-width sound mark belongs to the character before it.
      if (next == 0xDE || next == 0xDF) i += 1;
    }
    if (n == 0 || (ignoreSymbols && IsIgnoredSymbol(n))) continue;
    AppendPair(out, n);
  }
  if (book_.GetSearchOptionB(info)) KatakanaToHiragana(out);
  if (book_.GetSearchOptionC(info)) HiraganaToKatakana(out);
}

void CEBXA::NormalizeKanaKey(CSearchResult& result) {
  std::string copy = result.key;
  KatakanaToHiragana(copy);
  for (size_t i = 0; i + 1 < copy.size(); i += 2) {
    const uint16_t c = static_cast<uint16_t>(static_cast<unsigned char>(copy[i]) << 8 |
                                             static_cast<unsigned char>(copy[i + 1]));
    uint16_t normal;
    if (c == kLongVowelMark) {
      if (i == 0) continue;  // a leading long-vowel mark has no vowel to spell
      const uint16_t before = static_cast<uint16_t>(static_cast<unsigned char>(copy[i - 2]) << 8 |
                                                    static_cast<unsigned char>(copy[i - 1]));
      normal = KanaVowel(before);
    } else {
      normal = SmallKanaToNormal(c);
    }
    AppendPair(result.kanaKey, normal);
  }
}

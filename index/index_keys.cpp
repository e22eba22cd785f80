#include "index/index_keys.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "common/latin.h"
#include "index/index_key_words.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "index/index_word_list.h"
#include "index/prefix_sort.h"

namespace {

// Half-width katakana and punctuation U+FF61 to U+FF9F as full-width: the
// marks 。「」、 and the middle dot (as U+00B7, the key form), the kana, the
// prolonged sound mark and the two sound marks as spacing marks.
constexpr char16_t kFullWidthOfHalf[0xFF9F - 0xFF61 + 1] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x00B7, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

// The full-width signs U+FFE0 to U+FFE6 as their narrow forms.
constexpr char16_t kNarrowOfWideSign[7] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};

// What NormalizeUnit gives for a unit that becomes two ("SS") or none.
constexpr uint32_t kSharpS = 0x10000;
constexpr uint32_t kUnseen = 0x10001;

// The one mapping of a single unit that NormalizeIndexText applies: the
// unit it becomes, kSharpS or kUnseen.
inline uint32_t NormalizeUnit(char16_t c) {
  switch (c) {
    case 0x3000: return 0x0020;
    case 0x00AD: case 0x2010: case 0x2011: return 0x002D;
    case 0x0092: case 0xFF07: return 0x0027;
    case 0xFE66: case 0xFF1D: return 0x003D;
    case 0x30FB: case 0xFF65: return 0x00B7;
    case 0x00DF: case 0x1E9E: return kSharpS;
    // One JIS X 0208 character that the JIS tables (EUC-JP, text copied from
    // most programs) and the code page 932 table (the books' own decoding)
    // give apart: both forms meet as one.
    case 0x2212: return 0x002D;  // minus sign, as the full-width hyphen-minus
    case 0x301C: return 0x007E;  // wave dash, as the full-width tilde
    case 0x2016: return 0x2225;  // double vertical line, as parallel to
    case 0x2015: return 0x2014;  // horizontal bar, as the em dash
    case 0x3094: return 0x30F4;  // hiragana vu, as the katakana vu
    default: break;
  }
  // Units that text carries unseen are dropped: the zero-width space,
  // non-joiner and joiner, the word joiner and the byte-order mark. (The
  // kana and the Han characters pass these tests with two comparisons.)
  if (c >= 0xFEFF) {
    if (c == 0xFEFF) return kUnseen;
    if (c >= 0xFF61 && c <= 0xFF9F) return kFullWidthOfHalf[c - 0xFF61];
    if (c >= 0xFFE0 && c <= 0xFFE6) return kNarrowOfWideSign[c - 0xFFE0];
    // Full-width ASCII becomes ASCII, which the capital rule then applies to.
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
  } else if (c >= 0x200B && c <= 0x2060 && (c <= 0x200D || c == 0x2060)) {
    return kUnseen;
  }
  if ((c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7)) {
    return static_cast<char16_t>(c - 0x20);
  }
  return c;
}

// The kana that a half-width voiced (U+FF9E) or semi-voiced (U+FF9F) sound
// mark makes of the full-width katakana before it; 0 when it makes none.
inline char16_t WithSoundMark(char16_t kana, char16_t mark) {
  if (mark == 0xFF9F) return kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0 ? kana + 2 : 0;
  if ((kana >= 0x30AB && kana <= 0x30C2 && kana % 2 == 1) || (kana >= 0x30C4 && kana <= 0x30C8 && kana % 2 == 0)) {
    return kana + 1;
  }
  if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) return kana + 1;
  switch (kana) {
    case 0x30A6: return 0x30F4;  // ヴ
    case 0x30EF: return 0x30F7;
    case 0x30F2: return 0x30FA;
    default: return 0;
  }
}

inline bool IsFoldable(char16_t c) {
  return (c >= 0x00C0 && c <= 0x00DD) || (c >= 0x0100 && c <= 0x017E);
}

inline bool IsConvertibleKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30F6; }

inline void AppendWithoutSeparators(std::u16string_view in, std::u16string& out) {
  // Written through a pointer and cut after: a key is made of every word.
  out.resize(in.size());
  char16_t* p = out.data();
  for (char16_t c : in) {
    *p = c;
    p += !IsIndexKeySeparator(c);
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

// Makes the keys of one word into reusable scratch strings, so that the key
// map of a whole dictionary allocates only while the scratch grows.
class KeyMaker {
 public:
  // The keys of word, sorted and without repeats, as views into scratch
  // (valid until the next call). Not trimmed.
  const std::vector<std::u16string_view>& Make(std::u16string_view word) {
    views_.clear();
    NormalizeIndexText(word, n_);
    if (n_.empty()) return views_;
    bool foldable = false, separated = false, katakana = false;
    for (char16_t c : n_) {
      foldable |= IsFoldable(c);
      separated |= IsIndexKeySeparator(c);
      katakana |= IsConvertibleKatakana(c);
    }
    views_.push_back(n_);
    // Folding changes nothing unless a foldable letter is present.
    bool folded = false;
    if (foldable) {
      FoldLatinAccents(n_, a_);
      if (!SameUnits(a_, n_)) {
        folded = true;
        views_.push_back(a_);
      }
    }
    if (separated) {
      AppendWithoutSeparators(n_, s_);
      if (!s_.empty()) {  // s_ differs from n_: a separator was removed
        views_.push_back(s_);
        if (folded) {
          FoldLatinAccents(s_, as_);
          views_.push_back(as_);
        }
      }
    }
    if (katakana) {
      // At most a unit of each form a unit of n_.
      h_.resize(n_.size());
      j_.resize(n_.size());
      char16_t* h = h_.data();
      char16_t* j = j_.data();
      ForEachHiraganaUnit(n_, [&](char16_t k, size_t, size_t) {
        *h++ = k;
        *j = k;
        j += !IsIndexKeySeparator(k);
      });
      h_.resize(static_cast<size_t>(h - h_.data()));
      j_.resize(static_cast<size_t>(j - j_.data()));
      if (!SameUnits(h_, n_)) {
        views_.push_back(h_);
        if (!SameUnits(j_, h_)) views_.push_back(j_);
      }
    }
    // Code-unit order, as the views' own; mostly the one form there is.
    if (views_.size() > 1) {
      std::sort(views_.begin(), views_.end(),
                [](std::u16string_view a, std::u16string_view b) { return CompareUnits(a, b) < 0; });
      views_.erase(std::unique(views_.begin(), views_.end(), SameUnits), views_.end());
    }
    return views_;
  }

 private:
  std::u16string n_, a_, s_, as_, h_, j_;
  std::vector<std::u16string_view> views_;
};

std::u16string_view TrimSpaces(std::u16string_view key) {
  while (!key.empty() && key.front() == u' ') key.remove_prefix(1);
  while (!key.empty() && key.back() == u' ') key.remove_suffix(1);
  return key;
}

// Positions in the key list's arrays are 32-bit, which keeps its records
// small; a dictionary that needs more is refused (the merge fails cleanly).
uint32_t Pos32(size_t end) {
  if (end > UINT32_MAX) throw std::length_error("index key list too large");
  return static_cast<uint32_t>(end);
}

void SortUnique(uint32_t* begin, uint32_t* end, uint32_t& count) {
  if (!std::is_sorted(begin, end)) std::sort(begin, end);
  count = static_cast<uint32_t>(std::unique(begin, end) - begin);
}

}  // namespace

namespace {

// Folds one unit of a text onto the folded units before it, [begin, p);
// returns the new end.
inline char16_t* FoldUnit(char16_t c, char16_t* begin, char16_t* p) {
  // A half-width sound mark joins the katakana before it (ｶﾞ is ガ).
  if ((c == 0xFF9E || c == 0xFF9F) && p != begin) {
    if (const char16_t joined = WithSoundMark(p[-1], c)) {
      p[-1] = joined;
      return p;
    }
  }
  const uint32_t m = NormalizeUnit(c);
  if (m <= 0xFFFF) {
    *p++ = static_cast<char16_t>(m);
  } else if (m == kSharpS) {
    *p++ = u'S';
    *p++ = u'S';
  }  // an unseen unit gives nothing
  return p;
}

// Folds `in` unit by unit into out, calling afterUnit(begin, end) with the
// folded text after each unit; stops after a unit for which it returns
// false. The number of units of `in` folded.
template <typename AfterUnit>
size_t FoldIndexText(std::u16string_view in, std::u16string& out, AfterUnit&& afterUnit) {
  // Sharp s is the only unit that grows (to two); room for the worst case,
  // then cut to what was written.
  out.resize(2 * in.size());
  char16_t* const begin = out.data();
  char16_t* p = begin;
  size_t folded = 0;
  while (folded < in.size()) {
    p = FoldUnit(in[folded++], begin, p);
    if (!afterUnit(static_cast<const char16_t*>(begin), static_cast<const char16_t*>(p))) break;
  }
  out.resize(static_cast<size_t>(p - begin));
  return folded;
}

// Counts the units other than key separators that folding appends, and
// tells when there are more than `most`. A sound mark only ever changes a
// kana into another, which leaves the count as it was.
class KeptUnitCount {
 public:
  explicit KeptUnitCount(size_t most) : most_(most) {}
  // False once the folded text [begin, end) holds more than `most`.
  bool Within(const char16_t* begin, const char16_t* end) {
    for (const char16_t* q = begin + counted_; q < end; ++q) kept_ += !IsIndexKeySeparator(*q);
    counted_ = static_cast<size_t>(end - begin);
    return kept_ <= most_;
  }

 private:
  size_t most_, kept_ = 0, counted_ = 0;
};

}  // namespace

void NormalizeIndexText(std::u16string_view in, std::u16string& out) {
  FoldIndexText(in, out, [](const char16_t*, const char16_t*) { return true; });
}

void NormalizeQuery(std::u16string_view query, std::u16string& out) { NormalizeIndexText(query, out); }

bool NormalizeQueryWithin(std::u16string_view query, size_t maxKept, std::u16string& out, size_t* unitsFolded) {
  KeptUnitCount kept(maxKept);
  bool within = true;
  const size_t folded =
      FoldIndexText(query, out, [&](const char16_t* begin, const char16_t* end) { return within = kept.Within(begin, end); });
  if (unitsFolded) *unitsFolded = folded;
  return within;
}

void FoldQueryBeginnings(std::u16string_view query, size_t maxKept, QueryBeginnings& out) {
  out.ends.clear();
  out.lasts.clear();
  KeptUnitCount kept(maxKept);
  out.whole = true;
  FoldIndexText(query, out.folded, [&](const char16_t* begin, const char16_t* end) {
    out.ends.push_back(static_cast<uint32_t>(end - begin));
    out.lasts.push_back(end == begin ? char16_t{0} : end[-1]);
    if (kept.Within(begin, end)) return true;
    out.whole = false;
    return false;
  });
}

std::u16string_view QueryBeginnings::Key(size_t units, std::u16string& scratch) const {
  if (units == 0) return {};
  const size_t end = ends[units - 1];
  if (end == 0) return {};
  const std::u16string_view onward(folded);
  if (onward[end - 1] == lasts[units - 1]) return onward.substr(0, end);
  scratch.assign(onward.substr(0, end - 1));
  scratch.push_back(lasts[units - 1]);
  return scratch;
}

void ReverseIndexWord(std::u16string_view word, char16_t* out) {
  char16_t* p = out + word.size();
  for (size_t i = 0; i < word.size();) {
    size_t n = 1;
    while (i + n < word.size() && (word[i + n] == 0xFF9E || word[i + n] == 0xFF9F)) ++n;
    p -= n;
    // Most units go alone: a copy call for each costs more than the move.
    if (n == 1) {
      *p = word[i];
    } else {
      std::copy(word.begin() + i, word.begin() + i + n, p);
    }
    i += n;
  }
}

bool IsIndexKeySeparator(char16_t c) {
  return c == 0x0020 || c == 0x0027 || c == 0x002D || c == 0x003D || c == 0x00B7;
}

uint16_t HiraganaForVu(uint16_t& next) {
  uint16_t out;
  switch (next) {
    // An input method writes ゔぁ where a book writes ヴァ: the hiragana small
    // vowels join the syllable as the katakana ones do.
    case 0x30A1: case 0x3041: out = 0x3070; break;
    case 0x30A3: case 0x3043: out = 0x3073; break;
    case 0x30A7: case 0x3047: out = 0x3079; break;
    case 0x30A9: case 0x3049: out = 0x307C; break;
    default: return 0x3076;
  }
  next = 0;
  return out;
}

void AppendHiraganaVuKeys(std::u16string_view query, std::u16string_view key, bool reversed, bool prefix,
                          std::vector<std::u16string>& out) {
  if (query.find(u'\u3094') == std::u16string_view::npos || key.empty()) return;
  std::u16string read(key);
  if (reversed) std::reverse(read.begin(), read.end());
  std::u16string hiragana;
  ForEachHiraganaUnit(read, [&](char16_t c, size_t, size_t) { hiragana.push_back(c); });
  auto add = [&](std::u16string form) {
    if (reversed) std::reverse(form.begin(), form.end());
    if (form != key && std::find(out.begin(), out.end(), form) == out.end()) out.push_back(std::move(form));
  };
  add(hiragana);
  // A last ヴ (but for separators, which the lookup also leaves out) has no
  // small vowel after it to join: its syllable is ぶ, which the words going
  // on with a small vowel do not begin with.
  size_t last = read.size();
  while (last > 0 && IsIndexKeySeparator(read[last - 1])) --last;
  if (prefix && last > 0 && read[last - 1] == 0x30F4) {
    const size_t at = hiragana.size() - (read.size() - last) - 1;
    for (char16_t syllable : {u'ば', u'び', u'べ', u'ぼ'}) {
      hiragana[at] = syllable;
      add(hiragana);
    }
  }
}

void FoldKeyForComparison(std::u16string_view text, std::u16string& out, std::vector<FoldedSpan>* spans) {
  out.clear();
  if (spans) spans->clear();
  // The normalised text, each of its units with the units of `text` it
  // came from: what a unit appends is its own; a sound mark that joins the
  // kana before it (that kana changes, nothing is appended) widens its span.
  std::u16string normal;
  std::vector<FoldedSpan> normalSpans;
  uint32_t i = 0;
  size_t before = 0;
  char16_t lastUnit = 0;
  FoldIndexText(text, normal, [&](const char16_t* begin, const char16_t* end) {
    const auto now = static_cast<size_t>(end - begin);
    if (now > before) {
      normalSpans.resize(now, FoldedSpan{i, i + 1});
    } else if (now > 0 && end[-1] != lastUnit) {
      normalSpans.back().last = i + 1;
    }
    before = now;
    lastUnit = now > 0 ? end[-1] : char16_t{0};
    ++i;
    return true;
  });
  std::u16string one, folded;
  ForEachHiraganaUnit(normal, [&](char16_t k, size_t first, size_t last) {
    if (IsIndexKeySeparator(k)) return;
    one.assign(1, k);
    FoldLatinAccents(one, folded);
    out += folded;
    if (spans) spans->resize(out.size(), FoldedSpan{normalSpans[first].first, normalSpans[last - 1].last});
  });
}

void MakeIndexKeys(std::u16string_view word, std::vector<std::u16string>& keys) {
  // The text user dictionary calls this for every key of every item while
  // it searches; one maker per thread keeps its scratch strings.
  thread_local KeyMaker maker;
  const bool wasEmpty = keys.empty();
  for (std::u16string_view k : maker.Make(word)) keys.emplace_back(k);
  if (wasEmpty) return;  // the maker's keys are sorted and distinct already
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

namespace {

// The key list of a dictionary's words, whatever holds them: forEachWord(f)
// calls f(word, ids, idCount) once per word in word order. `wordCount`,
// `idTotal` and `textUnits` size the buffers. With `tick` the progress hook
// ticks once per word.
template <typename ForEachWord>
void MakeKeyListOf(size_t wordCount, size_t idTotal, size_t textUnits, ForEachWord&& forEachWord, bool tick,
                   IndexKeyList& out) {
  out.text.clear();
  out.ids.clear();
  out.keys.clear();

  // One record per (key, source word), sorted once and then grouped. The
  // first eight units of the key, packed into two integers in order, decide
  // most comparisons without touching the text.
  struct Occurrence {
    uint64_t prefix;
    uint64_t prefix2;
    uint32_t textPos;
    uint32_t length;
    uint32_t idCount;
    uint32_t idPos;  // the word's ids, copied into `wordIds`
  };
  std::vector<Occurrence> occ;
  std::vector<uint32_t> wordIds;
  // The thread's scratch strings kept from list to list: a small list's
  // keys otherwise cost as many allocations as its words.
  thread_local KeyMaker maker;
  // Most words give one key, names with accents or katakana two to four.
  occ.reserve(2 * wordCount);
  wordIds.reserve(idTotal);
  out.text.reserve(textUnits);

  forEachWord([&](std::u16string_view word, const uint32_t* ids, size_t idCount) {
    const uint32_t idPos = Pos32(wordIds.size() + idCount) - static_cast<uint32_t>(idCount);
    wordIds.insert(wordIds.end(), ids, ids + idCount);
    for (std::u16string_view k : maker.Make(word)) {
      k = TrimSpaces(k);
      if (k.empty()) continue;
      uint64_t prefix = 0, prefix2 = 0;
      for (size_t i = 0; i < 4; ++i) prefix = (prefix << 16) | (i < k.size() ? k[i] : 0);
      for (size_t i = 4; i < 8; ++i) prefix2 = (prefix2 << 16) | (i < k.size() ? k[i] : 0);
      occ.push_back({prefix, prefix2, Pos32(out.text.size() + k.size()) - static_cast<uint32_t>(k.size()),
                     static_cast<uint32_t>(k.size()), static_cast<uint32_t>(idCount), idPos});
      out.text.insert(out.text.end(), k.begin(), k.end());
    }
    if (tick) StepMainProgress(1000);
  });

  const char16_t* base = out.text.data();
  auto view = [base](const Occurrence& o) { return std::u16string_view(base + o.textPos, o.length); };
  auto less = [&](const Occurrence& a, const Occurrence& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2;
    if (a.length > 8 && b.length > 8) {
      int c = CompareUnits(view(a).substr(8), view(b).substr(8));
      if (c != 0) return c < 0;
    } else if (a.length != b.length) {
      // Equal over the shorter one's units (zero units pad the prefix, so
      // equal prefixes can still differ in length): the shorter comes first.
      int c = CompareUnits(view(a), view(b));
      if (c != 0) return c < 0;
    }
    return a.idPos < b.idPos;
  };
  // Keys made in word order are often in order already. Otherwise a radix
  // sort by the first four units, then each run of equal ones by the rest.
  // `less` orders every two records that differ, so the order is the same
  // whatever sort makes it.
  if (!std::is_sorted(occ.begin(), occ.end(), less)) {
    std::vector<Occurrence> scratch;
    StableSortByPrefix(occ, scratch);
    scratch = std::vector<Occurrence>();
    SortPrefixRuns(occ, less, [&](Occurrence* first, Occurrence* last) { std::sort(first, last, less); });
  }

  out.ids.reserve(wordIds.size() + wordIds.size() / 4);
  out.keys.reserve(occ.size());
  for (size_t i = 0; i < occ.size();) {
    size_t j = i + 1;
    while (j < occ.size() && occ[j].prefix == occ[i].prefix && occ[j].prefix2 == occ[i].prefix2 &&
           occ[j].length == occ[i].length && SameUnits(view(occ[j]), view(occ[i]))) {
      ++j;
    }
    IndexKeyList::Key key;
    key.textPos = occ[i].textPos;
    key.length = occ[i].length;
    key.idPos = Pos32(out.ids.size());
    for (size_t t = i; t < j; ++t) {
      const uint32_t* ids = wordIds.data() + occ[t].idPos;
      out.ids.insert(out.ids.end(), ids, ids + occ[t].idCount);
    }
    SortUnique(out.ids.data() + key.idPos, out.ids.data() + out.ids.size(), key.idCount);
    out.ids.resize(key.idPos + key.idCount);
    out.keys.push_back(key);
    i = j;
  }
}

// Calls f(word, ids, idCount) for every word of the map in order. Its nodes
// lie scattered in memory, so each visit waits for memory; a second
// iterator runs a few nodes ahead and fetches their words and ids, so that
// those waits overlap the work on this one.
template <typename F>
IndexWordMap::const_iterator ForEachMapWord(IndexWordMap::const_iterator first, IndexWordMap::const_iterator last,
                                            F&& f, size_t limit = SIZE_MAX) {
  auto ahead = first;
  for (int i = 0; i < 4 && ahead != last; ++i) ++ahead;
  auto it = first;
  for (size_t n = 0; it != last && n < limit; ++it, ++n) {
    if (ahead != last) {
      __builtin_prefetch(ahead->first.data());
      __builtin_prefetch(ahead->second.data());
      ++ahead;
    }
    f(std::u16string_view(it->first), it->second.data(), it->second.size());
  }
  return it;
}

template <typename F>
void ForEachMapWord(const IndexWordMap& words, F&& f) {
  ForEachMapWord(words.begin(), words.end(), f);
}

}  // namespace

void MakeIndexKeyList(const IndexWordMap& words, IndexKeyList& out) {
  // Every id of every word is copied once: their total sizes the copy.
  MakeKeyListOf(words.size(), words.size() * 2, words.size() * 12, [&](auto&& f) { ForEachMapWord(words, f); },
                true, out);
}

namespace {

// The keys of the words [from, to) of a word list.
void MakeKeyListOfWordRange(const IndexKeyList& words, size_t from, size_t to, bool tick, IndexKeyList& out) {
  const size_t n = to - from;
  // The range's share of the ids and text size its buffers; most words give
  // one key, some two to four: half as much text again.
  const size_t share = words.size() ? n * 1024 / words.size() : 0;
  const size_t text = words.text.size() * share / 1024;
  MakeKeyListOf(
      n, words.ids.size() * share / 1024 + n, text + text / 2 + 64,
      [&](auto&& f) {
        for (size_t i = from; i < to; ++i) f(words.key(i), words.idsOf(i), words.idCount(i));
      },
      tick, out);
}

}  // namespace

void MakeIndexKeyListOfWords(const IndexKeyList& words, IndexKeyList& out, bool tick) {
  MakeKeyListOfWordRange(words, 0, words.size(), tick, out);
}

void MakeIndexKeyListOfCalls(const IndexWordListBuilder& calls, IndexKeyList& out) {
  // The calls' text sizes the keys' text: most words give one key, some
  // two to four (half as much again); their ids are copied once.
  const size_t units = calls.units();
  MakeKeyListOf(calls.calls(), calls.items(), units + units / 2 + 64, [&](auto&& f) { calls.ForEachCall(f); },
                false, out);
}

namespace {

// Copies at most `count` words from first on; the end of the copied words.
IndexWordMap::const_iterator CopyWords(IndexWordMap::const_iterator first, IndexWordMap::const_iterator last,
                                       size_t count, IndexKeyList& out, bool tick) {
  out.text.clear();
  out.ids.clear();
  out.keys.clear();
  out.keys.reserve(count);
  out.text.reserve(count * 12);
  out.ids.reserve(count * 2);
  return ForEachMapWord(first, last, [&](std::u16string_view word, const uint32_t* ids, size_t idCount) {
    IndexKeyList::Key key;
    key.textPos = Pos32(out.text.size() + word.size()) - static_cast<uint32_t>(word.size());
    key.length = static_cast<uint32_t>(word.size());
    key.idPos = Pos32(out.ids.size() + idCount) - static_cast<uint32_t>(idCount);
    out.text.insert(out.text.end(), word.begin(), word.end());
    out.ids.insert(out.ids.end(), ids, ids + idCount);
    SortUnique(out.ids.data() + key.idPos, out.ids.data() + out.ids.size(), key.idCount);
    out.ids.resize(key.idPos + key.idCount);
    out.keys.push_back(key);
    if (tick) StepMainProgress(1000);
  }, count);
}

}  // namespace

void CopyWordsAsKeyList(const IndexWordMap& words, IndexKeyList& out) {
  CopyWords(words.begin(), words.end(), words.size(), out, false);
}

void CopyWordsAsKeyListTicking(const IndexWordMap& words, IndexKeyList& out) {
  CopyWords(words.begin(), words.end(), words.size(), out, true);
}

void MakeIndexKeyMap(const IndexWordMap& words, IndexWordMap& keyMap) {
  keyMap.clear();
  IndexKeyList list;
  MakeIndexKeyList(words, list);
  for (size_t i = 0; i < list.size(); ++i) {
    keyMap.emplace_hint(keyMap.end(), std::u16string(list.key(i)),
                        std::vector<uint32_t>(list.idsOf(i), list.idsOf(i) + list.idCount(i)));
  }
}

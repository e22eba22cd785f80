// Index keys: how the words of a dictionary become the keys stored in the
// shared index files, and how a query is brought into the same shape, so
// that the merge, the index search, the full-text search and the text user
// dictionary agree on the forms under which a word is found.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A word (UTF-16) mapped to the item ids in which it occurs. std::less on
// std::u16string compares unsigned code units with a proper prefix first,
// which is exactly WStringLess, so the default comparator gives the order of
// the index files. Used for word maps (words as the dictionary gives them)
// and key maps (index keys with sorted, duplicate-free ids) alike.
using IndexWordMap = std::map<std::u16string, std::vector<uint32_t>>;

// The form of the keys the f, b, k and z files hold: the folding of this
// header. Files written under another form (or before the form was written
// down: no "key_form" file in the index folder, index_files.h) miss words a
// query now reaches, so the index run builds every built dictionary again
// first. Raise it with every change of the folding that changes a key: the
// golden table of index_keys_test.cpp fails until it is raised.
inline constexpr int kIndexKeyForm = 3;

// out = the normalised text of in (capitals, ASCII for full-width forms,
// one form each for space, apostrophe, hyphen, equals sign and middle dot,
// "SS" for sharp s), with the forms a user types and the books spell apart
// brought together: the JIS and code page 932 readings of one character
// (minus sign and hyphen-minus, wave dash and tilde, double vertical line
// and parallel, em dash and horizontal bar, the full-width cent, pound, not
// and other signs as their narrow forms), half-width katakana and Japanese
// punctuation as full-width, a half-width sound mark joined to the kana
// before it, the hiragana vu (U+3094, which input methods give) as the
// katakana one; the zero-width characters (U+200B, U+200C, U+200D, U+2060)
// and the byte-order mark U+FEFF, which pasted text carries unseen, are
// dropped. in and out must be different strings.
void NormalizeIndexText(std::u16string_view in, std::u16string& out);

// out = NormalizeIndexText(query): the shape in which a query meets the keys.
void NormalizeQuery(std::u16string_view query, std::u16string& out);

// NormalizeQuery, given up after the unit at which the folded text comes to
// hold more than maxKept units other than key separators (a key that long
// cannot be found with or without its separators): false then, out holding
// what was folded so far. unitsFolded (when given): the query's units read.
bool NormalizeQueryWithin(std::u16string_view query, size_t maxKept, std::u16string& out,
                          size_t* unitsFolded = nullptr);

// What NormalizeQuery makes of each beginning of a query, from one pass:
// the folded text and, for each unit folded, how long the folded form of
// the query up to that unit is and its last unit then (a half-width sound
// mark further on may join that kana, changing it in `folded`).
struct QueryBeginnings {
  std::u16string folded;
  std::vector<uint32_t> ends;  // per unit folded
  std::u16string lasts;        // per unit folded (0 for an empty form)
  bool whole = true;           // every unit of the query was folded
  // The units of the query folded.
  size_t units() const { return ends.size(); }
  // NormalizeQuery of the query's first `units` units (at most units()),
  // a view into `folded` or, when its last unit differs, into scratch.
  std::u16string_view Key(size_t units, std::u16string& scratch) const;
};
// Fills `out` for the query, given up as NormalizeQueryWithin gives up
// (whole false then): no longer beginning can be found.
void FoldQueryBeginnings(std::u16string_view query, size_t maxKept, QueryBeginnings& out);

// Writes word reversed unit by unit into out (word.size() units), except
// that a half-width sound mark stays after the unit it follows: the
// reversed ｶﾞｷ is ｷｶﾞ, which normalises as the reversed ガキ does.
void ReverseIndexWord(std::u16string_view word, char16_t* out);

// True for the five key separators after normalisation: space, apostrophe,
// hyphen-minus, equals sign and middle dot.
bool IsIndexKeySeparator(char16_t c);

// The hiragana that stands for U+30F4 (vu) when `next` follows it. When the
// small vowel `next` (a, i, e or o, in katakana or in hiragana) is taken into
// the syllable, `next` is set to 0.
uint16_t HiraganaForVu(uint16_t& next);

// A query typed with the hiragana vu (U+3094, which input methods give for
// ヴ) normalises to the katakana vu among hiragana: a mixed word that meets
// neither the katakana key of a word nor its hiragana key, in which ヴ is
// the syllable of HiraganaForVu. For such a query, appends to `out` the
// keys it meets those hiragana keys under: `key` (its NormalizeQuery form)
// with its katakana as hiragana, read as the keys of the index are made
// (`reversed`: the backward kind, whose keys are made of reversed words, so
// that ヴ takes the unit before it into the syllable), given back in the
// key's own order; and, for a prefix lookup (`prefix`) whose key, so read,
// ends in ヴ (but for key separators), the same key with each other
// syllable ヴ begins in its place (ば, び, べ, ぼ beside ぶ), since the small
// vowel the word goes on with is not typed yet. Nothing for a query
// without U+3094, and no key twice.
void AppendHiraganaVuKeys(std::u16string_view query, std::u16string_view key, bool reversed, bool prefix,
                          std::vector<std::u16string>& out);

// Walks the hiragana form of the normalised text n: take(unit, first, last)
// for each of its units, [first, last) being the units of n it stands for.
// Katakana U+30A1-U+30F6 become hiragana, U+30F4 with a small vowel after
// it one syllable (HiraganaForVu); every other unit stays as it is.
// (Not "emit": the files of the windows, which include this, have Qt's
// macro of that name.)
template <typename Take>
void ForEachHiraganaUnit(std::u16string_view n, Take&& take) {
  for (size_t i = 0; i < n.size(); ++i) {
    const char16_t c = n[i];
    if (c < 0x30A1 || c > 0x30F6) {
      take(c, i, i + 1);
    } else if (c != 0x30F4) {
      take(static_cast<char16_t>(c - 0x60), i, i + 1);
    } else {
      const uint16_t following = i + 1 < n.size() ? n[i + 1] : 0;
      uint16_t next = following;
      const auto syllable = static_cast<char16_t>(HiraganaForVu(next));
      if (following != 0 && next == 0) {  // the small vowel joined the syllable
        take(syllable, i, i + 2);
        ++i;
      } else {
        take(syllable, i, i + 1);
      }
    }
  }
}

// The units of a text that one unit of a folded form stands for.
struct FoldedSpan {
  uint32_t first = 0;
  uint32_t last = 0;  // one past the end
};

// out = the one form in which a word and every key MakeIndexKeys makes of it
// are alike: normalised, in hiragana, without the key separators, accents
// folded. With `spans`, spans[i] = the units of `text` that out[i] stands
// for, so that a part of the form can be found in the text it came from.
void FoldKeyForComparison(std::u16string_view text, std::u16string& out, std::vector<FoldedSpan>* spans);

// Appends the keys of `word` (normalised, folded, joined, folded joined,
// hiragana and joined hiragana forms), then sorts the whole list by code
// units and removes equal neighbours. An empty word adds nothing.
void MakeIndexKeys(std::u16string_view word, std::vector<std::u16string>& keys);

// keyMap = the keys of every word of `words`, spaces trimmed from both ends
// of each key (a key that trims to nothing is skipped), each key with the
// sorted, duplicate-free item ids of all words that yield it. Ticks the
// progress hook once per word (interval 1000).
void MakeIndexKeyMap(const IndexWordMap& words, IndexWordMap& keyMap);

// The key map in flat form, which the merge streams from: all keys back to
// back in one text, all ids in one vector, one small record per key, in key
// order. Building it allocates per batch, not per key.
struct IndexKeyList {
  struct Key {
    uint32_t textPos = 0;
    uint32_t length = 0;
    uint32_t idCount = 0;
    uint32_t idPos = 0;
  };
  std::vector<char16_t> text;
  std::vector<uint32_t> ids;
  std::vector<Key> keys;

  size_t size() const { return keys.size(); }
  std::u16string_view key(size_t i) const {
    return std::u16string_view(text.data() + keys[i].textPos, keys[i].length);
  }
  const uint32_t* idsOf(size_t i) const { return ids.data() + keys[i].idPos; }
  uint32_t idCount(size_t i) const { return keys[i].idCount; }
};

// The key map of `words` (as MakeIndexKeyMap) in flat form.
void MakeIndexKeyList(const IndexWordMap& words, IndexKeyList& out);

// The words of `words` taken as keys unchanged (the full-text kind), each
// with its ids sorted and without repeats.
void CopyWordsAsKeyList(const IndexWordMap& words, IndexKeyList& out);

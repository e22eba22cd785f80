#include <array>

#include "common/encoding.h"
#include "common/latin.h"
#include "readers/formats/edic2/edic2_reader.h"

namespace {

// Where a keyword text is cut, tried in this order at each position.
constexpr std::array<std::u16string_view, 10> kSeparators = {
    u" | ", u" / ", u"//", u"/", u"<CR>", u", ", u"; ", u"! ", u"? ", u" ",
};
// Taken off a keyword's front, then its end, each table twice.
constexpr std::array<std::u16string_view, 18> kPrefixes = {
    u"(1)", u"(2)", u"(3)", u"(4)", u"(5)", u"(6)", u"(7)", u"(8)", u"(9)",
    u"(10)", u"\u00B6", u"\u203B", u"/", u"\"", u"'", u"[", u"|", u" ",
};
constexpr std::array<std::u16string_view, 8> kSuffixes = {u";", u",", u"?", u"!", u"\"", u"'", u"]", u" "};
// Characters above this (kana, kanji, full-width forms) drop the word
// gathered so far.
constexpr char16_t kLastKeywordChar = u'\u20D0';

void Flush(std::u16string& word, std::vector<std::u16string>& words) {
  if (word.empty()) return;
  ToUpperLatin1Wide(word);
  if (CVREDIC2::NormalizeKey(word) != 0) {
    std::u16string folded;
    FoldLatinAccents(word, folded);
    words.push_back(word);
    if (folded != word) words.push_back(std::move(folded));
  }
  word.clear();
}

void TakeWordChar(char16_t c, std::u16string& word) {
  if (c <= kLastKeywordChar) {
    word.push_back(c);
  } else {
    word.clear();
  }
}

}  // namespace

void CVREDIC2::CollectKeywords(std::string_view text, std::vector<std::u16string>& words) {
  const std::u16string wide = Utf8ToWide(text);
  const std::u16string_view w(wide);
  std::u16string word;
  size_t i = 0;
  while (i < w.size()) {
    size_t matched = 0;
    for (std::u16string_view separator : kSeparators) {
      // The first character first: most positions begin no separator.
      if (w[i] == separator[0] && w.substr(i).starts_with(separator)) {
        matched = separator.size();
        break;
      }
    }
    if (matched == 0) {
      TakeWordChar(w[i++], word);
      continue;
    }
    i += matched;
    Flush(word, words);
    if (i >= w.size()) break;
    // The character behind a separator begins the next word, whatever it is.
    TakeWordChar(w[i++], word);
  }
  Flush(word, words);
}

size_t CVREDIC2::NormalizeKey(std::u16string& key) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::u16string_view prefix : kPrefixes) {
      if (key.empty()) break;
      if (std::u16string_view(key).starts_with(prefix)) key.erase(0, prefix.size());
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (std::u16string_view suffix : kSuffixes) {
      if (key.empty()) break;
      if (std::u16string_view(key).ends_with(suffix)) key.erase(key.size() - suffix.size());
    }
  }
  if (key.empty()) return 0;
  std::erase(key, u'(');
  std::erase(key, u')');
  if (key.size() >= 2 && key.front() == u'\'' && key.back() == u'\'') key = key.substr(1, key.size() - 2);
  return key.size();
}

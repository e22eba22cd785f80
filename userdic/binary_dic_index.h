// The index words of a binary user dictionary (CVRBinaryDic::MakeIndex):
// its forward keys as forward words (reversed, those shorter than the word
// limit, as backward words), its keyword keys and the words of its
// headwords as keyword words, read from entry.dat and data.vrb. Item
// numbers are the positions of the records in entry.dat, the numbers the
// reader gives its items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/base/index_words.h"
#include "userdic/binary_dic.h"

// Keys and headwords longer than this many UTF-16 units are cut to it
// before anything else is done with them; a backward word must be shorter.
inline constexpr size_t kBinaryDicWordLimit = 256;

// The index words of a headword (UTF-8): the headword cut to 256 units,
// then that trimmed of the leading ("'(-. and trailing !"'),-.? marks when
// anything is left. A headword of several words (split at spaces and
// ideographic spaces) adds each word and its trimmed form, and the list
// is then sorted without repeats; otherwise it stays in that order (the
// headword can then stand twice).
void SplitHeadwordWords(const std::string& headword, std::vector<std::u16string>& out);

// Adds every item's forward keys to the forward words and its keyword keys
// to the keywords, and, when headToKeyword is set, the words of its headword
// (SplitHeadwordWords) to the keywords. An item whose record does not
// inflate, or whose counts and lengths do not fit its inflated bytes, adds
// nothing; the items after it still count and are read. Missing files add
// nothing. Ticks the progress hook once per item (interval 1000).
void CollectBinaryDicIndexWords(const CVRBinaryDic& dictionary, IndexWordCollector& words, bool headToKeyword);

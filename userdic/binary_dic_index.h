// The index words of a binary user dictionary, which has no index routine
// of its own: its forward keys as forward words, its keyword keys and the
// words of its headwords as keyword words, read from entry.dat and
// data.vrb. Item numbers are the positions of the records in entry.dat,
// the numbers the reader gives its items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/index_keys.h"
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

// Adds every item's forward keys to forwardWords and its keyword keys to
// keywordWords, and, when headToKeyword is set, the words of its headword
// (SplitHeadwordWords) to keywordWords. An item whose record does not
// inflate, or whose counts and lengths do not fit its inflated bytes, adds
// nothing; the items after it still count and are read. Missing files add
// nothing. Ticks the progress hook once per item (interval 1000).
void CollectBinaryDicIndexWords(const CVRBinaryDic& dictionary, IndexWordMap& forwardWords,
                                IndexWordMap& keywordWords, bool headToKeyword);

// The backward words of forward words: each one shorter than 256 units,
// reversed unit by unit, with the same items.
void MakeBackwardWords(const IndexWordMap& forwardWords, IndexWordMap& backwardWords);

// Collects the words and merges them into the index files as kinds f, b
// and k, in that order, each list let go after its merge. True when every
// merge succeeded.
bool MakeBinaryDicIndex(const CVRBinaryDic& dictionary, const std::string& indexFolder, bool headToKeyword);

// Key making from a flat copy of a dictionary's words, for the index run's
// batch: the words are copied out of their map on the calling thread (which
// owns the progress hook and the map), and their keys are made from the
// copy on a helper thread while the map goes on to other work.
#pragma once

#include <cstddef>

#include "index/index_keys.h"

// CopyWordsAsKeyList that ticks the progress hook once per word, as
// MakeIndexKeyList does.
void CopyWordsAsKeyListTicking(const IndexWordMap& words, IndexKeyList& out);

// The key list of words held in a key list (as CopyWordsAsKeyList or a
// word list gives them: ids in any order, repeats allowed), equal to
// MakeIndexKeyList of their map. Reading it does not chase the map's
// scattered nodes. Ticks nothing unless `tick` (once per word, as
// MakeIndexKeyList does): without, it may run on any thread.
void MakeIndexKeyListOfWords(const IndexKeyList& words, IndexKeyList& out, bool tick = false);

// CopyWordsAsKeyList of the `count` words from `first` on (fewer at the end
// of the map), ticking the progress hook once per word with `tick`: a
// dictionary's words copied part by part, each part's keys then made from
// the copy (MakeIndexKeyListOfWords) on a helper thread while the next part
// is copied. The end of the part.
IndexWordMap::const_iterator CopyWordsAsKeyListFrom(const IndexWordMap& words, IndexWordMap::const_iterator first,
                                                    size_t count, bool tick, IndexKeyList& out);

// MakeIndexKeyListOfWords of the words [from, to) alone: the key lists of a
// word list's runs, joined key by key (their ids of one key joined), give
// the key list of the whole.
void MakeIndexKeyListOfWordRange(const IndexKeyList& words, size_t from, size_t to, IndexKeyList& out);

class IndexWordListBuilder;

// The key list of the words of unsorted calls (index_word_list.h), equal to
// MakeIndexKeyListOfWords of the word list they make: key making sorts its
// keys anyway, so the words need no sort of their own. Ticks nothing.
void MakeIndexKeyListOfCalls(const IndexWordListBuilder& calls, IndexKeyList& out);

// The bytes of memory a key list holds.
inline size_t KeyListMemoryBytes(const IndexKeyList& list) {
  return list.text.capacity() * sizeof(char16_t) + list.ids.capacity() * sizeof(uint32_t) +
         list.keys.capacity() * sizeof(IndexKeyList::Key);
}

// Key making from a dictionary's words held flat, off their map: the index
// run's batch makes its keys from the unsorted calls of the words
// (MakeIndexKeyListOfCalls), on a helper thread while the caller goes on
// reading.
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

class IndexWordListBuilder;

// The key list of the words of unsorted calls (index_word_list.h), equal to
// MakeIndexKeyListOfWords of the word list they make: key making sorts its
// keys anyway, so the words need no sort of their own. Ticks nothing.
void MakeIndexKeyListOfCalls(const IndexWordListBuilder& calls, IndexKeyList& out);

// Tab-separated word lists: one item per line that holds a tab, the
// headword before the first tab, the text after it.
#pragma once

#include <vector>

#include "common/encoding.h"
#include "userdic/text_dic_format.h"

// Reads the file into `items` (which must hold no other items) and converts
// them from `encoding` (Shift-JIS, code page 1252 or UTF-8). A byte-order
// mark at the start decides over `encoding`: the file is then read as UTF-8
// (a UTF-16 file converted to it), without the mark. Each taken line gives
// one item: the headword and its one forward key, and the text, in file
// order. Ticks the progress once per item (period 10000). False when the
// file cannot be opened. `undecodable`, when given, receives the number of
// characters of the headwords and texts that the encoding could not decode
// (CountUndecodable): more than none suggests the wrong encoding was chosen.
// `readsAsUtf8`, when given, is set when the file was read in another
// encoding than UTF-8 although every headword and text is valid UTF-8 with
// characters beyond ASCII: Shift-JIS decodes most UTF-8 text without a
// single failure, into other characters, so the count alone misses it.
bool ImportTabSeparatedText(const char* path, std::vector<VRTextItem>& items, TextEncoding encoding,
                            const TextDicProgress& progress = {}, size_t* undecodable = nullptr,
                            bool* readsAsUtf8 = nullptr);

// The index words and browse order of an SRD dictionary (CSRD::MakeIndex),
// from the product's own files: forward and backward words from "tr.dat"
// and "en.dat", keywords from "id.dat", and divmap.dat from the records of
// "main.txt". Item ids are those of CSRD: (number << 4) | kind.
#pragma once

#include <string>

#include "readers/base/index_words.h"
#include "readers/formats/srd/srd_dictionary.h"

// Adds the words of every record of "tr.dat" (kind 1, Shift-JIS) and then
// "en.dat" (kind 0, Windows-1252), read from byte 256 on: the record's
// first text to the forward words and its second text (stored reversed by
// the product, taken unchanged) to the backward words, empty texts left
// out. A file that is missing adds nothing; a record cut short, or one at
// an offset of 2^28 or more (which no item id can name), ends its file.
void CollectSRDHeadwords(const CSRD& dic, IndexWordCollector& words);

// Adds the keyword of every record of "id.dat" (Windows-1252) with the
// kind-2 id of the "main.txt" offset the record gives; records whose
// offset has no item id are passed over.
void CollectSRDKeywords(const CSRD& dic, IndexWordCollector& words);

// Writes divmap.dat in the working folder: the kind-2 id of every "RA="
// that begins a line of "main.txt" (right after a line feed), in file
// order, then 0xFFFFFFFF. False, and the old file kept, when "main.txt"
// cannot be read or the file cannot be written.
bool WriteSRDDivMap(CSRD& dic);

// The index making of an EB book: the book's own index walks give the words
// of the forward, backward and keyword kinds, which are handed to the sink,
// and the positions they lead to, from which the book's division map, entry
// list and headword file are written into its working folder.
#pragma once

#include <string>

#include "index/index_sink.h"
#include "readers/eb/ebxa.h"

// Runs the sequence with one position map: 'f' words handed over, the
// division map, 'b' and 'k' words handed over, the division map again when
// the first one found no items, then the menu references and the entry
// files. With keywordStepMayFail (EPWING and LogoVista books) an error of
// the keyword step is dropped and the sequence goes on. True when the sink
// took every kind and the division map and the entry files were written; what was written
// before a failure stays. False for a book whose text cannot be read or
// whose indexes give no word of any kind.
bool MakeEbBookIndexes(CEBXA& book, IndexSink& sink, const std::string& workingFolder, int bodyDividing,
                       bool keywordStepMayFail);

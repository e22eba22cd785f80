// The index run's sequence for an EB book: the book's own index walks give
// the words of the forward, backward and keyword kinds, which are merged
// into the shared index files, and the positions they lead to, from which
// the book's division map, entry list and headword file are written into
// its working folder.
#pragma once

#include <string>

#include "readers/eb/ebxa.h"

// Runs the sequence with one position map: 'f' words merged, the division
// map, 'b' and 'k' words merged, the division map again when the first one
// found no items, then the menu references and the entry files. With
// guardKeywords (EPWING and LogoVista books) an error of the keyword step
// is dropped and the sequence goes on. True when every merge and the entry
// files succeeded; what was written before a failure stays.
bool MakeEbBookIndexes(CEBXA& book, const std::string& indexFolder, const std::string& workingFolder,
                       int bodyDividing, bool guardKeywords);

// Whether an EB book's text stream is shorter than its own index directory
// says: a copy cut short, whose areas past the cut read as nothing. The
// index run names such a book (readers/index_maker.h). And why a book's
// indexes give no word, for the run to say.
#pragma once

#include <string>

class CEBXA;

// True when an area of the book's directory (but the S-EBXA compressed
// text and its slice table, which lie outside the stream the page reader
// presents) ends past the stream's last page.
bool IsEbBookCutShort(const CEBXA& book);

// Why the book's tables leave its index walks no word, in words for the
// user of the index run: no text stream, an empty directory, no word
// index, or every word index past the end of a stream cut short. Empty
// when the tables give no such reason.
std::string EbBookNoWordsReason(const CEBXA& book);

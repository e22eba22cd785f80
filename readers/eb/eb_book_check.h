// Whether an EB book's text stream is shorter than its own index directory
// says: a copy cut short, whose areas past the cut read as nothing. The
// index run names such a book (CVRDictionary::IsCutShort, readers/index_maker.h).
#pragma once

class CEBXA;

// True when an area of the book's directory (but the S-EBXA compressed
// text and its slice table, which lie outside the stream the page reader
// presents) ends past the stream's last page.
bool IsEbBookCutShort(CEBXA& book);

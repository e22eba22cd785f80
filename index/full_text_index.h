// The full-text index of one dictionary: every n-gram of every entry's
// plain text (MakeFullTextGrams), with the items that hold it, merged into
// the shared index files of the kind z.
//
// The grams of the walk are gathered, each with its items, in memory of
// bounded size. When that is full its grams are sorted and written out as
// a sorted run to an unnamed scratch file beside the index; at the end the
// runs are merged with each other and with the old z files in one pass, so
// the index files are rewritten once per dictionary however large it is.
// They come out the same as merging the whole gram map at once.
#pragma once

#include <cstdint>
#include <string>

class CVRDictionary;
class IndexSink;

// The memory a build keeps its grams in unless told otherwise.
inline constexpr uint64_t kDefaultFullTextMemory = uint64_t(256) << 20;
// The least it is given, whatever it is told.
inline constexpr uint64_t kMinFullTextMemory = uint64_t(64) << 10;

struct FullTextBuildStats {
  uint64_t items = 0;  // items whose text was not empty
  uint64_t grams = 0;  // (gram, item) pairs gathered
  // Sorted runs the grams were written to disk in for want of memory: none
  // when they all fitted (the one run they then go to the sink in is not
  // counted).
  uint32_t runs = 0;
};

// Builds the full-text index of the dictionary with grams of n units
// (brought into 4..10), walking its items from GetItemAt(0) by GetNextItem;
// each item's text (GetPlainText) has its four entities decoded and is
// normalised before it is cut. The grams are held in at most memoryLimit
// bytes (at least kMinFullTextMemory). True when the index was built, also
// when there was nothing to add (no item, or only empty texts: the files
// are then left alone). False, with the old files kept, when the reader
// throws or its walk does not end, an item's text is too long to gather
// (about 2^28 units), a run cannot be written or read back, or the merge
// fails. The postings go to the sink from sorted runs on scratch files in
// indexFolder, which the sink holds until it writes the index files (the
// index run's batch, at its flush).
// The caller sets the dictionary's plainTextMode around the call.
bool MakeFullTextIndex(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId,
                       const std::string& indexFolder, IndexSink& sink,
                       uint64_t memoryLimit = kDefaultFullTextMemory, FullTextBuildStats* stats = nullptr);
// The same, written into the index files of indexFolder at once: a batch of
// this one dictionary flushed at the end, as the index run writes it (the
// dictionary's old full-text pairs go).
bool MakeFullTextIndex(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId,
                       const std::string& indexFolder, uint64_t memoryLimit = kDefaultFullTextMemory,
                       FullTextBuildStats* stats = nullptr);

// Writing the shared index files: merging one dictionary's words of one
// index kind into them (AddToIndex), taking one dictionary out of them
// (RemoveDictionaryFromIndex), and the entry-list helpers both use.
//
// Both stream the old word list and entry lists once, write complete new
// files and replace the old ones through the commit protocol described in
// index_files.h. They return false, and keep every old file as it was, when
// a write fails or an old file is cut short or damaged (a count or length
// past the bytes that exist, a malformed block, words out of order, word
// list and entry lists out of step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/vr_dictionary.h"  // VRDicEntry
#include "index/index_keys.h"          // IndexWordMap

// Merges the words of one dictionary for one kind into that kind's files.
// For f, b and k the words become their index keys first (MakeIndexKeyMap);
// for z the words are stored as they are. b words arrive reversed. A word
// (key) longer than 2000 units is left out whole. An empty map changes
// nothing and succeeds. The map is not changed. A kind other than f, b, k
// and z is refused (false). The pairs the files hold stay: several calls
// for one dictionary and kind give the files of one call with their union.
// It is the index run's batch (index_batch.h) of this one dictionary and
// kind, flushed at once (index_sink.cpp): the words handed over as their
// calls, their keys made, merged, split by the batch's thread shares and
// committed as the run does it.
// `threads`: how many threads its flush may keep busy (0: as many as the
// machine has, at most eight; 1: one part, the merge whole); the files are
// the same either way. The progress hook is called from the calling thread
// only.
[[nodiscard]] bool AddToIndex(const std::string& indexFolder, uint32_t dictionaryId, const IndexWordMap& words,
                              char kind, unsigned threads = 0);

// Drops every pair of the dictionary from the kind's entry lists, and the
// words left without pairs. A kind without any index file ends with three
// empty files; a kind with only some of its files, or damaged ones, is left
// alone and false returned.
[[nodiscard]] bool RemoveDictionaryFromIndex(const std::string& indexFolder, uint32_t dictionaryId, char kind);

// ---- Merging new postings from any source ----

// The item ids of one dictionary under one key: sorted, without repeats.
struct PostingGroup {
  uint32_t dicId = 0;
  const uint32_t* ids = nullptr;
  size_t count = 0;
  // Full text: the positions of the gram in the text of ids[i] are
  // positions[posStarts[i]] up to positions[posStarts[i + 1]], ascending;
  // null when they are not known (count + 1 starts).
  const uint32_t* posStarts = nullptr;
  const uint32_t* positions = nullptr;

  std::span<const uint32_t> PositionsOf(size_t i) const {
    if (!posStarts) return {};
    return std::span<const uint32_t>(positions + posStarts[i], posStarts[i + 1] - posStarts[i]);
  }
};

// New postings of one kind, key by key in strictly increasing code-unit
// order. Each key comes with at least one group, the groups in strictly
// increasing dictionary id. What Next hands out stays valid until the next
// call.
class IndexPostingSource {
 public:
  virtual ~IndexPostingSource() = default;
  // The next key; false at the end, or when the source failed.
  virtual bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) = 0;
  // True when the source stopped on a failure (a run file that could not be
  // read back) rather than at its end.
  virtual bool failed() const { return false; }
};

// Rewrites the kind once: its old postings, without every pair of the
// dictionaries in `replaced` (their old words go, as by
// RemoveDictionaryFromIndex), joined with the source's. Keys too long for
// the word list are left out whole. The files come out byte for byte as
// the same postings merged one dictionary at a time would leave them.
// False, and the old files kept, on any failure: of a write, of the old
// files, or of the source (keys out of order included). The progress hook
// ticks with `tickInterval` once per word.
bool MergePostingsIntoIndex(const std::string& indexFolder, char kind, IndexPostingSource& source,
                            std::span<const uint32_t> replaced = {}, unsigned tickInterval = 1000);

// How much of a merge's new keys lies somewhere: their number, the units of
// their words, and about the bytes they add to the index files.
struct IndexPostingsSize {
  uint64_t keys = 0, units = 0, bytes = 0;
};

// New postings that can be read from any key on, for a merge split into
// parts merged side by side (the index run's batch).
class IndexPostingRanges {
 public:
  virtual ~IndexPostingRanges() = default;
  // About what lies before `word`, and what there is in all (estimates,
  // for parts of equal work).
  virtual IndexPostingsSize Before(std::u16string_view word) const = 0;
  virtual IndexPostingsSize Total() const = 0;
  // At most parts - 1 words, strictly increasing, that cut the keys into
  // parts of about equal bytes.
  virtual std::vector<std::u16string> SplitWords(unsigned parts) const = 0;
  // A source of the keys from the first not before *from (null: from the
  // first) up to the last before *to (null: to the last).
  virtual std::unique_ptr<IndexPostingSource> Range(const std::u16string* from, const std::u16string* to) = 0;
};

// MergePostingsIntoIndex of the ranges' postings, the merge split into up
// to `parts` parts of about equal work (old files and new keys), merged
// side by side. A kind with old words splits at word-list blocks; a kind
// without splits its new keys alone. A part has at least `minPartBytes`
// of work (tests give 0 to split small files). The files are the unsplit
// merge's, byte for byte, and so are the progress ticks, all on the calling
// thread.
bool MergePostingRangesIntoIndex(const std::string& indexFolder, char kind, IndexPostingRanges& ranges,
                                 std::span<const uint32_t> replaced, unsigned parts,
                                 uint64_t minPartBytes = uint64_t(4) << 20, unsigned tickInterval = 1000);


// Merging the words of many dictionaries into the shared index files with
// one rewrite per kind. Each AddToIndex rewrites the whole of a kind's files,
// so building dictionaries one after another costs the square of their
// number; a batch keeps the words of as many dictionaries as its owner lets
// it hold and then rewrites each kind once for all of them. The files come
// out byte for byte as the same words merged one call at a time would leave
// them.
//
// The index run passes the batch as the sink of every dictionary's index
// making (index_sink.h): the words and postings it is given are kept until
// the flush. Whatever else writes the index files at once (MakeIndexNow,
// AddToIndex) is a batch of one dictionary, flushed at its end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "index/index_keys.h"
#include "index/index_merge.h"
#include "index/index_sink.h"

class IndexMergeBatch : public IndexSink {
 public:
  // Whose old pairs a flush drops. The index run builds each dictionary
  // it holds anew: their old pairs go from every kind it rewrites
  // (kReplaced). A merge (AddToIndex) joins its words to what the files
  // hold: only the dictionaries Replace names lose theirs (kKept).
  enum class OldPairs { kReplaced, kKept };
  explicit IndexMergeBatch(std::string indexFolder, OldPairs oldPairs = OldPairs::kReplaced);
  ~IndexMergeBatch() override;  // what was not flushed is dropped
  IndexMergeBatch(const IndexMergeBatch&) = delete;
  IndexMergeBatch& operator=(const IndexMergeBatch&) = delete;

  const std::string& indexFolder() const { return folder_; }

  // Keeps one dictionary's words of one kind, as AddToIndex merges them:
  // the words of the map as their calls (AddWordCalls), one call a word. A
  // kind other than f, b, k and z is refused, an empty map is taken without
  // a trace.
  bool Add(uint32_t dicId, char kind, const IndexWordMap& words);
  // Keeps a source of one dictionary's new postings of one kind (every
  // group of it belongs to dicId), and the bytes of memory it holds.
  void AddSource(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                 size_t memoryBytes = 0);

  // -- the sink: kept until the flush --
  // The calls themselves are kept, and their keys made from them on a
  // helper thread (a few thousand calls or fewer: at once, here) with no
  // sort of the words (key making sorts the keys); full-text words are
  // sorted there and kept as they are. The progress hook ticks once per
  // call. Keys that cannot be made (memory ran out)
  // fail the kind at the flush.
  bool AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) override;
  // AddWordCalls of shared calls: they are held, and reversed (for the
  // backward kind) on the helper thread that makes their keys; the ticks
  // are those of the calls handed, reversed or not.
  bool AddSharedWordCalls(uint32_t dicId, char kind, std::shared_ptr<const IndexWordListBuilder> calls,
                          std::optional<size_t> reversedBelow) override;
  bool AddPostings(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                   size_t memoryBytes) override;
  bool HoldsPostings() const override { return true; }
  // What the sink was handed since the last TakeHanded: the items of the
  // forward calls (repeats and all; the backward kind made of them counts
  // none), and whether any word or source came at all. The index run's
  // count of what a dictionary's build is about to write.
  struct Handed {
    uint64_t forwardItems = 0;
    bool anyWord = false;
  };
  Handed TakeHanded() { return std::exchange(handed_, Handed()); }
  // The dictionary is built anew: its old pairs go from every kind the
  // flush rewrites, and from each kind of `kinds` even when nothing new
  // comes for that kind.
  void Replace(uint32_t dicId, std::string_view kinds);
  // Drops the words kept for the dictionary (its build failed); what
  // Replace said of it stays, so its old words still go.
  void Discard(uint32_t dicId);

  // Bytes of memory the kept words hold (words whose keys are still being
  // made count with the size of their copy).
  size_t memoryBytes() const { return memory_.load(); }
  bool empty() const;

  // Rewrites each kind that has something to do once, dropping the old
  // pairs of every dictionary the batch replaces (with kReplaced, every one
  // it holds too). The kinds are rewritten side by side on helper threads
  // while the calling thread keeps the progress hook ticking
  // (RunSideBySide); kinds with less work together than one part of a
  // split merge, one after another on the calling thread. False when
  // a kind failed (its old files stay; the others may be new);
  // failedKind() names the first in the order f, b, k, z. Empty afterwards
  // either way.
  bool Flush();
  char failedKind() const { return failedKind_; }

  // The flush splits each kind's merge into parts of at least this much
  // work (MergePostingRangesIntoIndex), at most `threads` parts over all
  // kinds (0: a usable core each, at most eight). Tests give small figures to
  // split small files.
  static constexpr uint64_t kFlushMinPartBytes = uint64_t(4) << 20;
  void SetFlushSplit(unsigned threads, uint64_t minPartBytes = kFlushMinPartBytes) {
    flushThreads_ = threads;
    minPartBytes_ = minPartBytes;
  }

 private:
  struct Entry {
    uint32_t dicId;
    char kind;
    // Words kept by Add, as their keys in key order: the units of every
    // key back to back, and per key its length, its id count m and its m
    // ids. Smaller than a key list, and read front to back by the flush.
    std::vector<char16_t> units;
    std::vector<uint32_t> counts;
    // Where every kMarkKeys-th key starts in units and counts, so that the
    // flush can start a part of its merge at any word.
    struct Mark {
      uint32_t unit, count;
    };
    std::vector<Mark> marks;
    size_t keys = 0;
    size_t packedBytes() const {
      return units.size() * sizeof(char16_t) + counts.size() * sizeof(uint32_t) + marks.size() * sizeof(Mark);
    }
    std::unique_ptr<IndexPostingSource> source;  // or a source of its own
    size_t bytes = 0;
    bool failed = false;  // its keys could not be made
  };
  // What an entry's keys are made of: the unsorted calls of its words.
  struct Words {
    std::unique_ptr<IndexWordListBuilder> calls;
    // Or calls held in common with another kind, to be reversed (words
    // shorter than reversedBelow) or taken as they are.
    std::shared_ptr<const IndexWordListBuilder> shared;
    std::optional<size_t> reversedBelow;
    // The calls' bytes; shared calls to be reversed count for the reversed
    // calls they become.
    size_t memoryBytes() const;
  };
  // Keys being made for an entry on a helper thread.
  struct KeyJob {
    Entry* entry;
    std::unique_ptr<Words> words;  // where the thread finds them
    std::thread thread;
  };
  // Adds an entry of f, b or k words to be made into keys.
  Entry& NewEntry(uint32_t dicId, char kind);
  // Keeps the entry's words and makes their keys on a helper thread.
  // (`calls`: how many calls the keys are made of.)
  void StartKeys(Entry& entry, Words words, size_t calls);
  void MakeKeys(Entry& entry, Words& words);
  // The dictionary's old pairs go at the flush (a batch that replaces what it holds).
  void Held(uint32_t dicId);
  // The sink was handed something of the dictionary: the run's count.
  void Count(char kind, uint64_t items);
  void WaitForKeys();
  void Clear();

  std::string folder_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::pair<uint32_t, char>> replaced_;  // (dictionary, kind) pairs
  std::vector<uint32_t> dictionaries_;               // every id whose old pairs go
  OldPairs oldPairs_;
  Handed handed_;
  std::vector<KeyJob> keyJobs_;
  std::atomic<size_t> memory_{0};
  char failedKind_ = 0;
  unsigned flushThreads_ = 0;
  uint64_t minPartBytes_ = kFlushMinPartBytes;
  friend class PackedRanges;
};

// The flush's threads shared out among the kinds it rewrites side by side,
// so that their merges end about together: work[i] is the bytes of a kind
// whose merge can be split, or 0 for one merged whole on a thread of its
// own, which keeps that one. The others share the rest in proportion to
// their work, each at least one part, the threads left by rounding going
// to the largest remainders. The parts add up to `threads` (to the number
// of kinds where there are as many kinds or more).
std::vector<unsigned> ShareFlushThreads(unsigned threads, std::span<const uint64_t> work);

// Groups of one key in dictionary order, those of one dictionary next to
// each other, made one: their ids joined (sorted, without repeats), and
// their positions when they all have them (an id in two of them has none).
// What Join points the groups to stays valid until the next Join.
class PostingGroupJoiner {
 public:
  void Join(std::vector<PostingGroup>& groups);

 private:
  std::vector<PostingGroup> out_;
  std::vector<uint32_t> joined_;  // ids of joined groups
  std::vector<uint32_t> joinedStarts_, joinedPositions_;
  struct Taken {
    uint32_t id, group, at;
  };
  std::vector<Taken> taken_;
};

// The postings of several sources as one: for each key in order, the groups
// of every source that has it, in increasing dictionary id; groups of one
// dictionary from several sources become one (their ids joined, and their
// positions when they all have them). The sources must outlive it.
class MergedPostingSource : public IndexPostingSource {
 public:
  explicit MergedPostingSource(std::vector<IndexPostingSource*> sources);
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override;
  bool failed() const override;

 private:
  struct Current {
    std::u16string_view key;
    std::span<const PostingGroup> groups;
    uint64_t prefix[2];  // the first eight units, first highest, zero after the end
  };
  void Advance(size_t source);
  bool Later(size_t a, size_t b) const;  // heap order: the smallest key on top

  std::vector<IndexPostingSource*> sources_;
  std::vector<Current> current_;
  std::vector<size_t> heap_;     // sources with a current key
  std::vector<size_t> emitted_;  // sources whose key the last Next handed out
  std::vector<PostingGroup> groups_;
  PostingGroupJoiner joiner_;
};

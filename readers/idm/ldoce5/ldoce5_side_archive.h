// The two side archives of LDOCE5, the word families and the etymologies.
// Each is read whole (every CONTENT value, LoadArchiveContent) into one text
// made of blocks that entries name by id: "<wf id=\"ID\" ...>" up to
// "</wf>", "<Entry id=\"ID\" ...>" up to "</Entry>". A block is what a
// forward search of the text finds (the first start tag of the id, through
// the first closing tag that begins at or after it), looked up in an index
// built in one pass over the text instead of searching it per entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The blocks of a text by id. The text must outlive the index unchanged:
// blocks are views into it.
class IdBlockIndex {
 public:
  // Indexes text; opening ("<wf id=\"") and closing ("</wf>") both begin
  // with "<", and the id of an opening runs to the next double quote (an
  // opening with no quote after it names no id).
  void Build(std::string_view text, std::string_view opening, std::string_view closing);
  // The block of an id: from the first occurrence of opening + id + "\""
  // through the end of the first closing tag that begins at or after it.
  // Nothing when the id has no start tag or no closing tag follows it.
  std::optional<std::string_view> Find(std::string_view id) const;
  // Ids indexed (with or without a block).
  size_t size() const { return count_; }

 private:
  static constexpr uint32_t kNoEnd = UINT32_MAX;
  static constexpr size_t kInlineId = 19;  // a slot of 32 bytes
  static constexpr uint8_t kLongId = 255;
  // The first occurrence of an id, kept whole with the id when it is short
  // (ids are "wf_123"-like), so that a lookup reads one entry; a longer id
  // is read from the text.
  struct Entry {
    uint32_t start = 0;     // of the block; the id follows the opening
    uint32_t end = kNoEnd;  // one past the closing tag; kNoEnd: no block
    uint8_t idLength = 0;   // up to kInlineId; longer ids are kLongId
    char id[kInlineId] = {};
  };
  bool SameId(const Entry& entry, std::string_view id) const;
  // The table slot of an id: its entry, or the free slot where it goes.
  size_t Probe(std::string_view id, uint32_t hash) const;
  void Grow();
  std::optional<std::string_view> Search(std::string_view id) const;

  std::string_view text_;
  std::string opening_, closing_;
  // While building: the entries in text order, and their table (open
  // addressing: the id's hash in the high half, entry index + 1 in the low
  // half; 0 is free).
  std::vector<Entry> entries_;
  std::vector<uint64_t> table_;
  // Built: the entries by hash (open addressing; a hash of 0 is free).
  struct Slot {
    Entry entry;
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

class Ldoce5SideArchive {
 public:
  Ldoce5SideArchive(std::string_view opening, std::string_view closing)
      : opening_(opening), closing_(closing) {}
  Ldoce5SideArchive(const Ldoce5SideArchive&) = delete;
  Ldoce5SideArchive& operator=(const Ldoce5SideArchive&) = delete;

  // The archive folder; it is read on the first lookup, not before.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  // Takes text as the archive's whole content (indexed now); for tests and
  // fuzzing.
  void Assign(std::string text);
  // The block of an id, as IdBlockIndex::Find gives it. The first call reads
  // the archive; one that cannot be read is an empty text (no blocks).
  std::optional<std::string_view> FindIdTag(std::string_view id);

  bool loaded() const { return loaded_; }
  std::string_view content() const { return content_; }

 private:
  std::string opening_, closing_, folder_;
  bool loaded_ = false;
  std::string content_;
  IdBlockIndex index_;
};

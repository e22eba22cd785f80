// The words of a book's own indexes for the shared index files: every key
// of the indexes that serve one index kind, with the text positions it
// leads to, and for every text position the heading positions the indexes
// pair with it (the book's entry list and division map are made from them).
#include <algorithm>
#include <utility>

#include "index/index_progress.h"
#include "index/prefix_sort.h"
#include "readers/eb/ebxa.h"

namespace {

// The body is scanned for line starts this many pages at a time.
constexpr int64_t kLineScanStep = 64 * kEbPageSize;

// What the collection does with a leaf entry, by index and entry kind.
enum class EntryAction { kSingle, kPass, kKeywordGroup, kMemberGroup, kEnd };

EntryAction ActionOf(int id, int kind) {
  switch (id) {
    case 0x90:
    case 0x70:
      if (kind == 0x80) return EntryAction::kPass;  // the members that follow are collected
      return kind == 0x00 || kind == 0xC0 ? EntryAction::kSingle : EntryAction::kEnd;
    case 0x80:
    case 0x81:
      if (kind == 0x80) return EntryAction::kKeywordGroup;
      return kind == 0x00 ? EntryAction::kSingle : EntryAction::kEnd;
    case 0xA1:
      if (kind == 0x80) return EntryAction::kMemberGroup;
      return kind == 0x00 ? EntryAction::kSingle : EntryAction::kEnd;
    default:
      return EntryAction::kSingle;
  }
}

// The position pairs of one collection, flat, in walk order. Sorted once
// when the walk ends, they join the map with one insert per distinct text
// position at the end of its order, instead of a tree search per entry.
class FlatPositions {
 public:
  void Reserve(size_t n) { pairs_.reserve(n); }
  void Add(uint32_t textPosition, uint32_t heading) { pairs_.push_back({textPosition, heading}); }
  // Each text position's headings appended in walk order, after those it
  // held.
  void MoveInto(EBPositionMap& positions) {
    // A stable radix sort by text position, 16 bits a pass; a short list
    // (a small book) by comparison, cheaper than the passes over 65,536
    // counts.
    if (pairs_.size() < kPrefixRadixMinimum) {
      std::stable_sort(pairs_.begin(), pairs_.end(),
                       [](const Pair& a, const Pair& b) { return a.textPosition < b.textPosition; });
    } else {
      std::vector<Pair> scratch(pairs_.size());
      std::vector<uint32_t> starts(65536);
      for (unsigned shift : {0u, 16u}) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Pair& p : pairs_) ++starts[(p.textPosition >> shift) & 0xFFFF];
        uint32_t sum = 0;
        for (uint32_t& c : starts) sum += std::exchange(c, sum);
        for (const Pair& p : pairs_) scratch[starts[(p.textPosition >> shift) & 0xFFFF]++] = p;
        pairs_.swap(scratch);
      }
    }
    // A merge with the map in key order: each insert lands at its hint.
    auto at = positions.begin();
    for (const Pair& e : pairs_) {
      while (at != positions.end() && at->first < e.textPosition) ++at;
      if (at == positions.end() || at->first != e.textPosition) at = positions.emplace_hint(at, e.textPosition, std::vector<uint32_t>());
      at->second.push_back(e.heading);
    }
    pairs_ = std::vector<Pair>();
  }

 private:
  struct Pair {
    uint32_t textPosition, heading;
  };
  std::vector<Pair> pairs_;
};

bool IsMultiEntryWordIndex(int id) {
  return id == 0x70 || id == 0x71 || id == 0x72 || id == 0x80 || id == 0x90 || id == 0x91 || id == 0x92 ||
         id == 0xA1;
}

// The bytes of the areas walked that lie inside the text (which bounds
// them). Real books hold an index entry in 24 to 27 of them, and its word
// in 3 to 7 units: room made in advance from this spares the walk's buffers
// their growth, which copies them and touches twice the memory.
int64_t WalkedBytes(const std::vector<const EBIndex*>& walk, int64_t stream) {
  int64_t bytes = 0;
  for (const EBIndex* index : walk) {
    if (index->Start() < stream) bytes += std::min(index->End(), stream) - index->Start();
  }
  return std::max<int64_t>(0, std::min(bytes, stream));
}

}  // namespace

const EBLeafEntry* EbIndexSearch::TakeWalkEntry(EbPageBuffer& page, const EBLeafEntry*& pending) {
  if (!pending) StepMainProgress(1000);
  return NextWalkEntry(page, pending);
}

const EBLeafEntry* EbIndexSearch::NextWalkEntry(EbPageBuffer& page, const EBLeafEntry*& pending) {
  const EBLeafEntry* entry = pending;
  pending = nullptr;
  return entry ? entry : NextLeafEntry(page);
}

const EBIndex* FindMultiEntryWordIndex(const MultiTitle* entry) {
  if (!entry) return nullptr;
  for (const EBIndex& e : entry->indexes) {
    if (IsMultiEntryWordIndex(e.id)) return &e;
  }
  return nullptr;
}

void CEBXA::ListMultiSearchEntries(std::vector<const MultiTitle*>& out) {
  std::vector<std::pair<uint32_t, const MultiTitle*>> listed;  // start page, entry
  for (const MultiInfo& info : multiSearch) {
    for (const MultiTitle& title : info.titles) {
      if (const EBIndex* index = FindMultiEntryWordIndex(&title)) {
        listed.push_back({static_cast<uint32_t>(index->startPage), &title});
      }
    }
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // One entry per index start page: its pages are walked once.
  for (size_t i = 0; i < listed.size(); ++i) {
    if (i == 0 || listed[i].first != listed[i - 1].first) out.push_back(listed[i].second);
  }
}

void CEBXA::ReadKeywordGroupHeadings(std::vector<CAddress>& out, const CAddress& first, uint32_t count) {
  out.push_back(first);
  const uint32_t from = first.Position();
  const EBIndex* area = count > 1 ? FindIndexEntryAt(indexDirectory, from) : nullptr;
  if (!area) return;
  // Each area's text is scanned at most once per collection, and only as
  // far as the groups have needed its lines.
  LineStarts& lines = lineStarts_[area->Start()];
  if (lines.scanned < area->Start()) lines.scanned = area->Start();
  const int64_t end = std::min(area->End(), area->Start() + StreamSize());
  // A newline code counts when its 1F lies at the first heading or after it.
  const uint64_t firstLine = uint64_t{from} + 2;
  auto available = [&] {
    return static_cast<size_t>(lines.starts.end() -
                               std::lower_bound(lines.starts.begin(), lines.starts.end(), firstLine));
  };
  std::vector<uint8_t> buffer;
  while (available() + 1 < count && lines.scanned < end) {
    const size_t length = static_cast<size_t>(std::min(kLineScanStep, end - lines.scanned));
    buffer.resize(length);
    ReadStream(lines.scanned, buffer.data(), length);
    for (size_t i = 0; i < length; ++i) {
      if (buffer[i] == 0x0A && lines.previous == 0x1F) {
        lines.starts.push_back(static_cast<uint32_t>(lines.scanned + static_cast<int64_t>(i) + 1));
      }
      lines.previous = buffer[i];
    }
    lines.scanned += static_cast<int64_t>(length);
    if (!HoldsData(buffer.data(), length)) lines.scanned = end;
  }
  for (auto it = std::lower_bound(lines.starts.begin(), lines.starts.end(), firstLine);
       it != lines.starts.end() && out.size() < count; ++it) {
    out.push_back({(*it >> 11) + 1, *it & 0x7FF});
  }
}

void CEBXA::CollectIndexWords(IndexWordCollector& words, EBPositionMap& positions, char kind) {
  std::vector<const EBIndex*> walk;
  for (const EBIndex& e : indexDirectory) {
    if (IsIndexOfKind(e.id, kind)) walk.push_back(&e);
  }
  if (kind == 'k') {
    std::vector<const MultiTitle*> entries;
    ListMultiSearchEntries(entries);
    for (const MultiTitle* entry : entries) walk.push_back(FindMultiEntryWordIndex(entry));
  }
  lineStarts_.clear();

  EbPageBuffer page{};
  std::u16string word;
  FlatPositions pairs;
  // Hints only: an area may hold more. A damaged directory may claim areas
  // far beyond the data, so the hint stops at what a large book walks.
  constexpr int64_t kMostHintedWalk = int64_t{16} << 20;
  const auto walked = static_cast<size_t>(std::min(WalkedBytes(walk, StreamSize()), kMostHintedWalk));
  words.Reserve(kind, walked / 16, walked / 3);
  pairs.Reserve(walked / 16);
  auto add = [&](uint32_t text, uint32_t heading) {
    words.Add(kind, word, text);
    pairs.Add(text, heading);
  };
  std::vector<uint32_t> members;
  std::vector<CAddress> headings;
  for (const EBIndex* index : walk) {
    indexSearch.currentIndex = index;
    if (!indexSearch.DescendIndex(index->Start(), page)) continue;
    const EBLeafEntry* pending = nullptr;
    bool end = false;
    while (!end) {
      const EBLeafEntry* entry = indexSearch.TakeWalkEntry(page, pending);
      if (!entry) break;
      const EntryAction action = ActionOf(index->id, entry->kind);
      switch (action) {
        case EntryAction::kSingle:
          gaiji.ConvertTextToWide(word, entry->word.data(), static_cast<int>(entry->word.size()));
          add(entry->TextPosition(), entry->HeadingPosition());
          break;
        case EntryAction::kPass:
          break;
        case EntryAction::kEnd:
          end = true;
          break;
        case EntryAction::kKeywordGroup:
        case EntryAction::kMemberGroup: {
          // The head's word and first heading first: reading the members may
          // bring in the next page.
          gaiji.ConvertTextToWide(word, entry->word.data(), static_cast<int>(entry->word.size()));
          const uint32_t count = entry->groupCount;
          CAddress first;
          if (action == EntryAction::kKeywordGroup) {
            first.page = entry->groupPosition.U32BE(0).value_or(0);
            first.offset = entry->groupPosition.U16BE(4).value_or(0);
          }
          members.clear();
          for (uint32_t i = 0; i < count; ++i) {
            const EBLeafEntry* member = indexSearch.NextLeafEntry(page);
            if (!member) break;
            if (member->kind != 0xC0) {
              pending = member;
              break;
            }
            if (action == EntryAction::kMemberGroup) {
              add(member->TextPosition(), member->HeadingPosition());
            } else {
              members.push_back(member->TextPosition());
            }
          }
          if (action == EntryAction::kKeywordGroup) {
            // Member i takes heading i of the lines from the group's first
            // heading on; a member beyond those lines has no heading and is
            // left out.
            headings.clear();
            ReadKeywordGroupHeadings(headings, first, static_cast<uint32_t>(members.size()));
            for (size_t i = 0; i < members.size() && i < headings.size(); ++i) add(members[i], headings[i].Position());
          }
          break;
        }
      }
    }
  }
  lineStarts_.clear();
  pairs.MoveInto(positions);
}

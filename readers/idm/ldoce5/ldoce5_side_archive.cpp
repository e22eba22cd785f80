#include "readers/idm/ldoce5/ldoce5_side_archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "readers/idm/idm_archive.h"

namespace {

// A 32-bit hash of an id, never 0 (a free slot's mark); eight bytes a step.
uint32_t HashId(std::string_view id) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ id.size();
  const char* p = id.data();
  size_t n = id.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0x94D049BB133111EBull;
  h ^= h >> 32;
  const auto hash = static_cast<uint32_t>(h);
  return hash == 0 ? 1 : hash;
}

constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;

constexpr uint64_t Repeated(char c) { return 0x0101010101010101ull * static_cast<uint8_t>(c); }

// The high bit of each byte of w that equals the byte of pattern, exactly.
inline uint64_t SameBytes(uint64_t w, uint64_t pattern) {
  const uint64_t x = w ^ pattern;
  return ~(((x & kLows) + kLows) | x | kLows);
}

// Calls at(position), in order, for every "<" of text that the next two
// bytes of a or of b follow (a and b begin with "<" and are three bytes or
// longer): no other "<" can begin either. Eight positions a step: tags stand
// a few bytes apart, so looking at each "<" costs more than the text.
template <typename F>
void ForEachStartOf(std::string_view text, std::string_view a, std::string_view b, F&& at) {
  const char* const p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t lt = Repeated('<'), a1 = Repeated(a[1]), a2 = Repeated(a[2]), b1 = Repeated(b[1]),
                   b2 = Repeated(b[2]);
    for (; i + 10 <= n; i += 8) {
      uint64_t w0, w1, w2;
      std::memcpy(&w0, p + i, 8);
      std::memcpy(&w1, p + i + 1, 8);
      std::memcpy(&w2, p + i + 2, 8);
      uint64_t hits = SameBytes(w0, lt) &
                      ((SameBytes(w1, a1) & SameBytes(w2, a2)) | (SameBytes(w1, b1) & SameBytes(w2, b2)));
      for (; hits != 0; hits &= hits - 1) at(i + static_cast<size_t>(std::countr_zero(hits)) / 8);
    }
  }
  const std::string_view a3 = a.substr(0, 3), b3 = b.substr(0, 3);
  for (; i < n; ++i) {
    if (p[i] == '<' && (text.substr(i).starts_with(a3) || text.substr(i).starts_with(b3))) at(i);
  }
}

// A tag text tested at a "<" by its first eight bytes in one compare, the
// rest (if any) as bytes.
class TagTest {
 public:
  explicit TagTest(std::string_view tag) : tag_(tag) {
    std::memcpy(&head_, tag.data(), std::min<size_t>(tag.size(), 8));
    mask_ = tag.size() >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * tag.size())) - 1;
  }
  bool At(std::string_view text, size_t at) const {
    if (at + 8 <= text.size() && std::endian::native == std::endian::little) {
      uint64_t w;
      std::memcpy(&w, text.data() + at, 8);
      if ((w & mask_) != head_) return false;
      return tag_.size() <= 8 || text.substr(at + 8).starts_with(tag_.substr(8));
    }
    return text.substr(at).starts_with(tag_);
  }

 private:
  std::string_view tag_;
  uint64_t head_ = 0;
  uint64_t mask_ = 0;
};

}  // namespace

void IdBlockIndex::Build(std::string_view text, std::string_view opening, std::string_view closing) {
  text_ = text;
  opening_ = opening;
  closing_ = closing;
  entries_.clear();
  slots_.clear();
  count_ = 0;
  // Blocks are addressed by 32-bit positions; an archive is far smaller
  // (LoadArchiveContent stops at kIdmMaxLoadedFile), but a longer text is
  // only indexed up to there.
  if (text.size() >= kNoEnd) text = text.substr(0, kNoEnd - 1);
  // A table at most half full, sized for a block in every 256 bytes (it
  // grows when the text holds more).
  size_t capacity = 16;
  while (capacity < text.size() / 128) capacity *= 2;
  table_.assign(capacity, 0);
  entries_.reserve(capacity / 2);

  // Every "<" that may begin either tag is looked at, id bytes included (an
  // id may hold an opening or a closing); openings and closings hold no "<"
  // but their first, so none is passed over. A new id waits for the first
  // closing tag after it.
  size_t waitingFrom = 0;
  const TagTest isClosing(closing), isOpening(opening);
  auto look = [&](size_t at) {
    if (isClosing.At(text, at)) {
      for (; waitingFrom < entries_.size(); ++waitingFrom) {
        entries_[waitingFrom].end = static_cast<uint32_t>(at + closing.size());
      }
      return;
    }
    if (!isOpening.At(text, at)) return;
    // The id runs to the next quote (at the latest the next opening's).
    const size_t idStart = at + opening.size();
    const size_t quote = text.find('"', idStart);
    if (quote == std::string_view::npos) return;  // names no id
    const std::string_view id = text.substr(idStart, quote - idStart);
    const uint32_t hash = HashId(id);
    const size_t slot = Probe(id, hash);
    if (table_[slot] != 0) return;  // a later occurrence
    Entry& e = entries_.emplace_back();
    e.start = static_cast<uint32_t>(at);
    e.idLength = id.size() <= kInlineId ? static_cast<uint8_t>(id.size()) : kLongId;
    if (id.size() <= kInlineId) std::memcpy(e.id, id.data(), id.size());
    table_[slot] = uint64_t{hash} << 32 | entries_.size();
    if (entries_.size() * 2 > table_.size()) Grow();
  };
  if (opening.size() >= 3 && closing.size() >= 3 && opening[0] == '<' && closing[0] == '<') {
    ForEachStartOf(text, opening, closing, look);
  } else {
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) look(at);
  }
  // The lookup table holds the entries themselves, so that a lookup reads
  // one place; the build's list and table of entry numbers go.
  size_t slots = 16;
  while (slots < entries_.size() + entries_.size() / 2) slots *= 2;
  slots_.assign(slots, Slot{});
  for (const uint64_t numbered : table_) {
    if (numbered == 0) continue;
    const auto hash = static_cast<uint32_t>(numbered >> 32);
    size_t at = hash & (slots - 1);
    while (slots_[at].hash != 0) at = (at + 1) & (slots - 1);
    slots_[at].entry = entries_[static_cast<uint32_t>(numbered) - 1];
    slots_[at].hash = hash;
  }
  count_ = entries_.size();
  entries_ = {};
  table_ = {};
}

void IdBlockIndex::Grow() {
  std::vector<uint64_t> old(table_.size() * 2, 0);
  old.swap(table_);
  const size_t mask = table_.size() - 1;
  for (const uint64_t slot : old) {
    if (slot == 0) continue;
    size_t at = (slot >> 32) & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = slot;
  }
}

bool IdBlockIndex::SameId(const Entry& entry, std::string_view id) const {
  if (id.size() <= kInlineId) {
    return entry.idLength == id.size() && std::memcmp(entry.id, id.data(), id.size()) == 0;
  }
  // A long id is read from the text, where a quote ends it.
  const std::string_view stored = text_.substr(entry.start + opening_.size());
  return entry.idLength == kLongId && stored.starts_with(id) && stored[id.size()] == '"';
}

size_t IdBlockIndex::Probe(std::string_view id, uint32_t hash) const {
  // The hash in the table spares reading the entries of other ids.
  const size_t mask = table_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = table_[at];
    if (slot == 0) return at;
    if (static_cast<uint32_t>(slot >> 32) == hash && SameId(entries_[static_cast<uint32_t>(slot) - 1], id)) {
      return at;
    }
  }
}

std::optional<std::string_view> IdBlockIndex::Search(std::string_view id) const {
  const std::string search = opening_ + std::string(id) + '"';
  const size_t start = text_.find(search);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t close = text_.find(closing_, start);
  if (close == std::string_view::npos) return std::nullopt;
  return text_.substr(start, close + closing_.size() - start);
}

std::optional<std::string_view> IdBlockIndex::Find(std::string_view id) const {
  // An id with a quote in it (no attribute value has one) is not indexed:
  // the text is searched for it.
  if (id.find('"') != std::string_view::npos) return Search(id);
  if (slots_.empty()) return std::nullopt;
  const uint32_t hash = HashId(id);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask; slots_[at].hash != 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash || !SameId(slot.entry, id)) continue;
    if (slot.entry.end == kNoEnd) return std::nullopt;
    return text_.substr(slot.entry.start, slot.entry.end - slot.entry.start);
  }
  return std::nullopt;
}

void Ldoce5SideArchive::Assign(std::string text) {
  content_ = std::move(text);
  index_.Build(content_, opening_, closing_);
  loaded_ = true;
}

std::optional<std::string_view> Ldoce5SideArchive::FindIdTag(std::string_view id) {
  if (!loaded_) {
    std::string text;
    if (!folder_.empty()) LoadArchiveContent(folder_, text);
    Assign(std::move(text));
  }
  return index_.Find(id);
}

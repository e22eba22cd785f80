#include "index/index_word_list.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "index/index_keys.h"
#include "index/prefix_sort.h"

namespace {

uint64_t PrefixOf(const char16_t* p, size_t length) {
  uint64_t x = 0;
  for (size_t i = 0; i < 4; ++i) x = (x << 16) | (i < length ? p[i] : 0);
  return x;
}

}  // namespace

void IndexWordListBuilder::Reserve(size_t calls, size_t units) {
  records_.reserve(calls);
  ids_.reserve(calls);
  text_.reserve(units);
}

void IndexWordListBuilder::Append(std::u16string_view word, bool reversed, const uint32_t* items, size_t count) {
  const size_t length = word.size();
  // Positions are 32-bit, which keeps the records small; a kind that needs
  // more is refused as the key list refuses it.
  if (length > UINT32_MAX - text_.size() || count > UINT32_MAX - ids_.size()) {
    throw std::length_error("index word list too large");
  }
  if (records_.capacity() == 0) {
    // Room for a small dictionary's words at once: growing from nothing
    // took a dozen allocations of each kind's calls.
    records_.reserve(16);
    ids_.reserve(16);
    text_.reserve(128);
  }
  // The text, then the items, then the record: what runs out of memory
  // leaves no record without its text.
  auto textPos = static_cast<uint32_t>(text_.size());
  // A word added again right after itself (a reader listing an entry
  // twice) shares the text of the call before: its sort then finds the two
  // the same without reading them.
  const Record* last = records_.empty() ? nullptr : &records_.back();
  const bool again = last && last->length == length && length > 0;
  if (reversed) {
    text_.resize(text_.size() + length);
    ReverseIndexWord(word, text_.data() + textPos);
    if (again && SameUnits(std::u16string_view(text_.data() + last->textPos, length),
                           std::u16string_view(text_.data() + textPos, length))) {
      text_.resize(textPos);
      textPos = last->textPos;
    }
  } else if (again && SameUnits(std::u16string_view(text_.data() + last->textPos, length), word)) {
    textPos = last->textPos;
  } else {
    text_.insert(text_.end(), word.begin(), word.end());
  }
  const auto idPos = static_cast<uint32_t>(ids_.size());
  // Most words have one item: a push, where a copy is a call.
  if (count == 1) {
    ids_.push_back(*items);
  } else {
    ids_.insert(ids_.end(), items, items + count);
  }
  records_.push_back(Record{PrefixOf(text_.data() + textPos, length), textPos, static_cast<uint32_t>(length), idPos,
                            static_cast<uint32_t>(count)});
}

void IndexWordListBuilder::Add(std::u16string_view word, const uint32_t* items, size_t count) {
  Append(word, false, items, count);
}

void IndexWordListBuilder::AddReversed(std::u16string_view word, const uint32_t* items, size_t count) {
  Append(word, true, items, count);
}

void IndexWordListBuilder::AddMap(const IndexWordMap& words) {
  for (const auto& [word, ids] : words) Add(word, ids.data(), ids.size());
}

void IndexWordListBuilder::AddReversedTo(IndexWordListBuilder& out, size_t limit) const {
  out.Reserve(out.records_.size() + records_.size(), out.text_.size() + text_.size());
  out.ids_.reserve(out.ids_.size() + ids_.size());
  ForEachCall([&](std::u16string_view word, const uint32_t* items, size_t count) {
    if (word.size() < limit) out.AddReversed(word, items, count);
  });
}

size_t IndexWordListBuilder::CallsShorterThan(size_t limit) const {
  return static_cast<size_t>(
      std::count_if(records_.begin(), records_.end(), [&](const Record& r) { return r.length < limit; }));
}

void IndexWordListBuilder::Clear() {
  text_ = std::vector<char16_t>();
  ids_ = std::vector<uint32_t>();
  records_ = std::vector<Record>();
}

template <typename Less>
void IndexWordListBuilder::SortRecords(Less&& less) {
  // Most of the order is in the first four units: a stable radix sort by
  // them leaves runs of equal prefixes, each then sorted by the rest of its
  // words. Stable throughout, so the calls of one word keep their order.
  std::vector<Record> scratch;
  StableSortByPrefix(records_, scratch);
  scratch = std::vector<Record>();
  SortPrefixRuns(records_, less, [&](Record* first, Record* last) { std::stable_sort(first, last, less); });
}

void IndexWordListBuilder::Take(IndexKeyList& out) {
  out.text.clear();
  out.ids.clear();
  out.keys.clear();
  const char16_t* base = text_.data();
  auto view = [base](const Record& r) { return std::u16string_view(base + r.textPos, r.length); };
  // Code-unit order of the words; a stable sort keeps the calls of one word
  // in their order. Zero units pad the prefixes, so equal prefixes leave the
  // rest of the words, then their lengths, to decide (a shorter word is then
  // a prefix of the other).
  auto less = [&](const Record& a, const Record& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.length > 4 && b.length > 4) return CompareUnits(view(a).substr(4), view(b).substr(4)) < 0;
    return a.length < b.length;
  };
  // Readers that walk a sorted headword index give their words in order.
  if (!std::is_sorted(records_.begin(), records_.end(), less)) SortRecords(less);

  out.keys.reserve(records_.size());
  out.ids.reserve(ids_.size());
  out.text.reserve(text_.size());
  const size_t n = records_.size();
  for (size_t i = 0; i < n;) {
    const Record& first = records_[i];
    const std::u16string_view word = view(first);
    IndexKeyList::Key key;
    key.textPos = static_cast<uint32_t>(out.text.size());
    key.length = first.length;
    key.idPos = static_cast<uint32_t>(out.ids.size());
    out.text.insert(out.text.end(), word.begin(), word.end());
    size_t j = i;
    do {
      const Record& r = records_[j];
      out.ids.insert(out.ids.end(), ids_.data() + r.idPos, ids_.data() + r.idPos + r.idCount);
      ++j;
    } while (j < n && records_[j].prefix == first.prefix && records_[j].length == first.length &&
             SameUnits(view(records_[j]), word));
    key.idCount = static_cast<uint32_t>(out.ids.size() - key.idPos);
    out.keys.push_back(key);
    i = j;
  }
  Clear();
}

void ReverseWordList(const IndexKeyList& forward, size_t limit, IndexKeyList& out) {
  IndexWordListBuilder reversed;
  reversed.Reserve(forward.size(), forward.text.size());
  for (size_t i = 0; i < forward.size(); ++i) {
    const std::u16string_view word = forward.key(i);
    if (word.size() < limit) reversed.AddReversed(word, forward.idsOf(i), forward.idCount(i));
  }
  reversed.Take(out);
}

void WordListToMap(const IndexKeyList& words, IndexWordMap& out) {
  out.clear();
  for (size_t i = 0; i < words.size(); ++i) {
    out.emplace_hint(out.end(), std::u16string(words.key(i)),
                     std::vector<uint32_t>(words.idsOf(i), words.idsOf(i) + words.idCount(i)));
  }
}

#include "readers/idm/render/render_output.h"

#include <algorithm>
#include <cstring>

#include "common/markup.h"

namespace {

constexpr size_t kNpos = std::string::npos;
constexpr std::string_view kElementNames[kIdmElementCount] = {"dl", "dt", "dd", "ul"};
// "<dl>" and "<dl " are 4 bytes, "</dl>" 5: an occurrence that ends in new
// bytes starts at most this far before them.
constexpr size_t kLongest = 5;

// What stands at a "<": which element's open ("<dl>"), open with
// attributes ("<dl ") or close ("</dl>") tag, if any, and its length.
enum class TagKind { kNone, kOpen, kOpenAttributes, kClose };
struct TagAt {
  TagKind kind = TagKind::kNone;
  size_t element = 0;
  size_t length = 0;
};

TagAt Classify(const std::string& s, size_t q, size_t end) {
  const char* p = s.data() + q;
  const size_t left = end - q;
  if (left >= 5 && p[1] == '/' && p[4] == '>') {
    for (size_t k = 0; k < kIdmElementCount; ++k) {
      if (std::memcmp(p + 2, kElementNames[k].data(), 2) == 0) return {TagKind::kClose, k, 5};
    }
    return {};
  }
  if (left >= 4 && (p[3] == '>' || p[3] == ' ')) {
    for (size_t k = 0; k < kIdmElementCount; ++k) {
      if (std::memcmp(p + 1, kElementNames[k].data(), 2) == 0) {
        return {p[3] == '>' ? TagKind::kOpen : TagKind::kOpenAttributes, k, 4};
      }
    }
  }
  return {};
}

}  // namespace

// The positions of counted tags of one length after bytes [p, e) were
// replaced by `added` bytes: those that lose a byte go, the later ones move.
void MovePositions(std::vector<size_t>& at, size_t length, size_t p, size_t e, size_t added) {
  const auto first =
      std::partition_point(at.begin(), at.end(), [&](size_t q) { return q + length <= p; });
  const auto last = std::partition_point(first, at.end(), [&](size_t q) { return q < e; });
  for (auto it = last; it != at.end(); ++it) *it = *it - (e - p) + added;
  at.erase(first, last);
}

// One output and the counts of its element pairs.
struct IdmRenderOutput::Target {
  // An open tag with attributes ("<dl ") counts as open unless a "/>" comes
  // after it before the next "<". Only the last one can still be waiting for
  // either; the ones before it are settled by the "<" that begins the next.
  struct AttributeOpen {
    size_t pos = 0;
    bool settled = false;
    bool open = true;       // when settled
    size_t settleEnd = 0;   // end of the "<" or "/>" that settled it
  };
  struct Counts {
    uint32_t open = 0;
    uint32_t close = 0;
    uint32_t settledOpen = 0;  // attribute opens settled as open
    std::vector<AttributeOpen> attributeOpens;
    // Where the counted open tags without attributes and the close tags
    // stand, in page order (a cut drops those it reaches).
    std::vector<size_t> openAt;
    std::vector<size_t> closeAt;
  };

  std::string name;  // "" for the main output
  std::string own;
  std::string* s = &own;
  size_t start = 0;
  // The counts hold the bytes up to here; the rest is counted when a
  // balance is asked for, so that a renderer that never asks pays nothing.
  size_t counted = 0;
  std::array<Counts, kIdmElementCount> counts;

  void Sync() {
    if (counted < s->size()) Appended(counted);
    counted = s->size();
  }

  void Settle(AttributeOpen& a, Counts& c, size_t oldEnd) {
    const size_t after = a.pos + 4;
    const size_t lt = s->find('<', std::max(after, oldEnd));
    const size_t slash = s->find("/>", std::max(after, oldEnd ? oldEnd - 1 : 0));
    if (lt == kNpos && slash == kNpos) return;
    a.settled = true;
    a.open = !(slash != kNpos && (lt == kNpos || slash < lt));
    a.settleEnd = a.open ? lt + 1 : slash + 2;
    if (a.open) ++c.settledOpen;
  }

  void Appended(size_t oldEnd) {
    const size_t end = s->size();
    // Waiting attribute opens may be settled by the new bytes.
    for (Counts& c : counts) {
      if (!c.attributeOpens.empty() && !c.attributeOpens.back().settled) {
        Settle(c.attributeOpens.back(), c, oldEnd);
      }
    }
    const size_t from = std::max(start, oldEnd >= kLongest - 1 ? oldEnd - (kLongest - 1) : 0);
    for (size_t q = s->find('<', from); q != kNpos && q < end; q = s->find('<', q + 1)) {
      const TagAt tag = Classify(*s, q, end);
      if (tag.kind == TagKind::kNone || q + tag.length <= oldEnd) continue;  // counted before
      Counts& c = counts[tag.element];
      if (tag.kind == TagKind::kOpen) {
        ++c.open;
        c.openAt.push_back(q);
      }
      if (tag.kind == TagKind::kClose) {
        ++c.close;
        c.closeAt.push_back(q);
      }
      if (tag.kind == TagKind::kOpenAttributes) {
        c.attributeOpens.push_back(AttributeOpen{q});
        Settle(c.attributeOpens.back(), c, oldEnd);
      }
    }
  }

  void CutTo(size_t p) {
    if (p >= s->size()) return;
    if (p >= counted) {
      s->resize(p);  // nothing counted there yet
      return;
    }
    s->resize(counted);  // the bytes the counts hold; those after are uncounted
    const size_t end = counted;
    const size_t from = std::max(start, p >= kLongest - 1 ? p - (kLongest - 1) : 0);
    for (size_t q = s->find('<', from); q != kNpos && q < end; q = s->find('<', q + 1)) {
      const TagAt tag = Classify(*s, q, end);
      if (tag.kind == TagKind::kNone || q + tag.length <= p) continue;  // stays
      Counts& c = counts[tag.element];
      if (tag.kind == TagKind::kOpen) --c.open;
      if (tag.kind == TagKind::kClose) --c.close;
    }
    for (Counts& c : counts) {
      while (!c.openAt.empty() && c.openAt.back() + 4 > p) c.openAt.pop_back();
      while (!c.closeAt.empty() && c.closeAt.back() + 5 > p) c.closeAt.pop_back();
      auto& opens = c.attributeOpens;
      while (!opens.empty() && opens.back().pos + 4 > p) {
        if (opens.back().settled && opens.back().open) --c.settledOpen;
        opens.pop_back();
      }
      if (!opens.empty() && opens.back().settled && opens.back().settleEnd > p) {
        if (opens.back().open) --c.settledOpen;
        opens.back().settled = false;
      }
    }
    s->resize(p);
    counted = p;
  }

  // Bytes [p, e) become text. Tags that lose a byte are uncounted and
  // those that gain one counted; an open tag with attributes before p is
  // settled again only when what settled it (or would) lies in the edit.
  void Replace(size_t p, size_t e, std::string_view text) {
    if (p >= counted) {
      s->replace(p, e - p, text);  // nothing counted there yet
      return;
    }
    Sync();
    const size_t from = std::max(start, p >= kLongest - 1 ? p - (kLongest - 1) : 0);
    for (size_t q = s->find('<', from); q != kNpos && q < e; q = s->find('<', q + 1)) {
      const TagAt tag = Classify(*s, q, s->size());
      if (tag.kind == TagKind::kNone || q + tag.length <= p) continue;  // stays
      Counts& c = counts[tag.element];
      if (tag.kind == TagKind::kOpen) --c.open;
      if (tag.kind == TagKind::kClose) --c.close;
    }
    const size_t added = text.size();
    // Positions after the edit move by added - (e - p).
    auto shift = [&](size_t pos) { return pos - (e - p) + added; };
    for (Counts& c : counts) {
      MovePositions(c.openAt, 4, p, e, added);
      MovePositions(c.closeAt, 5, p, e, added);
    }
    std::array<bool, kIdmElementCount> resettle{};
    for (size_t k = 0; k < kIdmElementCount; ++k) {
      Counts& c = counts[k];
      auto& opens = c.attributeOpens;
      const auto first = std::partition_point(opens.begin(), opens.end(),
                                              [&](const AttributeOpen& a) { return a.pos + 4 <= p; });
      auto last = first;
      for (; last != opens.end() && last->pos < e; ++last) {  // a byte of it goes
        if (last->settled && last->open) --c.settledOpen;
      }
      for (auto it = last; it != opens.end(); ++it) {
        it->pos = shift(it->pos);
        if (it->settled) it->settleEnd = shift(it->settleEnd);
      }
      const size_t before = static_cast<size_t>(first - opens.begin());
      opens.erase(first, last);
      if (before > 0) {
        AttributeOpen& a = opens[before - 1];
        if (!a.settled || a.settleEnd > p) {
          if (a.settled && a.open) --c.settledOpen;
          a.settled = false;
          resettle[k] = true;
        }
      }
    }
    s->replace(p, e - p, text);
    counted = s->size();
    for (size_t q = s->find('<', from); q != kNpos && q < p + added; q = s->find('<', q + 1)) {
      const TagAt tag = Classify(*s, q, counted);
      if (tag.kind == TagKind::kNone || q + tag.length <= p) continue;  // counted before
      Counts& c = counts[tag.element];
      if (tag.kind == TagKind::kOpen) {
        ++c.open;
        c.openAt.insert(std::lower_bound(c.openAt.begin(), c.openAt.end(), q), q);
      }
      if (tag.kind == TagKind::kClose) {
        ++c.close;
        c.closeAt.insert(std::lower_bound(c.closeAt.begin(), c.closeAt.end(), q), q);
      }
      if (tag.kind == TagKind::kOpenAttributes) {
        auto& opens = c.attributeOpens;
        const auto at = std::partition_point(opens.begin(), opens.end(),
                                             [&](const AttributeOpen& a) { return a.pos < q; });
        Settle(*opens.insert(at, AttributeOpen{q}), c, 0);
      }
    }
    // Nothing between such an open and p settled it: look from p on.
    for (size_t k = 0; k < kIdmElementCount; ++k) {
      if (!resettle[k]) continue;
      auto& opens = counts[k].attributeOpens;
      const auto it = std::partition_point(opens.begin(), opens.end(),
                                           [&](const AttributeOpen& a) { return a.pos + 4 <= p; });
      Settle(*(it - 1), counts[k], p);
    }
  }

  void Reset() {
    s->resize(start);
    counted = start;
    counts = {};
  }
};

IdmRenderOutput::IdmRenderOutput(std::string& page) {
  auto main = std::make_unique<Target>();
  main->s = &page;
  main->start = main->counted = page.size();
  targets_.push_back(std::move(main));
}

IdmRenderOutput::~IdmRenderOutput() = default;

IdmRenderOutput::BufferId IdmRenderOutput::Find(std::string_view name) const {
  for (size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i]->name == name) return static_cast<BufferId>(i);
  }
  return kNone;
}

IdmRenderOutput::BufferId IdmRenderOutput::Buffer(std::string_view name) {
  if (const BufferId id = Find(name); id != kNone) return id;
  auto buffer = std::make_unique<Target>();
  buffer->name = name;
  targets_.push_back(std::move(buffer));
  return static_cast<BufferId>(targets_.size() - 1);
}

void IdmRenderOutput::SwitchTo(BufferId id) {
  if (id >= 0 && static_cast<size_t>(id) < targets_.size()) current_ = id;
}

std::string_view IdmRenderOutput::Text(BufferId id) const {
  if (id < 0 || static_cast<size_t>(id) >= targets_.size()) return {};
  const Target& t = target(id);
  return std::string_view(*t.s).substr(t.start);
}

void IdmRenderOutput::Append(std::string_view text) {
  if (text.empty()) return;
  target(current_).s->append(text);
}

bool IdmRenderOutput::EndsWith(std::string_view text) const { return CurrentText().ends_with(text); }

bool IdmRenderOutput::RemoveSuffix(std::string_view text) {
  if (!EndsWith(text)) return false;
  CutBack(Mark() - text.size());
  return true;
}

bool IdmRenderOutput::InsertBeforeLast(std::string_view text) {
  if (Mark() == 0) return false;
  const char last = CurrentText().back();
  CutBack(Mark() - 1);
  Append(text);
  Append(last);
  return true;
}

void IdmRenderOutput::CutBack(size_t mark) {
  Target& t = target(current_);
  if (mark < Mark()) t.CutTo(t.start + mark);
}

bool IdmRenderOutput::Replace(size_t at, size_t length, std::string_view text) {
  Target& t = target(current_);
  const size_t size = t.s->size() - t.start;
  if (at > size || length > size - at) return false;
  t.Replace(t.start + at, t.start + at + length, text);
  return true;
}

std::optional<size_t> IdmRenderOutput::LastTag(IdmElement element, bool closing) {
  Target& t = target(current_);
  t.Sync();
  const Target::Counts& c = t.counts[static_cast<size_t>(element)];
  const std::vector<size_t>& at = closing ? c.closeAt : c.openAt;
  if (at.empty()) return std::nullopt;
  return at.back() - t.start;
}

int IdmRenderOutput::Balance(IdmElement element) {
  Target& t = target(current_);
  t.Sync();
  const Target::Counts& c = t.counts[static_cast<size_t>(element)];
  const bool waiting = !c.attributeOpens.empty() && !c.attributeOpens.back().settled;
  const uint64_t open = uint64_t{c.open} + c.settledOpen + (waiting ? 1 : 0);
  if (open == c.close) return kElementBalanced;
  if (c.close > open) return kElementExtraClose;
  if (open - c.close == 1) return kElementOneCloseMissing;
  return kElementCloseTagsMissing;
}

void IdmRenderOutput::AppendBuffersToMain(std::initializer_list<BufferId> order) {
  const BufferId was = current_;
  for (BufferId id : order) {
    if (id <= kMain || static_cast<size_t>(id) >= targets_.size()) continue;
    current_ = kMain;
    Append(Text(id));
    target(id).Reset();
  }
  current_ = was;
}

void IdmRenderOutput::AppendNamedBuffersToMain(std::span<const std::string_view> order) {
  for (std::string_view name : order) {
    if (const BufferId id = Find(name); id != kNone) AppendBuffersToMain({id});
  }
}

#include "readers/idm/render/idm_rules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/media_links.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"

namespace {

constexpr std::string_view kRedSpanClose = "</span>";
constexpr std::string_view kRedBoldFontOpen = "<b><font color=\"#FF0000\">";
constexpr std::string_view kRedBoldFontClose = "</font></b>";


// The first eight bytes of a name (zero-padded): most tag names fit, so
// they hash and compare as one word. Read without a byte-sized store, which
// the 64-bit load after it would wait for.
uint64_t HeadOf(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t head = 0;
  if (n >= 8) {
    std::memcpy(&head, p, 8);
  } else if (std::endian::native == std::endian::little && n >= 4) {
    // Two overlapping words: the shared bytes land on the same places.
    uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    head = lo | (uint64_t{hi} << (8 * (n - 4)));
  } else {
    for (size_t i = 0; i < n; ++i) head |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return head;
}

// For two names of one length whose first eight bytes are equal: whether
// the rest is. Up to 16 bytes by one word read from each end.
bool SameTail(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n <= 8) return true;
  if (n <= 16) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    return x == y;
  }
  return std::memcmp(a.data() + 8, b.data() + 8, n - 8) == 0;
}

uint64_t HashName(std::string_view name, uint64_t head) {
  uint64_t h = (head ^ (name.size() * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  if (name.size() > 8) {
    uint64_t tail = 0;
    std::memcpy(&tail, name.data() + name.size() - 8, 8);
    h = (h ^ tail) * 0x94D049BB133111EBull;
  }
  return h ^ (h >> 31);
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// High bit set in each byte of x that is zero (and maybe in bytes above
// one that is: a candidate, checked after).
inline uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

// Whether text holds needle (not empty). Tag tokens are short and the
// texts rows look for share their first byte ("_Text_Bold", "_Text_Rom"):
// eight places at a time, a candidate must match the needle's first and
// last bytes before the whole needle is compared.
bool HoldsText(std::string_view text, std::string_view needle) {
  const size_t m = needle.size();
  const size_t n = text.size();
  if (m > n) return false;
  const char* p = text.data();
  const char first = needle.front();
  const char last = needle.back();
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t wf = kOnes * static_cast<unsigned char>(first);
    const uint64_t wl = kOnes * static_cast<unsigned char>(last);
    for (; i + 8 + m - 1 <= n; i += 8) {
      uint64_t a, b;
      std::memcpy(&a, p + i, 8);
      std::memcpy(&b, p + i + m - 1, 8);
      for (uint64_t hits = ZeroBytes(a ^ wf) & ZeroBytes(b ^ wl); hits != 0; hits &= hits - 1) {
        const size_t at = i + static_cast<size_t>(std::countr_zero(hits) / 8);
        if (std::memcmp(p + at, needle.data(), m) == 0) return true;
      }
    }
  }
  for (; i + m <= n; ++i) {
    if (p[i] == first && p[i + m - 1] == last && std::memcmp(p + i, needle.data(), m) == 0) return true;
  }
  return false;
}

}  // namespace

bool IdmTagName(std::string_view token, std::string_view& name, std::string& buffer) {
  name = {};
  if (token.size() < 2 || token[0] != '<') return false;
  const char* p = token.data();
  const size_t n = token.size();
  // A blank right after "<" belongs to the name: the blank that ends it is
  // looked for from the third byte.
  // Names are a few bytes long: a plain loop beats a search call.
  size_t end = 1;
  if (p[1] != '>') {
    end = 2;
    while (end < n && p[end] != '>' && p[end] != ' ') ++end;
  }
  if (end == n) return false;  // no ">"
  name = token.substr(1, end - 1);
  if (p[end] != ' ') return true;
  // The first ">" after the blank must be the one of the token's last "/>".
  const size_t gt = FindEitherByte(p, end, n, '>', '>');
  if (gt == n) {
    name = {};
    return false;
  }
  const size_t last = gt == n - 1 ? (p[gt - 1] == '/' ? gt - 1 : std::string_view::npos)
                                  : token.rfind("/>");
  if (last != std::string_view::npos && last + 1 == gt) {
    buffer.assign(name);
    buffer.push_back('/');
    name = buffer;
  }
  return true;
}

namespace {

bool SameAsNormal(std::string_view text) { return text.data() == kSameAsNormalText; }

}  // namespace

namespace {

// An action whose every step but the text is left as it comes (whatever
// steps actions gain).
bool TextOnly(const IdmAction& a) {
  IdmAction bare = a;
  bare.text = {};
  bare.plainText = bare.markerText = kSameAsNormal;
  return bare == IdmAction{};
}

}  // namespace

uint64_t IdmRuleTable::ByteSet(std::string_view text) {
  uint64_t bits = 0;
  for (const char c : text) bits |= uint64_t{1} << (static_cast<unsigned char>(c) & 63);
  return bits;
}

uint64_t IdmRuleTable::TokenBytes::Bits() {
  if (!known) {
    bits = ByteSet(token);
    known = true;
  }
  return bits;
}

IdmRuleTable::IdmRuleTable(std::vector<IdmRule> rules, IdmFallback fallback,
                           std::string_view redSpanOpen)
    : rules_(std::move(rules)), fallback_(fallback), redSpanOpen_(redSpanOpen) {
  for (const IdmRule& r : rules_) containsBytes_.push_back(ByteSet(r.contains));
  std::vector<std::pair<std::string_view, uint32_t>> named;
  std::vector<int> secondOf(rules_.size(), -1);
  for (uint32_t i = 0; i < rules_.size(); ++i) {
    const IdmRule& r = rules_[i];
    textOnly_.push_back(TextOnly(r.action) ? 1 : 0);
    if (r.match == IdmMatch::kName) {
      named.emplace_back(r.key, i);
      continue;
    }
    // The bytes the tag name must begin with (the token's second and
    // third), when the key fixes them. A name's "/" may be the one added
    // for "<x a/>", whose third byte is the blank: it fixes nothing.
    int first = -1;
    if (r.match == IdmMatch::kNamePrefix && !r.key.empty()) {
      first = static_cast<unsigned char>(r.key[0]);
      if (r.key.size() > 1 && r.key[1] != '/') secondOf[i] = static_cast<unsigned char>(r.key[1]);
    }
    if ((r.match == IdmMatch::kTokenPrefix || r.match == IdmMatch::kToken) && r.key.size() > 1 &&
        r.key[0] == '<' && r.key[1] != ' ' && r.key[1] != '>') {
      first = static_cast<unsigned char>(r.key[1]);
      if (r.key.size() > 2) secondOf[i] = static_cast<unsigned char>(r.key[2]);
    }
    for (int b = 0; b < 256; ++b) {
      if (first < 0 || first == b) prefixRows_[b].push_back(i);
    }
  }
  for (int b = 0; b < 256; ++b) {
    splitIndex_[b] = -1;
    const std::vector<uint32_t>& list = prefixRows_[b];
    if (list.size() < 8) continue;
    SplitRows split;
    for (int c = 0; c < 256; ++c) {
      split.begin[c] = static_cast<uint32_t>(split.rows.size());
      for (const uint32_t row : list) {
        if (secondOf[row] < 0 || secondOf[row] == c) split.rows.push_back(row);
      }
    }
    split.begin[256] = static_cast<uint32_t>(split.rows.size());
    splitIndex_[b] = static_cast<int16_t>(splits_.size());
    splits_.push_back(std::move(split));
  }
  // Rows grouped by name, each group in table order.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t capacity = 8;
  while (capacity < 2 * named.size()) capacity *= 2;
  heads_.assign(capacity, 0);
  slots_.resize(capacity);
  for (size_t i = 0; i < named.size();) {
    size_t j = i;
    while (j < named.size() && named[j].first == named[i].first) rowsByName_.push_back(named[j++].second);
    const Slot slot{named[i].first, static_cast<uint32_t>(rowsByName_.size() - (j - i)),
                    static_cast<uint32_t>(j - i)};
    const uint64_t head = HeadOf(named[i].first);
    if (head == 0) {
      emptyName_ = slot;
    } else {
      size_t at = HashName(named[i].first, head) & (capacity - 1);
      while (heads_[at] != 0) at = (at + 1) & (capacity - 1);
      heads_[at] = head;
      slots_[at] = slot;
    }
    i = j;
  }
}

const IdmRuleTable::Slot* IdmRuleTable::FindSlot(std::string_view name) const {
  const uint64_t head = HeadOf(name);
  if (head == 0) return emptyName_.count != 0 && name.empty() ? &emptyName_ : nullptr;
  const size_t mask = heads_.size() - 1;
  for (size_t at = HashName(name, head) & mask;; at = (at + 1) & mask) {
    const uint64_t h = heads_[at];
    if (h == 0) return nullptr;
    if (h != head) continue;
    const Slot& slot = slots_[at];
    if (slot.name.size() == name.size() && SameTail(slot.name, name)) return &slot;
  }
}

bool IdmRuleTable::Matches(uint32_t row, std::string_view name, TokenBytes& tokenBytes,
                           uint32_t flags) const {
  const IdmRule& r = rules_[row];
  const std::string_view token = tokenBytes.token;
  switch (r.match) {
    case IdmMatch::kName:
      break;  // found by its name
    case IdmMatch::kNamePrefix:
      if (!name.starts_with(r.key)) return false;
      break;
    case IdmMatch::kTokenPrefix:
      if (!token.starts_with(r.key)) return false;
      break;
    case IdmMatch::kToken:
      if (token != r.key) return false;
      break;
  }
  if ((flags & r.requireFlags) != r.requireFlags || (flags & r.forbidFlags) != 0) return false;
  if (r.contains.empty()) return true;
  const uint64_t needed = containsBytes_[row];
  return (tokenBytes.Bits() & needed) == needed && HoldsText(token, r.contains);
}

IdmFindCache::Entry& IdmFindCache::At(std::string_view token) {
  // Tags of one name differ mostly at their end ("_Text_Bold\">"): the
  // length, the first and the last eight bytes.
  uint64_t h = token.size() * 0x9E3779B97F4A7C15ull;
  if (token.size() >= 8) {
    uint64_t first, last;
    std::memcpy(&first, token.data(), 8);
    std::memcpy(&last, token.data() + token.size() - 8, 8);
    h = (h ^ first) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ last) * 0x94D049BB133111EBull;
  } else {
    for (char c : token) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  }
  return entries_[(h ^ (h >> 29)) & (entries_.size() - 1)];
}

const IdmRule* IdmRuleTable::Find(std::string_view name, std::string_view token, uint32_t flags,
                                  IdmFindCache* cache) const {
  const Slot* slot = FindSlot(name);
  const uint32_t* named = slot ? rowsByName_.data() + slot->first : nullptr;
  const size_t namedCount = slot ? slot->count : 0;
  IdmFindCache::Entry* kept = nullptr;
  if (cache != nullptr && namedCount > 2) {
    kept = &cache->At(token);
    if (kept->used && kept->flags == flags && kept->token == token) return kept->rule;
  }
  const IdmRule* found = FindRow(named, namedCount, name, token, flags);
  if (kept != nullptr) *kept = {token, flags, found, true};
  return found;
}

const IdmRule* IdmRuleTable::FindRow(const uint32_t* named, size_t namedCount, std::string_view name,
                                     std::string_view token, uint32_t flags) const {
  // A tag token's name begins at its second byte (an empty name: at ">").
  const unsigned char first = token.size() > 1 ? static_cast<unsigned char>(token[1]) : 0;
  const uint32_t* prefixRows = prefixRows_[first].data();
  size_t prefixCount = prefixRows_[first].size();
  if (splitIndex_[first] >= 0 && token.size() > 2) {
    const SplitRows& split = splits_[static_cast<size_t>(splitIndex_[first])];
    const unsigned char second = static_cast<unsigned char>(token[2]);
    prefixRows = split.rows.data() + split.begin[second];
    prefixCount = split.begin[second + 1] - split.begin[second];
  }
  TokenBytes bytes{token};
  // Most tags: one row of their name, no prefix row before it.
  if (namedCount == 1 && (prefixCount == 0 || named[0] < prefixRows[0])) {
    if (Matches(named[0], name, bytes, flags)) return &rules_[named[0]];
  }
  // The two lists in table order, merged: the first row that matches wins.
  size_t i = 0, j = 0;
  while (i < namedCount || j < prefixCount) {
    const bool takeNamed = j >= prefixCount || (i < namedCount && named[i] < prefixRows[j]);
    const uint32_t row = takeNamed ? named[i++] : prefixRows[j++];
    if (Matches(row, name, bytes, flags)) return &rules_[row];
  }
  return nullptr;
}

void AppendIdmText(std::string_view text, IdmRenderOutput& out, std::string& scratch) {
  // The one text token that can begin with "<" is a tag cut off at the end.
  if (text.empty() || text.front() != '<') {
    out.Append(text);
    return;
  }
  scratch.clear();
  AppendEscapedHtml(text, scratch);
  out.Append(scratch);
}

IdmRenderCall::IdmRenderCall(const IdmRuleTable& t, std::string& page, IdmMode m,
                             std::string_view c)
    : table(t), out(page), mode(m), code(c) {}

void IdmRenderCall::Run(std::string_view entryXml) {
  Tokenize(entryXml);
  RunTokens();
}

void IdmRenderCall::Tokenize(std::string_view entryXml) {
  tokens.clear();
  replaced.clear();
  tokens.reserve(entryXml.size() / 8 + 8);
  TokenizeMarkupViews(entryXml, tokens);
  cursor = IdmTokenCursor(tokens);
  findCache.Clear();
}

void IdmRenderCall::ReplaceToken(size_t k, std::string text) {
  if (cursor.AtEnd() || k >= tokens.size() - cursor.position()) return;
  replaced.push_back(std::move(text));
  tokens[cursor.position() + k] = replaced.back();
}

void IdmRenderCall::RunTokens() {
  for (; !cursor.AtEnd(); cursor.Next()) {
    const std::string_view t = cursor.current();
    if (!IdmTagName(t, name, nameBuffer)) {
      if (textAction && t.front() != '<') {
        textAction(*this, t);
        continue;
      }
      const size_t from = afterText ? out.Mark() : 0;
      AppendIdmText(t, out, scratch);
      if (afterText) afterText(*this, from);
      continue;
    }
    token = t;
    if (const IdmRule* rule = table.Find(name, token, flags, &findCache)) {
      if (table.WritesTextOnly(*rule)) {
        out.Append(TextOf(rule->action));
      } else {
        Do(rule->action);
      }
    } else {
      Fallback();
    }
  }
}

void IdmRenderCall::CopyToken(std::string_view t) {
  if (t.empty() || t.front() != '<') {
    AppendIdmText(t, out, scratch);
    return;
  }
  CopyTag(t);
}

void IdmRenderCall::CopyTag(std::string_view t) {
  scratch.clear();
  if (!AppendAllowedTag(t, scratch) && !t.ends_with('>')) AppendEscapedHtml(t, scratch);
  out.Append(scratch);
}

void IdmRenderCall::FlushPending(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= kIdmPendingSlots) return;
  for (const std::string& text : pending[slot]) out.Append(text);
  pending[slot].clear();
}

void IdmRenderCall::Fallback() {
  switch (table.fallback()) {
    case IdmFallback::kRedEscaped:
      scratch.assign(table.redSpanOpen());
      AppendEscapedHtml(token, scratch);
      scratch.append(kRedSpanClose);
      out.Append(scratch);
      break;
    case IdmFallback::kRedBoldFont:
      scratch.assign(kRedBoldFontOpen);
      AppendEscapedHtml(token, scratch);
      scratch.append(kRedBoldFontClose);
      out.Append(scratch);
      break;
    case IdmFallback::kEscaped:
      scratch.clear();
      AppendEscapedHtml(token, scratch);
      out.Append(scratch);
      break;
    case IdmFallback::kDrop:
      break;
  }
}

void IdmRenderCall::Mark(IdmMarker marker) {
  if (mode == IdmMode::kIndexMarker) out.Append(IdmMarkerText(marker));
}

void IdmRenderCall::Media(IdmMediaKind kind, std::string_view mediaName, const char* label) {
  if (mode == IdmMode::kPlainText || kind == IdmMediaKind::kNone) return;
  // The name: the rule's marker, then the media's name in its archive.
  const MediaRef& ref = MediaRefOf(mediaName);
  scratch.clear();
  if (kind == IdmMediaKind::kSound) {
    AppendTempSoundLink(ref, scratch, label);
  } else {
    AppendTempImageTag(ref, scratch);
  }
  out.Append(scratch);
}

const MediaRef& IdmRenderCall::MediaRefOf(std::string_view mediaName) {
  AssignMediaRef(mediaRef, code, mediaName);
  return mediaRef;
}

std::string_view IdmRenderCall::TextOf(const IdmAction& a) const {
  if (mode == IdmMode::kPlainText && !SameAsNormal(a.plainText)) return a.plainText;
  if (mode == IdmMode::kIndexMarker && !SameAsNormal(a.markerText)) return a.markerText;
  return a.text;
}

void IdmRenderCall::Do(const IdmAction& a) {
  if (a.popPending >= 0 && static_cast<size_t>(a.popPending) < kIdmPendingSlots) {
    auto& slot = pending[a.popPending];
    if (!slot.empty()) {
      out.Append(slot.back());
      slot.pop_back();
    }
  }
  FlushPending(a.flushPending);
  if (a.writePending >= 0 && static_cast<size_t>(a.writePending) < kIdmPendingSlots &&
      !pending[a.writePending].empty()) {
    out.Append(pending[a.writePending].back());
  }
  if (!a.switchTo.empty()) out.SwitchTo(out.Buffer(a.switchTo));
  if (a.markBefore != IdmMarker::kNone) Mark(a.markBefore);
  if (a.copyTag) {
    CopyTag(token);
  }
  out.Append(TextOf(a));
  if (a.markAfter != IdmMarker::kNone) Mark(a.markAfter);
  if (a.media.kind != IdmMediaKind::kNone) {
    if (const std::optional<std::string_view> value = AttributeView(token, a.media.attribute)) {
      std::string mediaName(a.media.marker);
      mediaName.append(*value).append(a.media.suffix);
      Media(a.media.kind, mediaName, a.media.label);
    }
  }
  if (a.pushPending >= 0 && static_cast<size_t>(a.pushPending) < kIdmPendingSlots) {
    pending[a.pushPending].emplace_back(a.pendingText);
  }
  if (a.setPending >= 0 && static_cast<size_t>(a.setPending) < kIdmPendingSlots) {
    pending[a.setPending].assign(1, std::string(a.pendingText));
  }
  flags = (flags | a.setFlags) & ~a.clearFlags;
  if (a.returnToMain) out.SwitchToMain();
  if (a.custom) a.custom(*this);
  if (a.skipToClose) {
    if (a.closeText.empty()) cursor.SkipToClose(std::string(name));
    else if (a.closeIsPrefix) cursor.SkipToPrefix(a.closeText);
    else cursor.SkipTo(a.closeText);
  }
}

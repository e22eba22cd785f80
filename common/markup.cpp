#include "common/markup.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kNpos = std::string_view::npos;

// Bytes that end a run of ordinary token bytes. Built once; lets the walk
// append whole runs instead of single bytes.
struct StopTable {
  std::array<bool, 256> withControl{};
  std::array<bool, 256> tagsOnly{};
  constexpr StopTable() {
    for (int c = 0; c < 0x20; ++c) withControl[c] = true;
    withControl['<'] = withControl['>'] = true;
    tagsOnly['<'] = tagsOnly['>'] = true;
  }
};
constexpr StopTable kStops;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// High bit set in each byte of x that is zero (exact for the lowest such
// byte, which is all that is used).
inline uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

// Where the run of ordinary bytes from j may stop, for a walk that drops
// control bytes: eight bytes at a time while none of them is '<', '>' or a
// byte below 0x20; the exact stop is then found byte by byte. (Looking at
// every byte was most of what cutting a page cost under coverage counters.)
size_t SkipOrdinaryWords(const char* p, size_t j, size_t n) {
  while (n - j >= 8) {
    uint64_t x;
    std::memcpy(&x, p + j, 8);
    // (x - 0x20 each) & ~x has a high bit set when, and only when, some
    // byte of x is below 0x20.
    const uint64_t control = (x - kOnes * 0x20) & ~x & kHighs;
    if ((ZeroBytes(x ^ (kOnes * '<')) | ZeroBytes(x ^ (kOnes * '>')) | control) != 0) break;
    j += 8;
  }
  return j;
}

// The walk of the tokenizer. `skipControl` drops bytes below 0x20; without
// it, a CR (or CR LF) right after a '>' is a token of its own. A token is
// copied from the text in one piece; only one that a dropped byte cuts is
// gathered piece by piece.
void Tokenize(std::string_view text, std::vector<std::string>& tokens, bool skipControl) {
  const bool crTokens = !skipControl;
  const std::array<bool, 256>& stop = skipControl ? kStops.withControl : kStops.tagsOnly;
  const char* p = text.data();
  const size_t n = text.size();
  if (n == 0) return;
  // Room for every token at once: a '<' begins at most one, a '>' ends at
  // most one and may be followed by a CR token. (Growing the list as it
  // came was a good part of what a page's tokens cost.)
  size_t marks = 0, closes = 0;
  for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '<', n - (q - p)))) != nullptr; ++q) ++marks;
  for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '>', n - (q - p)))) != nullptr; ++q) ++closes;
  tokens.reserve(tokens.size() + marks + closes + 1 + (crTokens ? closes : 0));
  size_t start = 0;     // the current token's first byte
  bool cut = false;     // a byte of the current token was dropped: it is in pending
  std::string pending;
  auto flush = [&](size_t end) {
    if (cut) {
      if (!pending.empty()) tokens.emplace_back(pending);
      pending.clear();
      cut = false;
    } else if (end > start) {
      tokens.emplace_back(p + start, end - start);
    }
  };
  size_t i = 0;
  while (i < n) {
    // Without dropped bytes the stops are '<' and '>' alone.
    size_t j = skipControl ? SkipOrdinaryWords(p, i, n) : FindEitherByte(p, i, n, '<', '>');
    while (j < n && !stop[static_cast<unsigned char>(p[j])]) ++j;
    if (cut) pending.append(p + i, j - i);
    if (j == n) break;
    const char c = p[j];
    i = j + 1;
    if (c == '<') {
      flush(j);
      start = j;
    } else if (c == '>') {
      if (cut) pending.push_back('>');
      flush(i);
      if (crTokens && i < n && p[i] == '\r') {
        const size_t len = (i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        tokens.emplace_back(p + i, len);
        i += len;
      }
      start = i;
    } else if (!cut) {
      // a control byte being dropped: the token so far, without it
      pending.assign(p + start, j - start);
      cut = true;
    }
  }
  flush(n);
}

// Number of non-overlapping occurrences of `what` in `text`.
int CountOccurrences(std::string_view text, std::string_view what) {
  if (what.empty()) return 0;
  int count = 0;
  for (size_t pos = text.find(what); pos != kNpos; pos = text.find(what, pos + what.size())) {
    ++count;
  }
  return count;
}

// True when a src value begins with a URL scheme (letter, then letters,
// digits, '+', '-' or '.', then ':') or with '/': such a source is already
// absolute and a folder prefix would break it.
bool IsAbsoluteSource(std::string_view value) {
  if (value.empty()) return false;
  if (value[0] == '/') return true;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(value[0])) return false;
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ':') return true;
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

void TokenizeMarkup(const char* first, const char* last, std::vector<std::string>& tokens,
                    bool skipControl) {
  if (first == nullptr || last <= first) return;
  Tokenize(std::string_view(first, static_cast<size_t>(last - first)), tokens, skipControl);
}

void TokenizeMarkup(std::string_view text, std::vector<std::string>& tokens, bool skipControl) {
  Tokenize(text, tokens, skipControl);
}

void SplitAtTags(const char* first, const char* last, std::vector<std::string>& tokens) {
  if (first == nullptr || last <= first) return;
  SplitAtTags(std::string_view(first, static_cast<size_t>(last - first)), tokens);
}

void SplitAtTags(std::string_view text, std::vector<std::string>& tokens) {
  std::vector<std::string_view> views;
  SplitAtTagViews(text, views);
  tokens.insert(tokens.end(), views.begin(), views.end());
}

void SplitAtTagViews(std::string_view text, std::vector<std::string_view>& tokens) {
  TagPieceCursor cursor(text);
  std::string_view piece;
  while (cursor.Next(piece)) tokens.push_back(piece);
}

size_t FindEitherByte(const char* p, size_t from, size_t n, char a, char b) {
  size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time where the target has them.
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, va), _mm_cmpeq_epi8(w, vb)));
    if (hit != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hit)));
  }
#endif
  const uint64_t wa = kOnes * static_cast<unsigned char>(a);
  const uint64_t wb = kOnes * static_cast<unsigned char>(b);
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t hit = ZeroBytes(w ^ wa) | ZeroBytes(w ^ wb);
    if (hit != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<size_t>(std::countr_zero(hit) / 8);
      } else {
        break;  // the byte loop below finds it
      }
    }
  }
  for (; i < n; ++i) {
    if (p[i] == a || p[i] == b) return i;
  }
  return n;
}

void TokenizeMarkupViews(std::string_view text, std::vector<std::string_view>& tokens) {
  const char* const base = text.data();
  const size_t n = text.size();
  size_t begin = 0;  // start of the token being gathered
  size_t i = 0;
  while (i < n) {
    i = FindEitherByte(base, i, n, '<', '>');
    if (i == n) break;
    if (base[i] == '<') {
      if (i > begin) tokens.emplace_back(base + begin, i - begin);
      begin = i++;
      continue;
    }
    // ">": ends the tag (or the text token that holds it).
    tokens.emplace_back(base + begin, i + 1 - begin);
    begin = ++i;
    if (i < n && base[i] == '\r') {
      const size_t len = (i + 1 < n && base[i + 1] == '\n') ? 2 : 1;
      tokens.emplace_back(base + i, len);
      i = begin = i + len;
    }
  }
  if (n > begin) tokens.emplace_back(base + begin, n - begin);
}

bool TagPieceCursor::Next(std::string_view& piece) {
  const size_t n = text_.size();
  if (pos_ >= n) return false;
  const char* p = text_.data();
  const size_t start = pos_;
  // A piece ends before the next '<' (a tag's own is passed over) or with
  // a '>'. Pieces are short: a plain loop beats a search call per piece.
  size_t i = p[start] == '<' ? start + 1 : start;
  while (i < n && p[i] != '<' && p[i] != '>') ++i;
  const size_t end = i < n && p[i] == '>' ? i + 1 : i;
  pos_ = end;
  piece = text_.substr(start, end - start);
  return true;
}

bool GetTagName(std::string_view token, std::string& name, bool lowerCase) {
  name.clear();
  if (token.empty() || token[0] != '<') return false;
  const size_t gt = token.find('>', 1);
  if (gt == kNpos) return false;
  // Only a blank inside the tag ends the name; the search starts at 2 so
  // that "< p>" keeps its blank as part of the name.
  size_t blank = token.find(' ', 2);
  if (blank != kNpos && blank > gt) blank = kNpos;
  const size_t end = blank != kNpos ? blank : gt;
  name.assign(token.substr(1, end - 1));
  // Self-closing when the last "/>" of the token ends the tag: a '/' before
  // the first '>' and no "/>" after it. Looked for by '>' alone: a search
  // for the pair compared at every byte of the token.
  if (blank != kNpos && token[gt - 1] == '/') {
    bool later = false;
    for (size_t q = token.find('>', gt + 1); q != kNpos && !later; q = token.find('>', q + 1)) later = token[q - 1] == '/';
    if (!later) name.push_back('/');
  }
  if (lowerCase) {
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return true;
}

bool GetAttributeValue(std::string_view tag, std::string_view name, std::string& value,
                       char quote) {
  value.clear();
  std::string key;
  key.reserve(name.size() + 3);
  key.push_back(' ');
  key.append(name);
  key.push_back('=');
  key.push_back(quote);
  const size_t at = tag.find(key);
  if (at == kNpos) return false;
  const size_t start = at + key.size();
  const size_t close = tag.find(quote, start);
  if (close == kNpos) return false;
  value.assign(tag.substr(start, close - start));
  return true;
}

int CheckElementBalance(std::string_view html, std::string_view openTag,
                        std::string_view closeTag) {
  if (openTag.empty()) return kElementBalanced;
  int open = CountOccurrences(html, openTag);

  // "<p class=...>" opens the element too, unless it closes itself with a
  // "/>" before the next tag begins.
  std::string withAttributes(openTag.substr(0, openTag.size() - 1));
  withAttributes.push_back(' ');
  for (size_t pos = html.find(withAttributes); pos != kNpos;
       pos = html.find(withAttributes, pos + withAttributes.size())) {
    const size_t after = pos + withAttributes.size();
    const size_t nextTag = html.find('<', after);
    const size_t selfClose = html.find("/>", after);
    const bool closesItself = selfClose != kNpos && (nextTag == kNpos || selfClose < nextTag);
    if (!closesItself) ++open;
  }

  const int close = CountOccurrences(html, closeTag);
  if (open == close) return kElementBalanced;
  if (close > open) return kElementExtraClose;
  if (open - close == 1) return kElementOneCloseMissing;
  return kElementCloseTagsMissing;
}

namespace {

int ClassifyBalance(int open, int close) {
  if (open == close) return kElementBalanced;
  if (close > open) return kElementExtraClose;
  if (open - close == 1) return kElementOneCloseMissing;
  return kElementCloseTagsMissing;
}

}  // namespace

ElementBalanceTally::ElementBalanceTally(std::string_view openTag, std::string_view closeTag)
    : open_(openTag), close_(closeTag) {
  if (!open_.empty()) {
    withAttributes_ = open_.substr(0, open_.size() - 1);
    withAttributes_.push_back(' ');
  }
}

void ElementBalanceTally::Count(std::string_view html, size_t from, size_t to) {
  for (size_t pos = html.find('<', from); pos != kNpos && pos < to; pos = html.find('<', pos + 1)) {
    const std::string_view tag = html.substr(pos);
    if (tag.starts_with(open_)) {
      ++opened_;
    } else if (tag.starts_with(withAttributes_)) {
      // Settled: a later '<' exists, and "/>" before it closes the tag.
      const size_t after = pos + withAttributes_.size();
      const size_t nextTag = html.find('<', after);
      const std::string_view inside = html.substr(after, nextTag == kNpos ? kNpos : nextTag - after);
      if (inside.find("/>") == kNpos) ++opened_;
    }
    if (tag.starts_with(close_)) ++closed_;
  }
}

int ElementBalanceTally::Check(std::string_view html) {
  if (open_.empty()) return kElementBalanced;
  if (html.size() < settled_) Cut(html.size());
  // Every tag before the text's last '<' is settled.
  const size_t lastFromSettled = html.substr(settled_).rfind('<');
  const size_t last = lastFromSettled == kNpos ? settled_ : settled_ + lastFromSettled;
  if (last != settled_) {
    Count(html, settled_, last);
    settled_ = last;
    scanned_ = 0;
    selfClosed_ = false;
  }
  int open = opened_;
  int close = closed_;
  const std::string_view tail = settled_ < html.size() ? html.substr(settled_) : std::string_view();
  if (tail.starts_with('<')) {
    if (tail.starts_with(open_)) {
      ++open;
    } else if (tail.starts_with(withAttributes_)) {
      // Only the bytes written since the last check are new: "/>" may
      // straddle them by one byte.
      const size_t after = settled_ + withAttributes_.size();
      const size_t from = scanned_ > after ? scanned_ - 1 : after;
      if (!selfClosed_ && from < html.size() && html.substr(from).find("/>") != kNpos) selfClosed_ = true;
      scanned_ = html.size();
      if (!selfClosed_) ++open;
    }
    if (tail.starts_with(close_)) ++close;
  }
  return ClassifyBalance(open, close);
}

void ElementBalanceTally::Cut(size_t size) {
  if (size < settled_) {
    settled_ = 0;
    opened_ = 0;
    closed_ = 0;
  }
  scanned_ = 0;
  selfClosed_ = false;
}

void PrefixMediaSources(std::string_view prefix, std::string& html) {
  static constexpr std::string_view kImg = "<img ";
  static constexpr std::string_view kEmbed = "<embed ";
  static constexpr std::string_view kSrc = "src=\"";
  // One pass that builds the result once: each tag is looked at once, and
  // its src is looked for inside the tag only. (prefix may view html.)
  std::string out;
  size_t copied = 0;  // html before this is in out
  size_t pos = 0;
  const std::string_view text = html;
  for (;;) {
    const size_t tag = text.find('<', pos);
    if (tag == kNpos) break;
    const std::string_view from = text.substr(tag);
    size_t nameSize = 0;
    if (from.starts_with(kImg)) nameSize = kImg.size();
    if (from.starts_with(kEmbed)) nameSize = kEmbed.size();
    if (nameSize == 0) {
      pos = tag + 1;
      continue;
    }
    const size_t attrs = tag + nameSize;
    const size_t gt = text.find('>', attrs);
    if (gt == kNpos) break;  // a tag without its end ends the work
    pos = gt;
    const size_t src = text.substr(attrs, gt - attrs).find(kSrc);
    if (src == kNpos) continue;
    const size_t value = attrs + src + kSrc.size();
    // A scheme ends at ':' before any byte a scheme cannot hold, '>' among them.
    if (IsAbsoluteSource(text.substr(value, gt - value))) continue;
    if (out.empty()) out.reserve(html.size() + 64 * prefix.size());
    out.append(text, copied, value - copied);
    out.append(prefix);
    copied = value;
  }
  if (copied == 0) return;
  out.append(text, copied);
  html.swap(out);
}

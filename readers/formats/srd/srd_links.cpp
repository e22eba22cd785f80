// Links of SRD entries: the opening tag GetHTML writes for each link, and
// the way back from a clicked link's locator to a place in the dictionary.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "readers/base/escape_text.h"
#include "readers/formats/srd/srd_dictionary.h"

namespace {

using namespace std::string_view_literals;

// A number as the C library reads a decimal one: leading blanks and a sign
// allowed, up to the first other character, 0 without a digit.
long ReadDecimal(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The link target of a locator: two hexadecimal digits per byte; an odd
// last digit is dropped, and the target ends at its first zero byte.
std::string DecodeLocator(const char* locator) {
  std::string target;
  for (const char* p = locator; p[0] != 0 && p[1] != 0; p += 2) {
    const char pair[3] = {p[0], p[1], 0};
    const auto byte = static_cast<char>(std::strtoul(pair, nullptr, 16) & 0xFF);
    if (byte == 0) break;
    target += byte;
  }
  return target;
}

// The four fields of a target, split at ':'; missing ones are empty, and
// what follows a fourth ':' is not part of any.
void SplitTarget(std::string_view target, std::string fields[4]) {
  for (int i = 0; i < 4; ++i) {
    const size_t colon = target.find(':');
    fields[i] = std::string(target.substr(0, colon));
    if (colon == std::string_view::npos) return;
    target.remove_prefix(colon + 1);
  }
}

}  // namespace

void CSRD::MakeLinkHtml(ByteView afterEscape, std::string& html) {
  // The link's target is the data of the first ESC_LINK_OUT, met escape by
  // escape (a 0x00 0x2A inside another escape's operands is no escape).
  EscapeTextCursor cursor(afterEscape, SmallCapsReading::kCodeOnly);
  EscapeItem item;
  while (cursor.Next(item, true)) {
    if (item.isText || item.code != ESC_LINK_OUT) continue;
    const ByteView target = item.operands.From(2).value_or(ByteView());
    char head[32];
    std::snprintf(head, sizeof head, "<a href=\"VRL_%08X_", id);
    html += head;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (uint8_t b : target) {
      html += kHex[b >> 4];
      html += kHex[b & 0xF];
    }
    html += "\">";
    return;
  }
}

bool CSRD::ResolveLink(const char* locator, uint32_t* itemId) {
  if (!locator || !itemId) return false;
  std::string fields[4];
  SplitTarget(DecodeLocator(locator), fields);
  if (fields[0] == "0") return false;
  const platform::File& rnoff = rnoffFile_.Get(rnoffPath, false);
  const auto record = FindRecordByNumber(rnoff, rnoffFile_.SizeWhenGot(),
                                         static_cast<int32_t>(static_cast<uint32_t>(ReadDecimal(fields[0]))));
  if (!record) return false;

  // The record's text, read once for the searches below (empty when it
  // cannot be read: they then find nothing).
  std::string text;
  ReadRecordText(*record, text);
  uint32_t p = 0;
  if (fields[1] != "null") p = FindSrdText(text, fields[1], false, 0);
  // The line: a key of a "KEYID=" line between question marks (the double
  // quotes of the markup), a translation number, or text.
  const std::string& line = fields[2];
  if (!line.empty() && line[0] == '?') {
    if (line.size() < 2) return false;  // nothing between the marks
    p = FindSrdKeyLine(text, "\nKEYID="sv, std::string_view(line).substr(1, line.size() - 2), p);
  } else {
    const std::string key = ReadDecimal(line) != 0 ? "TR" + line + "=" : line;
    p = FindSrdText(text, key, true, p);
  }
  if (fields[3] != "null") {
    const std::string key = ReadDecimal(fields[3]) != 0 ? "(" + fields[3] + ")" : fields[3];
    p = FindSrdText(text, key, true, p);
  }
  // The place must have an item id.
  const uint64_t place = uint64_t{record->offset} + p;
  if (place >= kSrdMaxNumber) return false;
  *itemId = SrdItemId(static_cast<uint32_t>(place), kSrdKindMain);
  return true;
}

bool CSRD::ReadRecordText(const SRDRNOffData& record, std::string& text) const {
  text.clear();
  const platform::File& file = mainFile_.Get(mainPath, false);
  const int64_t size = mainFile_.SizeWhenGot();
  if (size < 0 || record.offset >= static_cast<uint64_t>(size)) return false;
  // The length as the table gives it, but never past the end of the file.
  const uint64_t n = std::min<uint64_t>(record.length, static_cast<uint64_t>(size) - record.offset);
  text.resize(static_cast<size_t>(n));
  text.resize(file.ReadAt(record.offset, text.data(), text.size()));
  RestoreSrdText(text.data(), text.size());
  // The searches see the text up to its first zero byte.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return true;
}

uint32_t FindSrdText(std::string_view text, std::string_view find, bool lineStart, uint32_t start) {
  if (start > text.size()) return 0;
  const size_t at = text.find(find, start);
  if (at == std::string::npos) return 0;
  if (!lineStart) return static_cast<uint32_t>(at);
  // The start of the line that holds it (the occurrence's own byte first).
  for (size_t i = at;; --i) {
    if (i < text.size() && text[i] == '\n') return static_cast<uint32_t>(i + 1);
    if (i == 0) return 0;
  }
}

namespace {

thread_local uint64_t keyLineBytesLookedAt = 0;

// The starts of a key in a text, in order, each text byte read once (the
// key's prefix function): a key that nearly matches at every place (a long
// link key over a record of lines like it) costs no more than one that
// matches nowhere.
class KeyStarts {
 public:
  KeyStarts(std::string_view text, std::string_view key, size_t from) : text_(text), key_(key), at_(from) {
    border_.assign(key.size(), 0);
    for (size_t i = 1, k = 0; i < key.size(); ++i) {
      while (k > 0 && key[i] != key[k]) k = border_[k - 1];
      if (key[i] == key[k]) ++k;
      border_[i] = k;
    }
  }

  // Whether the key begins at a place in [from, to); each range asked for
  // begins after the one before.
  bool AnyIn(size_t from, size_t to) {
    // A start before `to` ends before to + key size - 1.
    const size_t end = std::min(text_.size(), to + key_.size() - 1);
    for (; at_ < end; ++at_) {
      while (matched_ > 0 && text_[at_] != key_[matched_]) matched_ = border_[matched_ - 1];
      if (text_[at_] == key_[matched_]) ++matched_;
      if (matched_ == key_.size()) {
        matched_ = border_[matched_ - 1];
        // Every start found is before `to`; one before `from` lay before
        // this range (ranges begin in order) and is passed.
        if (at_ + 1 - key_.size() >= from) {
          ++at_;
          return true;
        }
      }
    }
    return false;
  }

  size_t read() const { return at_; }

 private:
  std::string_view text_, key_;
  std::vector<size_t> border_;
  size_t at_;
  size_t matched_ = 0;
};

}  // namespace

uint32_t FindSrdKeyLine(std::string_view text, std::string_view prefix, std::string_view key, uint32_t start) {
  if (prefix.empty()) return 0;
  if (key.empty()) {
    // Every line holds it: the first line the prefix opens.
    const size_t line = text.find(prefix, start);
    const size_t lf = line == std::string_view::npos ? line : text.find('\n', line + 1);
    keyLineBytesLookedAt += (lf == std::string_view::npos ? text.size() : lf) - std::min<size_t>(start, text.size());
    return lf == std::string_view::npos ? 0 : static_cast<uint32_t>(line + 1);
  }
  KeyStarts starts(text, key, start);
  const size_t readBefore = starts.read();
  uint32_t found = 0;
  for (size_t c = start; c < text.size();) {
    const size_t line = text.find(prefix, c);
    if (line == std::string::npos) {
      keyLineBytesLookedAt += text.size() - c;
      break;
    }
    const size_t lf = text.find('\n', line + 1);
    if (lf == std::string::npos) {
      keyLineBytesLookedAt += text.size() - c;
      break;
    }
    keyLineBytesLookedAt += lf - c;
    // The line holds the key when an occurrence of it begins before the
    // line feed (it may run on past it), not one in the rest of the record.
    if (starts.AnyIn(line, lf)) {
      found = static_cast<uint32_t>(line + 1);
      break;
    }
    c = line + prefix.size();
  }
  keyLineBytesLookedAt += starts.read() - readBefore;
  return found;
}

uint64_t SrdKeyLineBytesLookedAtOnThisThread() { return keyLineBytesLookedAt; }

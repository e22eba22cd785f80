#include "userdic/text_dic_format.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <random>
#include <string_view>

#include "common/html_escape.h"
#include "common/md5.h"
#include "common/string_utils.h"
#include "platform/atomic_file.h"
#include "platform/file.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The token stream of a file, cut exactly as TokenizeMarkup cuts it with
// control bytes kept (a tag from '<' to '>', the text between tags, and a CR
// or CR LF right after a '>' as a token of its own), but handed out as views
// one at a time, so that a large dictionary is never held as a token list:
// for 50,000 items (13 MB) building that list alone took five times as long
// as this whole parse, and about 60 MB besides the file.
class MarkupTokens {
 public:
  explicit MarkupTokens(std::string_view text) : text_(text) {}

  // The next token, or false at the end.
  bool Next(std::string_view& token) {
    if (crAfterTag_) {
      crAfterTag_ = false;
      if (pos_ < text_.size() && text_[pos_] == '\r') {
        const size_t len = (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
        token = text_.substr(pos_, len);
        pos_ += len;
        return true;
      }
    }
    if (pos_ >= text_.size()) return false;
    const size_t start = pos_;
    // A token runs up to the next '<' (which starts the next token) or
    // through the next '>' (which closes it), tag or text alike.
    const size_t stop =
        text_[start] == '>' ? start : text_.find_first_of("<>", start + 1);
    if (stop == std::string_view::npos) {
      pos_ = text_.size();
    } else if (text_[stop] == '<') {
      pos_ = stop;
    } else {
      pos_ = stop + 1;
      crAfterTag_ = true;
    }
    token = text_.substr(start, pos_ - start);
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  bool crAfterTag_ = false;
};

bool Contains(std::string_view s, std::string_view what) {
  return s.find(what) != std::string_view::npos;
}
bool IsTag(std::string_view token) { return !token.empty() && token[0] == '<'; }

// A division opening that a body counts as nested: "<div" followed by a blank
// or directly by '>' (a bare "<div>" nests like one with attributes), and not
// self-closing ("<div ... />" has no "</div>" of its own).
bool OpensNestedDivision(std::string_view token) {
  if (!token.starts_with("<div") || token.size() < 5) return false;
  const char c = token[4];
  if (c != '>' && c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return !(token.size() >= 2 && token.substr(token.size() - 2) == "/>");
}

std::string StrippedText(std::string_view token) {
  std::string out;
  StripControlChars(token, out);
  return out;
}

// Head rule: the last text run before the first "</div>", stripped and decoded.
void ReadHeadDivision(MarkupTokens& tokens, std::string& headword) {
  std::string gathered;
  std::string_view token;
  while (tokens.Next(token)) {
    if (token == "</div>") {
      UnescapeHtml(gathered, headword);
      return;
    }
    if (!IsTag(token)) gathered = StrippedText(token);
  }
  // The file ended inside the division: reading stops, nothing is kept.
}

// Key rule: every non-empty text run before the first "</div>" is one key.
void ReadKeyDivision(MarkupTokens& tokens, std::vector<std::string>& keys) {
  std::string_view token;
  std::string key;
  while (tokens.Next(token)) {
    if (token == "</div>") return;
    if (IsTag(token)) continue;
    UnescapeHtml(StrippedText(token), key);
    if (!key.empty()) keys.push_back(key);
  }
}

// Body rule: everything up to the "</div>" that closes the division, nested
// divisions included; one leading line end (the writer's own) is dropped.
void ReadBodyDivision(MarkupTokens& tokens, std::string& body) {
  std::string_view token;
  if (!tokens.Next(token)) return;
  if (token == "\r\n" || token == "\n") {
    if (!tokens.Next(token)) return;
  }
  uint64_t depth = 0;
  do {
    if (token == "</div>") {
      if (depth == 0) return;
      --depth;
    } else if (OpensNestedDivision(token)) {
      ++depth;
    }
    body.append(token);
  } while (tokens.Next(token));
}

void Commit(VRTextItem& pending, std::vector<VRTextItem>& items) {
  if (!pending.headword.empty()) items.push_back(std::move(pending));
  pending = VRTextItem();
}

void AppendKeyDivision(std::string_view open, const std::vector<std::string>& keys,
                       std::string& text) {
  text.append(open);
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    AppendEscapedHtml(UpToNul(key), text);
    text.append("<br />\r\n");
  }
  text.append("</div>\r\n");
}

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The second half of a new ID: seeded once per process from the system's
// random source, so that two IDs of one second differ.
uint32_t RandomIdHalf() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<uint32_t>(generator() & 0x7FFFFFFFu);
}

}  // namespace

void MakeTextDicHead(const char* title, std::string& head, std::string& id, bool newId) {
  if (newId) {
    char seed[17];
    std::snprintf(seed, sizeof seed, "%08X%08X",
                  static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr))),
                  static_cast<unsigned>(RandomIdHalf()));
    id = Md5HexDigest(std::string_view(seed, 16));
  }
  head.clear();
  head.append(
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
      "<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\r\n"
      "<meta name=\"author\" content=\"\" />\r\n"
      "<title>");
  if (title != nullptr) AppendEscapedHtml(title, head);
  head.append("</title>\r\n</head>\r\n");
  head.append(kTextDicMarker).append(kCrLf);
  head.append(kTextDicIdPrefix).append(id).append(" -->\r\n");
  head.append("<body>\r\n");
}

std::string ComposeTextDicFile(const char* title, const std::vector<VRTextItem>& items,
                               std::string& id, bool newId, const TextDicProgress& progress) {
  std::string text;
  MakeTextDicHead(title, text, id, newId);
  size_t size = text.size() + 32;
  for (const VRTextItem& item : items) size += item.headword.size() + item.body.size() + 200;
  text.reserve(size);
  for (const VRTextItem& item : items) {
    text.append("<div class=\"vrtext\">\r\n<div class=\"vrhead\">\r\n");
    AppendEscapedHtml(UpToNul(item.headword), text);
    text.append("\r\n</div>\r\n<div class=\"vrbody\">\r\n");
    text.append(item.body);
    text.append("</div>\r\n");
    AppendKeyDivision("<div class=\"vrfindex\">\r\n", item.forwardKeys, text);
    AppendKeyDivision("<div class=\"vrkindex\">\r\n", item.keywordKeys, text);
    text.append("</div>\r\n<hr />\r\n");
    if (progress) progress(1000);
  }
  text.append("</body>\r\n</html>\r\n");
  return text;
}

bool WriteTextDicFile(const char* title, const char* path, const std::vector<VRTextItem>& items,
                      std::string& id, bool newId, const TextDicProgress& progress) {
  // A rename would replace a file marked read-only as well: the mark says
  // the user keeps it as it is.
  if (path == nullptr || platform::IsReadOnlyFile(path)) return false;
  const std::string text = ComposeTextDicFile(title, items, id, newId, progress);
  return platform::WriteFileAtomically(path, text);
}

bool CreateEmptyUserDic(const char* title, const char* path, std::string& id) {
  return WriteTextDicFile(title, path, {}, id, true);
}

void ParseTextDicText(const std::string& text, std::vector<VRTextItem>& items,
                      const TextDicProgress& progress) {
  MarkupTokens tokens(text);
  std::string_view token;
  // Items start after the first token that is exactly "<body>".
  for (;;) {
    if (!tokens.Next(token)) return;
    if (token == "<body>") break;
  }
  VRTextItem pending;
  while (tokens.Next(token)) {
    if (progress) progress(10000);
    if (token == "</body>") {
      Commit(pending, items);
      return;
    }
    if (!token.starts_with("<div ")) continue;
    if (Contains(token, "class=\"vrtext\"")) {
      Commit(pending, items);
    } else if (Contains(token, "class=\"vrhead\"")) {
      ReadHeadDivision(tokens, pending.headword);
    } else if (Contains(token, "class=\"vrbody\"")) {
      ReadBodyDivision(tokens, pending.body);
    } else if (Contains(token, "class=\"vrfindex\"")) {
      ReadKeyDivision(tokens, pending.forwardKeys);
    } else if (Contains(token, "class=\"vrkindex\"")) {
      ReadKeyDivision(tokens, pending.keywordKeys);
    }
    // Any other division is passed over; its content is scanned like the rest.
  }
  // The tokens ran out before "</body>": the pending item is not committed.
}

bool ParseTextDicFile(const char* path, std::vector<VRTextItem>& items,
                      const TextDicProgress& progress) {
  if (path == nullptr) return false;
  std::string text;
  try {
    if (!platform::ReadFile(path, text)) return false;
  } catch (const std::bad_alloc&) {
    return false;  // a file too large for memory reads as one without items
  }
  ParseTextDicText(text, items, progress);
  return true;
}

bool ReadTextDicId(const char* path, std::string& id) {
  // The ID line stands in the head, before "<body>".
  if (path == nullptr) return false;
  std::string head;
  uint64_t size = 0;
  if (!platform::ReadFileStart(path, kTextDicHeadLimit, head, size)) return false;
  const std::string_view text = UpToNul(head);

  if (!Contains(text, kTextDicMarker)) return false;
  const std::string_view prefix = kTextDicIdPrefix;
  const size_t at = text.find(prefix);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = text.substr(at + prefix.size());
  if (rest.size() < 32) return false;
  // The ID names the dictionary's working folder: only 32 upper-case
  // hexadecimal digits are accepted.
  const std::string_view candidate = rest.substr(0, 32);
  for (char c : candidate) {
    if (!IsUpperHexDigit(c)) return false;
  }
  id.assign(candidate);
  return true;
}

/*
 * Reads word-list files in chunks, cuts them into lines, and turns the raw items gathered from
 * those lines into UTF-8 headwords, HTML bodies and comparison keys. The reader's state centres on
 * one buffer, its position and the next file offset: Fill replaces the buffer, ReadTextLine
 * consumes it and Seek moves within it or drops it. The byte-order mark must be looked for before
 * the first read, since it decides whether Fill converts from UTF-16. DetectSourceEncoding gives
 * the encoding that BodyTextToHtml needs later, once the items are complete.
 */
#include "userdic/import_text.h"

#include <algorithm>

#include "common/html_escape.h"
#include "common/japanese.h"
#include "common/string_utils.h"

namespace {

// Bytes read from the file at a time.
constexpr size_t kChunkSize = 256 * 1024;
// A normalised key keeps at most this many counted characters.
constexpr int kKeyCharacterLimit = 256;

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

// The start of the first "http://" or "https://" at or after pos.
size_t FindAddress(const std::string& text, size_t pos) {
  for (;;) {
    pos = text.find("http", pos);
    if (pos == std::string::npos) return pos;
    const std::string_view rest = std::string_view(text).substr(pos);
    if (rest.starts_with(kHttp) || rest.starts_with(kHttps)) return pos;
    ++pos;
  }
}

// UTF-16 bytes in the given order to UTF-8, appended to out. A unit or a
// surrogate pair cut by the end of `bytes` is left in `carry` for the next
// chunk, unless `last` (then it becomes U+FFFD).
void AppendUtf16AsUtf8(std::string_view bytes, bool bigEndian, bool last, std::string& carry,
                       std::string& out) {
  // Bytes held back by the previous call come first, so a character split between two chunks is
  // decoded as one.
  std::string all = carry + std::string(bytes);
  carry.clear();
  std::u16string units;
  units.reserve(all.size() / 2);
  size_t i = 0;
  for (; i + 1 < all.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(all[i]);
    const auto b1 = static_cast<unsigned char>(all[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0)));
  }
  std::string tail = all.substr(i);
  // A high surrogate at the end waits for its partner.
  if (!last && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
    // The surrogate goes back in the file's own byte order, ahead of an odd last byte, because the
    // next call decodes the carry like file data. In little-endian order D83D is kept as 3D D8.
    const char16_t high = units.back();
    units.pop_back();
    const char pair[2] = {static_cast<char>(bigEndian ? high >> 8 : high & 0xFF),
                          static_cast<char>(bigEndian ? high & 0xFF : high >> 8)};
    tail.insert(0, pair, 2);
  }
  if (last && !tail.empty()) {
    units.push_back(u'\uFFFD');
    tail.clear();
  }
  carry = std::move(tail);
  // A zero unit is text like any other here: it must not end the chunk.
  size_t start = 0;
  while (start <= units.size()) {
    size_t zero = units.find(u'\0', start);
    if (zero == std::u16string::npos) zero = units.size();
    out.append(WideToUtf8(std::u16string_view(units).substr(start, zero - start)));
    if (zero == units.size()) break;
    out.push_back('\0');
    start = zero + 1;
  }
}

// The one-byte form of a full-width letter or digit, upper-case; 0 for any
// other character.
char FullWidthAlnumUpper(uint16_t code) {
  // Capitals, small letters and digits are three separate runs in Shift-JIS; the codes between
  // them must not be folded.
  const bool letterOrDigit = (code >= 0x8260 && code <= 0x8279) ||
                             (code >= 0x8281 && code <= 0x829A) ||
                             (code >= 0x824F && code <= 0x8258);
  if (!letterOrDigit) return 0;
  const char c = FullWidthAlnumToAsciiChar(code);
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Changes ASCII letters only, whatever the locale, so bytes from 0x80 up pass through and UTF-8
// sequences stay intact.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Drops a UTF-8 sequence that the key's length bound cut short.
void DropCutUtf8Tail(std::string& text) {
  // Steps back over the continuation bytes to the byte before them and compares their number with
  // what that byte requires. For a tail E3 81 one is present and two are needed, so both bytes go;
  // after an ASCII byte none is needed and nothing is removed.
  size_t start = text.size();
  int continuation = 0;
  while (start > 0 && continuation < 4 &&
         (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++continuation;
  }
  if (start == 0) return;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const int need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (need > continuation) text.resize(start - 1);
}

// True when the bytes are UTF-8 throughout (a sequence cut by the end of the
// sample counts as whole) and hold at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view bytes) {
  // Stays false for pure ASCII, which DetectSourceEncoding therefore reads as Cp932.
  bool beyondAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Bytes 80 to C1 cannot start a sequence and give 0. Shift-JIS text usually fails here: a
    // character stored as 83 7B is rejected at its first byte. Leads above F4 come out as 3, so
    // the next line has to test for them separately.
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return false;
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    beyondAscii = true;
    i += length;
  }
  return beyondAscii;
}

}  // namespace

// Starts from a fresh reader, so no mark, buffered text, carry or handed-back line of an earlier
// file survives.
bool ImportTextReader::Open(const std::string& path) {
  *this = ImportTextReader();
  return file_.Open(path);
}

// For UTF-8, Seek(3) moves the file offset past the mark and Tell counts from the start of the
// file. For UTF-16 the offset is set by hand after Seek(0), because Tell then counts converted
// bytes from 0 while fileOffset_ counts file bytes.
ImportTextReader::ByteOrderMark ImportTextReader::SkipByteOrderMark() {
  unsigned char head[3] = {0, 0, 0};
  const size_t n = file_.ReadAt(0, head, sizeof head);
  if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    Seek(3);
    mark_ = ByteOrderMark::kUtf8;
  } else if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
    Seek(0);
    fileOffset_ = 2;
    mark_ = head[0] == 0xFF ? ByteOrderMark::kUtf16LE : ByteOrderMark::kUtf16BE;
  }
  return mark_;
}

// Call only when the buffer is used up, as its content is replaced. On false the buffer and its
// position are unchanged, so Tell stays right and Seek can still go back into it.
bool ImportTextReader::Fill() {
  const bool utf16 = mark_ == ByteOrderMark::kUtf16LE || mark_ == ByteOrderMark::kUtf16BE;
  std::string chunk;
  for (;;) {
    chunk.resize(kChunkSize);
    const size_t n = file_.ReadAt(fileOffset_, chunk.data(), chunk.size());
    chunk.resize(n);
    fileOffset_ += n;
    if (!utf16) break;
    std::string text;
    // At the end of the file one more conversion runs with `last` set, to flush a carried partial
    // character; the call after that finds the carry empty and returns false.
    if (n > 0 || !carry_.empty()) {
      AppendUtf16AsUtf8(chunk, mark_ == ByteOrderMark::kUtf16BE, n == 0, carry_, text);
    }
    chunk = std::move(text);
    // A chunk that held only part of a character gives no text yet.
    if (!chunk.empty() || n == 0) break;
  }
  if (chunk.empty()) return false;
  bufferStart_ += buffer_.size();
  buffer_ = std::move(chunk);
  bufferPos_ = 0;
  return true;
}

bool ImportTextReader::Next(char& c) {
  if (bufferPos_ == buffer_.size() && !Fill()) return false;
  c = buffer_[bufferPos_++];
  return true;
}

// Holds one line; a second call before the next read would replace it. The end states are saved
// and cleared so that a caller stopping between batches doesn't see the input as finished. The
// buffer position is not moved back.
void ImportTextReader::UnreadLine(const std::string& line) {
  pending_ = line;
  hasPending_ = true;
  pendingFailed_ = failed_;
  pendingAtEnd_ = atEnd_;
  failed_ = atEnd_ = false;
}

size_t ImportTextReader::ReadTextLine(std::string& line, size_t size) {
  if (hasPending_) {
    hasPending_ = false;
    line = pending_;
    failed_ = pendingFailed_;
    atEnd_ = pendingAtEnd_;
    return line.size();
  }
  line.clear();
  if (size == 0) return 0;
  const size_t limit = size - 1;
  // Once failed_ is set, calls return an empty line until Seek, UnreadLine or Open clears it. When
  // the limit is reached first, the line end stays unread: with size 4, "abc" CR LF "d" gives
  // "abc", then an empty line, then "d".
  while (!failed_ && line.size() < limit) {
    if (bufferPos_ == buffer_.size() && !Fill()) {
      failed_ = atEnd_ = true;
      break;
    }
    const char* begin = buffer_.data() + bufferPos_;
    const char* end = begin + std::min(buffer_.size() - bufferPos_, limit - line.size());
    const char* p = begin;
    while (p < end && *p != '\r' && *p != '\n') ++p;
    line.append(begin, p);
    bufferPos_ += static_cast<size_t>(p - begin);
    // No line end was found in this stretch: either the buffer ran out, and the loop refills it,
    // or the limit is reached, and the loop ends.
    if (p == end) continue;
    ++bufferPos_;
    // This is the last use of p, since the Fill below replaces the buffer it points into.
    if (*p == '\r') {
      // CR LF is one line end: the LF is taken with it.
      if (bufferPos_ == buffer_.size() && !Fill()) {
        // The line had its own line end, so only atEnd_ is set; failed_ follows with the next
        // read.
        atEnd_ = true;
      } else if (buffer_[bufferPos_] == '\n') {
        ++bufferPos_;
      }
    }
    break;
  }
  return line.size();
}

void ImportTextReader::Seek(uint64_t position) {
  failed_ = atEnd_ = hasPending_ = false;
  // fileOffset_ still marks the byte after the buffer, so it needs no change. A position equal to
  // the buffer's end also counts as inside: the next read simply refills.
  if (position >= bufferStart_ && position <= bufferStart_ + buffer_.size()) {
    bufferPos_ = static_cast<size_t>(position - bufferStart_);
    return;
  }
  buffer_.clear();
  bufferPos_ = 0;
  bufferStart_ = position;
  fileOffset_ = position;
}

TextEncoding DetectSourceEncoding(ImportTextReader& reader) {
  // After a UTF-16 mark the reader delivers UTF-8 as well.
  if (reader.SkipByteOrderMark() != ImportTextReader::ByteOrderMark::kNone) return Utf8;
  return reader.IsUtf8Sample() ? Utf8 : Cp932;
}

// Reads at offset 0 directly from the file, so the position of the line reader does not move.
bool ImportTextReader::IsUtf8Sample() const {
  std::string sample(64 * 1024, '\0');
  sample.resize(file_.ReadAt(0, sample.data(), sample.size()));
  return IsUtf8BeyondAscii(sample);
}

void NormalizeKeyText(std::string& key, TextEncoding encoding) {
  const std::string_view in = UpToNul(key);
  std::string out;
  out.reserve(in.size());
  int counted = 0;
  size_t i = 0;
  if (encoding == Cp932) {
    // Two-byte characters are taken as a unit because a second byte can look like a small letter:
    // upper-casing the 61 in 83 61 would give 83 41, a different character.
    while (i < in.size() && counted < kKeyCharacterLimit) {
      const auto lead = static_cast<unsigned char>(in[i]);
      if (IsSjisLeadByte(lead) && i + 1 < in.size() &&
          IsSjisTrailByte(static_cast<unsigned char>(in[i + 1]))) {
        const uint16_t code = static_cast<uint16_t>(lead << 8 | static_cast<unsigned char>(in[i + 1]));
        if (const char ascii = FullWidthAlnumUpper(code)) {
          out.push_back(ascii);
          ++counted;
        } else if (code == 0x8140) {
          out.push_back(' ');  // the ideographic space does not count
        } else {
          out.append(in.substr(i, 2));
          ++counted;
        }
        i += 2;
        continue;
      }
      out.push_back(UpperAscii(in[i]));
      if (in[i] != ' ') ++counted;
      ++i;
    }
  } else {
    // The limit counts bytes here. With three-byte characters 85 fit in 255 bytes, the 86th gets
    // one byte in, and DropCutUtf8Tail removes that byte again.
    for (; i < in.size() && counted < kKeyCharacterLimit; ++i) {
      out.push_back(UpperAscii(in[i]));
      if (in[i] != ' ') ++counted;
    }
  }
  const bool cut = i < in.size();
  CodePageToUtf8(out, key, encoding);
  if (cut && encoding == Utf8) DropCutUtf8Tail(key);
}

void LinkUrls(std::string& text) {
  size_t at = FindAddress(text, 0);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + 64);
  size_t copied = 0;
  while (at != std::string::npos) {
    size_t end = text.find_first_of(" \r\n", std::min(at + kHttp.size(), text.size()));
    if (end == std::string::npos) end = text.size();
    const std::string_view address = std::string_view(text).substr(at, end - at);
    out.append(text, copied, at - copied);
    out.append("<a href=\"").append(address).append("\">").append(address).append("</a>");
    copied = end;
    at = FindAddress(text, end);
  }
  out.append(text, copied);
  text.swap(out);
}

// A lone CR or LF is left as it is; only the pair counts as a line break.
void LineBreaksToBr(std::string& text) {
  size_t at = text.find("\r\n");
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + 64);
  size_t copied = 0;
  while (at != std::string::npos) {
    out.append(text, copied, at - copied).append("<br />\r\n");
    copied = at + 2;
    at = text.find("\r\n", copied);
  }
  out.append(text, copied);
  text.swap(out);
}

void BodyTextToHtml(std::vector<VRTextItem>& items, TextEncoding encoding,
                    const TextDicProgress& progress) {
  std::string converted, escaped;
  for (VRTextItem& item : items) {
    CodePageToUtf8(item.headword, converted, encoding);
    item.headword.swap(converted);

    CodePageToUtf8(item.body, converted, encoding);
    // The order of these three steps matters. Escaping later would destroy the added tags, and
    // adding breaks before links would let an address at a line's end run on into the break tag,
    // up to the space inside it.
    EscapeHtml(converted, escaped);
    LinkUrls(escaped);
    LineBreaksToBr(escaped);
    item.body.clear();
    // The opening tag with its CR LF takes 5 bytes and the closing one 6, together 11.
    item.body.reserve(escaped.size() + 11);
    item.body.append("<p>\r\n").append(escaped).append("</p>\r\n");

    for (std::string& key : item.forwardKeys) NormalizeKeyText(key, encoding);
    for (std::string& key : item.keywordKeys) NormalizeKeyText(key, encoding);
    // Sorting puts equal keys side by side, which std::unique needs. It must follow the
    // normalising, as "Apple" and "APPLE" become equal only there. Forward keys keep their order
    // and repeats.
    std::sort(item.keywordKeys.begin(), item.keywordKeys.end());
    item.keywordKeys.erase(std::unique(item.keywordKeys.begin(), item.keywordKeys.end()),
                           item.keywordKeys.end());
    if (progress) progress(1000);
  }
}

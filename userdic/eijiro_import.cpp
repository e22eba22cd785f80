#include "userdic/eijiro_import.h"

#include <algorithm>
#include <exception>
#include <new>

#include "common/japanese.h"
#include "common/string_utils.h"
#include "userdic/binary_dic_writer.h"

namespace {

constexpr std::string_view kSeparator = " : ";

// The signs of the format in the two encodings a list may come in.
struct EijiroSigns {
  std::string_view entry;          // ■, at the start of an entry line
  std::string_view readingOpen;    // ｛
  std::string_view readingClose;   // ｝
  std::string_view inlineMarker;   // ■・, whose ■ becomes a line break
  size_t searchStep;               // where the marker search goes on after a hit
};
constexpr EijiroSigns kSjisSigns{"\x81\xA1", "\x81\x6F", "\x81\x70", "\x81\xA1\x81\x45", 8};
constexpr EijiroSigns kUtf8Signs{"\xE2\x96\xA0", "\xEF\xBD\x9B", "\xEF\xBD\x9D",
                                 "\xE2\x96\xA0\xE3\x83\xBB", 5};

const EijiroSigns& SignsOf(TextEncoding encoding) { return encoding == Utf8 ? kUtf8Signs : kSjisSigns; }

// Bytes of the character at i. Shift-JIS: 2 for a lead byte with a valid
// trail byte, else 1. UTF-8 is walked byte by byte: none of the signs can
// match inside another character.
size_t CharLength(std::string_view text, size_t i, TextEncoding encoding) {
  return (encoding != Utf8 && IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
          IsSjisTrailByte(static_cast<unsigned char>(text[i + 1])))
             ? 2
             : 1;
}

void RemoveReadings(std::string& text, TextEncoding encoding) {
  const EijiroSigns& signs = SignsOf(encoding);
  const std::string_view in = UpToNul(text);
  std::string out;
  out.reserve(in.size());
  bool skipping = false;
  for (size_t i = 0; i < in.size();) {
    const std::string_view rest = in.substr(i);
    if (rest.starts_with(signs.readingOpen)) {
      skipping = true;
      i += signs.readingOpen.size();
    } else if (rest.starts_with(signs.readingClose)) {
      skipping = false;
      i += signs.readingClose.size();
    } else {
      const size_t n = CharLength(in, i, encoding);
      if (!skipping) out.append(in.substr(i, n));
      i += n;
    }
  }
  text.swap(out);
}

// Lines of one head, gathered into the item under construction.
class EijiroGrouper {
 public:
  EijiroGrouper(std::vector<VRTextItem>& items, const TextDicProgress& progress)
      : items_(items), progress_(progress) {}

  // Takes one line. True when it started a new group after finishing the
  // one before (which was appended to the items); `limit` then says whether
  // the caller stops before this line.
  enum class Step { kTaken, kLimitReached };
  Step Take(std::string_view line, bool removeReadings, size_t limit, TextEncoding encoding) {
    if (!SplitEijiroLine(line, removeReadings, head_, text_, encoding)) return Step::kTaken;
    if (head_ != current_.headword) {
      if (!current_.headword.empty()) {
        items_.push_back(std::move(current_));
        // This line's head has not started an item yet: nothing is lost.
        if (limit != 0 && items_.size() >= limit) return Step::kLimitReached;
      }
      current_ = VRTextItem();
      current_.headword = head_;
      current_.forwardKeys.push_back(head_);
    }
    current_.body.append(text_).append("\r\n");
    if (progress_) progress_(10000);
    return Step::kTaken;
  }

  // The last group, at the end of the input.
  void Finish() {
    if (!current_.headword.empty()) items_.push_back(std::move(current_));
    current_ = VRTextItem();
  }

 private:
  std::vector<VRTextItem>& items_;
  const TextDicProgress& progress_;
  VRTextItem current_;
  std::string head_, text_;
};

// Reads lines into items until the limit (0: none) or the end.
void ReadEijiroLines(ImportTextReader& reader, std::vector<VRTextItem>& items, size_t limit,
                     bool removeReadings, TextEncoding encoding, const TextDicProgress& progress) {
  EijiroGrouper grouper(items, progress);
  std::string line;
  line.reserve(kImportLineBufferSize);
  while (!reader.atEnd() && !reader.failed()) {
    if (reader.ReadTextLine(line) == 0) continue;
    if (grouper.Take(line, removeReadings, limit, encoding) == EijiroGrouper::Step::kLimitReached) {
      reader.UnreadLine(line);  // it starts the next call's first item
      return;
    }
  }
  grouper.Finish();
}

}  // namespace

bool SplitEijiroLine(std::string_view line, bool removeReadings, std::string& head, std::string& text,
                     TextEncoding encoding) {
  const EijiroSigns& signs = SignsOf(encoding);
  // The marker test and the separator search stop at a zero byte.
  const std::string_view searched = UpToNul(line);
  if (!searched.starts_with(signs.entry)) return false;
  const size_t separator = searched.find(kSeparator);
  if (separator == std::string_view::npos) return false;

  // The first single-byte "{" before the separator opens a label that stays
  // in the text; a trail byte 0x7B is no brace.
  size_t brace = std::string_view::npos;
  for (size_t i = signs.entry.size(); i < separator;) {
    const size_t n = CharLength(line, i, encoding);
    if (n == 1 && line[i] == '{') {
      brace = i;
      break;
    }
    i += n;
  }
  const size_t headStart = std::min(signs.entry.size(), separator);
  const size_t headEnd = brace != std::string_view::npos ? brace : separator;
  const size_t textStart = brace != std::string_view::npos ? brace : separator + kSeparator.size();
  head.assign(line.substr(headStart, headEnd - headStart));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  text.assign(line.substr(textStart));

  if (removeReadings) RemoveReadings(text, encoding);
  // "■・" in the text: its "■" becomes a line break before the "・".
  const size_t cut = signs.entry.size();
  for (size_t at = text.find(signs.inlineMarker); at != std::string::npos;
       at = text.find(signs.inlineMarker, at + signs.searchStep)) {
    text.replace(at, cut, "\r\n");
  }
  return !head.empty() && !text.empty();
}

void ReadEijiroBatch(ImportTextReader& reader, std::vector<VRTextItem>& items, size_t limit,
                     bool removeReadings, TextEncoding encoding, const TextDicProgress& progress) {
  items.reserve(items.size() + limit);
  ReadEijiroLines(reader, items, std::max<size_t>(limit, 1), removeReadings, encoding, progress);
  BodyTextToHtml(items, encoding, progress);
}

bool ImportEijiroText(const char* path, std::vector<VRTextItem>& items, bool removeReadings,
                      const TextDicProgress& progress) {
  if (path == nullptr) return false;
  ImportTextReader reader;
  if (!reader.Open(path)) return false;
  const TextEncoding encoding = DetectSourceEncoding(reader);
  try {
    // Room for about one item per 64 bytes of the source.
    const int64_t size = reader.Size();
    items.reserve(items.size() + static_cast<size_t>(std::clamp<int64_t>(size / 64, 0, 2000000)));
    ReadEijiroLines(reader, items, 0, removeReadings, encoding, progress);
  } catch (const std::exception&) {
    return false;  // memory ran out: the items read so far stay unconverted
  }
  BodyTextToHtml(items, encoding, progress);
  return true;
}

bool ConvertEijiroToBinaryDic(const char* sourcePath, bool removeReadings, const char* title,
                              const char* secondText, const char* folder,
                              const TextDicProgress& progress, bool* notWritten) {
  if (notWritten) *notWritten = false;
  if (sourcePath == nullptr || folder == nullptr) return false;
  ImportTextReader reader;
  if (!reader.Open(sourcePath)) return false;
  const TextEncoding encoding = DetectSourceEncoding(reader);
  // From here on only the dictionary's side can fail.
  if (notWritten) *notWritten = true;
  BinaryDicWriter writer(folder);
  if (!writer.Begin(title ? std::string_view(title) : std::string_view(), secondText)) return false;
  std::vector<VRTextItem> batch;
  while (!reader.atEnd() && !reader.failed()) {
    batch.clear();
    ReadEijiroBatch(reader, batch, kEijiroBatchLimit, removeReadings, encoding, progress);
    for (const VRTextItem& item : batch) {
      if (!writer.Add(item)) return false;
      if (progress) progress(1000);
    }
  }
  if (!writer.Commit()) return false;
  if (notWritten) *notWritten = false;
  return true;
}
